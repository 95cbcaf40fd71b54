// The teaching window run as its openers run it, modally with exec(), against the real stand-in:
// the slide show and the student screen take keys and clicks given through the window system,
// Escape keeps the lesson; Office documents that finish while their tab is hidden preview when it
// is shown; a stalled preview gives up after the transfer's stall limit; the student screen closed
// by the window manager and projected to again; the class's screen on two monitors of one X screen
// and on one monitor; the keyboard after a projection of every kind a tab can hold.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <functional>
#include <iostream>

#include "ClassScreenPlace.h"
#include "CreateComponent.h"
#include "PrepFixture.h"
#include "TSlideShow.h"
#include "X11OtherProgram.h"
#include "TeachingFixture.h"
#include "TestEnv.h"
#include "TreeKeys.h"
#include "UnitFileUploading.h"
#include "UnitReaderMain.h"
#include "UnitTeaching.h"
#include "UnitTeachingLesson.h"
#include "UnitTeachingStudentNew.h"
#include "ViewerStartup.h"
#include "X11Input.h"
#include "X11Session.h"
#include "X11WindowManager.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uEntity.h"
#include "uOfficeReader.h"
#include "uRvfReader.h"
#include "uShowText.h"

namespace {

using preptest::S;
using preptest::WhenReady;
using shelltest::WaitFor;

using teachingtest::kConversionWaitMs;
using teachingtest::kPackage;

using teachingtest::InstallLumeno;

QString Pid(qint64 id) {
  return kPreviewTabPrefix + QString::number(id);
}

// The preview's page view inside the Office viewer's control (a class of the library).
QAbstractScrollArea* PagesView(QWidget* viewer) {
  for (auto* area : viewer->findChildren<QAbstractScrollArea*>())
    if (QLatin1String(area->metaObject()->className()) == QLatin1String("TPdfPagesView")) return area;
  return nullptr;
}

// The share of sampled pixels that are not black: a window that draws shows its controls.
double LitShare(const QImage& shot) {
  int lit = 0, all = 0;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4, ++all) lit += qGray(shot.pixel(x, y)) > 40;
  return all ? double(lit) / all : 0;
}

// Which window has the keyboard, for the failure messages.
QString ActiveName() {
  QWidget* active = QApplication::activeWindow();
  if (!active) return QStringLiteral("no window");
  return QString::fromLatin1(active->metaObject()->className()) + QLatin1Char(' ') + active->windowTitle();
}

class TeachingModalTest : public teachingtest::TeachingWindowTest {
 protected:
  static void SetUpTestSuite() {
    TeachingWindowTest::SetUpTestSuite();
    lumeno_ = InstallLumeno() == S_OK;
  }
  void SetUp() override {
    TeachingWindowTest::SetUp();
    // A run on an X server of the test's own sees the monitors it was made with: a set-up that
    // came up with fewer would pass through the one-monitor branches and test nothing of the others.
    if (qEnvironmentVariableIsSet("QOV_TEST_SCREENS")) {
      ASSERT_EQ(QGuiApplication::screens().size(), qEnvironmentVariableIntValue("QOV_TEST_SCREENS"));
    }
  }
  void TearDown() override {
    TransTimingsForTest() = TransTimings();
    TeachingWindowTest::TearDown();
  }

  TfrmTeaching* Create() {
    SelectedPackageID = kPackage;
    frmTeaching = new TfrmTeaching;
    return frmTeaching;
  }
  // Shown without its modal loop, for the cases that do not need one.
  TfrmTeaching* Open() {
    TfrmTeaching* w = Create();
    w->show();
    EXPECT_TRUE(WaitFor([] { return !frmFileUploading; }));
    return w;
  }
  void OpenNode(const QString& text) {
    for (QTreeWidgetItemIterator it(frmTeaching->tv); *it; ++it) {
      if ((*it)->text(0) != text) continue;
      frmTeaching->tv->setCurrentItem(*it);
      frmTeaching->tvDblClick();
      return;
    }
    ADD_FAILURE() << "no node " << S(text);
  }
  void SelectNode(const QString& text) {
    for (QTreeWidgetItemIterator it(frmTeaching->tv); *it; ++it)
      if ((*it)->text(0) == text) return frmTeaching->tv->setCurrentItem(*it);
    ADD_FAILURE() << "no node " << S(text);
  }
  TFormReaderMain* Host(qint64 id) const { return PreviewHostOf(frmTeaching->FindPreviewTab(Pid(id))); }
  bool Opened(qint64 id) const {
    return WaitFor([&] { return Host(id) && Host(id)->isclose; }, kConversionWaitMs);
  }
  void ShowStudent() {
    if (!frmTeachingStudentNew || !frmTeachingStudentNew->isVisible()) frmTeaching->btnStudent2Click();
    if (!frmTeachingStudentNew || !frmTeachingStudentNew->isVisible()) frmTeaching->btnStudent2Click();
    ASSERT_TRUE(frmTeachingStudentNew && frmTeachingStudentNew->isVisible());
  }
  QStringList StudentTabs() const {
    QStringList names;
    if (!frmTeachingStudentNew) return names;
    for (int i = 0; i < frmTeachingStudentNew->pcDisplay->count(); ++i)
      names << frmTeachingStudentNew->pcDisplay->widget(i)->objectName();
    return names;
  }

  // How a lesson that RunLesson runs ends.
  enum class TEnd {
    Quit,      // "退出" after the lesson's steps, through the window's close checks
    ByLesson,  // the steps end it themselves
  };
  // Runs w modally, as its opener does; lesson runs in its loop once w is the modal window, and
  // boundMs only bounds a hang. False when the lesson never ran.
  static bool RunLesson(TfrmTeaching* w, const std::function<void()>& lesson, TEnd end = TEnd::Quit,
                        int boundMs = 6 * 60 * 1000) {
    bool ran = false;
    WhenReady([w] { return QApplication::activeModalWidget() == w; },
              [&, w] {
                ran = true;
                lesson();
                if (end == TEnd::Quit) w->btnQuit->click();
              });
    teachingtest::ExecLesson(w, boundMs);
    return ran;
  }
  // The start of a lesson as the teacher gives it, once the package is in: the teaching window
  // out of full screen and the class's screen shown. The class's screen; null when it did not come.
  QPointer<TfrmTeachingStudentNew> StartClass(TfrmTeaching* w) {
    if (!WaitFor([] { return !frmFileUploading; })) {
      ADD_FAILURE() << "the package did not come in";
      return nullptr;
    }
    w->btnShowNormalClick();
    ShowStudent();
    return frmTeachingStudentNew.data();
  }
  // The teaching window opened from opener, the window the lesson blocks as it blocks the main
  // window, once opener is shown with the keyboard; null when opener never got it.
  TfrmTeaching* CreateFrom(QWidget& opener) {
    opener.setWindowTitle(QStringLiteral("opener"));
    opener.resize(400, 300);
    opener.show();
    if (!WaitFor([&] { return opener.isActiveWindow(); }, 5000)) return nullptr;
    TfrmTeaching* w = Create();
    AttachToOpener(w, &opener, false);
    return w;
  }

  static inline bool lumeno_ = false;
};

