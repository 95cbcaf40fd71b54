// The lesson-plan editor inside the task window, with its transfer window, against the real
// stand-in and its file server: the outline of a never-saved plan, the first upload and the
// replacement, reopening, failures that offer the local save, sections, modes and the watchdog.
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "PrepFixture.h"
#include "TRvEditor.h"
#include "TRvRuler.h"
#include "TransEvents.h"
#include "UnitFileUploading.h"
#include "UnitFunctions.h"
#include "UnitPreTalkPanel.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "dmActionsAlpha.h"
#include "iniconfig.h"
#include "uEntity.h"
#include "uFileDialog.h"

namespace {

using preptest::S;
using shelltest::WaitFor;

const QStringList kTemplateSections = {QStringLiteral("教学目标"), QStringLiteral("教学重难点"),
                                       QStringLiteral("教学过程"), QStringLiteral("板书设计")};

class LessonTest : public preptest::PrepTest {
 protected:
  void SetUp() override {
    PrepTest::SetUp();
    if (!IniOptions) IniOptions = new TIniOptions(work_.path() + QLatin1Char('/'));
    IniOptions->iSvrIP = QStringLiteral("127.0.0.1");
    IniOptions->iSvrPort = standin().FilePort();
    actions_ = new TrvActionsResource;
    ConfigureLessonActions(actions_);
    SetFileDialogHook([this](const TFileDialogCall& c) {
      dialogs_ << c.Caption;
      return QString();
    });
  }
  void TearDown() override {
    RestoreWatchdog();
    delete frmFileUploading.data();
    PrepTest::TearDown();
    SetFileDialogHook({});
    delete actions_;
  }

  // A task made from package template 2, whose plan was never saved.
  qint64 TemplateTask(const QString& name) {
    rTask t;
    t.PreparingName = name;
    t.ResourceKind = 1;
    t.TemplateID = 2;
    QString error;
    const qint64 id = RuvApi.CreateTaskByTemplate(t, error);
    EXPECT_GT(id, 0) << S(error);
    return id;
  }
  // The task window with its plan node selected and the editor shown.
  TfrmPreTaskInfoLesson_new* OpenPlan(qint64 task, FormOptState opt = sNormal) {
    TfrmPreTaskInfo* w = OpenInfo(task, TfrmPreTaskInfo::kStateRunning, opt);
    for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
      if (NodeData(*it).ResourceKind == 10) {
        plan_ = NodeID(*it);
        w->SelectByID(plan_);
        break;
      }
    EXPECT_TRUE(frmPreTaskInfoLesson_new && frmPreTaskInfoLesson_new->FormShown());
    return frmPreTaskInfoLesson_new;
  }
  // Clicks save and waits until its transfer is over.
  void Save(TfrmPreTaskInfoLesson_new* e) {
    e->btnSaveToServer->click();
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
  }
  bool Box(const QString& text) const { return BoxTexts().contains(text); }
  // A watchdog of half a second, and an upload pump that starts at once so a healthy upload
  // reports well within it.
  static void ShortWatchdog() {
    TfrmFileUploading::DefaultTickMs = 50;
    TfrmFileUploading::DefaultStallLimitMs = 500;
    TransTimingsForTest().pumpStartMs = 20;
  }
  static void RestoreWatchdog() {
    TfrmFileUploading::DefaultTickMs = 1000;
    TfrmFileUploading::DefaultStallLimitMs = 3000;
    TransTimingsForTest().pumpStartMs = TransTimings().pumpStartMs;
  }
  static void Type(TfrmPreTaskInfoLesson_new* e, const QString& text) {
    QTextCursor c(e->RichViewEdit1->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
  }

  QTemporaryDir work_;
  TrvActionsResource* actions_ = nullptr;
  QStringList dialogs_;
  qint64 plan_ = 0;
};

TEST_F(LessonTest, TemplatePlanIsOutlinedUploadedThenReplacedAndReopens) {
  const qint64 task = TemplateTask(QStringLiteral("模板任务"));
  TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
  ASSERT_TRUE(e);
  QStringList listed;
  for (int i = 0; i < e->lstIndex->count(); ++i) listed << e->lstIndex->item(i)->text();
  EXPECT_EQ(listed, kTemplateSections);
  TRvDocument* doc = e->RichViewEdit1->RvDocument();
  EXPECT_EQ(doc->CheckpointNames(), kTemplateSections);
  for (const QTextBlock& b : doc->CheckpointBlocks()) {
    QTextBlock next = b.next();
    for (int i = 0; i < 3; ++i, next = next.next()) {
      ASSERT_TRUE(next.isValid());
      EXPECT_TRUE(next.text().isEmpty()) << S(b.text());
    }
  }
  EXPECT_TRUE(e->DocumentModified());

  // The first save uploads into the personal folder and names the new resource on the node.
  Type(e, QStringLiteral("第一次保存"));
  Save(e);
  ASSERT_TRUE(Box(QStringLiteral("教案保存成功！"))) << S(BoxTexts().join("|"));
  const qjson::Json pre = Sent(QStringLiteral("/TirvAPI/RcManage/PreUploadResource"));
  EXPECT_EQ(qjson::Int(pre, "target"), e->CurrentDir);
  EXPECT_EQ(qjson::Int(pre, "type"), 0);
  EXPECT_GT(e->CurrentDir, 0);
  const qjson::Json node = Sent(QStringLiteral("/RuvAPI/Task/UpdateTaskResource"));
  EXPECT_EQ(qjson::Int(node, "ID"), plan_);
  EXPECT_EQ(qjson::Int(node, "CreateMethod"), 1);
  const qint64 resource = qjson::Int(node, "SOURCEID");
  EXPECT_GT(resource, 0);
  EXPECT_EQ(e->Node.SOURCEID, resource);
  EXPECT_FALSE(e->DocumentModified());
  EXPECT_TRUE(e->btnSaveToServer->isEnabled());

  // An unchanged save sends nothing.
  boxes_->calls.clear();
  e->btnSaveToServer->click();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("没有做任何修改，无需保存！")});
  EXPECT_FALSE(frmFileUploading);

