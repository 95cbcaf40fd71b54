// The viewers, the teaching window, the class's screen and the slide show.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <dlfcn.h>

#include "CensusRows.h"
#include "ComBase.h"
#include "CreateComponent.h"
#include "StandinFixture.h"
#include "TSlideShow.h"
#include "TestEnv.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "UnitPreForms.h"
#include "UnitPrePacks.h"
#include "UnitPreTask.h"
#include "UnitReaderMain.h"
#include "UnitTeaching.h"
#include "UnitTeachingStudentNew.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uLoading.h"
#include "uSaveDir.h"
#include "uShellGlobals.h"
#include "uSite.h"
#include "uVars.h"
#include "unitMain.h"
#include "unitSharePrepare.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

// teacher01's finished "有理数的混合运算": a resource of every viewer kind.
const QString kLessonPackage = QStringLiteral("3009");

// The package page with the lesson's package selected, as the teacher picks it before "授课".
bool OnLessonPackage() {
  if (!OnPackagePage()) return false;
  QTreeWidget* list = frmPrePacks->trlPacks;
  for (QTreeWidgetItemIterator it(list); *it; ++it)
    for (int c = 0; c < (*it)->columnCount(); ++c)
      if ((*it)->text(c) == kLessonPackage) {
        list->setCurrentItem(*it);
        return x11wm::Until([] { return SelectedPackageID == kLessonPackage.toLongLong(); }, 15000);
      }
  return false;
}

// The lesson of the package, run modally as the main window's "授课" runs it; act runs in it once
// the window has loaded and the window manager has placed it. The call returns when the lesson
// has ended.
void Teach(const std::function<void(TfrmTeaching*)>& act) {
  RegisterPreviewLibrary();
  if (!OnLessonPackage()) return;
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    TfrmTeaching* w = frmTeaching;
    if (!w || QApplication::activeModalWidget() != w || !x11wm::Mapped(w) ||
        (frmLoading && frmLoading->isVisible()))
      return;
    ready.stop();
    act(w);
  });
  ready.start(20);
  frmMain->actTeach->trigger();
}

// Ends the lesson as "退出" does. The lesson refuses to end while one of its tabs still loads (a
// projected copy on the class's screen may), so the teacher presses again until it has gone.
void Quit() {
  if (!frmTeaching) return;
  auto* again = new QTimer(frmTeaching);
  QObject::connect(again, &QTimer::timeout, [again] {
    TfrmTeaching* w = frmTeaching;
    if (!w || !w->isVisible()) return again->deleteLater();
    // Only the lesson's own press: never under a box the last one raised.
    if (QApplication::activeModalWidget() == w) w->btnQuit->click();
  });
  again->start(250);
  frmTeaching->btnQuit->click();
}

// The class's screen shown (it goes behind the teacher's window at once), then the resource
// projected by a click on "投放到学生端" through the window system, as the teacher gives it. The
// lesson ends once what the projection brought up (shown) has come and gone again.
void Project(TfrmTeaching* w, const QString& resource, const std::function<QWidget*()>& shown) {
  w->btnShowNormalClick();
  if (OpenResource(w, resource)) {
    if (!frmTeachingStudentNew || !frmTeachingStudentNew->isVisible()) w->btnStudent2Click();
    // The teacher clicks once the screen shows the button: the class's screen gone behind (put
    // away on one monitor) once the window manager has taken it, and the teaching window active.
    QPointer<QWidget> s = frmTeachingStudentNew.data();
    x11wm::Until(
        [&] {
          return !s || x11wm::Iconic(s) || (x11wm::Mapped(s) && x11wm::Topmost({s, w}) == w);
        },
        5000);
    if (!x11wm::Until([w] { return w->isActiveWindow(); }, 5000)) x11wm::Activate(w);
    x11wm::Until([w] { return w->isActiveWindow(); }, 15000);
    // The census looks at the window from inside the waits below and may have closed it again
    // before a wait looks.
    TFirstShown first(shown);
    const bool pressed = ClickUntilAnswered(w->btnDisplay);
    // Bounds on a hang only.
    if (pressed && x11wm::Until([&] { return !first.Waiting(); }, 150000))
      x11wm::Until([&] { return !first.up || !first.up->isVisible(); }, 150000);
  }
  Quit();
}

QWidget* ClassScreen() {
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  return s && s->isVisible() && !s->isMinimized() && s->pcDisplay->count() > 0 ? s : nullptr;
}

QWidget* SlideShow() {
  return VisibleWindow("TSlideShow");
}

}  // namespace