// The whole lesson runs inside the window's own modal loop, as the main window's "授课" and the
// home page's card run it. Everything the teacher gives goes through the window system, where a
// modal window blocks every window it does not own.
TEST_F(TeachingModalTest, InTheModalWindowTheShowAndTheStudentScreenTakeInputAndEscapeKeepsTheLesson) {
  ASSERT_TRUE(lumeno_) << "the preview library could not be registered";
  TX11Input input;
  TfrmTeaching* w = Create();
  QPointer<TSlideShow> show;
  int slides = 0;
  const auto lesson = [&] {
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
    ASSERT_EQ(QApplication::activeModalWidget(), w);
    ShowStudent();
    TfrmTeachingStudentNew* student = frmTeachingStudentNew;
    // The student screen's own button answers while the teaching window is modal (in front first:
    // on one monitor it has gone out of the teacher's way).
    // (On a monitor of its own it comes in front for the class's eyes only, without the keyboard.)
    student->BringToFront();
    if (QGuiApplication::screens().size() == 1) {
      ASSERT_TRUE(WaitFor([&] { return student->isActiveWindow(); }));
    } else {
      ASSERT_TRUE(WaitFor([&] { return ShownShare(student->btnState) > 0.95; }))
          << ShownShare(student->btnState);
    }
    const QString state = student->btnState->text();
    input.Click(student->btnState, student->btnState->rect().center());
    ASSERT_TRUE(WaitFor([&] { return student->btnState->text() != state; })) << S(state);
    input.Click(student->btnState, student->btnState->rect().center());
    ASSERT_TRUE(WaitFor([&] { return student->btnState->text() == state; }));

    w->btnShowNormalClick();
    OpenNode(QStringLiteral("有理数的加法.ppt"));
    ASSERT_TRUE(Opened(3002));
    ASSERT_TRUE(WaitFor([&] { return Host(3002)->FilePPTForm; }));
    // Projected once the preview shows its pages, the show takes them and converts nothing of its
    // own (the case above projects while the preview still converts).
    ASSERT_TRUE(WaitFor([&] { return PagesView(Host(3002)->FilePPTForm) != nullptr; }, kConversionWaitMs))
        << S(BoxTexts().join("|"));
    w->pgList->setCurrentWidget(w->FindPreviewTab(Pid(3002)));
    w->btnDisplayClick();
    const QString document = Host(3002)->sFilePath + Host(3002)->sFilename;
    show = TSlideShow::Running(document);
    ASSERT_TRUE(show) << S(BoxTexts().join("|"));
    ASSERT_TRUE(WaitFor([&] { return show && !show->ShownImage().isNull(); }, kConversionWaitMs));
    slides = show->SlideCount();
    ASSERT_GE(slides, 2);
    // The keyboard's keys go where the window system has its focus: the show takes it as it starts.
    // (The offscreen platform hands its focus to every native window that shows, the preview's
    // own among them, and its keys are given to the show's window directly.)
    if (input.ThroughServer()) {
      ASSERT_TRUE(WaitFor([&] { return show && show->isActiveWindow(); })) << S(ActiveName());
    }

    input.Key(show, Qt::Key_Right);
    EXPECT_TRUE(WaitFor([&] { return show && show->CurrentSlide() == 1; })) << show->CurrentSlide();
    input.Key(show, Qt::Key_Left);
    EXPECT_TRUE(WaitFor([&] { return show && show->CurrentSlide() == 0; }));
    input.Click(show, show->rect().center());
    EXPECT_TRUE(WaitFor([&] { return show && show->CurrentSlide() == 1; }));
    input.Key(show, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return show.isNull(); })) << "still running after Escape";

    // The teacher has the teaching window back, and Escape there takes nothing away.
    ASSERT_TRUE(WaitFor([&] { return w->isActiveWindow(); })) << S(ActiveName());
    input.Key(w->tv, Qt::Key_Escape);
    QTest::qWait(300);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->FindPreviewTab(Pid(3002)));
    EXPECT_TRUE(frmTeachingStudentNew && frmTeachingStudentNew->isVisible());
  };
  // "退出" ends the lesson through its close checks.
  EXPECT_TRUE(RunLesson(w, lesson));
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
}

// An Office download that ends while its tab is hidden: its control has no window yet. It
// previews once it is shown, and nothing says "打开文件失败".
TEST_F(TeachingModalTest, OfficeTabsThatFinishWhileHiddenPreviewWhenShown) {
  ASSERT_TRUE(lumeno_) << "the preview library could not be registered";
  struct Case {
    const char* name;
    std::function<void(TfrmTeaching*)> hide;
    std::function<void(TfrmTeaching*)> show;
  } const cases[] = {
      {"behind another tab", [this](TfrmTeaching*) { OpenNode(QStringLiteral("学习要点.txt")); },
       [](TfrmTeaching* w) { w->pgList->setCurrentWidget(w->FindPreviewTab(Pid(3001))); }},
      {"behind the information page",
       [this](TfrmTeaching* w) {
         SelectNode(w->tv->topLevelItem(0)->text(0));
         ASSERT_EQ(w->pgTeaching->currentWidget(), w->tabInfo);
       },
       [](TfrmTeaching* w) { w->btnHideClick(); }},
      {"under 只显示教案", [](TfrmTeaching* w) { w->btnShowLessonClick(); },
       [](TfrmTeaching* w) { w->btnShowNormalClick(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmTeaching* w = Open();
    w->btnShowNormalClick();
    OpenNode(QStringLiteral("有理数的加法教案.doc"));
    c.hide(w);
    ASSERT_TRUE(Opened(3001));
    TFormReaderMain* host = Host(3001);
    ASSERT_TRUE(host->FileWordForm);
    auto* reader = qobject_cast<TOfficeReader*>(host->FileWordForm.data());
    ASSERT_TRUE(reader);
    EXPECT_FALSE(host->isVisible());
    c.show(w);
    EXPECT_TRUE(host->isVisible());
    // The wait page stays until the document's pages are there, then the viewer shows them.
    QAbstractScrollArea* pages = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (pages = PagesView(reader)) != nullptr; }, kConversionWaitMs))
        << S(BoxTexts().join("|"));
    ASSERT_TRUE(WaitFor([&] { return host->pg1->currentWidget() == host->tbMain; }, kConversionWaitMs));
    EXPECT_TRUE(WaitFor([&] { return pages->isVisible(); }));
    EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
    delete frmTeaching.data();
    frmTeaching.clear();
    boxes_->calls.clear();
  }
}

// A download whose file server stops sending: the tab refuses to close while it may still come,
// then, after the transfer's stall limit, says so on its page and closes.
TEST_F(TeachingModalTest, AStalledPreviewGivesUpAfterTheStallLimitAndItsTabCloses) {
  TransTimingsForTest().idleMs = 1500;
  TfrmTeaching* w = Open();
  w->btnShowNormalClick();
  ASSERT_TRUE(standin().SetFileFault("stall-after:1"));
  OpenNode(QStringLiteral("学习要点.txt"));
  TFormReaderMain* host = Host(3004);
  ASSERT_TRUE(host);
  EXPECT_FALSE(host->isclose);
  EXPECT_FALSE(w->pgListCloseBtnClick(w->pgList->indexOf(w->FindPreviewTab(Pid(3004)))));
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("资源文件正在打开不允许关闭！")});
  boxes_->calls.clear();

  ASSERT_TRUE(WaitFor([&] { return host->isclose; }, 30000));
  EXPECT_EQ(host->pg1->currentWidget(), host->tb_ini);
  EXPECT_TRUE(host->lblInfo->text().startsWith(kPreviewFailedText)) << S(host->lblInfo->text());
  // The page shows its text above its bar, both inside it and centred.
  const QRect page = host->tb_ini->rect();
  EXPECT_TRUE(host->lblInfo->isVisible());
  EXPECT_TRUE(page.contains(host->lblInfo->geometry())) << host->lblInfo->geometry().y();
  EXPECT_LE(host->lblInfo->geometry().bottom(), host->Progress->geometry().top());
  EXPECT_NEAR(host->Progress->geometry().center().x(), page.center().x(), 1);
  EXPECT_NEAR(host->Progress->geometry().center().y(), page.center().y(), 1);
  EXPECT_TRUE(w->pgListCloseBtnClick(w->pgList->indexOf(w->FindPreviewTab(Pid(3004)))));
  EXPECT_FALSE(w->FindPreviewTab(Pid(3004)));
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
}