  // The second save replaces that resource.
  Type(e, QStringLiteral("第二次保存"));
  Save(e);
  ASSERT_TRUE(Box(QStringLiteral("教案保存成功！"))) << S(BoxTexts().join("|"));
  const qjson::Json update = Sent(QStringLiteral("/TirvAPI/RcManage/PreUpdateResource"));
  const qjson::Json& ids = qjson::Member(update, "Resources");
  ASSERT_TRUE(ids.is_array() && ids.size() == 1) << update.dump();
  EXPECT_EQ(ids[0].get<qint64>(), resource);
  EXPECT_TRUE(update.contains("RelDeviation")) << update.dump();
  EXPECT_TRUE(Seen(QStringLiteral("/TirvAPI/RcManage/CompleteUpdateResource")));
  EXPECT_TRUE(dialogs_.isEmpty()) << S(dialogs_.join("|"));

  // Reopening downloads the replaced plan with both edits.
  CloseInfo();
  boxes_->calls.clear();
  e = OpenPlan(task);
  ASSERT_TRUE(e);
  ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
  const QString text = e->RichViewEdit1->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("第一次保存")) && text.contains(QStringLiteral("第二次保存")))
      << S(text) << S(BoxTexts().join("|"));
  EXPECT_EQ(e->lstIndex->count(), kTemplateSections.size());
  EXPECT_FALSE(e->DocumentModified());
}

