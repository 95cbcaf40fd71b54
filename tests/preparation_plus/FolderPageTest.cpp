// The folder contents page: what it lists, the preview button's messages, preview tabs by their
// whole names, the one-Flash rule and closing a tab whose file is still opening.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "PlusFixture.h"
#include "ShellTestSupport.h"
#include "TestEnv.h"
#include "TransEvents.h"
#include "UnitReaderMain.h"
#include "ViewerStartup.h"
#include "iniconfig.h"
#include "uManager.h"
#include "uRvfReader.h"

namespace {

using preptest::PrepTest;
using preptest::S;

// Target object for an upload's progress events. It sets done on Finished and on Failed alike, so
// a wait on it also ends when the transfer fails; whether the upload worked has to be learnt
// elsewhere.
class Receiver : public QObject {
 public:
  bool done = false;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return QObject::event(e);
    const int p = static_cast<TTransferProgressEvent*>(e)->progress;
    if (p == TTransferProgressEvent::Finished || p == TTransferProgressEvent::Failed) done = true;
    return true;
  }
};

// Makes one row of task data. The defaults give an enabled node with no source and no URL; because
// enabled comes before source, a node with a source must spell out enabled too.
rTask Node(qint64 id, qint64 parent, int kind, const QString& name, int enabled = 1, qint64 source = 0,
           const QString& url = QString()) {
  rTask t;
  t.ID = id;
  t.ParentID = parent;
  t.ResourceKind = kind;
  t.PreparingName = name;
  t.Enabled = enabled;
  t.SOURCEID = source;
  t.RefURL = url;
  return t;
}