// The wait page of a tab that is shown at once: its text centred above its bar, never a bar in the
// corner.
TEST_F(TeachingModalTest, TheWaitPageCentresItsBarBelowItsText) {
  TfrmTeaching* w = Open();
  w->btnShowNormalClick();
  ASSERT_TRUE(standin().SetFileFault("stall-after:1"));
  OpenNode(QStringLiteral("学习要点.txt"));
  TFormReaderMain* host = Host(3004);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->lblInfo->text(), kPreviewLoadingText);
  const auto centred = [host] {
    const QRect page = host->tb_ini->rect();
    return page.width() > host->Progress->width() &&
           qAbs(host->Progress->geometry().center().x() - page.center().x()) <= 1 &&
           qAbs(host->Progress->geometry().center().y() - page.center().y()) <= 1;
  };
  EXPECT_TRUE(WaitFor(centred)) << host->Progress->x() << "," << host->Progress->y();
  EXPECT_EQ(host->lblInfo->geometry().bottom() + 1 + 4, host->Progress->geometry().top());
  EXPECT_TRUE(host->tb_ini->rect().contains(host->lblInfo->geometry()));
  EXPECT_TRUE(host->lblInfo->isVisible());
}

// What the item list shows of its items: those whose cells lie whole in its view, and the captions
// among them that do not fit their cell below the picture when wrapped at its width.
struct TShownItems {
  QStringList whole;
  QStringList cut;
};

TShownItems ShownItems(TIconList* lv) {
  TShownItems shown;
  const QRect port = lv->viewport()->rect();
  const QFontMetrics fm(lv->font());
  const int margin = lv->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lv) + 1;
  for (int i = 0; i < lv->count(); ++i) {
    QListWidgetItem* item = lv->item(i);
    const QRect cell = lv->visualItemRect(item);
    if (!port.contains(cell)) continue;
    shown.whole << item->text();
    const QRect text = fm.boundingRect(QRect(0, 0, cell.width() - 2 * margin, 1 << 16),
                                       Qt::AlignHCenter | Qt::TextWordWrap, item->text());
    if (text.width() > cell.width() - 2 * margin || lv->iconSize().height() + text.height() > cell.height())
      shown.cut << item->text();
  }
  return shown;
}

// The item list below the tabs on a 1366 x 768 screen: a folder's items show side by side, each
// caption whole, in the window run modally as its openers run it.
TEST_F(TeachingModalTest, TheItemListShowsAFoldersItemsAtOnceWithTheirWholeCaptions) {
  TfrmTeaching* w = Create();
  bool ran = false;
  WhenReady(
      [&] { return QApplication::activeModalWidget() == w; },
      [&] {
        ran = true;
        ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
        // The maximised window on a 1366 x 768 screen, below the window manager's title bar.
        w->setWindowState(Qt::WindowNoState);
        w->setGeometry(0, 0, 1366, 738);
        w->btnShowNormalClick();
        struct Row {
          const char* folder;
          QStringList items;
        } const rows[] = {
            {"课堂教学",
             {"例题讲解", "动画演示.swf", "运算顺序动画.swf", "微课讲解.mp4", "有理数的加法.ppt",
              "运算顺序微课（在线）"}},
            {"例题讲解", {"数轴.jpg", "数轴示意.png", "实验演示.flv", "课堂音乐.mid"}},
            {"课后作业", {"课后练习.pdf", "有理数的加法教案.doc", "成绩统计.xls"}},
        };
        for (const Row& r : rows) {
          SCOPED_TRACE(r.folder);
          SelectNode(QString::fromUtf8(r.folder));
          QTest::qWait(50);
          const TShownItems shown = ShownItems(w->lv);
          EXPECT_EQ(shown.whole, r.items) << S(shown.whole.join("|"));
          EXPECT_TRUE(shown.cut.isEmpty()) << S(shown.cut.join("|"));
          // The list keeps to its panel, above the bottom bar.
          EXPECT_TRUE(w->pnlPlusNav->rect().contains(w->lv->geometry()));
        }
        // A caption too long for the narrowest cells widens them, and still shows whole.
        const QString long_ =
            QStringLiteral("七年级数学上册第一单元有理数的加法与减法综合练习及详细解答.pdf");
        ASSERT_GT(w->lv->count(), 0);
        const QIcon picture = w->lv->item(0)->icon();
        w->lv->clear();
        new TIconListItem(w->lv, {QStringLiteral("数轴.jpg"), "1", "40", "3005", "", "1"});
        new TIconListItem(w->lv, {long_, "2", "40", "3024", "", "1"});
        for (int i = 0; i < w->lv->count(); ++i) w->lv->item(i)->setIcon(picture);
        QTest::qWait(50);
        const TShownItems shown = ShownItems(w->lv);
        EXPECT_EQ(shown.whole, (QStringList{QStringLiteral("数轴.jpg"), long_})) << S(shown.whole.join("|"));
        EXPECT_TRUE(shown.cut.isEmpty()) << S(shown.cut.join("|"));
        w->btnQuit->click();
      });
  w->exec();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
}