TEST_F(LessonTest, EveryFailedSaveOffersTheLocalSaveAndKeepsTheEdit) {
  struct Case {
    const char* name;
    QString path, fault, file;
    QString text;  // what the first box starts with
  } cases[] = {
      {"pre-upload",
       QStringLiteral("/TirvAPI/RcManage/PreUploadResource"),
       QStringLiteral("envelope"),
       {},
       {}},
      {"node",
       QStringLiteral("/RuvAPI/Task/UpdateTaskResource"),
       QStringLiteral("envelope"),
       {},
       QStringLiteral("更新备课资源失败！")},
      {"file login", {}, {}, QStringLiteral("refuse"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 task = TemplateTask(QStringLiteral("失败任务"));
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    Type(e, QStringLiteral("不能丢"));
    boxes_->calls.clear();
    dialogs_.clear();
    if (!c.path.isEmpty()) {
      ASSERT_TRUE(standin().SetFault(c.path, c.fault));
    }
    if (!c.file.isEmpty()) {
      ASSERT_TRUE(standin().SetFileFault(c.file));
    }
    e->btnSaveToServer->click();
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
    standin().ClearFaults();
    standin().SetFileFault(QString());
    const QString all = BoxTexts().join("|");
    EXPECT_FALSE(all.contains(QStringLiteral("教案保存成功！"))) << S(all);
    const bool expected = c.text.isEmpty() ? all.contains(lessonplan::kSaveFailed) : all.startsWith(c.text);
    EXPECT_TRUE(expected) << S(all);
    EXPECT_EQ(dialogs_, QStringList{QStringLiteral("保存文档到磁盘")});
    EXPECT_TRUE(e->btnSaveToServer->isEnabled());
    EXPECT_TRUE(e->DocumentModified());
    EXPECT_TRUE(e->RichViewEdit1->toPlainText().contains(QStringLiteral("不能丢")));
    CloseInfo();
  }
}

TEST_F(LessonTest, TemplateReadFailuresAreReported) {
  const qint64 task = TemplateTask(QStringLiteral("模板失败"));
  ASSERT_TRUE(
      standin().SetFault(QStringLiteral("/RuvAPI/Template/GetTemplateDetail"), QStringLiteral("envelope")));
  TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
  ASSERT_TRUE(e);
  const QString all = BoxTexts().join("|");
  EXPECT_TRUE(all.contains(QStringLiteral("获取任务对应的备课包模板详情失败！\r\r错误信息："))) << S(all);
  EXPECT_EQ(e->lstIndex->count(), 0);
}

TEST_F(LessonTest, SectionsAddDeleteAndRebuild) {
  boxes_->answers = {};
  TfrmPreTaskInfoLesson_new e;
  e.show();
  e.cbbZj->setCurrentIndex(2);
  e.AddSectionClick();  // a preset
  e.cbbZj->setEditText(QStringLiteral("自定义"));
  e.AddSectionClick();  // typed
  e.cbbZj->setEditText(QStringLiteral("   "));
  e.AddSectionClick();  // blanks
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请先选择章节或输入自定义章节！")});
  e.cbbZj->setEditText(QStringLiteral("自定义"));
  e.AddSectionClick();  // a duplicate
  e.cbbZj->setCurrentIndex(0);
  e.AddSectionClick();
  const QStringList four = {QStringLiteral("教学难点"), QStringLiteral("自定义"), QStringLiteral("自定义"),
                            QStringLiteral("教学目标")};
  TRvDocument* doc = e.RichViewEdit1->RvDocument();
  EXPECT_EQ(doc->CheckpointNames(), four);
  EXPECT_EQ(e.lstIndex->count(), 4);

  // No selection: refused.
  boxes_->calls.clear();
  e.lstIndex->setCurrentRow(-1);
  e.DeleteSectionClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请先选中需要删除的章节！")});

  // The middle one by the button (the question with its line break), Cancel keeps it.
  boxes_->calls.clear();
  e.lstIndex->setCurrentRow(1);
  boxes_->answers = {{QMessageBox::Cancel, {}}};
  e.DeleteSectionClick();
  EXPECT_EQ(doc->CheckpointNames(), four);
  boxes_->answers = {{QMessageBox::Ok, {}}};
  e.DeleteSectionClick();
  EXPECT_EQ(BoxTexts().value(1), QStringLiteral("确认要删除章节\r“自定义”吗？"));
  EXPECT_EQ(doc->CheckpointNames(),
            (QStringList{QStringLiteral("教学难点"), QStringLiteral("自定义"), QStringLiteral("教学目标")}));

  // The last one by the pop-up: everything from its heading to the end goes.
  boxes_->calls.clear();
  e.lstIndex->setCurrentRow(2);
  boxes_->answers = {{QMessageBox::Ok, {}}};
  e.PopupDeleteClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("确认要删除章节“教学目标”吗？")});
  EXPECT_EQ(doc->CheckpointNames(), (QStringList{QStringLiteral("教学难点"), QStringLiteral("自定义")}));
  EXPECT_FALSE(e.RichViewEdit1->toPlainText().contains(QStringLiteral("教学目标")));
  EXPECT_TRUE(e.DocumentModified());

  // A section made outside the list shows up when the list is entered.
  doc->AppendSection(QStringLiteral("外部章节"));
  EXPECT_EQ(e.lstIndex->count(), 2);
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(e.lstIndex, &in);
  EXPECT_EQ(e.lstIndex->count(), 3);

  // "教案章节" hides and shows the list.
  e.actShowIndex->setChecked(false);
  EXPECT_FALSE(e.lstIndex->isVisible());
  e.actShowIndex->setChecked(true);
  EXPECT_TRUE(e.lstIndex->isVisible());
}

