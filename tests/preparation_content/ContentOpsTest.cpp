// The content operations of the task window against the stand-in: folders, links, deleting, citing,
// local uploads through the upload manager and the favourites button.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "PrepFixture.h"
#include "UnitPreTaskHosts.h"
#include "UnitPreTaskSplitFolder.h"
#include "UnitPreTaskSplitURL.h"
#include "UnitResForms.h"
#include "iniconfig.h"
#include "uFileDialog.h"

namespace {

using namespace preptest;
using shelltest::WaitFor;

const QString kRunning = QStringLiteral("任务进展状态：进行中");
const QString kFinished = QStringLiteral("任务进展状态：已完成");

class ContentOpsTest : public PrepTest {
 protected:
  void SetUp() override {
    PrepTest::SetUp();
    options_ = std::make_unique<TIniOptions>(dir_.path() + QLatin1Char('/'));
    options_->iSvrIP = QStringLiteral("127.0.0.1");
    options_->iSvrPort = standin().FilePort();
    IniOptions = options_.get();
  }
  // The upload form goes first, while the options and the base fixture still exist. IniOptions is
  // set to null before options_ is released, so the global never points at a destroyed object.
  void TearDown() override {
    SetFileDialogHook({});
    SelectFavoritesFolder = nullptr;
    delete FormUploadTask.data();
    FormUploadTask.clear();
    PrepTest::TearDown();
    IniOptions = nullptr;
    options_.reset();
  }
  TfrmPreTaskInfo* Open(qint64 id = 1001) { return OpenInfo(id, kRunning, sNormal); }
  QTreeWidgetItem* Root(TfrmPreTaskInfo* w) { return w->tv->topLevelItem(0); }
  // Fills the folder dialog once it is up and presses "确定"; a refused name closes it with cancel.
  static void AnswerFolder(const QString& name) {
    // The second function runs later, when the dialog is visible, so the name is captured by
    // value.
    WhenReady([] { return frmPreTaskSplitFolder && frmPreTaskSplitFolder->isVisible(); },
              [name] {
                frmPreTaskSplitFolder->edtFolder->setText(name);
                frmPreTaskSplitFolder->btnOK->click();
                // Pressing OK may already have closed the dialog, hence the new test of the
                // pointer. A refused name leaves it open, and without the reject the action that
                // opened it would not come back to the test.
                if (frmPreTaskSplitFolder && frmPreTaskSplitFolder->isVisible())
                  frmPreTaskSplitFolder->reject();
              });
  }
  static void AnswerLink(const QString& name, const QString& url) {
    // Same scheme as AnswerFolder: arm it before the action, and cancel if the dialog is still
    // open after OK.
    WhenReady([] { return frmPreTaskSplitURL && frmPreTaskSplitURL->isVisible(); },
              [name, url] {
                frmPreTaskSplitURL->edtPreparingName->setText(name);
                frmPreTaskSplitURL->mmoRefURL->setPlainText(url);
                frmPreTaskSplitURL->btnOK->click();
                if (frmPreTaskSplitURL && frmPreTaskSplitURL->isVisible()) frmPreTaskSplitURL->reject();
              });
  }
  void Answer(QMessageBox::StandardButton b) { boxes_->answers.append(TMsgBoxAnswer{b, {}}); }
  QString MakeFile(const QString& name, int bytes) {
    QFile f(dir_.path() + QLatin1Char('/') + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray data(bytes, Qt::Uninitialized);
    // Each byte must be written because the array starts uninitialised. The i / 97 term keeps the
    // pattern from simply repeating every 256 bytes, so misplaced blocks show up in a comparison:
    // byte 1 is 13, and byte 97 is 1261 + 1 = 1262, stored as 238.
    for (int i = 0; i < bytes; ++i) data[i] = char(i * 13 + i / 97);
    f.write(data);
    return f.fileName();
  }
  void Upload(TfrmPreTaskInfo* w, const QStringList& paths) {
    // The hook hands over the chosen files as one string with a path per line. It stays installed
    // until the next Upload or TearDown replaces it.
    SetFileDialogHook([paths](const TFileDialogCall& call) {
      EXPECT_EQ(S(call.Caption), "选择上传文件");
      return paths.join(QLatin1Char('\n'));
    });
    w->actLocalUpload->trigger();
  }
  // The content the server holds for the task now.
  rTaskInfo ServerContent(qint64 task = 1001) {
    // Asks the server afresh on each call, so the result does not depend on what the window keeps
    // in CurTaskInfo.
    rTaskInfo info;
    QString error;
    EXPECT_TRUE(RuvApi.GetTaskContent(task, CurUserInfo.ID, info, error)) << S(error);
    return info;
  }
  // Gives the first record with this ID, or null if there is none. The pointer leads into the list
  // passed in and lasts only as long as that list.
  static const rTask* Find(const lTask& list, qint64 id) {
    for (const rTask& r : list)
      if (r.ID == id) return &r;
    return nullptr;
  }

  QTemporaryDir dir_;
  std::unique_ptr<TIniOptions> options_;
};

// A fourth child gets LevelSeq 4; a rename to its own name makes no call; a sibling's name is
// refused before any call.
TEST_F(ContentOpsTest, FoldersAreCreatedNumberedAndRenamed) {
  TfrmPreTaskInfo* w = Open();
  QTreeWidgetItem* root = Root(w);
  // The starting count matters: the new folder's LevelSeq and the ChildCount of 4 below both
  // follow from these three children.
  ASSERT_EQ(root->childCount(), 3);
  w->tv->setCurrentItem(root);
  AnswerFolder(QStringLiteral("  拓展阅读  "));
  w->actFolder->trigger();
  const qjson::Json sent = Sent("/RuvAPI/Task/CreateTaskPreparing");
  EXPECT_EQ(qjson::Int(sent, "LevelSeq"), 4);
  EXPECT_EQ(qjson::Int(sent, "ParentID"), 1001);
  // The dialog was given the name with blanks around it; the request carries it trimmed.
  EXPECT_EQ(S(qjson::Text(sent, "PreparingName")), "拓展阅读");
  QTreeWidgetItem* made = Child(root, QStringLiteral("拓展阅读"));
  ASSERT_NE(made, nullptr);
  const qint64 id = NodeID(made);
  EXPECT_GT(id, 0);
  // The selection stays on the root, so the next folder is again created on the same level as
  // "课前预习" and its name clashes.
  EXPECT_EQ(w->tv->currentItem(), root);
  EXPECT_EQ(CurTaskInfo.ChildCount, 4);
  const rTask* rec = Find(CurTaskInfo.PreparingList, id);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Enabled, 1);
  EXPECT_EQ(rec->Creater, CurUserInfo.ID);
  EXPECT_NE(Find(ServerContent().PreparingList, id), nullptr);