// Records when a bar is shown and hidden, with its value at that moment.
class TBarWatch : public QObject {
 public:
  QStringList steps;
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* bar = qobject_cast<QProgressBar*>(watched);
    // The reader's own bar, beside its style button (the document view has a bar of its own).
    if (bar && bar->parent() && bar->parent()->objectName() == QLatin1String("CoolBar1") &&
        (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
      steps << QStringLiteral("%1 %2")
                   .arg(e->type() == QEvent::ShowToParent ? QStringLiteral("shown")
                                                          : QStringLiteral("hidden"))
                   .arg(bar->value());
    return false;
  }
};

// A lesson document previewed in the modal window: while it opens its reader's bar shows, and once
// it is open the index holds its sections and the bar is at 100 and hidden. (Run once more below
// as the first preview of a fresh process.)
TEST_F(TeachingModalTest, ALessonDocumentPreviewBuildsItsIndexAndHidesItsBar) {
  TfrmTeaching* w = Create();
  bool ran = false;
  TBarWatch watch;
  WhenReady([&] { return QApplication::activeModalWidget() == w; },
            [&] {
              ran = true;
              ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
              w->btnShowNormalClick();
              // Every reader's bar is watched from the moment the reader is made.
              qApp->installEventFilter(&watch);
              UploadData record;
              record.ID = 5001;
              record.Title = QStringLiteral("有理数的加法教案.rvf");
              w->OpenResourcePreview(record);
              ASSERT_TRUE(Opened(5001)) << S(BoxTexts().join("|"));
              auto* reader = qobject_cast<TfrmRvfReader*>(Host(5001)->FileRvfForm.data());
              ASSERT_TRUE(reader);
              EXPECT_EQ(Host(5001)->pg1->currentWidget(), Host(5001)->tbMain);
              EXPECT_TRUE(WaitFor([&] { return reader->lstIndex->count() > 0; }));
              EXPECT_TRUE(WaitFor([&] { return reader->ProgressBar1->isHidden(); }));
              EXPECT_EQ(reader->ProgressBar1->value(), 100);
              EXPECT_TRUE(reader->isVisible());
              w->btnQuit->click();
            });
  w->exec();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  qApp->removeEventFilter(&watch);
  ASSERT_FALSE(watch.steps.isEmpty());
  EXPECT_TRUE(watch.steps.contains(QStringLiteral("shown 0"))) << S(watch.steps.join("|"));
  EXPECT_EQ(watch.steps.last(), QStringLiteral("hidden 100")) << S(watch.steps.join("|"));
}

// The first preview of a process sets up the fonts and the document layer for the first time: the
// case above as the only one of a fresh run of this program.
TEST(TeachingModalFirstPreview, ALessonDocumentAsTheFirstPreviewOfAFreshProcess) {
  if (qEnvironmentVariableIsSet("QOV_FIRST_PREVIEW_CHILD")) GTEST_SKIP() << "the child run itself";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QOV_FIRST_PREVIEW_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TeachingModalTest.ALessonDocumentPreview*")});
  ASSERT_TRUE(child.waitForStarted());
  const bool finished = child.waitForFinished(5 * 60 * 1000);
  const QString output = QString::fromLocal8Bit(child.readAll());
  const QString tail = output.right(6000);
  ASSERT_TRUE(finished) << S(tail);
  ASSERT_NE(child.exitStatus(), QProcess::CrashExit) << S(tail);
  EXPECT_EQ(child.exitCode(), 0) << S(tail);
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << S(tail);
}

// Alt+F4 on the student screen hides it and empties its records; the teacher's media tab closes
// cleanly afterwards, and projecting again asks for the screen and then adds a tab of its own.
TEST_F(TeachingModalTest, AWindowManagerCloseOfTheStudentScreenAndProjectingAgain) {
  TfrmTeaching* w = Open();
  w->btnShowNormalClick();
  ShowStudent();
  OpenNode(QStringLiteral("课后练习.pdf"));
  ASSERT_TRUE(Opened(3003));
  w->btnDisplayClick();
  OpenNode(QStringLiteral("微课讲解.mp4"));
  ASSERT_TRUE(Opened(3008));
  w->btnDisplayClick();
  ASSERT_EQ(StudentTabs(), (QStringList{Pid(3003), Pid(3008)}));
  EXPECT_TRUE(w->fbVideo);

  frmTeachingStudentNew->windowHandle()->close();
  QCoreApplication::processEvents();
  ASSERT_TRUE(frmTeachingStudentNew);
  EXPECT_FALSE(frmTeachingStudentNew->isVisible());
  // The class's video had its title: its flag is the teacher's again.
  EXPECT_FALSE(w->fbVideo);

  // The teacher opens the video again and closes its tab: the hidden screen's copy goes too.
  OpenNode(QStringLiteral("微课讲解.mp4"));
  ASSERT_TRUE(Opened(3008));
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  EXPECT_TRUE(w->pgListCloseBtnClick(w->pgList->indexOf(w->FindPreviewTab(Pid(3008)))));
  EXPECT_FALSE(w->fbVideo);
  EXPECT_EQ(StudentTabs(), QStringList{Pid(3003)});

  // Projecting to the closed screen asks for it, even for a tab it still holds hidden.
  w->pgList->setCurrentWidget(w->FindPreviewTab(Pid(3003)));
  w->btnDisplayClick();
  EXPECT_EQ(BoxTexts(), QStringList{kShowStudentFirst});
  boxes_->calls.clear();
  ShowStudent();
  w->btnDisplayClick();
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  ASSERT_FALSE(StudentTabs().isEmpty());
  EXPECT_EQ(StudentTabs().last(), Pid(3003));
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  const int entry = s->pcDisplay->currentWidget()->property("Tag").toInt();
  ASSERT_GE(entry, 0);
  ASSERT_LT(entry, s->flInfo.size());
  EXPECT_EQ(s->flInfo[entry].Title, QStringLiteral("课后练习"));
}

// The class's screen: on two monitors it fills the second and draws there, and projection reaches
// it; on one monitor the teaching window stays in front once the screen has been shown.
TEST_F(TeachingModalTest, TheStudentScreenTakesTheClassMonitorOrLeavesTheTeacherInFront) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  TfrmTeaching* w = Open();
  w->btnShowNormalClick();
  ShowStudent();
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  if (screens.size() >= 2) {
    const QRect classMonitor = screens.at(1)->geometry();
    EXPECT_EQ(s->screen(), screens.at(1));
    ASSERT_TRUE(WaitFor([&] { return classMonitor.contains(s->frameGeometry()); }))
        << s->frameGeometry().x() << "," << s->frameGeometry().y();
    // Monitors of one X screen share its coordinates: the class's screen leaves the teacher's alone.
    // (Two X screens each have their own, and a window is on one of them only.)
    if (screens.at(1)->virtualSiblings().contains(screens.at(0))) {
      EXPECT_FALSE(s->frameGeometry().intersects(screens.at(0)->geometry()));
    }
    // It draws: its title bar and tabs, not a black window.
    EXPECT_TRUE(WaitFor([&] { return LitShare(Shown(s)) > 0.5; })) << LitShare(Shown(s));
  } else {
    EXPECT_TRUE(s->isMinimized());
    EXPECT_TRUE(WaitFor([&] { return w->isActiveWindow(); }));
  }
  OpenNode(QStringLiteral("课后练习.pdf"));
  ASSERT_TRUE(Opened(3003));
  w->btnDisplayClick();
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  EXPECT_EQ(StudentTabs(), QStringList{Pid(3003)});
  EXPECT_TRUE(s->isVisible());
  EXPECT_FALSE(s->isMinimized());
}

// On the teacher's only monitor, under a window manager: the student screen shown, put away,
// projected to, closed by the window manager and projected to again; after each step the teacher
// gets back to the teaching window, by the window manager's window switch where the screen
// covers it.
TEST_F(TeachingModalTest, OnOneMonitorTheTeacherAlwaysGetsBackToTheTeachingWindow) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb") || QGuiApplication::screens().size() != 1 ||
      !qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER"))
    GTEST_SKIP() << "needs one monitor of X11 with a window manager";
  TX11Input input;
  TfrmTeaching* w = Create();
  const auto teacherInFront = [&] {
    return WaitFor([&] { return w->isActiveWindow() && ShownShare(w->btnQuit) > 0.95; }, 5000);
  };
  // The window manager's switch from the screen, as a person gives it: once more when the first
  // press came while the manager was still handing the screen its focus.
  const auto switchBack = [&](QWidget* from) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      input.Chord(from, Qt::Key_Alt, Qt::Key_Tab);
      if (teacherInFront()) return true;
    }
    return false;
  };
  const auto lesson = [&] {
    // Shown, sent behind: the teaching window is in front.
    QPointer<TfrmTeachingStudentNew> s = StartClass(w);
    ASSERT_TRUE(s);
    EXPECT_TRUE(teacherInFront()) << ShownShare(w->btnQuit);
    // Projected to: the class sees it in front, and the teacher switches back.
    OpenNode(QStringLiteral("课后练习.pdf"));
    ASSERT_TRUE(Opened(3003));
    w->btnDisplayClick();
    ASSERT_TRUE(s);
    EXPECT_TRUE(WaitFor([&] { return s->isActiveWindow() && ShownShare(s->pnl1) > 0.95; }))
        << ShownShare(s->pnl1);
    EXPECT_TRUE(switchBack(s)) << ShownShare(w->btnQuit);
    // Closed by the window manager: hidden, the teacher in front; the teacher's button
    // (still "关闭学生界面") makes a fresh screen, and shows it with the next click.
    s->BringToFront();
    ASSERT_TRUE(WaitFor([&] { return s->isActiveWindow(); }));
    input.Chord(s, Qt::Key_Alt, Qt::Key_F4);
    ASSERT_TRUE(WaitFor([&] { return !s || !s->isVisible(); }));
    EXPECT_TRUE(teacherInFront()) << ShownShare(w->btnQuit);
    w->btnDisplayClick();
    EXPECT_EQ(BoxTexts(), QStringList{kShowStudentFirst});
    boxes_->calls.clear();
    ShowStudent();
    EXPECT_TRUE(teacherInFront()) << ShownShare(w->btnQuit);
    w->btnDisplayClick();
    EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
    ASSERT_FALSE(StudentTabs().isEmpty());
    EXPECT_EQ(StudentTabs().last(), Pid(3003));
    EXPECT_TRUE(switchBack(frmTeachingStudentNew)) << ShownShare(w->btnQuit);
  };
  EXPECT_TRUE(RunLesson(w, lesson, TEnd::Quit, 4 * 60 * 1000));
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
}

