// The task window: the entry protocol of every opener, the content tree of a task, the selection,
// the display style, the download button's switches, the personal upload folder and closing.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "PrepFixture.h"
#include "TRvEditor.h"
#include "UnitFunctions.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "iniconfig.h"
#include "uFormHome.h"
#include "uLoading.h"

namespace {

using namespace preptest;
using namespace uFormHome;

// Opens the task window on the demo tasks and checks what it shows, sends and leaves behind. Most
// tests call OpenInfo, which shows the window without a modal loop, and CloseInfo, which deletes
// it. Where the task page or the home page opens it modally, a WhenReady callback is armed first
// and ends the window from inside its loop. The window and its pages share CurTaskInfo, and some
// tests also replace global options, system parameters or the teacher's subjects. Such changes
// must come before opening and be undone afterwards.
class TaskInfoTest : public PrepTest {};

// Openers pass the state as the label's text, so these strings are input to the window and not
// only something it displays.
const QString kRunning = QStringLiteral("任务进展状态：进行中");
const QString kFinished = QStringLiteral("任务进展状态：已完成");

// A copy of the window's visible state, so that the checks can run after the window has been
// closed and freed.
struct TSeen {
  QString caption, loading, base;
  bool edit = false;
  FormOptState opt = sNormal, baseOpt = sNormal;
  bool folderEntry = false;
};

// Must be called while the window still exists. The buttons are tested with isHidden(), which
// reports their own flag and doesn't depend on whether the parent window is on screen.
TSeen Look(TfrmPreTaskInfo* w) {
  TSeen s;
  s.caption = w->windowTitle();
  s.loading = w->LoadingText;
  s.edit = !w->btnNew->isHidden() && !w->btnEdit->isHidden() && !w->btnDelete->isHidden();
  s.opt = w->OptState;
  s.folderEntry = w->actFolder->isVisible() && w->actResource->isVisible();
  // Without a base page the result is -1, which no case expects, so a missing page fails the
  // comparison instead of passing as sNormal.
  s.baseOpt = frmPreTaskInfoBase_New ? frmPreTaskInfoBase_New->OptState : FormOptState(-1);
  s.base = frmPreTaskInfoBase_New ? frmPreTaskInfoBase_New->lblName->text() : QString();
  return s;
}

TEST_F(TaskInfoTest, EntryProtocolOfEveryOpener) {
  const QString task = QStringLiteral("备课任务详情"), pack = QStringLiteral("备课包详情");
  const QString taskLoading = QStringLiteral("正在加载备课任务信息，请稍候...");
  const QString packLoading = QStringLiteral("正在加载备课包信息，请稍候...");
  // One row for each way in: the first four get the task caption and loading text, the last the
  // package ones. Editing is expected only for sNormal; sBrowse and sWriteLimited both lose the
  // buttons and the asterisk before the name label.
  struct Case {
    const char* opener;
    qint64 id;
    QString state;
    FormOptState opt;
    QString caption, loading;
    bool edit;
    QString nameLabel;
  } const cases[] = {
      {"task page, own running task", 1001, kRunning, sNormal, task, taskLoading, true, "* 任务名称："},
      {"task page, own stopped task", 2003, QStringLiteral("任务进展状态：中止"), sBrowse, task, taskLoading,
       false, " 任务名称："},
      {"joined running task", 1001, kRunning, sWriteLimited, task, taskLoading, false, " 任务名称："},
      {"an empty state text", 1001, QString(), sBrowse, task, taskLoading, false, " 任务名称："},
      {"package page", 3003, kFinished, sBrowse, pack, packLoading, false, "备课包名称："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    // OpenInfo reuses a window that still exists, so each case has to close its own; otherwise the
    // next one would start from the previous case's state.
    TSeen s = Look(OpenInfo(c.id, c.state, c.opt));
    EXPECT_EQ(S(s.caption), S(c.caption));
    EXPECT_EQ(S(s.loading), S(c.loading));
    EXPECT_EQ(s.edit, c.edit);
    EXPECT_EQ(s.folderEntry, c.edit);
    EXPECT_EQ(s.baseOpt, c.opt);
    EXPECT_EQ(S(s.base), S(c.nameLabel));
    EXPECT_TRUE(!frmLoading || frmLoading->isHidden());
    CloseInfo();
  }

  // The task page's own opener, in both modes, and the home page's cards.
  frmPreTask = new TfrmPreTask;
  frmPreTask->show();
  ASSERT_GT(frmPreTask->tlTask->topLevelItemCount(), 0);
  struct Modal {
    const char* what;
    std::function<void()> open;
    FormOptState opt;
    QString caption;
  };
  TSeen seen;
  // Has to be called before the action that opens the window, since that action blocks in the
  // modal loop. The timer polls until the window reports FormShown, copies its state and rejects
  // it, which lets the blocked call return.
  const auto capture = [&] {
    WhenReady([] { return frmPreTaskInfo && frmPreTaskInfo->FormShown; },
              [&] {
                seen = Look(frmPreTaskInfo);
                frmPreTaskInfo->reject();
              });
  };
  // Finds the row by the task ID in column 1. The click returns only after the captured window has
  // closed, so "seen" is filled when openRow returns.
  const auto openRow = [&](qint64 id) {
    for (int i = 0; i < frmPreTask->tlTask->topLevelItemCount(); ++i)
      if (frmPreTask->tlTask->topLevelItem(i)->text(1).toLongLong() == id)
        frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(i));
    capture();
    frmPreTask->btnOpen->click();
  };
  // The page first lists running tasks only; the stopped task 2003 needs the filter set to all
  // states and a new query.
  frmPreTask->cbbState->setCurrentIndex(frmPreTask->cbbState->findText(QStringLiteral("全部")));
  frmPreTask->btnQuery->click();
  openRow(1001);
  EXPECT_EQ(seen.opt, sNormal);
  EXPECT_EQ(S(seen.caption), S(task));
  openRow(2003);
  EXPECT_EQ(seen.opt, sBrowse);
  // The task page frees the window it opened, so the global must read null again.
  EXPECT_FALSE(frmPreTaskInfo);

  frmFormHome = new TfrmFormHome;
  frmFormHome->resize(1200, 700);
  frmFormHome->show();
  frmFormHome->FormResize();
  frmFormHome->RefreshHomePage();
  ASSERT_FALSE(frmFormHome->frmHomeFinishedPacks.isEmpty());
  // Armed before the signal, as with the button: the card's slot runs the window modally inside
  // the emit.
  capture();
  emit frmFormHome->frmHomeFinishedPacks.first()->NameClicked();
  EXPECT_EQ(S(seen.caption), S(pack));
  EXPECT_EQ(seen.opt, sBrowse);
  EXPECT_EQ(S(seen.loading), S(packLoading));
  delete frmFormHome.data();
}

TEST_F(TaskInfoTest, ContentTreeOfTheDemoTask) {
  TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, sNormal);
  ASSERT_EQ(w->tv->topLevelItemCount(), 1);
  QTreeWidgetItem* root = w->tv->topLevelItem(0);
  EXPECT_EQ(S(root->text(0)), "七年级数学·有理数的加法");
  EXPECT_EQ(root->data(0, kNodeImageRole).toInt(), 14);
  ASSERT_EQ(root->childCount(), 3);
  QTreeWidgetItem* lesson = Child(root, QStringLiteral("课堂教学"));
  ASSERT_TRUE(lesson);
  // Resources before folders before links, whatever LevelSeq says; pictures by kind.
  ASSERT_EQ(lesson->childCount(), 2);
  // The lesson plan, kind 10, comes before the ordinary resource 5002, whose picture is expected
  // to follow from its file name through GetFileCategory.
  EXPECT_EQ(NodeData(lesson->child(0)).ResourceKind, 10);
  EXPECT_EQ(lesson->child(0)->data(0, kNodeImageRole).toInt(), 17);
  EXPECT_EQ(NodeData(lesson->child(1)).SOURCEID, 5002);
  EXPECT_EQ(lesson->child(1)->data(0, kNodeImageRole).toInt(),
            GetFileCategory(QStringLiteral("数轴演示.pdf")));
  QTreeWidgetItem* link = Child(Child(root, QStringLiteral("课前预习")), QStringLiteral("数轴动画（在线）"));
  ASSERT_TRUE(link);
  EXPECT_EQ(S(NodeData(link).RefURL), "https://www.example.edu/numberline");
  // Loading also selects the root, so the task and the selected node share one ID in the shared
  // record.
  EXPECT_EQ(CurTaskInfo.TaskID, 1001);
  EXPECT_EQ(CurTaskInfo.SelectPreparingID, 1001);
  EXPECT_EQ(w->pg->currentWidget(), w->tabBase);
  const qjson::Json sent = Sent(QStringLiteral("/RuvAPI/Task/GetTaskContent"));
  EXPECT_EQ(qjson::Int(sent, "taskID"), 1001);
  // Checked before the fault below is set, so that a box found later can only come from the failed
  // load.
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));

  // A failed load keeps what the tree shows and says why.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/GetTaskContent"), QStringLiteral("envelope")));
  EXPECT_FALSE(w->GetTaskContent(1001, 0));
  EXPECT_EQ(w->tv->topLevelItemCount(), 1);
  ASSERT_FALSE(BoxTexts().isEmpty());
  EXPECT_TRUE(BoxTexts().last().startsWith(QStringLiteral("获取任务内容失败！\r\r错误信息：")));
  // Task ID 0 is refused as well, and it leaves the shared record without a task.
  EXPECT_FALSE(w->GetTaskContent(0, 0));
  EXPECT_EQ(CurTaskInfo.TaskID, 0);
}

