// The teaching window and its lesson-plan pane against the real stand-in and its file server on the
// offscreen platform: the demo package "有理数的混合运算" (3009) with its real plan, every viewer
// kind, two movies and two videos and a link; "相反数" (3005), whose plan was never saved.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "OutsideNames.h"
#include "PrepFixture.h"
#include "TRvEditor.h"
#include "TRvRuler.h"
#include "TeachingFixture.h"
#include "TransEvents.h"
#include "UnitFileUploading.h"
#include "UnitFunctions.h"
#include "UnitPreTaskNew1.h"
#include "UnitReaderMain.h"
#include "UnitSource.h"
#include "UnitTeaching.h"
#include "UnitTeachingLesson.h"
#include "UnitTeachingStudentNew.h"
#include "dmActionsAlpha.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uDataCache.h"
#include "uDataModule.h"
#include "uManager.h"
#include "uShowText.h"
#include "unitSharePrepare.h"

namespace {

using preptest::S;
using shelltest::WaitFor;

constexpr qint64 kPackage = 3009;
constexpr qint64 kNeverSaved = 3005;
const QString kContentPath = QStringLiteral("/RuvAPI/Task/GetTaskContent");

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

class TeachingTest : public teachingtest::TeachingWindowTest {
 protected:
  void SetUp() override {
    TeachingWindowTest::SetUp();
    actions_ = new TrvActionsResource;
  }
  void TearDown() override {
    TeachingWindowTest::TearDown();
    delete actions_;
  }

  // The window as the teach action opens it, shown without its modal loop; its plan, when it has
  // one, is in the pane.
  TfrmTeaching* Open(qint64 package, bool waitPlan = true) {
    SelectedPackageID = package;
    frmTeaching = new TfrmTeaching;
    frmTeaching->show();
    if (waitPlan) {
      EXPECT_TRUE(WaitFor([] { return !frmFileUploading; }));
    }
    return frmTeaching;
  }
  QTreeWidgetItem* Node(const QString& text) const {
    for (QTreeWidgetItemIterator it(frmTeaching->tv); *it; ++it)
      if ((*it)->text(0) == text) return *it;
    return nullptr;
  }
  // Double-clicks a tree node as the teacher does.
  void Open(const QString& node) {
    QTreeWidgetItem* item = Node(node);
    ASSERT_TRUE(item) << S(node);
    frmTeaching->tv->setCurrentItem(item);
    frmTeaching->tvDblClick();
  }
  QStringList TabNames() const {
    QStringList names;
    for (int i = 0; i < frmTeaching->pgList->count(); ++i)
      names << frmTeaching->pgList->widget(i)->objectName();
    return names;
  }
  TFormReaderMain* Host(const QString& tab) const { return PreviewHostOf(frmTeaching->FindPreviewTab(tab)); }
  bool Opened(const QString& tab) const {
    return WaitFor([&] { return Host(tab) && Host(tab)->isclose; });
  }
  QStringList StudentTabs() const {
    QStringList names;
    if (!frmTeachingStudentNew) return names;
    for (int i = 0; i < frmTeachingStudentNew->pcDisplay->count(); ++i)
      names << frmTeachingStudentNew->pcDisplay->widget(i)->objectName();
    return names;
  }
  void ShowStudent() {
    if (!frmTeachingStudentNew || !frmTeachingStudentNew->isVisible()) frmTeaching->btnStudent2Click();
    ASSERT_TRUE(frmTeachingStudentNew && frmTeachingStudentNew->isVisible());
  }
  // A file in teacher01's space, uploaded through the real transfer client.
  qint64 Store(const QString& title, const QByteArray& bytes) {
    const QString work = work_.path() + "/upload";
    QDir().mkpath(work);
    QFile f(work + "/file.bin");
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(bytes);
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
    if (!WaitFor([&] { return up.done; })) return 0;
    UploadData d;
    d.Title = title;
    d.TaskIdentity = ticket;
    d.Dir = root.DirID;
    TUploadData meta = {d};
    return ResApi.CompleteUploadResource(meta, e) ? meta[0].ID : 0;
  }
  bool Box(const QString& text) const { return BoxTexts().contains(text); }
  static QString Pid(qint64 id) { return kPreviewTabPrefix + QString::number(id); }