// A presentation projected as a slide show puts nothing on the student screen, which the
// projection brought to the front. The show starts in front, covering the class's monitor, with the
// keyboard; on the teacher's only monitor another program the teacher activates comes in front of
// it and keeps the keyboard, and the show given back takes its keys again (on a monitor of its own
// the show stays on top). The teacher clicks "投放到学生端" as a person does, so the button takes
// the keyboard and hands it on while it is disabled. When the show ends by the teacher's Escape, the teaching window has the keyboard again, in its tree at the projected item, and on
// one monitor it is in front of the empty student screen: the keys that move slides go on to the
// tree and leave the class's screen and the lesson alone.
TEST_F(TeachingModalTest, WhenTheProjectedShowEndsTheTeacherHasTheTeachingWindowBack) {
  ASSERT_TRUE(lumeno_) << "the preview library could not be registered";
  const bool oneMonitor = QGuiApplication::screens().size() == 1;
  const bool manager = qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER");
  TX11Input input;
  TfrmTeaching* w = Create();
  const auto lesson = [&] {
    QPointer<TfrmTeachingStudentNew> s = StartClass(w);
    ASSERT_TRUE(s);
    OpenNode(QStringLiteral("有理数的加法.ppt"));
    QTreeWidgetItem* projected = w->tv->currentItem();
    ASSERT_TRUE(Opened(3002));
    ASSERT_TRUE(WaitFor([&] { return Host(3002)->FilePPTForm; }));
    w->pgList->setCurrentWidget(w->FindPreviewTab(Pid(3002)));
    // The click lands where the screen shows the button.
    ASSERT_TRUE(WaitFor([&] { return w->isActiveWindow() && ShownShare(w->btnDisplay) > 0.95; }))
        << S(ActiveName()) << " " << ShownShare(w->btnDisplay);
    const QString document = Host(3002)->sFilePath + Host(3002)->sFilename;
    input.Click(w->btnDisplay, w->btnDisplay->rect().center());
    ASSERT_TRUE(WaitFor([&] { return TSlideShow::Running(document) != nullptr; })) << S(BoxTexts().join("|"));
    QPointer<TSlideShow> show = TSlideShow::Running(document);
    if (input.ThroughServer()) {
      ASSERT_TRUE(WaitFor([&] { return show && show->isActiveWindow() && input.HasKeyboard(show); }))
          << S(ActiveName());
    }
    // It covers the class's monitor (the teacher's only one), in front of the teaching window there.
    ASSERT_TRUE(show);
    EXPECT_EQ(show->screen(), TSlideShow::ClassScreen());
    EXPECT_TRUE(WaitFor([&] { return show && show->geometry() == TSlideShow::ClassScreen()->geometry(); }))
        << show->geometry().x() << "," << show->geometry().y() << " " << show->width() << "x"
        << show->height();
    if (manager && oneMonitor) {
      EXPECT_TRUE(WaitFor([&] { return show && x11wm::Topmost({w, show}) == show; })) << "the show is behind";
    }
    // On a monitor of its own the show stays on top of what the class sees.
    if (manager) {
      EXPECT_EQ(bool(show->windowFlags() & Qt::WindowStaysOnTopHint), !oneMonitor);
    }
    if (manager && oneMonitor && input.ThroughServer()) {
      ASSERT_TRUE(WaitFor([&] { return show && !show->ShownImage().isNull(); }, kConversionWaitMs));
      const int slide = show->CurrentSlide();
      // Another program on the teacher's only monitor, activated as a task bar or "wmctrl -a" does:
      // it comes in front of the show, and the click aimed at it lands in it and leaves the slide alone.
      const int xScreen = TX11Input::XScreenOf(show->screen());
      TX11OtherProgram other(xScreen);
      ASSERT_TRUE(other.Show());
      ASSERT_TRUE(other.MoveOnto(show->screen()->geometry()));
      other.Activate();
      EXPECT_TRUE(WaitFor([&] { return show && other.Active() && other.Above(show->winId()); }))
          << "the show stays in front of the program activated; " << S(ActiveName());
      input.ClickAt(other.Centre(), xScreen);
      QString taken;
      EXPECT_TRUE(other.Keeps(3000, &taken)) << S(taken) << " " << S(ActiveName());
      ASSERT_TRUE(show);
      EXPECT_EQ(show->CurrentSlide(), slide) << "the click aimed at the other program went to the show";
      // The teacher gives the show back from the task bar: in front again, and its keys reach it.
      other.ActivateWindow(show->winId());
      EXPECT_TRUE(WaitFor([&] { return show && show->isActiveWindow() && input.HasKeyboard(show); }))
          << S(ActiveName());
      EXPECT_TRUE(WaitFor([&] { return show && !other.Above(show->winId()); })) << "the show stays behind";
      input.Key(show, Qt::Key_Right);
      EXPECT_TRUE(WaitFor([&] { return show && show->CurrentSlide() == (slide + 1) % show->SlideCount(); }))
          << (show ? show->CurrentSlide() : -1);
      other.Hide();
      EXPECT_TRUE(WaitFor([&] { return show && show->isActiveWindow(); })) << S(ActiveName());
    }
    input.Key(show, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return show.isNull(); })) << "still running after Escape";

    EXPECT_TRUE(WaitFor([&] { return w->isActiveWindow(); })) << S(ActiveName());
    if (manager && input.ThroughServer()) {
      // The teacher turns to another program before any key of the lesson, as a task bar or
      // "wmctrl -a" activates it: that program keeps the keyboard (the teaching window took it
      // back within a moment, until a key in the lesson).
      TX11OtherProgram other;
      ASSERT_TRUE(other.Show());
      other.Activate();
      EXPECT_TRUE(WaitFor([&] { return other.Active(); })) << S(ActiveName());
      QString taken;
      EXPECT_TRUE(other.Keeps(3000, &taken)) << S(taken) << " " << S(ActiveName());
      other.Hide();
      other.ActivateWindow(w->winId());
      EXPECT_TRUE(WaitFor([&] { return w->isActiveWindow() && input.HasKeyboard(w); })) << S(ActiveName());
    }
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isVisible());
    if (oneMonitor) {
      EXPECT_TRUE(s->isMinimized());
      if (manager) {
        EXPECT_TRUE(WaitFor([&] { return w->isActiveWindow() && ShownShare(w->btnQuit) > 0.95; }))
            << ShownShare(w->btnQuit);
      }
    }
    ExpectTheTreeTakesTheSlideKeys(input, w, w->tv, projected);
    EXPECT_TRUE(s && s->isVisible()) << "the student screen closed";
    EXPECT_EQ(w->btnStudent2->text(), kStudentClose);
    EXPECT_TRUE(w->isVisible()) << "the lesson ended";
    EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  };
  EXPECT_TRUE(RunLesson(w, lesson));
}