// Reading keeps the main, formatting and table bars (print, find, copy, export, the save to disk);
// only what writes goes with the writing: the section bar, the ruler, the status bar.
TEST_F(LessonTest, ModesSetBarsWritingAndDiscussion) {
  struct Case {
    FormOptState state;
    bool talkParam;
    bool writable, talkBar, entry;
  } cases[] = {{sNormal, false, true, true, true},
               {sWriteLimited, false, false, true, true},
               {sBrowse, false, false, false, false},
               {sBrowse, true, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state) * 10 + c.talkParam);
    SetServerParam(QStringLiteral("Talk_VisibleInPacks"),
                   c.talkParam ? QStringLiteral("1") : QStringLiteral("0"));
    TfrmPreTaskInfoLesson_new e;
    e.OptState = c.state;
    e.show();
    for (QToolBar* bar : {e.ToolBarMain, e.ToolBarFormatting, e.ToolBarTable, e.ToolBarCellBorders})
      EXPECT_TRUE(bar->isVisible()) << S(bar->objectName());
    EXPECT_TRUE(e.btnSaveToServer->isVisible());
    EXPECT_EQ(e.ToolBarMY->isVisible(), c.writable);
    EXPECT_FALSE(e.ToolBarFont->isVisible());
    EXPECT_FALSE(e.tbUnits->isVisible());
    EXPECT_EQ(e.Ruler->isVisible(), c.writable);
    EXPECT_EQ(e.StatusBar->isVisible(), c.writable);
    EXPECT_EQ(!e.RichViewEdit1->IsReadOnlyMode(), c.writable);
    // What reads stays usable; what writes follows the editor.
    TrvActionsResource* a = TrvActionsResource::Instance();
    for (const char* name : {"rvActionPrintPreview", "rvActionQuickPrint", "rvActionFind", "rvActionCopy",
                             "rvActionExport", "rvActionSaveAs"})
      EXPECT_TRUE(a->Action(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char* name : {"rvActionPaste", "rvActionBold", "rvActionInsertPicture"})
      EXPECT_EQ(a->Action(QString::fromLatin1(name))->isEnabled(), c.writable) << name;
    EXPECT_EQ(e.Talk->BarVisible(), c.talkBar);
    EXPECT_EQ(!e.Talk->pnlEntry->isHidden(), c.entry);
  }
}

// Takes the addresses the program asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

// "帮助" opens the help file beside the program through the desktop, in every mode; without the
// file it is disabled.
TEST_F(LessonTest, HelpOpensTheFileBesideTheProgramOrIsDisabled) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Help");
  const QString help = folder + QStringLiteral("/RichViewActions.chm");
  ASSERT_TRUE(TrvActionsResource::FindAppFile(QStringLiteral("Help/RichViewActions.chm")).isEmpty());
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
  struct Case {
    bool present;
    FormOptState state;
  } const cases[] = {{false, sNormal}, {true, sNormal}, {true, sBrowse}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.present) * 10 + int(c.state));
    if (c.present) {
      ASSERT_TRUE(QDir().mkpath(folder));
      QFile f(help);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("ITSF");
    }
    catcher.urls.clear();
    TfrmPreTaskInfoLesson_new e;
    e.OptState = c.state;
    e.show();
    EXPECT_TRUE(e.ToolBarMain->isVisible());
    EXPECT_TRUE(e.ToolBarMain->actions().contains(e.actHelp));
    EXPECT_TRUE(e.actHelp->isVisible());
    EXPECT_EQ(e.actHelp->isEnabled(), c.present);
    e.actHelp->trigger();
    EXPECT_EQ(catcher.urls, c.present ? QList<QUrl>{QUrl::fromLocalFile(help)} : QList<QUrl>{});
  }
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  QDir(folder).removeRecursively();
}