// Fixture that fills the global CurTaskInfo with a small tree under folder 900 and opens the page
// on it. Tests then drive the page directly and read the result from its widgets and from the
// recorded message boxes.
class FolderPageTest : public plustest::PlusTest {
 protected:
  void SetUp() override {
    PlusTest::SetUp();
    // CurTaskInfo is global, so it is replaced whole before filling; otherwise rows of an earlier
    // test could stay in lists not set here.
    CurTaskInfo = rTaskInfo();
    // Node 900 is the folder under test and every other node has it as parent. Of those seven
    // children only 904 has Enabled 0.
    CurTaskInfo.TaskList = {Node(900, 1, 1, QStringLiteral("包")), Node(950, 900, 1, QStringLiteral("子包"))};
    CurTaskInfo.PreparingList = {Node(901, 900, 2, QStringLiteral("第一课"))};
    CurTaskInfo.ResourceList = {Node(902, 900, 40, QStringLiteral("数轴演示.pdf"), 1, 5002),
                                Node(903, 900, 10, QStringLiteral("教案")),
                                Node(904, 900, 40, QStringLiteral("已删除.txt"), 0, 5004),
                                Node(905, 900, 40, QStringLiteral("安装包.exe"), 1, 5005)};
    CurTaskInfo.ReferencesList = {Node(906, 900, 50, QStringLiteral("链接"), 1, 0, "https://example.org/")};
    page_ = new TfrmPreTaskInfoPlus;
    frmPreTaskInfoPlus = page_;
    page_->resize(900, 700);
  }
  void TearDown() override {
    standin().SetFileFault("");
    // The page goes before the base fixture is torn down. The QPointer turns null if the page was
    // already destroyed, and deleting null does nothing.
    delete page_.data();
    PlusTest::TearDown();
  }
  // Finds a row by its exact text in column 0. It returns null when nothing matches, so callers
  // must name a row that the loaded list holds.
  QTreeWidgetItem* Item(const QString& name) {
    const auto found = page_->lv->findItems(name, Qt::MatchExactly, 0);
    return found.value(0);
  }
  // Sets the check state of every top-level row, so rows not named are unticked and an empty list
  // clears all ticks. A name that is not in the list is silently ignored.
  void Tick(const QStringList& names) {
    for (int i = 0; i < page_->lv->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = page_->lv->topLevelItem(i);
      item->setCheckState(0, names.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
    }
  }
  // Puts a file into the resource library and returns its new ID, or 0 if any step fails. The
  // steps depend on each other: the ticket from PreUploadResource is needed for the transfer and
  // again as TaskIdentity when the record is completed.
  qint64 Store(const QString& title, const QByteArray& bytes) {
    const QString work = qovtest::EnvRoot() + "/upload";
    QDir().mkpath(work);
    QFile f(work + "/file.bin");
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(bytes);
    // Closing flushes the buffered bytes to disk; the size taken next and the upload itself both
    // read the file by its path.
    f.close();
    TDirInfo root;
    ResApi.QueryDirectoryInfo(root, SPACETYPE);
    QString ticket, e, uid;
    if (!ResApi.PreUploadResource("file.bin", quint32(GetFileSizeKB(work + "/file.bin")), 0, root.DirID,
                                  ticket, e))
      return 0;
    Receiver up;
    if (!TransUploadFile(ticket, "file.bin", work, "127.0.0.1", standin().FilePort(), 0, &up, &e, &uid))
      return 0;
    // A true return from TransUploadFile is not the end of the transfer, so the record is
    // completed only after the receiver has seen a final event.
    if (!shelltest::WaitFor([&] { return up.done; })) return 0;
    UploadData d;
    d.Title = title;
    d.TaskIdentity = ticket;
    d.Dir = root.DirID;
    TUploadData meta = {d};
    return ResApi.CompleteUploadResource(meta, e) ? meta[0].ID : 0;
  }
  // Starts at index 1 because page 0 is not a preview; it remains when all previews are closed.
  QStringList TabNames() const {
    QStringList names;
    for (int i = 1; i < page_->pgPreview->count(); ++i) names << page_->pgPreview->widget(i)->objectName();
    return names;
  }

  QPointer<TfrmPreTaskInfoPlus> page_;
};

TEST_F(FolderPageTest, ListsTheEnabledChildrenWithTheirKindTextsAndImages) {
  page_->LoadPlus(900, 0);
  // Expected rows in order: task, preparing, resource, then reference nodes. Six of the seven
  // children appear, as 904 is disabled.
  const struct {
    const char* name;
    const char* kind;
    int image;
  } rows[] = {{"子包", "包", 14},
              {"第一课", "文件夹", 0},
              {"数轴演示.pdf", "资源库资源", GetFileCategory("数轴演示.pdf")},
              {"教案", "未知", 13},
              {"安装包.exe", "资源库资源", GetFileCategory("安装包.exe")},
              {"链接", "互联网引用资源", 15}};
  ASSERT_EQ(page_->lv->topLevelItemCount(), int(std::size(rows)));
  for (int i = 0; i < int(std::size(rows)); ++i) {
    QTreeWidgetItem* item = page_->lv->topLevelItem(i);
    EXPECT_EQ(item->text(0), QString::fromUtf8(rows[i].name));
    EXPECT_EQ(item->text(1), QString::fromUtf8(rows[i].kind));
    EXPECT_EQ(item->data(0, Qt::UserRole + 5).toInt(), rows[i].image) << rows[i].name;
  }
  // A resource node selected in the tree lists only itself, even when it is marked deleted.
  page_->LoadPlus(900, 904);
  ASSERT_EQ(page_->lv->topLevelItemCount(), 1);
  EXPECT_EQ(page_->lv->topLevelItem(0)->text(0), QStringLiteral("已删除.txt"));
  // No node has parent 0, since 900 itself hangs under 1, so the row left from the previous load
  // must disappear.
  page_->LoadPlus(0, 0);
  EXPECT_EQ(page_->lv->topLevelItemCount(), 0);
}

TEST_F(FolderPageTest, ThePreviewButtonsMessages) {
  // In sNormal the button goes by the ticked rows, in sWriteLimited by the selected one, so
  // "nothing chosen" has a different message in each state.
  const struct {
    FormOptState state;
    QStringList ticked;
    const char* selected;
    QString box;
  } rows[] = {
      {sNormal, {}, "", TfrmPreTaskInfoPlus::kTickFirst},
      {sNormal, {"数轴演示.pdf", "链接"}, "", TfrmPreTaskInfoPlus::kOneAtATime},
      {sNormal, {"教案"}, "", TfrmPreTaskInfoPlus::kCannotPreview},
      {sNormal, {"安装包.exe"}, "", TfrmPreTaskInfoPlus::kCannotPreview},
      {sWriteLimited, {}, "", TfrmPreTaskInfoPlus::kSelectFirst},
      {sWriteLimited, {}, "教案", TfrmPreTaskInfoPlus::kCannotPreview},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.box.toStdString());
    boxes_->calls.clear();
    page_->OptState = r.state;
    // Ticks and selection belong to the rows of the loaded list, so they are set after this call.
    page_->LoadPlus(900, 0);
    if (r.state == sNormal) Tick(r.ticked);
    // An empty name starts with the terminating zero, which skips the selection.
    if (*r.selected) page_->lv->setCurrentItem(Item(QString::fromUtf8(r.selected)));
    page_->btnPreviewClick();
    EXPECT_EQ(BoxTexts(), QStringList{r.box});
  }
  // A double click on a kind with no preview says so in its own words.
  boxes_->calls.clear();
  page_->lvDblClick(Item(QStringLiteral("教案")));
  EXPECT_EQ(BoxTexts(), QStringList{TfrmPreTaskInfoPlus::kCannotOpen});
  // "预览" follows the selection's kind.
  page_->lv->setCurrentItem(Item(QStringLiteral("安装包.exe")));
  EXPECT_FALSE(page_->btnPreview->isEnabled());
  page_->lv->setCurrentItem(Item(QStringLiteral("数轴演示.pdf")));
  EXPECT_TRUE(page_->btnPreview->isEnabled());
}