  TrvActionsResource* actions_ = nullptr;
};

TEST_F(TeachingTest, ThePackageOpensWithItsPlanReadOnlyBesideTheTreeAndItsInformation) {
  TfrmTeaching* w = Open(kPackage);
  const qjson::Json sent = Sent(kContentPath);
  EXPECT_EQ(qjson::Int(sent, "taskID"), kPackage);
  EXPECT_TRUE(sent.contains("UserID")) << sent.dump();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("备课包授课"));
  ASSERT_EQ(w->tv->topLevelItemCount(), 1);
  EXPECT_EQ(w->tv->topLevelItem(0)->text(0), QStringLiteral("有理数的混合运算"));
  EXPECT_TRUE(Node(QStringLiteral("例题讲解")) &&
              Node(QStringLiteral("例题讲解"))->parent() == Node("课堂教学"));
  EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabInfo);
  EXPECT_EQ(w->edtPreparingName->text(), QStringLiteral("有理数的混合运算"));
  EXPECT_EQ(w->edtPackType->text(), QStringLiteral("课时"));
  EXPECT_EQ(w->edtClassHour->text(), QStringLiteral("2"));
  EXPECT_EQ(w->edtChaptersName->text(), QStringLiteral("1.6 有理数的混合运算"));
  EXPECT_TRUE(w->edtPreparingName->isReadOnly());
  EXPECT_FALSE(w->btnDisplay->isEnabled());
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));

  // The plan: downloaded into the read-only pane with only the section bar left.
  TfrmTeachingLesson* pane = frmTeachingLesson;
  ASSERT_TRUE(pane);
  EXPECT_TRUE(pane->ShowLesson);
  EXPECT_FALSE(pane->LoadFailed);
  EXPECT_EQ(pane->OptState, sBrowse);
  const QStringList sections = pane->RichViewEdit1->RvDocument()->CheckpointNames();
  ASSERT_FALSE(sections.isEmpty());
  ASSERT_EQ(pane->lstIndex->count(), sections.size());
  w->btnShowNormalClick();
  EXPECT_TRUE(pane->ToolBarMY->isVisible());
  EXPECT_TRUE(pane->btnIndex && pane->btnIndex->isVisible());
  for (QToolBar* b : {pane->ToolBarMain, pane->ToolBarFormatting, pane->ToolBarTable})
    EXPECT_FALSE(b->isVisible());
  EXPECT_FALSE(pane->cbbZj->isVisible());
  EXPECT_FALSE(pane->RVRuler1->isVisible());
  EXPECT_FALSE(pane->StatusBar1->isVisible());
  const QString before = pane->RichViewEdit1->toPlainText();
  pane->RichViewEdit1->setFocus();
  QTest::keyClicks(pane->RichViewEdit1, QStringLiteral("abc"));
  EXPECT_EQ(pane->RichViewEdit1->toPlainText(), before);
  EXPECT_FALSE(pane->RichViewEdit1->RvDocument()->IsModified());

  // The index shows on its toggle and navigates.
  pane->btnIndex->click();
  EXPECT_TRUE(pane->lstIndex->isVisible());
  pane->lstIndex->setCurrentRow(pane->lstIndex->count() - 1);
  pane->lstIndexDblClick();
  const QFileInfoList left =
      QDir(QFileInfo(pane->sFilePath).absolutePath()).entryInfoList({"*_Download.rvf"});
  EXPECT_TRUE(left.isEmpty()) << "the downloaded plan stays behind";
}

TEST_F(TeachingTest, ViewStylesApplyAndAChangeIsUploadedOnce) {
  TfrmTeaching* w = Open(kPackage);
  QTreeWidgetItem* root = w->tv->topLevelItem(0);
  QTreeWidgetItem* inner = Node(QStringLiteral("课堂教学"));
  ASSERT_TRUE(root && inner);
  struct Case {
    int style;
    bool rootOpen, innerOpen;
  } const cases[] = {{1, true, true}, {2, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    w->rg_ViewStyleGroup->button(c.style)->click();
    EXPECT_EQ(root->isExpanded(), c.rootOpen);
    EXPECT_EQ(inner->isExpanded(), c.innerOpen);
    EXPECT_EQ(w->tv->currentItem(), root);
    EXPECT_EQ(IniOptions->iContentViewStyle, c.style);
    EXPECT_TRUE(Seen(QStringLiteral("/RuvAPI/RuvUser/UpdateRuvUserConfig")));
  }
  // The same choice again sends nothing: a failing server would have said so.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/RuvUser/UpdateRuvUserConfig"), "envelope"));
  boxes_->calls.clear();
  w->rg_ViewStyleGroup->button(0)->click();
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
}

TEST_F(TeachingTest, SelectionFillsTheItemListAndTheListOpensWhatItHolds) {
  TfrmTeaching* w = Open(kPackage);
  QTreeWidgetItem* examples = Node(QStringLiteral("例题讲解"));
  ASSERT_TRUE(examples);
  w->tv->setCurrentItem(examples);
  EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabTeaching);
  EXPECT_EQ(w->ItemListTag(), NodeID(examples));
  QStringList names;
  for (int i = 0; i < w->lv->topLevelItemCount(); ++i) names << w->lv->topLevelItem(i)->text(0);
  EXPECT_EQ(names, (QStringList{"数轴.jpg", "数轴示意.png", "实验演示.flv", "课堂音乐.mid"}));
  EXPECT_EQ(w->lv->topLevelItem(0)->text(3), QStringLiteral("3005"));
  EXPECT_EQ(w->lv->topLevelItem(0)->text(5), QString::number(NodeID(examples)));

  // A leaf lists its parent; the package root shows the information page and lists the top level
  // without the lesson plan's folder contents.
  QTreeWidgetItem* leaf = Node(QStringLiteral("数轴.jpg"));
  w->tv->setCurrentItem(leaf);
  EXPECT_EQ(w->ItemListTag(), NodeID(examples));
  w->btnUpdateClick();
  EXPECT_EQ(w->tv->currentItem(), examples);
  w->tv->setCurrentItem(Node(QStringLiteral("课堂教学")));
  names.clear();
  for (int i = 0; i < w->lv->topLevelItemCount(); ++i) names << w->lv->topLevelItem(i)->text(0);
  EXPECT_TRUE(names.contains(QStringLiteral("例题讲解")));
  EXPECT_TRUE(names.contains(QStringLiteral("运算顺序微课（在线）")));
  EXPECT_FALSE(names.contains(QStringLiteral("有理数的混合运算教案")));

  // Double clicks by kind: a folder selects its node, a resource and a link open, the rest refuse.
  const auto item = [&](const QString& text) {
    for (int i = 0; i < w->lv->topLevelItemCount(); ++i)
      if (w->lv->topLevelItem(i)->text(0) == text) return w->lv->topLevelItem(i);
    return static_cast<TIconListItem*>(nullptr);
  };
  w->lv->setCurrentItem(item(QStringLiteral("运算顺序微课（在线）")));
  w->lvDblClick();
  EXPECT_TRUE(w->FindPreviewTab(QStringLiteral("WEBPREVIEW300951")));
  w->lv->setCurrentItem(item(QStringLiteral("例题讲解")));
  w->lvDblClick();
  EXPECT_EQ(w->tv->currentItem(), examples);
  EXPECT_TRUE(examples->isExpanded());
  auto* odd = new TIconListItem(w->lv, QStringList{"图片", "1", "30", "0", "", "1"});
  w->lv->setCurrentItem(odd);
  w->lvDblClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("暂不支持打开当前选中的资源类型！")});
}

