// The student screen: each projected type in its own tab, the same file once, the Flash and
// audio/video tags with the teacher's flags, and the window's place on the class's monitor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "TestEnv.h"
#include "UnitTeachingStudentNew.h"
#include "ViewerStartup.h"
#include "uForm_TXT.h"
#include "uShowText.h"
#include "uWeb.h"

namespace {

const bool kPrepared = [] {
  PrepareViewersBeforeApplication();
  return true;
}();

class Teacher : public TTeacherSide {
 public:
  bool fbVideo = true;
  bool fbFlash = true;
  int freedTabs = 0;
  QString caption = QStringLiteral("隐藏学生界面");
  void ClearVideoFlag() override { fbVideo = false; }
  void ClearFlashFlag() override { fbFlash = false; }
  void FreeActiveResourceTab() override { ++freedTabs; }
  void SetStudentButtonCaption(const QString& c) override { caption = c; }
};

QString Copy(const QString& data, const QString& name) {
  const QString folder = qovtest::EnvRoot() + "/student";
  QDir().mkpath(folder);
  const QString target = folder + "/" + name;
  QFile::remove(target);
  QFile::copy(QStringLiteral(QOV_TEST_DATA_DIR "/") + data, target);
  return target;
}

QString Write(const QString& name, const QByteArray& bytes) {
  const QString folder = qovtest::EnvRoot() + "/student";
  QDir().mkpath(folder);
  QFile f(folder + "/" + name);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return folder + "/" + name;
}

class StudentScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::screens().size(), qEnvironmentVariableIntValue("QOV_STUDENT_SCREENS"));
    frmTeachingStudentNew = new TfrmTeachingStudentNew;
    frmTeachingStudentNew->TeacherSide = &teacher_;
    frmTeachingStudentNew->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override { delete frmTeachingStudentNew.data(); }
  TfrmTeachingStudentNew* w() { return frmTeachingStudentNew; }
  QWidget* PanelOf(int tab) { return w()->pcDisplay->widget(tab)->findChild<QWidget*>(); }

  Teacher teacher_;
};

TEST_F(StudentScreenTest, EachTypeOpensReadOnlyInItsOwnTabAndTheSameFileOnce) {
  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  const QString png = qovtest::EnvRoot() + "/student-p.png";
  picture.save(png);
  const struct {
    QString name, file, title;
    int type;
    const char* viewer;  // class of the viewer in the tab's panel, or "" for none
    int panelTag;        // -1: the entry's index
  } rows[] = {
      {"PREVIEW11", Write("a.txt", "课堂"), "讲义", 1, "TForm_TXT", -1},
      {"PREVIEW12", Copy("pdf/three-pages.pdf", "b.pdf"), "数轴", 1, "TPDFForm", -1},
      {"PREVIEW13", png, "图片", 1, "TPicForm", -1},
      {"PREVIEW14", Write("c.html", "<p>x</p>"), "网页", 1, "THTMLForm", -1},
      {"PREVIEW15", Write("d.zip", "PK"), "资料", 1, "", -1},
      {"WEBPREVIEW16", "https://example.org/", "链接", 2, "TfrmWeb", -1},
      {"PREVIEW17", Copy("flash/shapes.swf", "e.swf"), "动画", 1, "TfrmNewFlash", kFlashPanelTag},
      {"PREVIEW18", Copy("media/two-tempos.mid", "f.mid"), "乐曲", 1, "TfrmPlayer", kVideoPanelTag},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name.toStdString());
    const int before = w()->pcDisplay->count();
    w()->ShowFile(r.name, r.file, r.title, r.type);
    ASSERT_EQ(w()->pcDisplay->count(), before + 1);
    QWidget* tab = w()->pcDisplay->currentWidget();
    EXPECT_EQ(tab->objectName(), r.name);
    EXPECT_EQ(w()->pcDisplay->tabText(before), r.title);
    EXPECT_EQ(PlainToolTip(tab), r.file);
    EXPECT_EQ(tab->property("Tag").toInt(), before);
    QWidget* panel = PanelOf(before);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->property("Tag").toInt(), r.panelTag < 0 ? before : r.panelTag);
    EXPECT_EQ(w()->flInfo.last().Tag, r.panelTag < 0 ? before : r.panelTag);
    const QList<QWidget*> inPanel = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (*r.viewer) {
      ASSERT_FALSE(inPanel.isEmpty());
      EXPECT_STREQ(inPanel.first()->metaObject()->className(), r.viewer);
    } else {
      EXPECT_TRUE(inPanel.isEmpty());
    }
    if (auto* txt = qobject_cast<TForm_TXT*>(inPanel.value(0))) {
      EXPECT_TRUE(txt->TXTReadOnly);
    }
    if (auto* web = qobject_cast<TfrmWeb*>(inPanel.value(0))) {
      EXPECT_EQ(web->fUrl, r.file);
    }
  }
  // Projecting a movie frees the teacher's own preview of it first.
  EXPECT_EQ(teacher_.freedTabs, 2);

  // The same file again activates its tab; media entries no longer name a tab and get a new one.
  const int count = w()->pcDisplay->count();
  w()->ShowFile("PREVIEW11", rows[0].file, rows[0].title, 1);
  EXPECT_EQ(w()->pcDisplay->count(), count);
  EXPECT_EQ(w()->pcDisplay->currentIndex(), 0);
  w()->ShowFile("PREVIEW13", rows[2].file, rows[2].title, 1);
  EXPECT_EQ(w()->pcDisplay->currentIndex(), 2);
}