// Every other kind a tab can hold, projected by a click on "投放到学生端" through the window system as
// a person gives it (a presentation goes through its slide show, the case above). On a monitor of
// its own the class's screen comes in front without the keyboard: the teacher's window keeps it,
// in its tree at the projected item, at once, and the slide keys go there. On the teacher's only
// monitor the class's screen covers the teacher, a key presses none of its buttons, and the window
// manager's switch brings the teacher back to the tree.
TEST_F(TeachingModalTest, AProjectionOfEveryKindLeavesTheKeyboardWithTheTeacher) {
  TX11Input input;
  const bool oneMonitor = QGuiApplication::screens().size() == 1;
  if (!input.ThroughServer() || (oneMonitor && !qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER")))
    GTEST_SKIP() << "keys through an X server, on one monitor under a window manager (TeachingModalOnX11)";
  // Each kind projected onto the class's screen in full screen or not, as the teacher last left it:
  // the first web view (the HTML page) comes to a screen in full screen, the web page to one that is not.
  const struct {
    const char* kind;
    const char* node;  // opened from the tree; none: the lesson document below
    QString tab;
    bool fullScreen;
  } cases[] = {
      {"PDF", "课后练习.pdf", Pid(3003), true},
      {"picture", "数轴.jpg", Pid(3005), false},
      {"text", "学习要点.txt", Pid(3004), true},
      {"HTML page", "有理数加法法则.htm", Pid(3013), true},
      {"web page", "运算顺序微课（在线）", kWebPreviewTabPrefix + QStringLiteral("300951"), false},
      {"rich text", nullptr, Pid(5001), true},
      {"video", "微课讲解.mp4", Pid(3008), false},
      {"Flash", "运算顺序动画.swf", Pid(5010), true},
  };
  TfrmTeaching* w = Create();
  // The teacher sees the button to click (a viewer that opened may hold the keyboard in its own
  // window: the click gives the teaching window the keyboard).
  const auto teacherInFront = [&] {
    return WaitFor([&] { return w->isActiveWindow() || ShownShare(w->btnDisplay) > 0.95; }, 5000);
  };
  const auto lesson = [&] {
    QPointer<TfrmTeachingStudentNew> s = StartClass(w);
    ASSERT_TRUE(s);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.kind);
      if (c.node) {
        OpenNode(QString::fromUtf8(c.node));
      } else {
        UploadData record;
        record.ID = 5001;
        record.Title = QStringLiteral("有理数的加法教案.rvf");
        w->OpenResourcePreview(record);
      }
      QPointer<QWidget> tab = w->FindPreviewTab(c.tab);
      QStringList tabs;
      for (int i = 0; i < w->pgList->count(); ++i) tabs << w->pgList->widget(i)->objectName();
      ASSERT_TRUE(tab) << S(BoxTexts().join("|")) << " tabs " << S(tabs.join(" ")) << " at "
                       << S(w->tv->currentItem() ? w->tv->currentItem()->text(0) : QString());
      if (TFormReaderMain* host = PreviewHostOf(tab)) {
        ASSERT_TRUE(WaitFor([&] { return host->isclose; }, kConversionWaitMs)) << S(BoxTexts().join("|"));
      }
      w->pgList->setCurrentWidget(tab);
      QTreeWidgetItem* projected = w->tv->currentItem();
      // Where the class's screen covers the teacher since the last projection, the teacher switches
      // back first, once more when the first switch came while the manager was still busy.
      bool front = teacherInFront();
      for (int attempt = 0; !front && attempt < 2; ++attempt) {
        input.Chord(w, Qt::Key_Alt, Qt::Key_Tab);
        front = teacherInFront();
      }
      ASSERT_TRUE(front) << S(ActiveName()) << " " << ShownShare(w->btnDisplay);
      ASSERT_TRUE(s);
      // The teacher left the class's screen in full screen or not ("退出全屏" / "全屏").
      teachingtest::LeaveTheClassScreen(s, c.fullScreen);
      ASSERT_EQ(s->btnState->text(), c.fullScreen ? kStudentLeaveFullScreen : kStudentFullScreen);
      const WId native = s->internalWinId();
      const int shown = s->pcDisplay->count();
      // The class's buttons are for the mouse: no key presses them.
      QSignalSpy stateClicks(s->btnState, &QPushButton::clicked);
      QSignalSpy closeClicks(s->btnClose, &QPushButton::clicked);
      input.Click(w->btnDisplay, w->btnDisplay->rect().center());
      ASSERT_TRUE(WaitFor([&] { return StudentTabs().contains(c.tab); })) << S(BoxTexts().join("|"));
      EXPECT_EQ(s->pcDisplay->count(), shown + 1);
      // Where it was, as it was: the same native window, on the class's screen or monitor, in full
      // screen or not, with the button saying which.
      EXPECT_EQ(s->internalWinId(), native) << "the class's screen was made anew";
      teachingtest::ExpectWhereTheTeacherLeftIt(s, c.fullScreen);
      if (oneMonitor) {
        // In front of the teacher, as the class sees it; Space there shrinks nothing and closes nothing.
        ASSERT_TRUE(WaitFor([&] { return s->isActiveWindow() && input.HasKeyboard(s); }, 2000))
            << S(ActiveName());
        input.Key(s, Qt::Key_Space);
        input.Key(s, Qt::Key_Tab);
        input.Key(s, Qt::Key_Space);
        QTest::qWait(300);
        ASSERT_TRUE(s && s->isVisible()) << "the student screen closed";
        EXPECT_EQ(stateClicks.count(), 0);
        EXPECT_EQ(s->pcDisplay->count(), shown + 1);
        bool back = false;
        for (int attempt = 0; !back && attempt < 2; ++attempt) {
          input.Chord(s, Qt::Key_Alt, Qt::Key_Tab);
          back = WaitFor([&] { return w->isActiveWindow() && input.HasKeyboard(w); }, 2000);
        }
        ASSERT_TRUE(back) << S(ActiveName());
        // The window the teacher activated is in front of the class's screen, full screen or not,
        // and stays there when the teacher clicks into it: the click on the projected tab (where a
        // class's screen of 600 x 400 left over the teacher would stand) lands in the teaching window.
        EXPECT_TRUE(WaitFor(
            [&] {
              return x11wm::Topmost({w, s}) == w;
            },
            2000))
            << "the class's screen stays over the teaching window";
        QTabBar* bar = w->pgList->tabBar();
        QSignalSpy tabClicks(bar, &QTabBar::tabBarClicked);
        input.Click(bar, bar->tabRect(w->pgList->currentIndex()).center());
        EXPECT_TRUE(WaitFor([&] { return tabClicks.count() > 0; }, 2000)) << "the click went elsewhere";
        QTest::qWait(300);
        EXPECT_EQ(x11wm::Topmost({w, s}), w) << "a click into the teaching window raised the class's screen";
        teachingtest::ExpectWhereTheTeacherLeftIt(s, c.fullScreen);
      } else {
        EXPECT_FALSE(s->isActiveWindow());
        EXPECT_FALSE(input.HasKeyboard(s));
      }
      ExpectTheTreeTakesTheSlideKeys(input, w, w->tv, projected);
      ASSERT_TRUE(s && s->isVisible()) << "the student screen closed";
      EXPECT_EQ(stateClicks.count(), 0);
      EXPECT_EQ(closeClicks.count(), 0);
      EXPECT_EQ(w->btnStudent2->text(), kStudentClose);
      EXPECT_TRUE(w->isVisible()) << "the lesson ended";
    }
    EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  };
  EXPECT_TRUE(RunLesson(w, lesson));
}