TEST_F(TeachingTest, TreePopupShowsOnlyWithFocusAndEnablesByTheNode) {
  TfrmTeaching* w = Open(kPackage);
  w->activateWindow();
  w->tv->setFocus();
  ASSERT_TRUE(WaitFor([&] { return w->tv->hasFocus(); }, 2000));
  w->tv->setCurrentItem(w->tv->topLevelItem(0));
  w->tv->topLevelItem(0)->setExpanded(true);
  w->pmTreePopup();
  EXPECT_TRUE(w->mi_FullExpand->isVisible() && w->mi_FullExpand->isEnabled());
  EXPECT_TRUE(w->mi_Collapse->isEnabled());
  EXPECT_FALSE(w->mi_Expanded->isEnabled());
  w->tv->setCurrentItem(Node(QStringLiteral("学习要点.txt")));
  w->pmTreePopup();
  EXPECT_FALSE(w->mi_Collapse->isEnabled());
  EXPECT_FALSE(w->mi_Expanded->isEnabled());
  w->btnQuit->setFocus();
  w->pmTreePopup();
  EXPECT_FALSE(w->mi_FirstExpand->isVisible());

  // A package or a folder: "展开" while it is collapsed, "收起" while it is expanded, also when
  // it holds nothing; any other node neither.
  const auto task = [](qint64 id, qint64 parent, int kind, const char* name) {
    rTask t;
    t.ID = id;
    t.ParentID = parent;
    t.ResourceKind = kind;
    t.PreparingName = QString::fromUtf8(name);
    return t;
  };
  w->tv->clear();
  BuildPackageTree(
      w->tv, {task(1, 0, 1, "包"), task(2, 1, 2, "空目录"), task(3, 1, 2, "目录"), task(4, 3, 40, "a.txt")},
      {});
  w->tv->setFocus();
  ASSERT_TRUE(WaitFor([&] { return w->tv->hasFocus(); }, 2000));
  const struct {
    const char* node;
    bool expanded;
    bool expand, collapse;
  } cases[] = {{"包", false, true, false},
               {"空目录", false, true, false},
               {"目录", false, true, false},
               {"目录", true, false, true},
               {"a.txt", false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    QTreeWidgetItem* node = Node(QString::fromUtf8(c.node));
    ASSERT_TRUE(node);
    if (node->parent()) node->parent()->setExpanded(true);
    node->setExpanded(c.expanded);
    w->tv->setCurrentItem(node);
    w->pmTreePopup();
    EXPECT_EQ(w->mi_Expanded->isEnabled(), c.expand);
    EXPECT_EQ(w->mi_Collapse->isEnabled(), c.collapse);
  }
}

TEST_F(TeachingTest, MalformedContentNeverLoopsAndABadReplyKeepsTheWindowUsable) {
  const auto task = [](qint64 id, qint64 parent, int kind, const char* name) {
    rTask t;
    t.ID = id;
    t.ParentID = parent;
    t.ResourceKind = kind;
    t.PreparingName = QString::fromUtf8(name);
    return t;
  };
  struct Case {
    const char* name;
    lTask flat;
    QStringList built;  // every node, depth first
    int warnings;
  } const cases[] = {
      {"own parent stops its level",
       {task(1, 0, 1, "包"), task(2, 1, 2, "甲"), task(3, 3, 2, "自己"), task(4, 1, 2, "乙")},
       {"包", "甲"},
       2},
      {"repeated ID on the path",
       {task(1, 0, 1, "包"), task(2, 1, 2, "甲"), task(1, 2, 2, "又是包"), task(5, 2, 40, "a.txt")},
       {"包", "甲", "a.txt"},
       1},
      {"repeated siblings",
       {task(1, 0, 1, "包"), task(2, 1, 2, "甲"), task(2, 1, 2, "甲二"), task(3, 2, 2, "丙"),
        task(3, 2, 2, "丙二")},
       {"包", "甲", "丙"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTreeWidget tree;
    int warned = 0;
    BuildPackageTree(&tree, c.flat, [&] { ++warned; });
    QStringList built;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) built << (*it)->text(0);
    EXPECT_EQ(built, c.built);
    EXPECT_EQ(warned, c.warnings);
  }

  // A reply that cannot be read: the failure's message, an empty tree, a window that still works.
  ASSERT_TRUE(standin().SetFault(kContentPath, "garbage"));
  TfrmTeaching* w = Open(kPackage, false);
  ASSERT_FALSE(BoxTexts().isEmpty());
  EXPECT_TRUE(BoxTexts().first().startsWith(QStringLiteral("获取备课包内容失败！"))) << S(BoxTexts().first());
  EXPECT_EQ(w->tv->topLevelItemCount(), 0);
  EXPECT_FALSE(frmFileUploading);
  standin().ClearFaults();
  boxes_->calls.clear();
  EXPECT_TRUE(w->GetTaskContent(kPackage, CurUserInfo.ID));
  EXPECT_EQ(w->tv->topLevelItemCount(), 1);
  EXPECT_FALSE(w->GetTaskContent(0, CurUserInfo.ID));
}

TEST_F(TeachingTest, EveryViewerKindOpensInOneTabByItsWholeName) {
  TfrmTeaching* w = Open(kPackage);
  struct Case {
    const char* node;
    qint64 source;
  } const cases[] = {{"学习要点.txt", 3004}, {"有理数加法法则.htm", 3013}, {"课后练习.pdf", 3003},
                     {"数轴.jpg", 3005},     {"数轴示意.png", 3006},       {"课文朗读.mp3", 3007},
                     {"动画演示.swf", 3010}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    Open(QString::fromUtf8(c.node));
    ASSERT_TRUE(Opened(Pid(c.source)));
    TFormReaderMain* host = Host(Pid(c.source));
    EXPECT_NE(host->pg1->currentWidget(), host->tb_ini) << S(host->lblInfo->text());
    EXPECT_EQ(w->pgList->currentWidget(), w->FindPreviewTab(Pid(c.source)));
  }
  EXPECT_TRUE(w->btnDisplay->isEnabled());
  const int tabs = w->pgList->count();
  // The same resources again, Flash and audio included, only activate their tabs.
  for (const char* node : {"学习要点.txt", "动画演示.swf", "课文朗读.mp3"}) Open(QString::fromUtf8(node));
  EXPECT_EQ(w->pgList->count(), tabs);
  EXPECT_EQ(w->pgList->currentWidget(), w->FindPreviewTab(Pid(3007)));
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));

  // Resource 30 is not resource 3010.
  UploadData thirty;
  thirty.ID = 30;
  thirty.Title = QStringLiteral("三十.txt");
  w->OpenResourcePreview(thirty);
  EXPECT_TRUE(w->FindPreviewTab(Pid(30)));
  EXPECT_EQ(w->pgList->count(), tabs + 1);
  EXPECT_TRUE(WaitFor([&] { return Host(Pid(30))->isclose; }));

  // An archive and a name outside the table are refused with nothing opened.
  boxes_->calls.clear();
  for (const QString& title : {QStringLiteral("课件.zip"), QStringLiteral("说明.qqq")}) {
    UploadData r;
    r.ID = 3004;
    r.Title = title;
    w->OpenResourcePreview(r);
  }
  EXPECT_EQ(BoxTexts(), QStringList(2, QStringLiteral("暂不支持预览当前选中的资源类型！")));
  EXPECT_EQ(w->pgList->count(), tabs + 1);
}