TEST_F(TaskInfoTest, SelectionDrivesButtonsPagesAndTheSharedRecord) {
  TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, sNormal);
  // In the last three columns -1 means "not touched". Folder 1003 loads its whole content, parent
  // 1003 and only 0; resource 1006 inside it loads parent 1003 and only 1006. The parent node is
  // written for resources, lesson plans and links, but not for a folder or the root.
  struct Case {
    qint64 id;
    int kind;
    bool edit, del, folder;
    const char* page;
    qint64 plusParent, plusOnly, parentNode;
  } const cases[] = {
      {1003, 2, true, true, true, "tabPlus", 1003, 0, -1},
      {1005, 10, false, false, false, "tabLesson", -1, -1, 1003},
      {1006, 40, false, true, false, "tabPlus", 1003, 1006, 1003},
      {1008, 50, true, true, false, "tabPlus", 1002, 1008, 1002},
      {1001, 1, false, false, true, "tabBase", -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // These values are reset before each selection; without that, a value left by the previous
    // case could pass for one written by this case.
    frmPreTaskInfoPlus->LoadedParentID = -1;
    frmPreTaskInfoPlus->LoadedOnlyID = -1;
    CurTaskInfo.ParentNodeID = -1;
    w->SelectByID(c.id);
    EXPECT_EQ(CurTaskInfo.SelectPreparingID, c.id);
    EXPECT_EQ(CurTaskInfo.SelectResourceKind, c.kind);
    EXPECT_EQ(CurTaskInfo.TaskID, 1001);
    EXPECT_EQ(CurTaskInfo.ParentNodeID, c.parentNode);
    EXPECT_EQ(w->btnEdit->isEnabled(), c.edit);
    EXPECT_EQ(w->btnDelete->isEnabled(), c.del);
    EXPECT_EQ(w->actFolder->isEnabled(), c.folder);
    EXPECT_EQ(w->pg->currentWidget()->objectName().toStdString(), c.page);
    EXPECT_EQ(frmPreTaskInfoPlus->LoadedParentID, c.plusParent);
    EXPECT_EQ(frmPreTaskInfoPlus->LoadedOnlyID, c.plusOnly);
  }
  // The loop ended on the root, so the resource is selected again before its page is checked.
  w->SelectByID(1006);
  EXPECT_EQ(CurTaskInfo.SelectSOURCEID, 5002);
  EXPECT_TRUE(frmPreTaskInfoPlus->btnPreview->isEnabled());  // a PDF can be previewed
  EXPECT_TRUE(frmPreTaskInfoPlus->btnUpLevel->isEnabled());  // its parent is a folder

  // The new-menu's two shapes.
  w->pmNewPopup(true);
  // With true the menu has the tree's commands, expanding and display styles, and full captions.
  // With false it shrinks to the short "资源" entry, without the separator or the styles.
  EXPECT_EQ(S(w->actFolder->text()), "新建文件夹");
  EXPECT_TRUE(w->actExpand->isVisible());
  EXPECT_TRUE(w->actStyle1->isEnabled());
  EXPECT_FALSE(w->actExpand->isEnabled());  // a resource is no folder
  w->pmNewPopup(false);
  EXPECT_EQ(S(w->actResource->text()), "资源");
  EXPECT_FALSE(w->actSeparator->isVisible());
  EXPECT_FALSE(w->actStyle0->isVisible());
}