// The class's screen takes the keyboard when the teacher clicks into it, and only then: after a
// projection on a monitor of its own the teacher keeps it; a click into the PDF's page box there
// gives it the class's screen, and Ctrl+A, "3", Return go to page 3 while the teacher's tree stays
// where it was; a click into the tree gives the teacher the keyboard back. On the teacher's only
// monitor the projection brings the class's screen in front (the teacher sees it) and the page box
// takes the keys the same way, and another program the teacher activates there comes in front of
// the class's screen and keeps the keyboard.
TEST_F(TeachingModalTest, TheClassScreenTakesTheKeyboardWhenTheTeacherClicksIntoIt) {
  TX11Input input;
  const bool oneMonitor = QGuiApplication::screens().size() == 1;
  if (!input.ThroughServer() || !qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER"))
    GTEST_SKIP() << "keys and clicks through an X server under a window manager (TeachingModalOnX11)";
  TfrmTeaching* w = Create();
  const auto lesson = [&] {
    QPointer<TfrmTeachingStudentNew> s = StartClass(w);
    ASSERT_TRUE(s);
    OpenNode(QStringLiteral("课后练习.pdf"));
    ASSERT_TRUE(Opened(3003));
    QTreeWidgetItem* projected = w->tv->currentItem();
    ASSERT_TRUE(WaitFor([&] { return w->isActiveWindow() && ShownShare(w->btnDisplay) > 0.95; }, 5000));
    input.Click(w->btnDisplay, w->btnDisplay->rect().center());
    ASSERT_TRUE(WaitFor([&] { return StudentTabs().contains(Pid(3003)); })) << S(BoxTexts().join("|"));
    ASSERT_TRUE(s);
    auto* page = s->pcDisplay->currentWidget()->findChild<QLineEdit*>(QStringLiteral("PDFCurentPageEdt"));
    auto* total = s->pcDisplay->currentWidget()->findChild<QLineEdit*>(QStringLiteral("PDFTotalPageEdt"));
    ASSERT_TRUE(page && total);
    ASSERT_TRUE(WaitFor([&] { return total->text().toInt() >= 3 && page->text() == QStringLiteral("1"); }))
        << S(page->text()) << " / " << S(total->text());
    if (oneMonitor) {
      ASSERT_TRUE(WaitFor([&] { return s->isActiveWindow() && input.HasKeyboard(s); }, 2000))
          << S(ActiveName());
    } else {
      // Projected, it has not taken the keyboard.
      QTest::qWait(300);
      EXPECT_FALSE(input.HasKeyboard(s));
      EXPECT_TRUE(w->isActiveWindow()) << S(ActiveName());
    }
    ASSERT_TRUE(WaitFor([&] { return ShownShare(page) > 0.9; }, 5000)) << "the page box is not to be seen";
    input.Click(page, page->rect().center());
    ASSERT_TRUE(WaitFor([&] { return input.HasKeyboard(s) && QApplication::focusWidget() == page; }, 2000))
        << "the click into the class's screen left the keyboard with " << S(ActiveName());
    input.Chord(page, Qt::Key_Control, Qt::Key_A);
    input.Type(page, QStringLiteral("3"));
    input.Key(page, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return page->text() == QStringLiteral("3"); }, 2000))
        << "the page box reads " << S(page->text());
    EXPECT_EQ(w->tv->currentItem(), projected) << "the keys moved the teacher's tree";
    EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
    // Back to the teacher: by a click into the tree where it is to be seen, else the switch.
    if (oneMonitor) {
      bool back = false;
      for (int attempt = 0; !back && attempt < 2; ++attempt) {
        input.Chord(s, Qt::Key_Alt, Qt::Key_Tab);
        back = WaitFor([&] { return w->isActiveWindow() && input.HasKeyboard(w); }, 2000);
      }
      EXPECT_TRUE(back) << S(ActiveName());
    } else {
      const QRect item = w->tv->visualItemRect(projected);
      ASSERT_TRUE(item.isValid());
      input.Click(w->tv->viewport(), item.center());
      EXPECT_TRUE(WaitFor([&] { return w->isActiveWindow() && input.HasKeyboard(w); }, 2000))
          << S(ActiveName());
    }
    // On the teacher's only monitor another program, activated as a task bar or "wmctrl -a" does,
    // comes in front of the class's screen; the click aimed at it lands in it, and it keeps the
    // keyboard. On a monitor of its own the class's screen stays on top of what the class sees.
    if (oneMonitor) {
      ASSERT_TRUE(s);
      const int xScreen = TX11Input::XScreenOf(s->screen());
      TX11OtherProgram other(xScreen);
      ASSERT_TRUE(other.Show());
      ASSERT_TRUE(other.MoveOnto(s->screen()->geometry()));
      other.Activate();
      EXPECT_TRUE(WaitFor([&] { return s && other.Active() && other.Above(s->winId()); }))
          << "the class's screen stays in front of the program activated; " << S(ActiveName());
      input.ClickAt(other.Centre(), xScreen);
      QString taken;
      EXPECT_TRUE(other.Keeps(3000, &taken)) << S(taken) << " " << S(ActiveName());
      // The teacher's window given back from the task bar (of the teacher's X screen).
      x11wm::Activate(w);
      EXPECT_TRUE(WaitFor([&] { return w->isActiveWindow() && input.HasKeyboard(w); })) << S(ActiveName());
      other.Hide();
    }
    ASSERT_TRUE(s && s->isVisible()) << "the student screen closed";
  };
  EXPECT_TRUE(RunLesson(w, lesson));
}