TEST_F(LessonTest, TransferWindowProgressCompletionAndWatchdog) {
  // The bar through a run of reports; a value below 0 is no progress.
  {
    TfrmFileUploading box;
    EXPECT_EQ(S(box.lbl_Hint->text()), "正在上传文件，请稍候...");
    EXPECT_EQ(box.size(), QSize(285, 138));
    EXPECT_FALSE(box.tmr1->isActive());
    TUploadTask t;
    t.TaskID = QStringLiteral("none");
    box.AddTask(t);
    EXPECT_TRUE(box.tmr1->isActive());
    QList<int> seen;
    QObject::connect(box.Progress, &QProgressBar::valueChanged, [&](int v) { seen << v; });
    for (int v : {0, 37, 37, -5, 100}) {
      TTransferProgressEvent ev(v, QStringLiteral("uid"));
      QApplication::sendEvent(&box, &ev);
    }
    EXPECT_EQ(seen, (QList<int>{37, 100}));
  }
  // A refused completion of each kind: its box, no done event, the window freed.
  struct Kind {
    uVars::TransOperate op;
    QString text;
  } kinds[] = {{uVars::DOWNLOAD, QStringLiteral("文件下载出错！\r\r错误信息：")},
               {uVars::UPLOAD, QStringLiteral("文件上传出错！\r\r错误信息：")},
               {uVars::UPDATE, QStringLiteral("文件更新出错！\r\r错误信息：")}};
  for (const Kind& k : kinds) {
    boxes_->calls.clear();
    frmFileUploading = new TfrmFileUploading;
    QPointer<TfrmFileUploading> box = frmFileUploading;
    box->OptType = k.op;
    box->sSourceInfo = TUploadData(1);
    TUploadTask t;
    t.TaskID = QStringLiteral("no-such-ticket");
    t.filename = work_.filePath(QStringLiteral("x.rvf"));
    box->AddTask(t);
    TTransferProgressEvent done(105, QStringLiteral("uid"));
    QApplication::sendEvent(box, &done);
    ASSERT_FALSE(BoxTexts().isEmpty());
    EXPECT_TRUE(BoxTexts().first().startsWith(k.text)) << S(BoxTexts().join("|"));
    EXPECT_TRUE(WaitFor([&] { return !box; }));
    EXPECT_FALSE(frmFileUploading);
  }
  // A stalled lesson-plan save: the long text, the local save offered, the button enabled; the box
  // only hides, and a completion arriving later is still made (here refused, which frees it).
  TfrmPreTaskInfoLesson_new editor;
  frmPreTaskInfoLesson_new = &editor;
  editor.btnSaveToServer->setEnabled(false);
  for (uVars::TransOperate op : {uVars::UPLOAD, uVars::UPDATE, uVars::DOWNLOAD}) {
    boxes_->calls.clear();
    dialogs_.clear();
    frmFileUploading = new TfrmFileUploading;
    QPointer<TfrmFileUploading> box = frmFileUploading;
    box->OptType = op;
    box->OptObj = op == uVars::DOWNLOAD ? 0 : 10;
    box->StallLimitMs = 50;
    box->tmr1->setInterval(20);
    TUploadTask t;
    t.TaskID = QStringLiteral("stalled");
    t.filename = work_.filePath(QStringLiteral("y.rvf"));
    box->AddTask(t);
    box->show();
    ASSERT_TRUE(WaitFor([&] { return !BoxTexts().isEmpty(); }));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(box->TimedOutOnce());
    EXPECT_EQ(frmFileUploading, box);
    if (op == uVars::DOWNLOAD) {
      EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("连接服务器超时！")});
      EXPECT_TRUE(dialogs_.isEmpty());
    } else {
      EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("连接服务器超时！\r") + lessonplan::kSaveAdvice});
      EXPECT_EQ(dialogs_, QStringList{QStringLiteral("保存文档到磁盘")});
      EXPECT_TRUE(editor.btnSaveToServer->isEnabled());
    }
    boxes_->calls.clear();
    TTransferProgressEvent late(105, QStringLiteral("uid"));
    QApplication::sendEvent(box, &late);
    ASSERT_FALSE(BoxTexts().isEmpty());
    EXPECT_TRUE(BoxTexts().first().startsWith(QStringLiteral("文件"))) << S(BoxTexts().join("|"));
    EXPECT_TRUE(WaitFor([&] { return !box; }));
  }
  // The transfer client's failure report ends the wait at once.
  boxes_->calls.clear();
  frmFileUploading = new TfrmFileUploading;
  QPointer<TfrmFileUploading> box = frmFileUploading;
  box->OptType = uVars::DOWNLOAD;
  TUploadTask t;
  t.TaskID = QStringLiteral("failing");
  box->AddTask(t);
  TTransferProgressEvent failed(TTransferProgressEvent::Failed, QStringLiteral("uid"),
                                QStringLiteral("断开"));
  QApplication::sendEvent(box, &failed);
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("连接服务器超时！")});
  EXPECT_TRUE(WaitFor([&] { return !box; }));
  frmPreTaskInfoLesson_new.clear();
}

