// Tessaly's class's screen and slide show: the player started from the desktop with a package file,
// as opening the file there starts it, and a resource projected by a click on "投放到学生端".
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "CensusRows.h"
#include "QovPacks.h"
#include "TSlideShow.h"
#include "TestEnv.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "UnitReaderMain.h"
#include "UnitTeachingStudentNew.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uOfficeReader.h"
#include "uProgramTitle.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

const QString kPdfNode = QStringLiteral("课后练习.pdf");
const QString kPresentationNode = QStringLiteral("幻灯片.pptx");

// A package of a lesson with a PDF and a presentation, written as the export writes it.
QString ProjectionPackage() {
  const QString target = qovtest::EnvRoot() + QStringLiteral("/窗口清点投放.QovPacks");
  if (QFile::exists(target)) return target;
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/census-projection");
  QDir().mkpath(folder);
  const QString source = qEnvironmentVariable("QOV_SOURCE_DIR") + QStringLiteral("/tests/data/");
  QFile::copy(source + QStringLiteral("pdf/three-pages.pdf"), folder + QStringLiteral("/3003.pdf"));
  QFile::copy(source + QStringLiteral("office/slides.pptx"), folder + QStringLiteral("/3020.pptx"));
  const QString resource = QStringLiteral(
      R"({"ID":%1,"ParentID":10,"PreparingName":"%2","ResourceKind":40,"LevelSeq":1,"Enabled":1,)"
      R"("SOURCEID":%3,"TemplateID":0,"CreateMethod":3})");
  const QString content =
      QStringLiteral(
          R"({"ErrorCode":"","Message":"","TaskList":[{"ID":1,"ParentID":0,"PreparingName":"窗口清点投放",)"
          R"("ResourceKind":1,"LevelSeq":1,"Enabled":1,"PackType":0}],)"
          R"("PreparingList":[{"ID":10,"ParentID":1,"PreparingName":"课件","ResourceKind":2,)"
          R"("LevelSeq":1,"Enabled":1}],"ResourceList":[%1,%2],"ReferencesList":[]})")
          .arg(resource.arg(30).arg(kPdfNode).arg(3003), resource.arg(33).arg(kPresentationNode).arg(3020));
  QFile info(folder + QLatin1Char('/') + qovpacks::kInfoEntry);
  if (info.open(QIODevice::WriteOnly)) info.write(qovpacks::PacksInfoBytes(content));
  info.close();
  QString error;
  qovpacks::WritePackFile(folder, target, &error, 1);
  return target;
}

// The player as its program block starts it for a package file given on its command line: the
// program's title and error caption, the slide-show bar of presentations, the window shown.
struct TPlayer {
  QPointer<tessaly::TfrmTeaching> window;

  tessaly::TfrmTeaching* Start() {
    SetProgramTitle(tessaly::kPlayerCaption);
    SetErrorBoxCaption(tessaly::kErrorCaption);
    TOfficeReader::SlideBarForPresentations = true;
    window = new tessaly::TfrmTeaching({ProjectionPackage()});
    frmTeaching = window.data();
    window->show();
    // The teacher acts once the package shows and the window manager has placed the window.
    x11wm::Until([this] { return window && window->tv->topLevelItemCount() > 0 && x11wm::Mapped(window); });
    if (window && !x11wm::Until([this] { return window && window->isActiveWindow(); }, 5000))
      x11wm::Activate(window);
    return window;
  }

  // The player ends with its window, as "退出" ends it; what it showed goes with it.
  void End() {
    delete window.data();
    delete frmTeachingStudentNew.data();
    TOfficeReader::SlideBarForPresentations = false;
    SetErrorBoxCaption(kMsgCaption);
  }
};