TEST_F(TeachingTest, OneFlashAndOneVideoAtATime) {
  struct Case {
    const char *first, *second;
    qint64 firstId, secondId;
    QString wait, question;
  } const cases[] = {
      {"动画演示.swf", "运算顺序动画.swf", 3010, 5010,
       QStringLiteral("请等待其它动画文件打开后再预览选中的文件！"),
       QStringLiteral("不能同时打开多个FLASH文件，如果继续将关闭之前的播放内容！")},
      {"微课讲解.mp4", "实验演示.flv", 3008, 3009,
       QStringLiteral("请等待其它音视频文件打开后再预览选中的文件！"),
       QStringLiteral("不能同时打开多个音频视频文件，如果继续将关闭之前的播放内容！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // While the first still downloads, the second waits and opens nothing.
    TfrmTeaching* w = Open(kPackage);
    ASSERT_TRUE(standin().SetFileFault("stall-after:1"));
    Open(QString::fromUtf8(c.first));
    ASSERT_EQ(TabNames(), QStringList{Pid(c.firstId)});
    boxes_->calls.clear();
    Open(QString::fromUtf8(c.second));
    EXPECT_EQ(BoxTexts(), QStringList{c.wait});
    EXPECT_EQ(TabNames(), QStringList{Pid(c.firstId)});
    // Neither the tab nor the window may close while it downloads, and both stay as they were.
    boxes_->calls.clear();
    EXPECT_FALSE(w->pgListCloseBtnClick(0));
    EXPECT_FALSE(w->FormCloseQuery());
    EXPECT_EQ(BoxTexts(), QStringList(2, QStringLiteral("资源文件正在打开不允许关闭！")));
    EXPECT_EQ(TabNames(), QStringList{Pid(c.firstId)});
    EXPECT_TRUE(Host(Pid(c.firstId)));
    standin().SetFileFault(QString());
    Host(Pid(c.firstId))->isclose = true;  // the stalled transfer, given up by the host
    delete frmTeaching.data();

    // Once the first is open: No keeps it, Yes closes it for the second.
    w = Open(kPackage);
    Open(QString::fromUtf8(c.first));
    ASSERT_TRUE(Opened(Pid(c.firstId)));
    boxes_->calls.clear();
    boxes_->answers = {TMsgBoxAnswer{QMessageBox::No, {}}};
    Open(QString::fromUtf8(c.second));
    EXPECT_EQ(BoxTexts(), QStringList{c.question});
    EXPECT_EQ(TabNames(), QStringList{Pid(c.firstId)});
    boxes_->answers = {TMsgBoxAnswer{QMessageBox::Yes, {}}};
    Open(QString::fromUtf8(c.second));
    EXPECT_EQ(TabNames(), QStringList{Pid(c.secondId)});
    ASSERT_TRUE(Opened(Pid(c.secondId)));
    // Closing it clears the rule: the first opens again without a question.
    boxes_->calls.clear();
    EXPECT_TRUE(w->pgListCloseBtnClick(0));
    Open(QString::fromUtf8(c.first));
    EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
    EXPECT_EQ(TabNames(), QStringList{Pid(c.firstId)});
    ASSERT_TRUE(Opened(Pid(c.firstId)));
    delete frmTeaching.data();
  }
}

TEST_F(TeachingTest, ProjectionOntoTheStudentScreen) {
  TfrmTeaching* w = Open(kPackage);
  if (frmTeachingStudentNew) frmTeachingStudentNew->hide();
  w->btnStudent2->setText(kStudentShowCaption);
  // No tab yet.
  w->btnDisplayClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请先打开一个资源，然后再进行操作！")});

  // The student screen hidden.
  Open(QStringLiteral("课后练习.pdf"));
  ASSERT_TRUE(Opened(Pid(3003)));
  // With two monitors the teaching page has shown the class its screen by itself.
  const bool twoScreens = QGuiApplication::screens().size() >= 2;
  EXPECT_EQ(frmTeachingStudentNew && frmTeachingStudentNew->isVisible(), twoScreens);
  if (frmTeachingStudentNew) frmTeachingStudentNew->hide();
  w->btnStudent2->setText(kStudentShowCaption);
  boxes_->calls.clear();
  w->btnDisplayClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请先显示学生界面！")});

  // A PDF: an identical copy beside the download, shown with its title without the extension.
  ShowStudent();
  EXPECT_EQ(w->btnStudent2->text(), QStringLiteral("关闭学生界面"));
  boxes_->calls.clear();
  w->btnDisplayClick();
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  TFormReaderMain* host = Host(Pid(3003));
  const QString copy = host->sFilePath + QStringLiteral("Student_3003.pdf");
  QFile a(host->sFilePath + host->sFilename), b(copy);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << S(copy);
  EXPECT_EQ(a.readAll(), b.readAll());
  ASSERT_EQ(StudentTabs(), QStringList{Pid(3003)});
  EXPECT_EQ(frmTeachingStudentNew->pcDisplay->tabText(0), QStringLiteral("课后练习"));
  EXPECT_EQ(frmTeachingStudentNew->flInfo.last().FileName, copy);

  // A link goes by its address.
  Open(QStringLiteral("运算顺序微课（在线）"));
  w->btnDisplayClick();
  EXPECT_EQ(StudentTabs(), (QStringList{Pid(3003), "WEBPREVIEW300951"}));
  EXPECT_EQ(frmTeachingStudentNew->flInfo.last().FileName,
            QStringLiteral("https://www.example.edu/order-of-operations"));

  // An already projected tab is only activated there.
  w->pgList->setCurrentWidget(w->FindPreviewTab(Pid(3003)));
  w->btnDisplayClick();
  EXPECT_EQ(StudentTabs().size(), 2);
  EXPECT_EQ(frmTeachingStudentNew->pcDisplay->currentIndex(), 0);

  // A file not downloaded yet waits.
  ASSERT_TRUE(standin().SetFileFault("stall-after:1"));
  Open(QStringLiteral("学习要点.txt"));
  boxes_->calls.clear();
  w->btnDisplayClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请等待资源文件加载完毕后再投放到学生端！")});
  standin().SetFileFault(QString());
  Host(Pid(3004))->isclose = true;
  EXPECT_TRUE(w->pgListCloseBtnClick(w->pgList->indexOf(w->FindPreviewTab(Pid(3004)))));

  // A video plays for the class: the teacher's tab goes, the rule holds until the class's tab closes.
  Open(QStringLiteral("微课讲解.mp4"));
  ASSERT_TRUE(Opened(Pid(3008)));
  w->btnDisplayClick();
  EXPECT_FALSE(w->FindPreviewTab(Pid(3008)));
  EXPECT_TRUE(w->fbVideo);
  ASSERT_EQ(StudentTabs().last(), Pid(3008));
  frmTeachingStudentNew->pcDisplayCloseBtnClick(frmTeachingStudentNew->pcDisplay->count() - 1);
  EXPECT_FALSE(w->fbVideo);
}

TEST_F(TeachingTest, ThePaneInBrowseModeStaysEmptyOrRefusesWhatItCannotShow) {
  // A plan never saved: nothing downloaded, nothing built.
  TfrmTeaching* w = Open(kNeverSaved);
  ASSERT_TRUE(frmTeachingLesson);
  EXPECT_FALSE(frmTeachingLesson->ShowLesson);
  EXPECT_TRUE(frmTeachingLesson->RichViewEdit1->toPlainText().trimmed().isEmpty());
  EXPECT_EQ(frmTeachingLesson->lstIndex->count(), 0);
  EXPECT_FALSE(frmTeachingLesson->Node.SOURCEID > 0);
  delete w;

  // A transfer that cannot start: the pane's own message and no transfer window left.
  ASSERT_TRUE(standin().SetFileFault("refuse"));
  boxes_->calls.clear();
  Open(kPackage, false);
  EXPECT_TRUE(Box(QStringLiteral("教案下载失败！"))) << S(BoxTexts().join("|"));
  EXPECT_FALSE(frmFileUploading);
  EXPECT_FALSE(frmTeachingLesson->ShowLesson);
  standin().SetFileFault(QString());
  delete frmTeaching.data();

  // A damaged plan file: the layer's message, the pane unchanged, and no save over the stored copy.
  const qint64 damaged = Store(QStringLiteral("坏教案.rvf"), QByteArray("QovRvfDocument\n\x01garbage", 24));
  ASSERT_GT(damaged, 0);
  TfrmTeachingLesson pane;
  pane.OptState = sNormal;
  pane.show();
  boxes_->calls.clear();
  UploadData r;
  r.ID = damaged;
  r.Title = QStringLiteral("../坏教案.rvf");
  pane.FileDownload(r);
  ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
  ASSERT_EQ(BoxTexts().size(), 1);
  EXPECT_TRUE(BoxTexts().first().contains(QStringLiteral("Rvf"))) << S(BoxTexts().first());
  EXPECT_TRUE(pane.LoadFailed);
  // Told once: the teaching window, which fetches a plan while none is shown, leaves it there.
  EXPECT_TRUE(pane.ShowLesson);
  EXPECT_EQ(pane.sFilename, QStringLiteral("坏教案.rvf"));
  QTextCursor c(pane.RichViewEdit1->document());
  c.insertText(QStringLiteral("改动"));
  boxes_->calls.clear();
  pane.SaveToServer();
  EXPECT_EQ(BoxTexts(), QStringList{lessonplan::kLoadFailedNoServerSave});
  EXPECT_FALSE(frmFileUploading);
}

TEST_F(TeachingTest, ThePaneInNormalModeOutlinesAddsDeletesAndSavesTheNode) {
  // The template failures first, each with its own message.
  CurTaskInfo.SelectResourceKind = 10;
  CurTaskInfo.SelectSOURCEID = CurTaskInfo.SelectTemplateID = 2;  // the package template
  struct Fail {
    int onCall;
    QString text;
  } const fails[] = {{0, QStringLiteral("获取任务对应的备课包模板详情失败！")},
                     {2, QStringLiteral("获取任务对应的教案模板详情失败！")}};
  for (const Fail& f : fails) {
    TfrmTeachingLesson pane;
    ASSERT_TRUE(
        standin().SetFault(QStringLiteral("/RuvAPI/Template/GetTemplateDetail"), "garbage", 0, f.onCall));
    boxes_->calls.clear();
    pane.SetupLesson();
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts().first().startsWith(f.text + QStringLiteral("\r\r错误信息：")))
        << S(BoxTexts().first());
    EXPECT_FALSE(pane.ShowLesson);
    standin().ClearFaults();
  }

  // A never-saved plan of a task in progress, outlined from its lesson-plan template.
  const QString name = QStringLiteral("混合运算/../备课");
  const qint64 task = preptest::TemplateTask(name);
  ASSERT_GT(task, 0);
  QString failure;
  ASSERT_TRUE(RuvApi.GetTaskContent(task, CurUserInfo.ID, CurTaskInfo, failure)) << S(failure);
  const rTask* plan = nullptr;
  for (const rTask& t : CurTaskInfo.ResourceList)
    if (t.ResourceKind == 10) plan = &t;
  ASSERT_TRUE(plan);
  CurTaskInfo.TaskID = task;
  CurTaskInfo.TaskName = name;
  CurTaskInfo.SelectPreparingID = plan->ID;
  CurTaskInfo.SelectSOURCEID = plan->SOURCEID;
  CurTaskInfo.SelectTemplateID = plan->TemplateID;
  const qint64 planId = plan->ID;
  TfrmTeachingLesson pane;
  pane.resize(1400, 800);
  pane.show();
  boxes_->calls.clear();
  pane.SetupLesson();
  EXPECT_TRUE(pane.ShowLesson);
  const QStringList outline = {"教学目标", "教学重难点", "教学过程", "板书设计"};
  EXPECT_EQ(pane.RichViewEdit1->RvDocument()->CheckpointNames(), outline);
  EXPECT_TRUE(pane.cbbZj->isVisible());
  EXPECT_TRUE(pane.ToolBarMain->isVisible());

  // Sections: a duplicate, the separator and blanks, delete without a selection, then with one.
  pane.cbbZj->setEditText(QStringLiteral("教学目标"));
  pane.btnAddIndexClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("“教学目标”章节已经存在，请不要重复添加！")});
  boxes_->calls.clear();
  EXPECT_FALSE(pane.AddSection(kSectionSeparator, false));
  EXPECT_FALSE(pane.AddSection(QStringLiteral("   "), false));
  pane.cbbZj->setEditText(QString());
  pane.btnAddIndexClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请先选择章节或输入自定义章节！")});
  boxes_->calls.clear();
  pane.lstIndex->clearSelection();
  pane.lstIndex->setCurrentRow(-1);
  pane.btnDeleteIndexClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请先选中需要删除的章节！")});
  pane.lstIndex->setCurrentRow(3);
  pane.lstIndex->item(3)->setSelected(true);
  boxes_->calls.clear();
  pane.btnDeleteIndexClick();
  EXPECT_TRUE(BoxTexts().isEmpty()) << "no confirmation here";
  EXPECT_EQ(pane.RichViewEdit1->RvDocument()->CheckpointNames(), outline.mid(0, 3));
  EXPECT_EQ(pane.lstIndex->count(), 3);
  // The heading box keeps to its maximum without splitting a character.
  pane.cbbZj->setEditText(QString(40, QChar(u'章')));
  EXPECT_FALSE(AnsiLengthExceeds(pane.cbbZj->currentText(), kSectionNameMaxBytes));
  EXPECT_EQ(pane.cbbZj->currentText().size(), kSectionNameMaxBytes / 2);

  // The first save uploads and names the new resource on the node, on the stand-in too.
  TDirInfo root;
  ResApi.QueryDirectoryInfo(root, SPACETYPE);
  pane.CurrentDir = root.DirID;
  boxes_->calls.clear();
  pane.SaveToServer();
  ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
  ASSERT_EQ(BoxTexts(), QStringList{QStringLiteral("保存成功！")});
  const qjson::Json node = Sent(QStringLiteral("/RuvAPI/Task/UpdateTaskResource"));
  EXPECT_EQ(qjson::Int(node, "ID"), planId);
  EXPECT_EQ(qjson::Int(node, "CreateMethod"), 1);
  const qint64 saved = qjson::Int(node, "SOURCEID");
  EXPECT_GT(saved, 0);
  EXPECT_EQ(CurTaskInfo.SelectSOURCEID, saved);
  EXPECT_FALSE(pane.RichViewEdit1->RvDocument()->IsModified());
  rTaskInfo reread;
  QString error;
  ASSERT_TRUE(RuvApi.GetTaskContent(task, CurUserInfo.ID, reread, error)) << S(error);
  for (const rTask& t : reread.ResourceList) {
    if (t.ID == planId) {
      EXPECT_EQ(t.SOURCEID, saved);
    }
  }
  QDir work(pane.sFilePath);
  EXPECT_TRUE(work.entryList({"*.rvf"}).isEmpty()) << S(work.entryList({"*.rvf"}).join("|"));
}