TEST_F(FolderPageTest, TabsAreFoundByTheirWholeNamesAndAFailedPreviewStaysClosable) {
  // 3010 is the teacher's own Flash movie and opens; 30 does not exist, so its tab tells why once
  // and can be closed. Neither tab is taken for the other.
  page_->PreViewSource(3010, QStringLiteral("动画演示.swf"));
  page_->PreViewSource(30, QStringLiteral("乙.txt"));
  // The second call for 30 must find the open tab: two calls, yet one tab and one message box.
  page_->PreViewSource(30, QStringLiteral("乙.txt"));
  EXPECT_EQ(TabNames(), (QStringList{"PREVIEW3010", "PREVIEW30"}));
  EXPECT_EQ(BoxTexts(), QStringList{TfrmPreTaskInfoPlus::kPreviewFailed});
  EXPECT_EQ(page_->pgPreview->currentWidget()->objectName(), "PREVIEW30");
  TFormReaderMain* failed = PreviewHostOf(page_->pgPreview->currentWidget());
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->isclose);
  EXPECT_TRUE(failed->lblInfo->text().startsWith(TfrmPreTaskInfoPlus::kPreviewFailed));
  page_->PreViewSource(3010, QStringLiteral("动画演示.swf"));
  EXPECT_EQ(page_->pgPreview->currentWidget()->objectName(), "PREVIEW3010");
  page_->PreViewRefURL(906, QStringLiteral("链接"), "https://example.org/");
  page_->PreViewRefURL(906, QStringLiteral("链接"), "https://example.org/");
  EXPECT_EQ(TabNames(), (QStringList{"PREVIEW3010", "PREVIEW30", "WEBPREVIEW906"}));
  // "PREVIEW301" is the beginning of "PREVIEW3010", so a search by prefix would wrongly find a tab
  // here.
  EXPECT_EQ(page_->FindPreviewTab("PREVIEW301"), -1);
  TFormReaderMain* flash = PreviewHostOf(page_->pgPreview->widget(1));
  ASSERT_TRUE(flash);
  // The movie goes on opening after PreViewSource returns, and a tab that is still opening refuses
  // to close, so this wait must precede ClosePreviewTabs.
  ASSERT_TRUE(shelltest::WaitFor([&] { return flash->isclose; }));
  EXPECT_TRUE(flash->FileFlashForm);
  EXPECT_TRUE(page_->ClosePreviewTabs());
  EXPECT_EQ(page_->pgPreview->count(), 1);
}