// The class's screen shown by its button, then the resource projected by a click on
// "投放到学生端" through the window system; the call returns once what the projection brought up
// (shown) has come and gone again, and the player has ended. The player's projection leaves the
// class's screen where it stands, behind the player on the teacher's one monitor: lookAtIt turns to
// it afterwards, as the teacher does from the task bar.
void ProjectInPlayer(const QString& resource, const std::function<QWidget*()>& shown, bool lookAtIt) {
  RegisterPreviewLibrary();
  TPlayer player;
  tessaly::TfrmTeaching* w = player.Start();
  if (w && OpenResource(w, resource)) {
    if (!frmTeachingStudentNew || !frmTeachingStudentNew->isVisible()) w->btnStudent2->click();
    // On one monitor the class's screen came up over the player: the teacher switches back to the
    // player to see the button, as with the window manager's switch.
    QPointer<QWidget> s = frmTeachingStudentNew.data();
    if (s) x11wm::Until([&] { return !s || x11wm::Mapped(s); }, 15000);
    const auto front = [w, s] { return w->isActiveWindow() && (!s || x11wm::Topmost({w, s.data()}) == w); };
    if (!x11wm::Until(front, 2000)) x11wm::Activate(w);
    x11wm::Until(front, 15000);
    // The census looks at the window from inside the waits below and may have closed it again
    // before a wait looks.
    TFirstShown first(shown);
    const bool pressed = ClickUntilAnswered(w->btnDisplay);
    if (pressed && lookAtIt &&
        x11wm::Until([] { return frmTeachingStudentNew && frmTeachingStudentNew->pcDisplay->count() > 0; },
                     5000))
      x11wm::Activate(frmTeachingStudentNew);
    // Bounds on a hang only.
    if (pressed && x11wm::Until([&] { return !first.Waiting(); }, 150000))
      x11wm::Until([&] { return !first.up || !first.up->isVisible(); }, 150000);
  }
  player.End();
}

// The class's screen with what was projected, once the teacher has turned to it.
QWidget* PlayerClassScreen() {
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  return s && s->isVisible() && !s->isMinimized() && s->pcDisplay->count() > 0 && s->isActiveWindow()
             ? s
             : nullptr;
}

QWidget* PlayerSlideShow() {
  return VisibleWindow("TSlideShow");
}

}  // namespace

TGroups TessalyRows(const TRun&) {
  return {{
      .rows =
          {
              // On the census's one monitor the class's screen covers the player once the teacher has
              // turned to it; its buttons are for the mouse.
              {.window = QStringLiteral("离线 学生界面"),
               .opener = QStringLiteral("离线授课 投放到学生端"),
               .caption = QStringLiteral("学生界面"),
               .openerWindow = []() -> QWidget* { return frmTeaching.data(); },
               .open = [] { ProjectInPlayer(kPdfNode, &PlayerClassScreen, true); },
               .find = &PlayerClassScreen,
               // What the class sees stays: Escape closes neither the screen nor the player.
               .escape = TEscape::Stays,
               .end = [](QWidget* s) { s->close(); },
               .ownWindow = true,
               // Full screen over the teacher's one monitor: no spot of the player shows.
               .openerClick = TOpenerClick::NotChecked},
              {.window = QStringLiteral("离线 幻灯片放映"),
               .opener = QStringLiteral("离线授课 投放到学生端"),
               .caption = kPresentationNode,
               .openerWindow = []() -> QWidget* { return frmTeaching.data(); },
               .open = [] { ProjectInPlayer(kPresentationNode, &PlayerSlideShow, false); },
               .find = &PlayerSlideShow,
               // Escape ends the show, as a presentation's does; the player goes on.
               .escape = TEscape::Closes,
               .end = [](QWidget* show) { show->close(); },
               .ownWindow = true,
               // The presentation is converted for its preview first, which a busy machine stretches
               // well past the usual bound.
               .openingMs = 300000,
               .openerClick = TOpenerClick::NotChecked,
               // Its end gives the teacher the keyboard back, for that moment only.
               .otherAfterClose = true},
          },
  }};
}

}  // namespace census