// The pane's saves: what is typed while a save travels is not on the server and stays to be saved;
// a press while the save runs answers with the transfer window's hint and drops nothing; a save with
// nothing typed meanwhile leaves the plan saved. A first upload, then replacements.
TEST_F(TeachingTest, ThePaneKeepsWhatIsTypedWhileItsSaveRuns) {
  const QString name = QStringLiteral("保存中输入");
  const qint64 task = preptest::TemplateTask(name);
  ASSERT_GT(task, 0);
  QString error;
  ASSERT_TRUE(RuvApi.GetTaskContent(task, CurUserInfo.ID, CurTaskInfo, error)) << S(error);
  for (const rTask& t : CurTaskInfo.ResourceList)
    if (t.ResourceKind == 10) {
      CurTaskInfo.SelectPreparingID = t.ID;
      CurTaskInfo.SelectSOURCEID = t.SOURCEID;
      CurTaskInfo.SelectTemplateID = t.TemplateID;
    }
  CurTaskInfo.TaskID = task;
  CurTaskInfo.TaskName = name;
  CurTaskInfo.SelectResourceKind = 10;
  TfrmTeachingLesson pane;
  pane.show();
  pane.SetupLesson();
  TDirInfo root;
  ResApi.QueryDirectoryInfo(root, SPACETYPE);
  pane.CurrentDir = root.DirID;
  TRvDocument* doc = pane.RichViewEdit1->RvDocument();
  const auto append = [&](const QString& text) {
    QTextCursor c(pane.RichViewEdit1->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
  };
  const auto stored = [&] {
    QFile f(standin().DataFolder() + QStringLiteral("/files/res-") + QString::number(pane.Node.SOURCEID));
    TRvDocument d;
    QString why;
    if (!f.open(QIODevice::ReadOnly) || !d.LoadFromBytes(f.readAll(), &why)) return QStringLiteral("(none)");
    return d.Doc()->toPlainText();
  };
  struct Case {
    const char* name;
    QString typedBefore, typedDuring;  // typed before the press, and while the save runs
    QString hint, done;
  } const cases[] = {
      {"the first upload", QStringLiteral("before1"), QStringLiteral("during1"),
       QStringLiteral("正在上传教案，请稍候..."), QStringLiteral("保存成功！")},
      {"a replacement", QStringLiteral("before2"), QStringLiteral("during2"),
       QStringLiteral("正在更新教案，请稍候..."), QStringLiteral("保存更新成功！")},
      {"a replacement with nothing typed meanwhile", QStringLiteral("before3"), QString(),
       QStringLiteral("正在更新教案，请稍候..."), QStringLiteral("保存更新成功！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    append(c.typedBefore);
    boxes_->calls.clear();
    pane.SaveToServer();
    ASSERT_TRUE(frmFileUploading);
    // Nothing has come back yet: the save is under way while the teacher goes on.
    if (!c.typedDuring.isEmpty()) append(c.typedDuring);
    pane.SaveToServer();
    EXPECT_EQ(BoxTexts(), QStringList{c.hint});
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
    EXPECT_EQ(BoxTexts(), (QStringList{c.hint, c.done}));
    EXPECT_EQ(doc->IsModified(), !c.typedDuring.isEmpty());
    const QString held = stored();
    EXPECT_TRUE(held.contains(c.typedBefore)) << S(held);
    if (!c.typedDuring.isEmpty()) {
      EXPECT_FALSE(held.contains(c.typedDuring)) << S(held);
    }
  }
}

}  // namespace

// Names from outside on the captions of the windows that show them, each window opened as the
// program opens it: a "&" is no shortcut mark, markup no markup, a tab a blank.
TEST_F(TeachingTest, NamesFromOutsideShowAsTypedOnTabsAndButtons) {
  using qovtest::ShownCaption;
  TfrmTeaching* w = Open(kPackage);
  QString error;
  ASSERT_TRUE(ResApi.QueryAllCatalog(error)) << S(error);
  // A resource of teacher01's space with the name, opened as a double-click on its tree node opens it.
  const auto preview = [&](const QString& name) {
    UploadData record;
    record.Title = name + QStringLiteral(".txt");
    record.ID = Store(record.Title, "课堂练习\r\n");
    w->OpenResourcePreview(record);
    return record.ID;
  };
  const struct {
    const char* place;
    std::function<QString(const QString&)> caption;  // the caption that shows the name
    const char* suffix;                              // what the caption adds to the name
  } rows[] = {
      {"teaching tab",
       [&](const QString& name) {
         const qint64 id = preview(name);
         return w->pgList->tabText(w->pgList->indexOf(w->FindPreviewTab(Pid(id))));
       },
       ".txt"},
      {"student screen tab",
       [&](const QString& name) {
         const qint64 id = preview(name);
         if (!Opened(Pid(id))) return QString();
         ShowStudent();
         w->btnDisplayClick();
         // The class's copy comes as its own open ends: its tab is awaited, not the last one taken.
         QTabWidget* tabs = frmTeachingStudentNew->pcDisplay;
         const auto tab = [&] {
           for (int i = 0; i < tabs->count(); ++i)
             if (tabs->widget(i)->objectName() == Pid(id)) return i;
           return -1;
         };
         WaitFor([&] { return tab() >= 0; });
         return tab() >= 0 ? tabs->tabText(tab()) : QStringLiteral("(not projected)");
       },
       ""},
      {"library media box",
       [&](const QString& name) {
         // The catalogue's media type as the server named it, in the cache's database file.
         TCatalogInfos types;
         if (!DataCache->DC_QueryMediaType(types) || types.isEmpty()) return QString();
         DataModuleMain->ExecuteSQL(QStringLiteral("update cataloginfo set EntryName=:n where EntryID=:id"),
                                    {{"n", name}, {"id", types[0].CataLogId}});
         FormSource = new TFormSource;
         FormSource->show();
         QString caption;
         for (QCheckBox* box : FormSource->CheckBoxs)
           if (box->property("tag").toLongLong() == types[0].CataLogId) caption = box->text();
         delete FormSource.data();
         DataModuleMain->ExecuteSQL(QStringLiteral("update cataloginfo set EntryName=:n where EntryID=:id"),
                                    {{"n", types[0].CataLogText}, {"id", types[0].CataLogId}});
         return caption;
       },
       ""},
      {"new task's grade and subject",
       [&](const QString& name) {
         // The dictionaries as the server sent them: the grade named, the subject without a name.
         const rTeacherList& e = CurRuvUser.TeacherList.first();
         const lCatalog grades = GradeList, subjects = SubjectList;
         for (rCatalog& g : GradeList)
           if (g.entry_id == e.GradeID) g.entry_name = name;
         for (rCatalog& s : SubjectList)
           if (s.entry_id == e.SubjectID) s.entry_name.clear();
         QString caption;
         preptest::WhenReady([] { return frmPreTaskNew1 && frmPreTaskNew1->isVisible(); },
                             [&caption] {
                               caption = frmPreTaskNew1->rgGradeSubjectItems->buttons().first()->text();
                               frmPreTaskNew1->reject();
                             });
         frmPreTaskNew1 = new TfrmPreTaskNew1;
         frmPreTaskNew1->exec();
         delete frmPreTaskNew1.data();
         GradeList = grades;
         SubjectList = subjects;
         return caption;
       },
       ""},
  };
  for (const auto& row : rows)
    for (const QString& name : qovtest::kOutsideNames) {
      SCOPED_TRACE(std::string(row.place) + ": " + S(name));
      EXPECT_EQ(S(ShownCaption(row.caption(name))), S(qovtest::Typed(name + QString::fromUtf8(row.suffix))));
    }
}