TEST_F(LessonTest, SavesNameThePlanNodeWhateverTheTaskIsCalledOrSelected) {
  // Hostile task names save like any other; another node selected while the box is up does not
  // take the plan.
  const QString names[] = {QStringLiteral("../x"), QStringLiteral("a/b"), QString(127, QChar(0x6559))};
  for (const QString& name : names) {
    SCOPED_TRACE(S(name));
    const qint64 task = TemplateTask(name);
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    const qint64 plan = plan_;
    boxes_->calls.clear();
    e->btnSaveToServer->click();
    ASSERT_TRUE(frmFileUploading);
    frmPreTaskInfo->SelectByID(task);  // the root, while the upload runs
    EXPECT_NE(CurTaskInfo.SelectPreparingID, plan);
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
    EXPECT_TRUE(Box(QStringLiteral("教案保存成功！"))) << S(BoxTexts().join("|"));
    const qjson::Json node = Sent(QStringLiteral("/RuvAPI/Task/UpdateTaskResource"));
    EXPECT_EQ(qjson::Int(node, "ID"), plan);
    EXPECT_EQ(e->Node.SOURCEID, qjson::Int(node, "SOURCEID"));
    // The work file stayed inside the work folder and is gone after its transfer.
    QString tmp;
    GetTempDir(tmp);
    EXPECT_EQ(QDir(e->sFilePath).absolutePath(), QDir(tmp + QStringLiteral("Qov")).absolutePath());
    EXPECT_FALSE(e->sFilename.contains(QLatin1Char('/')));
    EXPECT_FALSE(QFileInfo::exists(e->sFilePath + e->sFilename));
    CloseInfo();
  }
}

TEST_F(LessonTest, DemoPlanOpensWithItsSectionsAndAnEditSurvivesTheRoundTrip) {
  TfrmPreTaskInfoLesson_new* e = OpenPlan(1001);
  ASSERT_TRUE(e);
  ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
  const QStringList sections = {QStringLiteral("教学目标"), QStringLiteral("教学重点"),
                                QStringLiteral("教学难点"), QStringLiteral("教学过程"),
                                QStringLiteral("板书设计"), QStringLiteral("作业布置")};
  QStringList listed;
  for (int i = 0; i < e->lstIndex->count(); ++i) listed << e->lstIndex->item(i)->text();
  EXPECT_EQ(listed, sections) << S(BoxTexts().join("|"));
  TRvDocument* doc = e->RichViewEdit1->RvDocument();
  EXPECT_EQ(doc->Pictures().size(), 1);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(e->Node.SOURCEID, 5001);

  Type(e, QStringLiteral("课后反思：学生掌握较好。"));
  Save(e);
  ASSERT_TRUE(Box(QStringLiteral("教案保存成功！"))) << S(BoxTexts().join("|"));
  const qjson::Json update = Sent(QStringLiteral("/TirvAPI/RcManage/PreUpdateResource"));
  const qjson::Json& ids = qjson::Member(update, "Resources");
  ASSERT_TRUE(ids.is_array() && ids.size() == 1) << update.dump();
  EXPECT_EQ(ids[0].get<qint64>(), 5001);
  EXPECT_TRUE(Seen(QStringLiteral("/TirvAPI/RcManage/CompleteUpdateResource")));
  // The stand-in holds exactly the saved document.
  QFile stored(standin().DataFolder() + QStringLiteral("/files/res-5001"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), doc->SaveToBytes());

  CloseInfo();
  e = OpenPlan(1001);
  ASSERT_TRUE(e);
  ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
  EXPECT_TRUE(e->RichViewEdit1->toPlainText().contains(QStringLiteral("课后反思：学生掌握较好。")));
  EXPECT_EQ(e->lstIndex->count(), sections.size());
}