TEST_F(TaskInfoTest, DisplayStyleIsShownStoredAndUploadedWhenItChanged) {
  QTemporaryDir dir;
  // Declared after the folder, so it is destroyed first while its folder still exists. The global
  // points at this local object, so it must be reset before the test returns.
  TIniOptions options(dir.path() + QLatin1Char('/'));
  IniOptions = &options;
  const QString path = QStringLiteral("/RuvAPI/RuvUser/UpdateRuvUserConfig");
  // Styles 0 to 2 are kept and cause no upload. A value outside that range, such as 3 or -1, is
  // shown and stored as 0, and that change is uploaded.
  struct Case {
    int saved, shown, stored;
    bool upload;
  } const cases[] = {{0, 0, 0, false}, {1, 1, 1, false}, {2, 2, 2, false}, {3, 0, 0, true}, {-1, 0, 0, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    options.iContentViewStyle = c.saved;
    // An upload is recognised by a request text that differs from the last one. Cases 3 and -1
    // both end with style 0, so the time changes with every case, its seconds running from 01 to
    // 05.
    options.iThisLoginTime = QStringLiteral("2026-12-16 01:00:%1").arg(++n, 2, 10, QLatin1Char('0'));
    const std::string before = qjson::Text(standin().LastRequest(path), "Plain").toStdString();
    TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, sNormal);
    EXPECT_EQ(w->DisplayStyle(), c.shown);
    EXPECT_EQ(options.iContentViewStyle, c.stored);
    const std::string after = qjson::Text(standin().LastRequest(path), "Plain").toStdString();
    EXPECT_EQ(after != before, c.upload);
    QTreeWidgetItem* root = w->tv->topLevelItem(0);
    // Style 0 opens the root only, style 1 opens the folders below it too, and style 2 leaves
    // everything closed.
    EXPECT_EQ(root->isExpanded(), c.shown != 2);
    EXPECT_EQ(Child(root, QStringLiteral("课堂教学"))->isExpanded(), c.shown == 1);
    CloseInfo();
  }
  // A node opened by hand becomes the selected one.
  TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, sNormal);
  // Cleared before the expansion below, which stands for the user's own click on a node.
  w->ShowStyle = false;
  QTreeWidgetItem* folder = Child(w->tv->topLevelItem(0), QStringLiteral("课后作业"));
  folder->setExpanded(true);
  EXPECT_EQ(w->tv->currentItem(), folder);
  // The window goes first, while the options it uses are still set; only then is the global
  // cleared.
  CloseInfo();
  IniOptions = nullptr;
}