  // A sibling folder's name is refused by the dialog; nothing reaches the server.
  const std::string before =
      S(qjson::Text(standin().LastRequest("/RuvAPI/Task/CreateTaskPreparing"), "Plain"));
  AnswerFolder(QStringLiteral("课前预习"));
  w->actFolder->trigger();
  EXPECT_TRUE(BoxTexts().contains(QStringLiteral("同一层级下已经存在同名的文件夹，不能重复创建！")));
  EXPECT_EQ(S(qjson::Text(standin().LastRequest("/RuvAPI/Task/CreateTaskPreparing"), "Plain")), before);

  // Its own name again: no call. A new name: the node, the record and the server follow.
  w->tv->setCurrentItem(made);
  AnswerFolder(QStringLiteral("拓展阅读"));
  w->btnEdit->click();
  EXPECT_FALSE(Seen("/RuvAPI/Task/UpdateTaskPreparing"));
  AnswerFolder(QStringLiteral("课外阅读"));
  w->btnEdit->click();
  EXPECT_EQ(S(made->text(0)), "课外阅读");
  EXPECT_EQ(S(Find(CurTaskInfo.PreparingList, id)->PreparingName), "课外阅读");
  EXPECT_EQ(S(Find(ServerContent().PreparingList, id)->PreparingName), "课外阅读");