TEST_F(StudentScreenTest, ClosingMediaTabsOrTheWindowClearsTheTeachersFlags) {
  const QString swf = Copy("flash/shapes.swf", "g.swf");
  const QString mid = Copy("media/two-tempos.mid", "h.mid");
  const QString txt = Write("i.txt", "x");
  w()->ShowFile("PREVIEW1", txt, "讲义", 1);
  w()->ShowFile("PREVIEW2", swf, "动画", 1);
  w()->ShowFile("PREVIEW3", mid, "乐曲", 1);

  // Closing the Flash tab by its close button clears fbFlash only.
  w()->pcDisplayCloseBtnClick(1);
  EXPECT_FALSE(teacher_.fbFlash);
  EXPECT_TRUE(teacher_.fbVideo);
  EXPECT_TRUE(w()->flInfo[1].Title.isEmpty());
  EXPECT_EQ(w()->pcDisplay->count(), 2);
  EXPECT_TRUE(w()->fTab[1].isNull());  // the array keeps a guarded entry that is skipped

  // The teacher's rule closes the video panel; the text tab stays.
  w()->CloseVideoPanel();
  EXPECT_EQ(w()->pcDisplay->count(), 1);
  EXPECT_EQ(w()->pcDisplay->widget(0)->objectName(), "PREVIEW1");
  EXPECT_TRUE(w()->flInfo[2].Title.isEmpty());
  w()->CloseFlashPanel();  // none left: nothing happens
  EXPECT_EQ(w()->pcDisplay->count(), 1);

  // A media entry that still has its title clears the flag when the window closes.
  teacher_.fbVideo = true;
  w()->ShowFile("PREVIEW4", Copy("media/two-tempos.mid", "j.mid"), "乐曲二", 1);
  w()->close();
  EXPECT_FALSE(teacher_.fbVideo);
  EXPECT_TRUE(w()->flInfo.isEmpty());
}

TEST_F(StudentScreenTest, TheCloseButtonResetsTheTeachersCaptionAndReleasesTheWindow) {
  QPointer<TfrmTeachingStudentNew> window = w();
  w()->btnClose->click();
  EXPECT_EQ(teacher_.caption, kStudentShowCaption);
  EXPECT_TRUE(frmTeachingStudentNew.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(StudentScreenTest, ItFillsTheClassMonitorAndLeavesFullScreenAtItsCorner) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* classScreen = screens.size() >= 2 ? screens.at(1) : screens.at(0);
  EXPECT_TRUE(w()->isMaximized());
  EXPECT_EQ(w()->btnState->text(), kStudentLeaveFullScreen);
  EXPECT_EQ(w()->geometry(), classScreen->availableGeometry());
  // With two monitors the class's screen never covers the teacher's, the primary one (named so
  // that the offscreen platform, which orders screens by name, puts it first).
  if (screens.size() >= 2) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->name(), QStringLiteral("1-teacher"));
    EXPECT_EQ(w()->screen()->name(), QStringLiteral("2-class"));
    EXPECT_FALSE(w()->geometry().intersects(screens.at(0)->geometry()));
  }

  w()->btnState->click();
  EXPECT_EQ(w()->btnState->text(), kStudentFullScreen);
  EXPECT_FALSE(w()->isMaximized());
  EXPECT_EQ(w()->size(), QSize(600, 400));
  EXPECT_EQ(w()->pos(), screens.size() >= 2 ? classScreen->geometry().topLeft() : QPoint(0, 0));

  w()->btnState->click();
  EXPECT_EQ(w()->btnState->text(), kStudentLeaveFullScreen);
  EXPECT_EQ(w()->geometry(), classScreen->availableGeometry());
}