TEST_F(TaskInfoTest, DownloadButtonFollowsBothSwitches) {
  // teacher01 teaches maths (2) in grades 7 and 8; the demo task is maths, grade 7.
  const lSystemParam saved = SystemParamList;
  // The task is grade 7, subject 2. A switch at "1" demands a match and one at "0" ignores that
  // side: "1","0" with grade 7 and subject 3 shows the button, while "1","1" with the same pair
  // hides it.
  struct Case {
    const char* grade;
    const char* subject;
    qint64 taughtGrade, taughtSubject;
    bool visible;
  } const cases[] = {
      {"0", "0", 9, 3, true},  {"1", "0", 7, 3, true}, {"1", "0", 9, 2, false}, {"0", "1", 9, 2, true},
      {"0", "1", 7, 3, false}, {"1", "1", 7, 2, true}, {"1", "1", 7, 3, false},
  };
  // Kept for the end of the test, because the loop overwrites the signed-in teacher's own entries.
  const lTeacherList teaches = CurRuvUser.TeacherList;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.grade << c.subject << " " << c.taughtGrade << "/"
                                    << c.taughtSubject);
    SystemParamList = {{QStringLiteral("Download_Grade"), QLatin1String(c.grade), QString()},
                       {QStringLiteral("Download_Subject"), QLatin1String(c.subject), QString()}};
    // Grade and subject may come from different entries.
    CurRuvUser.TeacherList = {{CurUserInfo.ID, 99, c.taughtGrade}, {CurUserInfo.ID, c.taughtSubject, 99}};
    // The window is opened anew for every case, after the switches and entries have been replaced.
    TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, sNormal);
    EXPECT_EQ(!w->btn_Download->isHidden(), c.visible);
    if (c.visible) {
      // QRect::right() is the last pixel inside the button, hence the + 1 before the gap of 15. A
      // delete button at x 100 with width 60 has right() 159, so the download button must start at
      // 175.
      EXPECT_EQ(w->btn_Download->x(), w->btnDelete->geometry().right() + 1 + 15);
    }
    CloseInfo();
  }
  SystemParamList = saved;
  CurRuvUser.TeacherList = teaches;
}