  // A refused update names the server's reason and keeps the old name.
  ASSERT_TRUE(standin().SetFault("/RuvAPI/Task/UpdateTaskPreparing", "envelope"));
  AnswerFolder(QStringLiteral("第三个名字"));
  w->btnEdit->click();
  // The fault is lifted before the checks, so it affects only the one update.
  ASSERT_TRUE(standin().ClearFaults());
  EXPECT_EQ(S(made->text(0)), "课外阅读");
  EXPECT_TRUE(BoxTexts().last().startsWith(QStringLiteral("更新备课任务内容失败！\r\r错误信息：")));
}

// A second link to the same address asks first and may go on; an edit carries its address into
// the node.
TEST_F(ContentOpsTest, LinksAskBeforeASecondAddressAndAreEdited) {
  TfrmPreTaskInfo* w = Open();
  QTreeWidgetItem* folder = Child(Root(w), QStringLiteral("课前预习"));
  ASSERT_NE(folder, nullptr);
  w->tv->setCurrentItem(folder);
  // The folder already has a link with this address. The queued OK answers the question about it,
  // and the link is created all the same.
  Answer(QMessageBox::Ok);
  AnswerLink(QStringLiteral("数轴动画（备用）"), QStringLiteral("https://www.example.edu/numberline"));
  w->actLink->trigger();
  EXPECT_TRUE(BoxTexts().last().startsWith(QStringLiteral("同一层级下的互联网引用资源“数轴动画（在线）”")));
  QTreeWidgetItem* made = Child(folder, QStringLiteral("数轴动画（备用）"));
  ASSERT_NE(made, nullptr);
  // The link already in the folder comes first, so the new one gets 2.
  EXPECT_EQ(qjson::Int(Sent("/RuvAPI/Task/CreateTaskReferences"), "LevelSeq"), 2);
  EXPECT_EQ(S(NodeData(made).RefURL), "https://www.example.edu/numberline");

  w->tv->setCurrentItem(made);
  AnswerLink(QStringLiteral("数轴动画（备用）"), QStringLiteral("https://www.example.edu/numberline2"));
  w->btnEdit->click();
  EXPECT_EQ(S(NodeData(made).RefURL), "https://www.example.edu/numberline2");
  const rTask* onServer = Find(ServerContent().ReferencesList, NodeID(made));
  ASSERT_NE(onServer, nullptr);
  EXPECT_EQ(S(onServer->RefURL), "https://www.example.edu/numberline2");
}

// Deleting a folder with nested resources: both questions, the server, the tree, and every
// record below it disabled; a refused delete changes nothing.
TEST_F(ContentOpsTest, DeletingAFolderTakesItsSubtreeEverywhere) {
  QString error;
  // Creates content straight through the API, before the window opens, so that the window loads it
  // like any existing content. The kind picks the call: 2 makes a folder, 50 a link, anything else
  // a resource. A record with a source gets CreateMethod 4, the value the citing test expects from
  // the window too.
  auto make = [&](qint64 parent, int kind, const QString& name, qint64 source) {
    rTask t;
    t.ParentID = parent;
    t.ResourceKind = kind;
    t.PreparingName = name;
    t.LevelSeq = 1;
    t.CreateMethod = source > 0 ? 4 : 0;
    t.SOURCEID = source;
    t.RefURL = kind == 50 ? QStringLiteral("https://www.example.edu/a") : QString();
    const qint64 id = kind == 2    ? RuvApi.CreateTaskPreparing(t, error)
                      : kind == 50 ? RuvApi.CreateTaskReferences(t, error)
                                   : RuvApi.CreateTaskResource(t, error);
    EXPECT_GT(id, 0) << S(error);
    return id;
  };
  // The subtree is two levels deep: the top folder holds a subfolder and a picture, and the
  // subfolder holds a presentation and a link. The folder "gone" stands beside it, for the refused
  // delete further down.
  const qint64 top = make(1001, 2, QStringLiteral("待删除"), 0);
  const qint64 sub = make(top, 2, QStringLiteral("子文件夹"), 0);
  const qint64 res1 = make(top, 40, QStringLiteral("数轴.jpg"), 3005);
  const qint64 res2 = make(sub, 40, QStringLiteral("有理数的加法.ppt"), 3002);
  const qint64 link = make(sub, 50, QStringLiteral("链接"), 0);
  const qint64 gone = make(1001, 2, QStringLiteral("已被删除"), 0);

  TfrmPreTaskInfo* w = Open();
  QTreeWidgetItem* folder = Child(Root(w), QStringLiteral("待删除"));
  ASSERT_NE(folder, nullptr);
  w->tv->setCurrentItem(folder);
  // The item is made current and also selected, since the delete button works from the selection,
  // as the end of this test shows.
  folder->setSelected(true);
  Answer(QMessageBox::Cancel);
  w->btnDelete->click();
  EXPECT_EQ(S(BoxTexts().last()), "待删除文件夹下存在子目录，确认要删除吗？");
  // Comparing with the old pointer shows that the very same node is still there after the cancel,
  // not a rebuilt one.
  EXPECT_EQ(Child(Root(w), QStringLiteral("待删除")), folder);

  Answer(QMessageBox::Ok);
  w->btnDelete->click();
  EXPECT_EQ(Child(Root(w), QStringLiteral("待删除")), nullptr);
  EXPECT_EQ(w->tv->currentItem(), Root(w));
  // Deleted records stay in the local lists with Enabled 0, whereas the server no longer returns
  // them. Code that reads CurTaskInfo therefore has to look at Enabled.
  EXPECT_EQ(Find(CurTaskInfo.PreparingList, top)->Enabled, 0);
  EXPECT_EQ(Find(CurTaskInfo.PreparingList, sub)->Enabled, 0);
  EXPECT_EQ(Find(CurTaskInfo.ResourceList, res1)->Enabled, 0);
  EXPECT_EQ(Find(CurTaskInfo.ResourceList, res2)->Enabled, 0);
  EXPECT_EQ(Find(CurTaskInfo.ReferencesList, link)->Enabled, 0);
  // Resource 1007 lies outside the deleted folder and guards against disabling too much, here and
  // on the server below.
  EXPECT_EQ(Find(CurTaskInfo.ResourceList, 1007)->Enabled, 1);
  const rTaskInfo server = ServerContent();
  for (qint64 id : {top, sub}) EXPECT_EQ(Find(server.PreparingList, id), nullptr) << id;
  EXPECT_EQ(Find(server.ResourceList, res2), nullptr);
  EXPECT_NE(Find(server.ResourceList, 1007), nullptr);

  // A folder that someone else removed meanwhile: the server refuses, nothing changes here.
  QTreeWidgetItem* doomed = Child(Root(w), QStringLiteral("已被删除"));
  ASSERT_NE(doomed, nullptr);
  // Deletes the folder behind the window's back. The window still shows the node and has its
  // record enabled, so only the server can refuse the next delete.
  rTask t;
  t.ID = gone;
  t.ResourceKind = 2;
  ASSERT_TRUE(RuvApi.DeleteTaskContent(t, error)) << S(error);
  w->tv->setCurrentItem(doomed);
  doomed->setSelected(true);
  Answer(QMessageBox::Ok);
  w->btnDelete->click();
  EXPECT_TRUE(BoxTexts().last().startsWith(QStringLiteral("删除备课任务内容失败！\r\r错误信息：")));
  EXPECT_EQ(Child(Root(w), QStringLiteral("已被删除")), doomed);
  EXPECT_EQ(Find(CurTaskInfo.PreparingList, gone)->Enabled, 1);
  // After a success the selection moved to the root; after a refusal it must stay where it was.
  EXPECT_EQ(w->tv->currentItem(), doomed);

  // A leaf asks the short question; without a selection the window says what to do.
  QTreeWidgetItem* plan = Child(Child(Root(w), QStringLiteral("课后作业")), QStringLiteral("课堂练习.docx"));
  ASSERT_NE(plan, nullptr);
  w->tv->setCurrentItem(plan);
  plan->setSelected(true);
  Answer(QMessageBox::Cancel);
  w->btnDelete->click();
  EXPECT_EQ(S(BoxTexts().last()), "确认要删除当前选定的项目吗？");
  // Clearing the selection does not change the current item, so this shows that a current item
  // alone is not enough to delete.
  w->tv->clearSelection();
  w->btnDelete->click();
  EXPECT_EQ(S(BoxTexts().last()), "请先选中需要删除的项目！");
}

TEST_F(ContentOpsTest, CitingNeedsAnIDAndATitleAndAReadableResource) {
  TfrmPreTaskInfo* w = Open();
  QTreeWidgetItem* folder = Child(Root(w), QStringLiteral("课后作业"));
  ASSERT_NE(folder, nullptr);
  w->tv->setCurrentItem(folder);
  // Each pair breaks one condition only: a usable ID with a title of blanks, then ID 0 with a good
  // title. Both get the same message.
  for (const auto& [id, title] : {std::pair<qint64, QString>{5002, QStringLiteral("   ")},
                                  std::pair<qint64, QString>{0, QStringLiteral("数轴")}}) {
    EXPECT_FALSE(w->AddLibrarySource(id, title));
    EXPECT_EQ(S(BoxTexts().last()), "无效的资源文件信息！");
  }
  // ID and title are well formed here, so the refusal comes from the creation step and has a
  // different text.
  EXPECT_FALSE(w->AddLibrarySource(987654, QStringLiteral("不存在的资源")));
  EXPECT_TRUE(BoxTexts().last().startsWith(QStringLiteral("创建备课任务内容失败！")));
  // None of the three failures may leave a node behind. The single old child also explains why the
  // citation below gets LevelSeq 2.
  EXPECT_EQ(folder->childCount(), 1);

  ASSERT_TRUE(w->AddLibrarySource(3005, QStringLiteral("数轴.jpg"))) << S(BoxTexts().join('|'));
  const qjson::Json sent = Sent("/RuvAPI/Task/CreateTaskResource");
  EXPECT_EQ(qjson::Int(sent, "CreateMethod"), 4);
  EXPECT_EQ(qjson::Int(sent, "SOURCEID"), 3005);
  EXPECT_EQ(qjson::Int(sent, "LevelSeq"), 2);
  QTreeWidgetItem* made = Child(folder, QStringLiteral("数轴.jpg"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(NodeData(made).SOURCEID, 3005);
  EXPECT_NE(Find(CurTaskInfo.ResourceList, NodeID(made)), nullptr);
}

// The refusals before a transfer, and a real upload that lands under the node it was queued for
// although another node is selected when it completes.
TEST_F(ContentOpsTest, LocalUploadsAreCheckedQueuedAndAttachedWhereTheyWereQueued) {
  TfrmPreTaskInfo* w = Open();
  ASSERT_TRUE(w->actLocalUpload->isEnabled());
  QTreeWidgetItem* lesson = Child(Root(w), QStringLiteral("课堂教学"));
  QTreeWidgetItem* homework = Child(Root(w), QStringLiteral("课后作业"));
  ASSERT_TRUE(lesson && homework);
  w->tv->setCurrentItem(lesson);

  const QString missing = dir_.path() + QStringLiteral("/没有这个文件.doc");
  const QString held = MakeFile(QStringLiteral("held.doc"), 1000);
  const QString twin = MakeFile(QStringLiteral("数轴演示.pdf"), 1000);
  const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  // An flock lock belongs to the open file description, so a separate open of the same file
  // conflicts with it even within one process. Closing fd after the loop releases it.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  struct Case {
    QString path, text;
  } const cases[] = {
      {missing, missing + QStringLiteral(" 文件不存在，该文件上传被取消！")},
      {held, QStringLiteral("held.doc 文件正在使用，该文件上传被取消！")},
      {twin, QStringLiteral("同一层级下已经存在同名的资源库资源文件“数轴演示.pdf”，该文件上传被取消！")},
  };
  // Each file fails for one reason only: it is absent, it is locked, or it shares its title with
  // an item already under the selected node.
  for (const Case& c : cases) {
    SCOPED_TRACE(S(c.path));
    Upload(w, {c.path});
    EXPECT_EQ(S(BoxTexts().last()), S(c.text));
    // The upload form exists even when the only file was refused, but its queue and its thread
    // list must both be empty.
    ASSERT_TRUE(FormUploadTask);
    EXPECT_EQ(FormUploadTask->GetAddUploadQueueCount(), 0);
    EXPECT_TRUE(FormUploadTask->TaskThreadlist.isEmpty());
  }
  ::close(fd);
  EXPECT_TRUE(FormUploadTask->btnUploading->isChecked());
  EXPECT_EQ(FormUploadTask->CallHandle, w);

  // Several files: the refused one is skipped, the next is queued for the selected node.
  const QString plan = MakeFile(QStringLiteral("课堂小测.doc"), 300 * 1024 + 5);
  const int before = BoxTexts().size();
  Upload(w, {missing, plan});
  // One new box, for the missing file; the good file is queued without a question.
  EXPECT_EQ(BoxTexts().size(), before + 1);
  // The selection moves while the upload is under way. If the window attached the result to the
  // current node, it would land under the homework folder and the wait would time out.
  w->tv->setCurrentItem(homework);
  ASSERT_TRUE(WaitFor([&] { return Child(lesson, QStringLiteral("课堂小测.doc")) != nullptr; }))
      << S(BoxTexts().join('|'));
  QTreeWidgetItem* made = Child(lesson, QStringLiteral("课堂小测.doc"));
  EXPECT_EQ(Child(homework, QStringLiteral("课堂小测.doc")), nullptr);
  const qjson::Json sent = Sent("/RuvAPI/Task/CreateTaskResource");
  // 1003 is the node that was selected when the file was queued.
  EXPECT_EQ(qjson::Int(sent, "ParentID"), 1003);
  EXPECT_EQ(qjson::Int(sent, "CreateMethod"), 3);
  const qint64 source = NodeData(made).SOURCEID;
  ASSERT_GT(source, 0);
  QFile mine(plan), stored(standin().DataFolder() + "/files/res-" + QString::number(source));
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  // Compared inside EXPECT_TRUE so that a mismatch does not print both files, each over 300 KB.
  EXPECT_TRUE(mine.readAll() == stored.readAll());

  // The same title again, elsewhere: the personal folder holds it already.
  w->tv->setCurrentItem(homework);
  // The homework folder has no item with this title, so the check among siblings passes and the
  // refusal comes from the personal library.
  Upload(w, {plan});
  EXPECT_EQ(S(BoxTexts().last()),
            "您上传的文件“课堂小测."
            "doc”在个人资源库“备授课”目录下已存在，请从个人资源库添中加引用。该文件上传被取消！");
}

// The favourites button of a shared package: collected (tag + 1), already collected, a failed check
// that goes on; and the removal of a favourite card's package.
TEST_F(ContentOpsTest, TheFavouriteToggle) {
  QString error;
  rFavorites folder;
  folder.TeacherID = CurUserInfo.ID;
  folder.FavoriteName = QStringLiteral("七年级好包");
  const qint64 folderId = RuvApi.CreateFavorites(folder, error);
  ASSERT_GT(folderId, 0) << S(error);
  // Takes the place of the folder picker and always chooses the folder just created; true means
  // that a choice was made.
  SelectFavoritesFolder = [folderId](QWidget*, TFavoritesChoice& c) {
    c.SelectFavoritesID = folderId;
    c.SelectFavoritesName = QStringLiteral("七年级好包");
    return true;
  };
  // Opens the package as a shared one and forces the button to tag 0 and enabled, so each round
  // starts as not collected whatever the server holds.
  auto shared = [this] {
    TfrmPreTaskInfo* w = OpenInfo(3003, kFinished, sBrowse);
    w->HomeState = QStringLiteral("系统共享包");
    w->btnAddFavorite->setProperty("Tag", 0);
    w->btnAddFavorite->setEnabled(true);
    return w;
  };
  TfrmPreTaskInfo* w = shared();
  // With the check failing, two boxes appear: the failure as the last but one, then the success of
  // the collecting that went ahead anyway.
  ASSERT_TRUE(standin().SetFault("/RuvAPI/Favorite/CheckFavorite", "envelope"));
  w->btnAddFavorite->click();
  ASSERT_TRUE(standin().ClearFaults());
  EXPECT_TRUE(
      BoxTexts().at(BoxTexts().size() - 2).startsWith(QStringLiteral("判断该备课包是否已收藏失败！")));
  EXPECT_EQ(S(BoxTexts().last()), "备课包已成功收藏至收藏夹【七年级好包】！");
  EXPECT_FALSE(w->btnAddFavorite->isEnabled());
  EXPECT_EQ(w->btnAddFavorite->property("Tag").toInt(), 1);
  CloseInfo();

  // The tag says not collected, but the server has the package from the first round. The check
  // finds it, and button and tag stay as they were.
  w = shared();
  w->btnAddFavorite->click();
  EXPECT_EQ(S(BoxTexts().last()), "该备课包已收藏，无需重复收藏！");
  EXPECT_TRUE(w->btnAddFavorite->isEnabled());
  EXPECT_EQ(w->btnAddFavorite->property("Tag").toInt(), 0);
  CloseInfo();

  // The favourite card's window removes it wherever it is kept; a second removal finds nothing
  // there and gives the button back.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    w = OpenInfo(3003, kFinished, sBrowse);
    w->HomeState = QStringLiteral("已收藏备课包");
    Answer(QMessageBox::Ok);
    w->btnAddFavorite->click();
    if (first) {
      EXPECT_EQ(S(BoxTexts().last()), "备课包已取消收藏！");
      EXPECT_FALSE(w->btnAddFavorite->isEnabled());
      // -1 is sent instead of folderId, so the removal is not tied to the folder the package was
      // put in.
      EXPECT_EQ(qjson::Int(Sent("/RuvAPI/Favorite/DeletePackFromFavorite"), "FavoriteID"), -1);
    } else {
      EXPECT_TRUE(BoxTexts().last().startsWith(QStringLiteral("取消备课包收藏失败！\r\r错误信息：")));
      EXPECT_TRUE(w->btnAddFavorite->isEnabled());
    }
    CloseInfo();
  }
  // Starts as false so that the true below must come from the call. It tells a real "not
  // collected" answer apart from a failed request, since the return value is false here.
  bool answered = false;
  rFavoritesPacks f;
  f.ID = 3003;
  f.TeacherID = CurUserInfo.ID;
  f.FavoriteID = folderId;
  EXPECT_FALSE(RuvApi.CheckFavorite(f, answered, error));
  EXPECT_TRUE(answered);
}

}  // namespace