// The first web view in the teaching window (a link, an HTML file, a Flash movie, each in a lesson
// of its own) leaves the window what it was: the same native window, maximised and modal to the
// window manager and to the toolkit, in its place, with the keyboard; the window it blocks still
// takes no keys.
TEST_F(TeachingModalTest, TheFirstWebViewLeavesTheTeachingWindowWhatItWas) {
  TX11Input input;
  if (!input.ThroughServer() || !qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER"))
    GTEST_SKIP() << "a window manager on an X server (TeachingModalOnX11)";
  const struct {
    const char* kind;
    const char* node;
    QString tab;
  } cases[] = {
      {"web page", "运算顺序微课（在线）", kWebPreviewTabPrefix + QStringLiteral("300951")},
      {"HTML page", "有理数加法法则.htm", Pid(3013)},
      {"Flash", "运算顺序动画.swf", Pid(5010)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The window the lesson blocks, as the main window is.
    QWidget opener;
    TfrmTeaching* w = CreateFrom(opener);
    ASSERT_TRUE(w);
    const auto lesson = [&] {
      ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
      ASSERT_TRUE(WaitFor([&] { return w->isActiveWindow() && w->isMaximized(); }, 5000));
      const WId native = w->internalWinId();
      const QRect frame = w->frameGeometry();
      ASSERT_TRUE(x11wm::AtomNames(native, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MODAL")));
      OpenNode(QString::fromUtf8(c.node));
      QPointer<QWidget> tab = w->FindPreviewTab(c.tab);
      ASSERT_TRUE(tab) << S(BoxTexts().join("|"));
      if (TFormReaderMain* host = PreviewHostOf(tab)) {
        ASSERT_TRUE(WaitFor([&] { return host->isclose; }, kConversionWaitMs)) << S(BoxTexts().join("|"));
      }
      ASSERT_TRUE(WaitFor([&] { return tab->findChild<QWebEngineView*>() != nullptr; }, 10000));
      QTest::qWait(500);
      EXPECT_EQ(w->internalWinId(), native) << "the teaching window was made anew";
      const QStringList state = x11wm::AtomNames(w->internalWinId(), "_NET_WM_STATE");
      EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_MODAL"))) << S(state.join(" "));
      EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))) << S(state.join(" "));
      EXPECT_TRUE(w->isMaximized());
      EXPECT_EQ(w->frameGeometry(), frame);
      EXPECT_EQ(QApplication::activeModalWidget(), w);
      EXPECT_TRUE(WaitFor([&] { return w->isActiveWindow() && input.HasKeyboard(w); }, 2000))
          << S(ActiveName());
      EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
    };
    EXPECT_TRUE(RunLesson(w, lesson));
    delete w;
    frmTeaching.clear();
    boxes_->calls.clear();
  }
}

// After "退出" the window that opened the lesson has the keyboard, on every screen set-up, also
// when the class's screen, projected to and clicked into, had it last.
TEST_F(TeachingModalTest, AfterTheLessonTheOpenerHasTheKeyboard) {
  TX11Input input;
  if (!input.ThroughServer() || !qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER"))
    GTEST_SKIP() << "a window manager on an X server (TeachingModalOnX11)";
  const struct {
    const char* road;
    bool classScreenLast;  // the teacher's last click before "退出" went into the class's screen
  } cases[] = {{"the teacher in the teaching window", false}, {"the class's screen clicked into", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    QWidget opener;
    TfrmTeaching* w = CreateFrom(opener);
    ASSERT_TRUE(w);
    const auto lesson = [&] {
      QPointer<TfrmTeachingStudentNew> s = StartClass(w);
      ASSERT_TRUE(s);
      // Out of full screen, the class's screen leaves "退出" to be seen on the teacher's only monitor.
      teachingtest::LeaveTheClassScreen(s, false);
      OpenNode(QStringLiteral("课后练习.pdf"));
      ASSERT_TRUE(Opened(3003));
      w->btnDisplayClick();
      ASSERT_TRUE(WaitFor([&] { return StudentTabs().contains(Pid(3003)); })) << S(BoxTexts().join("|"));
      if (c.classScreenLast) {
        ASSERT_TRUE(WaitFor([&] { return ShownShare(s->pcDisplay) > 0.5; }, 5000));
        input.Click(s->pcDisplay, s->pcDisplay->rect().center());
        ASSERT_TRUE(WaitFor([&] { return input.HasKeyboard(s); }, 2000)) << S(ActiveName());
      }
      // "退出" as the teacher gives it: a click where the screen shows it.
      ASSERT_TRUE(WaitFor([&] { return ShownShare(w->btnQuit) > 0.95; }, 5000)) << S(ActiveName());
      // Pressed again while the window still refuses (a tab that still loads), as a person would.
      QPointer<TfrmTeaching> lessonWindow = w;
      QSignalSpy quits(w->btnQuit, &QPushButton::clicked);
      for (int attempt = 0; attempt < 5 && lessonWindow && lessonWindow->isVisible(); ++attempt) {
        input.Click(w->btnQuit, w->btnQuit->rect().center());
        WaitFor([&] { return !lessonWindow || !lessonWindow->isVisible(); }, 2000);
      }
      EXPECT_TRUE(!lessonWindow || !lessonWindow->isVisible())
          << quits.count() << " clicks on 退出 arrived; " << S(BoxTexts().join("|")) << " "
          << S(ActiveName());
    };
    EXPECT_TRUE(RunLesson(w, lesson, TEnd::ByLesson, 2 * 60 * 1000));
    delete w;
    frmTeaching.clear();
    EXPECT_TRUE(WaitFor([&] { return opener.isActiveWindow() && input.HasKeyboard(&opener); }, 3000))
        << "the keyboard went to " << S(ActiveName()) << " active window " << x11wm::ActiveWindow()
        << ", opener " << opener.winId();
    EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
    boxes_->calls.clear();
  }
}

// The cases above on an X server of the test's own, as a child run of this program: on one
// monitor, with the X screen split into two monitors side by side by RandR and on two X screens,
// each without a window manager and with one (openbox) on every X screen.
TEST(TeachingModalOnX11, TheLessonOnOneMonitorAndOnTwoMonitorsOfOneXScreen) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  if (!TX11Session::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  const QList<QRect> twoMonitors = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 800)};
  const char* const modal = "TeachingModalTest.InTheModalWindow*";
  const char* const student = "TeachingModalTest.TheStudentScreenTakes*";
  const char* const showEnds = "TeachingModalTest.WhenTheProjectedShowEnds*";
  const char* const oneMonitor = "TeachingModalTest.OnOneMonitor*";
  const char* const kinds = "TeachingModalTest.AProjectionOfEveryKind*";
  const char* const clicked = "TeachingModalTest.TheClassScreenTakesTheKeyboard*";
  const char* const webView = "TeachingModalTest.TheFirstWebViewLeaves*";
  const char* const after = "TeachingModalTest.AfterTheLessonTheOpener*";
  const struct {
    TX11Setup setup;
    QStringList tests;
  } cases[] = {
      {{"one monitor", "1600x1000x24", "", {}}, {modal, student, showEnds}},
      {{"two monitors of one X screen", "2880x1000x24", "", twoMonitors}, {modal, student, showEnds, kinds}},
      {{"two X screens", "1600x1000x24", "1280x800x24", {}}, {student, showEnds}},
      {{"one monitor of 1366 x 768 under a window manager", "1366x768x24", "", {}, true},
       {oneMonitor, showEnds, kinds, clicked, webView, after}},
      {{"two monitors of one X screen under a window manager", "2880x1000x24", "", twoMonitors, true},
       {modal, student, showEnds, kinds, clicked, after}},
      {{"two X screens under a window manager", "1600x1000x24", "1280x800x24", {}, true},
       {showEnds, kinds, clicked, after}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup.name);
    TX11Session x;
    QString why;
    ASSERT_TRUE(x.Start(c.setup, &why)) << S(why);
    const TChildRun run = x.RunChild(c.tests.join(QLatin1Char(':')), 8 * 60 * 1000);
    const QString tail = run.output.right(6000);
    ASSERT_TRUE(run.finished) << S(tail);
    ASSERT_FALSE(run.crashed) << S(tail);
    EXPECT_EQ(run.exitCode, 0) << S(tail);
    const QString passed = QStringLiteral("[  PASSED  ] %1 test").arg(c.tests.size());
    EXPECT_TRUE(run.output.contains(passed)) << S(tail);
  }
}

}  // namespace