TEST_F(TaskInfoTest, PersonalUploadFolderIsCreatedOnceThenFoundInTheCache) {
  SignInAs(QStringLiteral("teacher02"));
  const QString path = QStringLiteral("/TirvAPI/UserSpace/CreateDirectory");
  // Taken before opening: a request may already be on record for this path, so only a changed text
  // proves that this opening asked for a folder.
  const std::string before = qjson::Text(standin().LastRequest(path), "Plain").toStdString();
  TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, sBrowse);
  EXPECT_GT(w->CurrentDir, 0);
  EXPECT_TRUE(w->actLocalUpload->isEnabled());
  EXPECT_TRUE(frmPreTaskInfoPlus->actLocalUpload->isEnabled());
  // The window and its resource page each hold the folder's ID, and uploads from either must go to
  // the same place.
  EXPECT_EQ(frmPreTaskInfoPlus->CurrentDir, w->CurrentDir);
  const qjson::Json last = standin().LastRequest(path);
  ASSERT_TRUE(qjson::Bool(last, "Seen"));
  EXPECT_NE(qjson::Text(last, "Plain").toStdString(), before);
  const qint64 dir = w->CurrentDir;
  CloseInfo();
  // The second opening finds it: a failing creation would show its box.
  ASSERT_TRUE(standin().SetFault(path, QStringLiteral("envelope")));
  // Creation now fails, so getting the same ID without an error box shows that no new folder was
  // requested.
  w = OpenInfo(1001, kRunning, sBrowse);
  EXPECT_EQ(w->CurrentDir, dir);
  EXPECT_TRUE(BoxTexts().filter(QStringLiteral("创建资源文件夹失败")).isEmpty());
  CloseInfo();
}

TEST_F(TaskInfoTest, ARefusedUploadFolderDisablesLocalUpload) {
  // Not the teacher of the previous test, whose folder may already be known and would then need no
  // creation.
  SignInAs(QStringLiteral("teacher05"));
  ASSERT_TRUE(
      standin().SetFault(QStringLiteral("/TirvAPI/UserSpace/CreateDirectory"), QStringLiteral("envelope")));
  TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, sWriteLimited);
  // -1 stands for "no folder". Local upload has to be off in both the window and its resource
  // page, since neither has a target.
  EXPECT_EQ(w->CurrentDir, -1);
  EXPECT_FALSE(w->actLocalUpload->isEnabled());
  EXPECT_FALSE(frmPreTaskInfoPlus->actLocalUpload->isEnabled());
  ASSERT_FALSE(BoxTexts().filter(QStringLiteral("创建资源文件夹失败！\r")).isEmpty());
}