// A transfer that stalls past the watchdog is told and (a save) offered the local save, but it runs
// on: when it finishes after all, the plan is saved or loaded as if nothing had happened.
TEST_F(LessonTest, AStalledTransferTimesOutAndStillCompletesLater) {
  struct Case {
    const char* name;
    bool save;  // a save of a new plan, else the download of the stored plan
    QStringList boxes, dialogs;
  } const cases[] = {
      {"a save",
       true,
       {QStringLiteral("连接服务器超时！\r") + lessonplan::kSaveAdvice},
       {QStringLiteral("保存文档到磁盘")}},
      {"a download", false, {QStringLiteral("连接服务器超时！")}, {}},
  };
  ShortWatchdog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 task = c.save ? TemplateTask(QStringLiteral("慢速任务")) : 1001;
    ASSERT_TRUE(standin().SetFileFault(c.save ? QString() : QStringLiteral("slow:1200")));
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    boxes_->calls.clear();
    dialogs_.clear();
    if (c.save) {
      Type(e, QStringLiteral("慢"));
      ASSERT_TRUE(standin().SetFileFault(QStringLiteral("slow:1200")));
      e->btnSaveToServer->click();
    }
    ASSERT_TRUE(WaitFor([] { return frmFileUploading && frmFileUploading->TimedOutOnce(); }));
    ASSERT_TRUE(WaitFor([&] { return !BoxTexts().isEmpty(); }));
    EXPECT_TRUE(frmFileUploading->isHidden());
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(dialogs_, c.dialogs);
    EXPECT_TRUE(e->btnSaveToServer->isEnabled());
    // The job was left running: it finishes and completes.
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }, 30000));
    standin().SetFileFault(QString());
    if (c.save) {
      EXPECT_EQ(BoxTexts().mid(1), QStringList{QStringLiteral("教案保存成功！")});
      const qint64 resource = qjson::Int(Sent(QStringLiteral("/RuvAPI/Task/UpdateTaskResource")), "SOURCEID");
      EXPECT_GT(resource, 0);
      EXPECT_EQ(e->Node.SOURCEID, resource);
      EXPECT_FALSE(e->DocumentModified());
    } else {
      EXPECT_EQ(BoxTexts(), c.boxes);
      EXPECT_FALSE(e->LoadFailed);
      EXPECT_EQ(e->lstIndex->count(), 6);
    }
    CloseInfo();
  }
  RestoreWatchdog();
}

// A first upload whose completion names no new resource made nothing the plan could point to:
// it fails with the local save offered, and the plan node is not touched.
TEST_F(LessonTest, AnUploadCompletedWithoutANewResourceIsAFailedSave) {
  const qint64 task = TemplateTask(QStringLiteral("无资源任务"));
  TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
  ASSERT_TRUE(e);
  Type(e, QStringLiteral("内容"));
  boxes_->calls.clear();
  dialogs_.clear();
  const qjson::Json nodeBefore = standin().LastRequest(QStringLiteral("/RuvAPI/Task/UpdateTaskResource"));
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/TirvAPI/RcManage/CompleteUploadResource"), "bare"));
  Save(e);
  standin().ClearFaults();
  ASSERT_EQ(BoxTexts().size(), 1) << S(BoxTexts().join("|"));
  EXPECT_TRUE(BoxTexts().first().startsWith(QStringLiteral("文件上传出错！\r\r错误信息：")));
  EXPECT_FALSE(Box(QStringLiteral("教案保存成功！")));
  EXPECT_EQ(dialogs_, QStringList{QStringLiteral("保存文档到磁盘")});
  EXPECT_EQ(standin().LastRequest(QStringLiteral("/RuvAPI/Task/UpdateTaskResource")), nodeBefore);
  EXPECT_TRUE(e->Node.SOURCEID <= 0 || e->Node.SOURCEID == e->Node.TemplateID) << e->Node.SOURCEID;
  EXPECT_TRUE(e->DocumentModified());
  EXPECT_TRUE(e->btnSaveToServer->isEnabled());
}