// The resource of the tree's node named text opened as a double click opens it; its preview host
// once its download has been handed to its viewer.
TFormReaderMain* OpenResource(TfrmTeaching* w, const QString& text) {
  for (QTreeWidgetItemIterator it(w->tv); *it; ++it) {
    if ((*it)->text(0) != text) continue;
    w->tv->setCurrentItem(*it);
    w->tvDblClick();
    TFormReaderMain* host = nullptr;
    // A bound on a hang: the Office viewer waits for its conversion.
    x11wm::Until(
        [&] {
          host = PreviewHostOf(w->pgList->currentWidget());
          return host && host->isclose;
        },
        120000);
    return host && host->isclose ? host : nullptr;
  }
  return nullptr;
}

TFirstShown::TFirstShown(std::function<QWidget*()> shown) {
  QObject::connect(&watch_, &QTimer::timeout, [this, shown = std::move(shown)] {
    if (!up) up = shown();
    if (up) watch_.stop();
  });
  watch_.start(20);
}

bool ClickUntilAnswered(QPushButton* button) {
  bool pressed = false;
  const auto press = QObject::connect(button, &QPushButton::clicked, [&pressed] { pressed = true; });
  for (int i = 0; i < 3 && !pressed; ++i) {
    TX11Input().Click(button, button->rect().center());
    x11wm::Until([&pressed] { return pressed; }, 5000);
  }
  QObject::disconnect(press);
  return pressed;
}

void RegisterPreviewLibrary() {
  static const bool registered = [] {
    using TDllInstall = HRESULT (*)(bool, const char16_t*);
    SetComponentFolder(qovtest::BinDir());
    void* library = LoadComponentLibrary(qovtest::BinDir() + QStringLiteral("/libLumeno.so"));
    auto install = library ? reinterpret_cast<TDllInstall>(dlsym(library, "DllInstall")) : nullptr;
    return install && install(true, u"user") == S_OK;
  }();
  (void)registered;
}

TGroups ViewerRows(const TRun&) {
  return {{
      .rows =
          {
              {.window = QStringLiteral("备课包授课"),
               .opener = QStringLiteral("主窗口 授课"),
               .caption = QStringLiteral("备课包授课"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     if (OnPackagePage()) frmMain->actTeach->trigger();
                   },
               .className = "TfrmTeaching",
               // The lesson goes on: Escape never ends it.
               .escape = TEscape::Stays},
              // On the census's one monitor the class's screen covers the teacher with the keyboard,
              // as a projection there brings it forward; its buttons are for the mouse.
              {.window = QStringLiteral("学生界面"),
               .opener = QStringLiteral("授课 投放到学生端"),
               .caption = QStringLiteral("学生界面"),
               .openerWindow = Global(frmTeaching),
               .open =
                   [] {
                     Teach([](TfrmTeaching* w) { Project(w, QStringLiteral("课后练习.pdf"), &ClassScreen); });
                   },
               .find = &ClassScreen,
               // What the class sees stays: Escape closes neither the screen nor the lesson.
               .escape = TEscape::Stays,
               .end = [](QWidget* s) { s->close(); },
               // A window of its own: put away, it leaves the teacher's window where it is.
               .ownWindow = true,
               // Full screen over the teacher's one monitor: no spot of the teaching window shows.
               .openerClick = TOpenerClick::NotChecked},
              {.window = QStringLiteral("幻灯片放映"),
               .opener = QStringLiteral("授课 投放到学生端"),
               .caption = QStringLiteral("有理数的加法.ppt"),
               .openerWindow = Global(frmTeaching),
               .open =
                   [] {
                     Teach(
                         [](TfrmTeaching* w) { Project(w, QStringLiteral("有理数的加法.ppt"), &SlideShow); });
                   },
               .find = &SlideShow,
               // Escape ends the show, as a presentation's does; the lesson goes on.
               .escape = TEscape::Closes,
               .end = [](QWidget* show) { show->close(); },
               .ownWindow = true,
               // The lesson loads and the presentation is downloaded and previewed first, which a busy
               // machine stretches well past the usual bound.
               .openingMs = 300000,
               .openerClick = TOpenerClick::NotChecked,
               // Its end gives the teacher the keyboard back, for that moment only.
               .otherAfterClose = true},
              // The preview host's "另存为", over the teaching window that holds the preview.
              {.window = QStringLiteral("另存为"),
               .opener = QStringLiteral("资源预览 另存为"),
               .caption = QStringLiteral("另存为"),
               .openerWindow = Global(frmTeaching),
               .open =
                   [] {
                     Teach([](TfrmTeaching* w) {
                       if (TFormReaderMain* host = OpenResource(w, QStringLiteral("学习要点.txt")))
                         host->btn_SaveAs->click();
                       Quit();
                     });
                   },
               .className = "TFormSaveDir",
               .typedInto = "edt1",
               .escape = TEscape::Closes,
               .enter = Presses("btnOk")},
          },
  }};
}

}  // namespace census