TEST_F(StudentScreenTest, OnItsOwnMonitorItStaysOnTopOnTheTeachersOnlyOneItGoesOutOfTheWay) {
  const bool two = QGuiApplication::screens().size() >= 2;
  EXPECT_TRUE(w()->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(bool(w()->windowFlags() & Qt::WindowStaysOnTopHint), two);
  EXPECT_EQ(w()->pnl1->height(), 25);
  EXPECT_EQ(w()->windowTitle(), QStringLiteral("学生界面"));

  // Sent behind, it stays shown (a projection still reaches it); on the only monitor it is put
  // away, so that the teacher's window is what the teacher sees.
  w()->SendBehind();
  EXPECT_TRUE(w()->isVisible());
  EXPECT_EQ(w()->isMinimized(), !two);
  // Brought to front again it fills the class's monitor as before.
  w()->BringToFront();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w()->isMinimized());
  EXPECT_TRUE(w()->isMaximized());
  EXPECT_EQ(w()->btnState->text(), kStudentLeaveFullScreen);
}

// A close by the window manager (Alt+F4) hides the window and empties its records, while its tabs
// stay: what is projected later must still find its own entry by its tab's Tag.
TEST_F(StudentScreenTest, AfterAWindowManagerCloseNewTabsKeepTheirOwnRecords) {
  const QString txt = Write("k.txt", "x");
  w()->ShowFile("PREVIEW1", txt, "讲义", 1);
  w()->ShowFile("PREVIEW2", Write("l.txt", "y"), "练习", 1);
  ASSERT_TRUE(w()->windowHandle());
  w()->windowHandle()->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w()->isVisible());
  EXPECT_TRUE(w()->flInfo.isEmpty());
  EXPECT_EQ(w()->pcDisplay->count(), 2);

  w()->show();
  teacher_.fbVideo = teacher_.fbFlash = true;
  const QString swf = Copy("flash/shapes.swf", "m.swf");
  w()->ShowFile("PREVIEW3", swf, "动画", 1);
  w()->ShowFile("PREVIEW4", Copy("media/two-tempos.mid", "n.mid"), "乐曲二", 1);
  ASSERT_EQ(w()->fiTabCount, 4);
  ASSERT_EQ(w()->flInfo.size(), 4);
  EXPECT_EQ(w()->flInfo[2].FileName, swf);
  EXPECT_EQ(w()->flInfo[3].Title, QStringLiteral("乐曲二"));
  EXPECT_EQ(w()->fTab[3].data(), w()->pcDisplay->widget(3));

  // The teacher's rule closes the class's video: its own entry loses its title, no other.
  w()->CloseVideoPanel();
  EXPECT_TRUE(w()->flInfo[3].Title.isEmpty());
  EXPECT_EQ(w()->flInfo[2].Title, QStringLiteral("动画"));
  // Closing the Flash tab by its button clears that entry and the teacher's Flash flag.
  w()->pcDisplayCloseBtnClick(w()->pcDisplay->indexOf(w()->fTab[2]));
  EXPECT_TRUE(w()->flInfo[2].Title.isEmpty());
  EXPECT_FALSE(teacher_.fbFlash);
  // Nothing left with a title: closing the window leaves the teacher's video flag alone.
  teacher_.fbVideo = true;
  w()->close();
  EXPECT_TRUE(teacher_.fbVideo);
  // The same file projected again after the close finds no stale record and gets a tab of its own.
  w()->show();
  w()->ShowFile("PREVIEW1", txt, "讲义", 1);
  EXPECT_EQ(w()->fiTabCount, 5);
  EXPECT_EQ(w()->pcDisplay->currentWidget(), w()->fTab[4].data());
}

TEST_F(StudentScreenTest, ItsPanelsLeaveTheViewersTheSkinsColours) {
  const QString txt = Write("o.txt", "x");
  w()->ShowFile("PREVIEW1", txt, "讲义", 1);
  QWidget* panel = PanelOf(0);
  ASSERT_TRUE(panel);
  auto* viewer = panel->findChild<TForm_TXT*>();
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->palette().color(QPalette::Window), w()->palette().color(QPalette::Window));
  EXPECT_NE(panel->palette().color(QPalette::Window), QColor(255, 0, 0));
}

}  // namespace