TEST_F(FolderPageTest, ASecondFlashAsksAndYesClosesTheFirstWhileNoKeepsIt) {
  const QByteArray swf = [] {
    QFile f(QStringLiteral(QOV_TEST_DATA_DIR "/flash/shapes.swf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  const qint64 first = Store(QStringLiteral("一.swf"), swf);
  const qint64 second = Store(QStringLiteral("二.swf"), swf);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  page_->PreViewSource(first, QStringLiteral("一.swf"));
  TFormReaderMain* host = PreviewHostOf(page_->pgPreview->widget(1));
  ASSERT_TRUE(host);
  // The Yes answer below has to close this tab, which is possible only once its file has finished
  // opening.
  ASSERT_TRUE(shelltest::WaitFor([&] { return host->isclose; }));
  ASSERT_TRUE(host->FileFlashForm);

  // With No, the second movie gets no tab and the first one stays.
  boxes_->answers = {TMsgBoxAnswer{QMessageBox::No, {}}};
  page_->PreViewSource(second, QStringLiteral("二.swf"));
  EXPECT_EQ(BoxTexts(), QStringList{TfrmPreTaskInfoPlus::kOneFlash});
  EXPECT_EQ(TabNames(), QStringList{TfrmPreTaskInfoPlus::PreviewTabName(first)});

  boxes_->answers = {TMsgBoxAnswer{QMessageBox::Yes, {}}};
  page_->PreViewSource(second, QStringLiteral("二.swf"));
  EXPECT_EQ(TabNames(), QStringList{TfrmPreTaskInfoPlus::PreviewTabName(second)});
}

TEST_F(FolderPageTest, ATabWhoseFileIsStillOpeningRefusesToClose) {
  const qint64 id = Store(QStringLiteral("大.txt"), QByteArray(300 * 1024, 'a'));
  ASSERT_GT(id, 0);
  ASSERT_TRUE(standin().SetFileFault("stall-after:1"));
  page_->PreViewSource(id, QStringLiteral("大.txt"));
  // Page 0 plus the one preview; the count must still be 2 after both refused attempts to close.
  ASSERT_EQ(page_->pgPreview->count(), 2);
  EXPECT_FALSE(page_->CloseTab(1));
  EXPECT_EQ(BoxTexts(), QStringList{TfrmPreTaskInfoPlus::kStillOpening});
  EXPECT_FALSE(page_->ClosePreviewTabs());
  EXPECT_EQ(page_->pgPreview->count(), 2);
}

// A lesson document previewed from the folder page: once open, its reader's index holds the
// document's sections and its bar is at 100 and hidden. (Run once more below as the first preview
// of a fresh process.)
TEST_F(FolderPageTest, ALessonDocumentPreviewBuildsItsIndexAndHidesItsBar) {
  page_->show();
  page_->PreViewSource(5001, QStringLiteral("有理数的加法教案.rvf"));
  const int tab = page_->FindPreviewTab(QStringLiteral("PREVIEW5001"));
  ASSERT_GE(tab, 0);
  TFormReaderMain* host = PreviewHostOf(page_->pgPreview->widget(tab));
  ASSERT_TRUE(host);
  // isclose also becomes true for a failed preview, so this wait alone proves no success; the
  // reader check below does.
  ASSERT_TRUE(shelltest::WaitFor([&] { return host->isclose; })) << S(BoxTexts().join("|"));
  auto* reader = qobject_cast<TfrmRvfReader*>(host->FileRvfForm.data());
  ASSERT_TRUE(reader);
  EXPECT_EQ(host->pg1->currentWidget(), host->tbMain);
  EXPECT_TRUE(shelltest::WaitFor([&] { return reader->lstIndex->count() > 0; }));
  // isHidden reports the bar's own hidden flag, whereas a false isVisible could merely mean that a
  // parent is not shown.
  EXPECT_TRUE(reader->ProgressBar1->isHidden());
  EXPECT_EQ(reader->ProgressBar1->value(), 100);
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  EXPECT_TRUE(page_->ClosePreviewTabs());
}

// The case above as the only one of a fresh run of this program: the first preview of a process
// sets up the fonts and the document layer for the first time.
TEST(FolderPageFirstPreview, ALessonDocumentAsTheFirstPreviewOfAFreshProcess) {
  // Keeps the child from starting a further child, should the filter below ever come to match this
  // test.
  if (qEnvironmentVariableIsSet("QOV_FIRST_PREVIEW_CHILD")) GTEST_SKIP() << "the child run itself";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QOV_FIRST_PREVIEW_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  // Merged channels let the single readAll below pick up error output along with the test log.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=FolderPageTest.ALessonDocumentPreview*")});
  ASSERT_TRUE(child.waitForStarted());
  const bool finished = child.waitForFinished(5 * 60 * 1000);
  const QString output = QString::fromLocal8Bit(child.readAll());
  const QString tail = output.right(6000);
  ASSERT_TRUE(finished) << S(tail);
  // Checked before the exit code, which is meaningful only after a normal exit.
  ASSERT_NE(child.exitStatus(), QProcess::CrashExit) << S(tail);
  EXPECT_EQ(child.exitCode(), 0) << S(tail);
  // A filter that matches nothing also exits with 0, so the log must show that exactly one test
  // ran and passed. Renaming the filtered test, or adding another with the same beginning, fails
  // here.
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << S(tail);
}

}  // namespace