TEST_F(LessonTest, ADamagedStoredPlanIsNeverSavedOverTheStoredCopy) {
  const QString path = standin().DataFolder() + QStringLiteral("/files/res-5001");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray damaged = f.readAll();
  f.close();
  damaged.truncate(damaged.size() / 2);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(damaged);
  f.close();
  TfrmPreTaskInfoLesson_new* e = OpenPlan(1001);
  ASSERT_TRUE(e);
  ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
  EXPECT_TRUE(e->LoadFailed);
  EXPECT_FALSE(BoxTexts().isEmpty());
  Type(e, QStringLiteral("输入的内容"));
  boxes_->calls.clear();
  e->btnSaveToServer->click();
  EXPECT_EQ(BoxTexts(), QStringList{lessonplan::kLoadFailedNoServerSave});
  EXPECT_FALSE(frmFileUploading);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), damaged);
  EXPECT_TRUE(e->actSaveToDisk->isEnabled());
}

TEST_F(LessonTest, TheCloseQuestionNeverLosesAnEdit) {
  struct Case {
    const char* name;
    QMessageBox::StandardButton answer;
    QString fault, fileFault;
    bool closes, sent;
    bool stillRunning = false;  // a stalled save goes on behind its hidden box
  } cases[] = {
      {"yes saves", QMessageBox::Yes, {}, {}, true, true},
      {"yes, the save fails", QMessageBox::Yes, QStringLiteral("envelope"), {}, false, false},
      {"yes, the save stalls", QMessageBox::Yes, {}, QStringLiteral("slow:2000"), false, false, true},
      {"no", QMessageBox::No, {}, {}, true, false},
      {"cancel", QMessageBox::Cancel, {}, {}, false, false},
  };
  ShortWatchdog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 task = TemplateTask(QStringLiteral("关闭任务"));
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    Type(e, QStringLiteral("未保存的修改"));
    boxes_->calls.clear();
    boxes_->answers = {{c.answer, {}}};
    if (!c.fault.isEmpty()) {
      ASSERT_TRUE(standin().SetFault(QStringLiteral("/TirvAPI/RcManage/PreUploadResource"), c.fault));
    }
    if (!c.fileFault.isEmpty()) {
      ASSERT_TRUE(standin().SetFileFault(c.fileFault));
    }
    frmPreTaskInfo->reject();
    standin().ClearFaults();
    standin().SetFileFault(QString());
    ASSERT_FALSE(BoxTexts().isEmpty());
    EXPECT_EQ(BoxTexts().first(), QStringLiteral("是否保存对教案的修改？"));
    EXPECT_EQ(bool(frmFileUploading), c.stillRunning);
    if (frmFileUploading) {
      EXPECT_TRUE(frmFileUploading->isHidden());
    }
    EXPECT_EQ(!frmPreTaskInfo->isVisible(), c.closes) << S(BoxTexts().join("|"));
    EXPECT_EQ(Box(QStringLiteral("教案保存成功！")), c.sent) << S(BoxTexts().join("|"));
    if (!c.closes && frmPreTaskInfoLesson_new) {
      EXPECT_TRUE(frmPreTaskInfoLesson_new->DocumentModified());
      EXPECT_TRUE(
          frmPreTaskInfoLesson_new->RichViewEdit1->toPlainText().contains(QStringLiteral("未保存的修改")));
    }
    CloseInfo();
  }
  RestoreWatchdog();
}

}  // namespace

#include "LessonEditorTest.moc"