TEST_F(TaskInfoTest, ClosingEmptiesTheWorkFolderWithoutFollowingLinks) {
  QString temp;
  GetTempDir(temp);
  ASSERT_FALSE(temp.isEmpty());
  // The name is appended directly, so the temporary path has to end with a slash.
  const QString work = temp + QStringLiteral("Qov/");
  QDir().mkpath(work + QStringLiteral("sub"));
  // Stands for a folder that isn't the window's own and can be reached from the work folder only
  // through the link made below.
  QTemporaryDir outside;
  const QString target = outside.path() + QStringLiteral("/keep.txt");
  // Two files that must go, one of them in a subfolder, and two that must stay: the one behind the
  // link and the held one. Each QFile closes at the end of its turn, so none is open during the
  // cleanup.
  for (const QString& f : {work + "a.pdf", work + "sub/b.rvf", target, work + "held.png"}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  ASSERT_TRUE(QFile::link(outside.path(), work + QStringLiteral("link")));
  // The hold must be in place before the window closes, because closing is what empties the
  // folder.
  HoldWorkFile(work + QStringLiteral("held.png"));
  OpenInfo(1001, kRunning, sBrowse);
  CloseInfo();
  EXPECT_FALSE(QFileInfo::exists(work + "a.pdf"));
  EXPECT_FALSE(QFileInfo::exists(work + "sub"));
  // isSymLink() looks at the link itself, whereas exists() would follow it and report on the
  // folder behind it.
  EXPECT_FALSE(QFileInfo(work + "link").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_TRUE(QFileInfo::exists(work + "held.png"));  // another window still uses it
  ReleaseWorkFile(work + QStringLiteral("held.png"));
  // Closing also resets the shared record and frees the pages, so nothing refers to the closed
  // task any more.
  EXPECT_EQ(CurTaskInfo.TaskID, 0);
  EXPECT_EQ(CurTaskInfo.SelectPreparingID, 0);
  EXPECT_FALSE(frmPreTaskInfoBase_New);
  EXPECT_FALSE(frmPreTaskInfoPlus);
  // The cleanup skipped this file because it was held, so the test removes it.
  QFile::remove(work + "held.png");
}

TEST_F(TaskInfoTest, AModifiedLessonPlanIsAskedAboutOnlyWhenEditable) {
  // The save question only in sNormal; Cancel keeps the window open.
  for (FormOptState opt : {sNormal, sWriteLimited}) {
    SCOPED_TRACE(opt);
    TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, opt);
    frmPreTaskInfoLesson_new->RichViewEdit1->RvDocument()->SetModified(true);
    // Boxes from opening are dropped, so that only those caused by reject() count.
    boxes_->calls.clear();
    boxes_->answers = {{QMessageBox::Cancel, {}}};
    w->reject();
    // In sNormal the question appears, Cancel answers it and the window stays. In sWriteLimited
    // there is no question, the change is dropped and the window closes at once.
    EXPECT_EQ(w->isVisible(), opt == sNormal);
    EXPECT_EQ(BoxTexts().contains(QStringLiteral("是否保存对教案的修改？")), opt == sNormal);
    // Replaces the queue, including a Cancel that sWriteLimited never used. "No" discards the
    // change, so sNormal closes now; for sWriteLimited the window is already closed.
    boxes_->answers = {{QMessageBox::No, {}}};
    w->reject();
    EXPECT_FALSE(w->isVisible());
    CloseInfo();
  }
}

// The window hosts previews and an edited plan: Escape, as the task page opens it (modally), leaves
// it open with its tabs; only its close routine ends it.
TEST_F(TaskInfoTest, EscapeDoesNotCloseTheWindowThatTheTaskPageOpened) {
  frmPreTask = new TfrmPreTask;
  frmPreTask->show();
  ASSERT_GT(frmPreTask->tlTask->topLevelItemCount(), 0);
  for (int i = 0; i < frmPreTask->tlTask->topLevelItemCount(); ++i)
    if (frmPreTask->tlTask->topLevelItem(i)->text(1).toLongLong() == 1001)
      frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(i));
  // "ran" tells a callback that never happened apart from a window that Escape closed; both would
  // leave "stayed" false.
  bool stayed = false, ran = false;
  // Also waits for the window to become active, since a key sent earlier might not reach it. The
  // locals captured by reference stay alive because the click below blocks until the window
  // closes.
  WhenReady([] { return frmPreTaskInfo && frmPreTaskInfo->FormShown && frmPreTaskInfo->isActiveWindow(); },
            [&] {
              ran = true;
              // A guarded pointer: if Escape did close and free the window during the wait, it
              // reads null and "stayed" becomes false instead of touching freed memory.
              QPointer<TfrmPreTaskInfo> w = frmPreTaskInfo.data();
              // Through the window system, as the key reaches the window from the keyboard.
              QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
              QTest::qWait(200);
              stayed = w && w->isVisible();
              // Without this the modal loop would go on and the click that opened the window would
              // never return.
              if (w) w->reject();
            });
  frmPreTask->btnOpen->click();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(frmPreTaskInfo);
}

}  // namespace
