// The lesson-plan editor inside the task window, with its transfer window, against the real
// stand-in and its file server: the outline of a never-saved plan, the first upload and the
// replacement, reopening, failures that offer the local save, sections, modes and the watchdog,
// plans that are only read, and the undo history after the outline.
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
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

#include "LessonFixture.h"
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

class LessonTest : public lessontest::LessonPlanTest {
 protected:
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
  static QStringList Listed(const TfrmPreTaskInfoLesson_new* e) {
    QStringList out;
    for (int i = 0; i < e->lstIndex->count(); ++i) out << e->lstIndex->item(i)->text();
    return out;
  }
  static QAction* Act(const char* name) {
    return TrvActionsResource::Instance()->Action(QLatin1String(name));
  }
  // The node of a task's lesson plan as the stand-in holds it.
  static rTask StoredPlan(qint64 task) {
    rTaskInfo info;
    QString error;
    EXPECT_TRUE(RuvApi.GetTaskContent(task, CurUserInfo.ID, info, error)) << S(error);
    for (const rTask& r : info.ResourceList)
      if (r.ResourceKind == 10) return r;
    return {};
  }
  // The task page as the teacher uses it: his own tasks or those he takes part in, the task's row
  // opened by its button into the modal task window, whose plan node is selected; act runs inside
  // the window's loop once the plan is in, and the window is closed after it without saving.
  void InPlanFromTaskPage(qint64 task, bool mine,
                          const std::function<void(TfrmPreTaskInfoLesson_new*)>& act) {
    delete frmPreTask.data();
    frmPreTask = new TfrmPreTask;
    frmPreTask->show();
    (mine ? frmPreTask->btnMine : frmPreTask->btnJoined)->click();
    frmPreTask->cbbState->setCurrentIndex(frmPreTask->cbbState->findText(QStringLiteral("全部")));
    frmPreTask->btnQuery->click();
    bool found = false;
    for (int i = 0; i < frmPreTask->tlTask->topLevelItemCount(); ++i)
      if (frmPreTask->tlTask->topLevelItem(i)->text(1).toLongLong() == task) {
        frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(i));
        found = true;
      }
    ASSERT_TRUE(found) << task;
    bool ran = false;
    preptest::WhenReady([] { return frmPreTaskInfo && frmPreTaskInfo->FormShown; },
                        [&] {
                          ran = true;
                          TfrmPreTaskInfo* w = frmPreTaskInfo;
                          for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
                            if (NodeData(*it).ResourceKind == 10) {
                              plan_ = NodeID(*it);
                              w->SelectByID(plan_);
                              break;
                            }
                          const bool loaded =
                              frmPreTaskInfoLesson_new && WaitFor([] { return !frmFileUploading; });
                          EXPECT_TRUE(loaded);
                          if (loaded) act(frmPreTaskInfoLesson_new);
                          boxes_->answers = {{QMessageBox::No, {}}};
                          if (frmPreTaskInfo) frmPreTaskInfo->reject();
                        });
    frmPreTask->btnOpen->click();
    boxes_->answers.clear();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(frmPreTaskInfo);
  }

  qint64 plan_ = 0;
};

TEST_F(LessonTest, TemplatePlanIsOutlinedUploadedThenReplacedAndReopens) {
  const qint64 task = preptest::TemplateTask(QStringLiteral("模板任务"));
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
    const qint64 task = preptest::TemplateTask(QStringLiteral("失败任务"));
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
  const qint64 task = preptest::TemplateTask(QStringLiteral("模板失败"));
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

  // A section made outside the list shows up as the document changes, and entering the list
  // (which rebuilds it) keeps it once.
  doc->AppendSection(QStringLiteral("外部章节"));
  EXPECT_EQ(e.lstIndex->count(), 3);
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
  // A stalled lesson-plan save: the long text, the local save offered, the button enabled, and the
  // save is over (its box freed). A stalled download only hides its box, and a completion arriving
  // later is still made (here refused, which frees it).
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
    if (op != uVars::DOWNLOAD) {
      EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("连接服务器超时！\r") + lessonplan::kSaveAdvice});
      EXPECT_EQ(dialogs_, QStringList{QStringLiteral("保存文档到磁盘")});
      EXPECT_TRUE(editor.btnSaveToServer->isEnabled());
      EXPECT_TRUE(WaitFor([&] { return !box; }));
      EXPECT_FALSE(frmFileUploading);
      continue;
    }
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(box->TimedOutOnce());
    EXPECT_EQ(frmFileUploading, box);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("连接服务器超时！")});
    EXPECT_TRUE(dialogs_.isEmpty());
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
    const qint64 task = preptest::TemplateTask(name);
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

// A transfer that stalls past the watchdog is told. A download runs on: when it finishes after all,
// the plan is loaded as if nothing had happened. A save is offered the local save and is over: it
// never completes, and the next press saves at once.
TEST_F(LessonTest, AStalledDownloadCompletesLaterAndAStalledSaveIsOver) {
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
    const qint64 task = c.save ? preptest::TemplateTask(QStringLiteral("慢速任务")) : 1001;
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
    ASSERT_TRUE(WaitFor([&] { return !BoxTexts().isEmpty() && !e->LocalSaveOffered(); }));
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(dialogs_, c.dialogs);
    EXPECT_TRUE(e->btnSaveToServer->isEnabled());
    if (c.save) {
      // Over: no box, no save of the plan that may still complete, the edit still to be saved.
      EXPECT_FALSE(frmFileUploading);
      EXPECT_FALSE(PlanSaveUnderWay(e->Node.ID));
      EXPECT_TRUE(e->DocumentModified());
      standin().SetFileFault(QString());
      boxes_->calls.clear();
      Save(e);
      EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("教案保存成功！")});
      const qint64 resource = qjson::Int(Sent(QStringLiteral("/RuvAPI/Task/UpdateTaskResource")), "SOURCEID");
      EXPECT_GT(resource, 0);
      EXPECT_EQ(e->Node.SOURCEID, resource);
      EXPECT_FALSE(e->DocumentModified());
    } else {
      EXPECT_TRUE(frmFileUploading->isHidden());
      // The job was left running: it finishes and completes.
      ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }, 30000));
      standin().SetFileFault(QString());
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
  const qint64 task = preptest::TemplateTask(QStringLiteral("无资源任务"));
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
  } cases[] = {
      {"yes saves", QMessageBox::Yes, {}, {}, true, true},
      {"yes, the save fails", QMessageBox::Yes, QStringLiteral("envelope"), {}, false, false},
      // Told it timed out, with the local save cancelled: the save is over and the edit stays.
      {"yes, the save stalls", QMessageBox::Yes, {}, QStringLiteral("slow:2000"), false, false},
      {"no", QMessageBox::No, {}, {}, true, false},
      {"cancel", QMessageBox::Cancel, {}, {}, false, false},
  };
  ShortWatchdog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 task = preptest::TemplateTask(QStringLiteral("关闭任务"));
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
    EXPECT_FALSE(frmFileUploading);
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

// A plan the teacher may only read stays as the server holds it: no other file and no new page
// take its place, nothing he does marks it for saving, and the save routine itself refuses.
TEST_F(LessonTest, AReadOnlyPlanTakesNoOtherFileAndNeverReachesTheServer) {
  const QString local = work_.filePath(QStringLiteral("本地教案.rvf"));
  {
    TRvDocument d;
    d.AppendSection(QStringLiteral("外来章节"));
    QString error;
    ASSERT_TRUE(d.SaveToFile(local, &error)) << S(error);
  }
  SetFileDialogHook([&](const TFileDialogCall& c) {
    dialogs_ << c.Caption;
    return c.Kind == TFileDialogKind::Open ? local : QString();
  });
  actions_->PickColor = [](const QColor&, const QString&) { return QColor(Qt::red); };
  // teacher01's never-saved plan that teacher02 takes part in; a task of teacher01 whose plan
  // names his stored plan and which he then stopped.
  const qint64 joined = preptest::TemplateTask(QStringLiteral("参与的模板任务"));
  QString error;
  rTaskTeacherParam invite{joined, CurUserInfo.ID, {102}, 1, 0, QStringLiteral("邀请")};
  ASSERT_TRUE(RuvApi.InviterTeacherList(invite, error)) << S(error);
  const qint64 stopped = preptest::TemplateTask(QStringLiteral("中止的任务"));
  rTask plan = StoredPlan(stopped);
  plan.CreateMethod = 1;
  plan.SOURCEID = 5001;
  ASSERT_TRUE(RuvApi.UpdateTaskResource(plan, error)) << S(error);
  ASSERT_TRUE(RuvApi.UpdateTaskState(stopped, 2, error)) << S(error);
  SignInAs(QStringLiteral("teacher02"));
  rTaskTeacherParam accept{joined, 101, {}, 2, 102, QString()};
  ASSERT_TRUE(RuvApi.UpdateStateTaskTeacher(accept, error)) << S(error);

  struct Case {
    const char* name;
    const char* account;
    qint64 task;
    bool mine;
    FormOptState opt;
  } const cases[] = {
      {"a participant, a plan never saved", "teacher02", joined, false, sWriteLimited},
      {"a participant, the stored plan", "teacher02", 1001, false, sWriteLimited},
      {"the teacher in charge, his stopped task", "teacher01", stopped, true, sBrowse},
  };
  const QStringList paths = {QStringLiteral("/TirvAPI/RcManage/PreUploadResource"),
                             QStringLiteral("/TirvAPI/RcManage/PreUpdateResource"),
                             QStringLiteral("/RuvAPI/Task/UpdateTaskResource")};
  const QString stored = standin().DataFolder() + QStringLiteral("/files/res-5001");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInAs(QLatin1String(c.account));
    const rTask nodeBefore = StoredPlan(c.task);
    QFile f(stored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray fileBefore = f.readAll();
    f.close();
    QList<qjson::Json> requestsBefore;
    for (const QString& p : paths) requestsBefore << standin().LastRequest(p);
    dialogs_.clear();
    boxes_->calls.clear();
    InPlanFromTaskPage(c.task, c.mine, [&](TfrmPreTaskInfoLesson_new* e) {
      EXPECT_EQ(e->OptState, c.opt);
      TRvDocument* doc = e->RichViewEdit1->RvDocument();
      const QString text = e->RichViewEdit1->toPlainText();
      const QStringList sections = doc->CheckpointNames();
      EXPECT_FALSE(e->DocumentModified());
      for (const char* name : {"rvActionOpen", "rvActionNew", "rvActionUndo", "rvActionBackColor"})
        EXPECT_FALSE(Act(name)->isEnabled()) << name;
      EXPECT_FALSE(e->btnSaveToServer->isEnabled());
      EXPECT_FALSE(e->actSaveToServer->isEnabled());
      // Every way in that writes: the bar's actions, the operations behind them, the sections.
      for (const char* name :
           {"rvActionOpen", "rvActionNew", "rvActionBackColor", "rvActionPaste", "rvActionUndo"})
        Act(name)->trigger();
      QString openError;
      EXPECT_FALSE(TrvActionsResource::Instance()->OpenFile(e->RichViewEdit1, local, &openError));
      EXPECT_FALSE(TrvActionsResource::Instance()->NewDocument(e->RichViewEdit1));
      QApplication::clipboard()->setText(QStringLiteral("粘贴的文字"));
      TrvActionsResource::Instance()->Paste();
      e->AddContent(QStringLiteral("新章节"), true);
      e->AddSectionClick();
      e->lstIndex->setCurrentRow(0);
      boxes_->answers = {{QMessageBox::Ok, {}}, {QMessageBox::Ok, {}}};
      e->DeleteSectionClick();
      e->PopupDeleteClick();
      boxes_->answers.clear();
      EXPECT_FALSE(e->DocumentModified());
      EXPECT_EQ(S(e->RichViewEdit1->toPlainText()), S(text));
      EXPECT_EQ(doc->CheckpointNames(), sections);
      EXPECT_FALSE(dialogs_.contains(QStringLiteral("打开文档"))) << S(dialogs_.join("|"));
      // The save routine asked directly, as the close question would.
      boxes_->calls.clear();
      e->SaveToServer();
      EXPECT_EQ(BoxTexts(), QStringList{lessonplan::kReadOnlyNoServerSave});
      EXPECT_FALSE(frmFileUploading);
    });
    // The stand-in holds the node and the file as they were, and heard no save.
    const rTask nodeAfter = StoredPlan(c.task);
    EXPECT_EQ(nodeAfter.ID, nodeBefore.ID);
    EXPECT_EQ(nodeAfter.SOURCEID, nodeBefore.SOURCEID);
    EXPECT_EQ(nodeAfter.CreateMethod, nodeBefore.CreateMethod);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), fileBefore);
    f.close();
    for (int i = 0; i < paths.size(); ++i)
      EXPECT_EQ(standin().LastRequest(paths[i]), requestsBefore[i]) << S(paths[i]);
    EXPECT_FALSE(BoxTexts().contains(QStringLiteral("是否保存对教案的修改？")));
  }
  SignInAs(QStringLiteral("teacher01"));
}

// The outline built from the template is where undo starts; through undo and redo of what the
// teacher then does, the section list shows the document's sections.
TEST_F(LessonTest, UndoStartsAfterTheBuiltOutlineAndTheListFollowsUndoAndRedo) {
  const qint64 task = preptest::TemplateTask(QStringLiteral("撤销任务"));
  InPlanFromTaskPage(task, true, [&](TfrmPreTaskInfoLesson_new* e) {
    TRvDocument* doc = e->RichViewEdit1->RvDocument();
    ASSERT_EQ(doc->CheckpointNames(), kTemplateSections);
    EXPECT_EQ(Listed(e), kTemplateSections);
    EXPECT_FALSE(e->RichViewEdit1->document()->isUndoAvailable());
    EXPECT_FALSE(Act("rvActionUndo")->isEnabled());
    // Still a plan to save: the outline is not on the server yet.
    EXPECT_TRUE(e->DocumentModified());
    e->RichViewEdit1->undo();
    EXPECT_EQ(doc->CheckpointNames(), kTemplateSections);
    EXPECT_EQ(Listed(e), kTemplateSections);

    struct Step {
      const char* what;
      std::function<void()> act;
      QStringList sections;
    };
    const QStringList five = kTemplateSections + QStringList{QStringLiteral("作业布置")};
    const QStringList withoutFirst = five.mid(1);
    const Step steps[] = {
        {"add a section",
         [&] {
           e->cbbZj->setEditText(QStringLiteral("作业布置"));
           e->actAddSection->trigger();
         },
         five},
        {"type", [&] { Type(e, QStringLiteral("作业：练习一")); }, five},
        {"delete the first section",
         [&] {
           e->lstIndex->setCurrentRow(0);
           boxes_->answers = {{QMessageBox::Ok, {}}};
           e->actDeleteSection->trigger();
         },
         withoutFirst},
        {"undo the deletion", [&] { Act("rvActionUndo")->trigger(); }, five},
        {"undo the typing", [&] { Act("rvActionUndo")->trigger(); }, five},
        {"undo the added section", [&] { Act("rvActionUndo")->trigger(); }, kTemplateSections},
        {"nothing before the outline", [&] { Act("rvActionUndo")->trigger(); }, kTemplateSections},
        {"redo the added section", [&] { Act("rvActionRedo")->trigger(); }, five},
        {"redo the typing", [&] { Act("rvActionRedo")->trigger(); }, five},
        {"redo the deletion", [&] { Act("rvActionRedo")->trigger(); }, withoutFirst},
    };
    for (const Step& st : steps) {
      SCOPED_TRACE(st.what);
      st.act();
      EXPECT_EQ(doc->CheckpointNames(), st.sections);
      EXPECT_EQ(Listed(e), st.sections);
    }
    EXPECT_FALSE(e->RichViewEdit1->toPlainText().contains(QStringLiteral("教学目标")));
    EXPECT_TRUE(e->RichViewEdit1->toPlainText().contains(QStringLiteral("作业：练习一")));
    // Back to the outline, every step undone: the plan is the built outline again, still unsaved.
    while (Act("rvActionUndo")->isEnabled()) Act("rvActionUndo")->trigger();
    EXPECT_EQ(Listed(e), kTemplateSections);
    EXPECT_TRUE(e->DocumentModified());
  });
}

// Each press of save has an answer while a save is known: the save under way says so; one that
// outlived its watchdog was told over, so the next press saves at once, and no end of it lands.
TEST_F(LessonTest, ASaveThatOutlivesItsWatchdogIsOverAndTheNextPressSaves) {
  ShortWatchdog();
  const QString success = QStringLiteral("教案保存成功！");
  const QString timeout = QStringLiteral("连接服务器超时！\r") + lessonplan::kSaveAdvice;

  {
    SCOPED_TRACE("pressed while the save runs");
    TfrmPreTaskInfoLesson_new* e = OpenPlan(preptest::TemplateTask(QStringLiteral("保存中任务")));
    ASSERT_TRUE(e);
    Type(e, QStringLiteral("内容"));
    boxes_->calls.clear();
    e->btnSaveToServer->click();
    ASSERT_TRUE(frmFileUploading);
    QPointer<TfrmFileUploading> running = frmFileUploading.data();
    EXPECT_FALSE(e->btnSaveToServer->isEnabled());
    e->SaveToServer();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("正在上传教案，请稍候...")});
    EXPECT_EQ(frmFileUploading, running);
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
    EXPECT_EQ(BoxTexts().count(success), 1) << S(BoxTexts().join("|"));
    CloseInfo();
  }

  // The transfer client's end report of a save, as it sends it, to the box that shows it.
  const auto finish = [](QPointer<TfrmFileUploading> box) {
    if (!box || box->UploadTasks.isEmpty()) return false;
    TTransferProgressEvent done(105, box->UploadTasks.last().SourceID);
    QApplication::sendEvent(box, &done);
    return WaitFor([] { return !frmFileUploading; });
  };
  // After the watchdog's notice the save is over: a press, or "是(Y)" to the close question, saves
  // at once, and the close goes on.
  struct Case {
    const char* name;
    bool byClose;  // pressed by answering the close question, else by the button
  } const kept[] = {{"pressed after the watchdog", false}, {"the close question after the watchdog", true}};
  for (const Case& c : kept) {
    SCOPED_TRACE(c.name);
    const qint64 task = preptest::TemplateTask(QStringLiteral("停滞任务"));
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    Type(e, QStringLiteral("停滞后重存"));
    boxes_->calls.clear();
    dialogs_.clear();
    ASSERT_TRUE(standin().SetFileFault(QStringLiteral("slow:30000")));
    e->btnSaveToServer->click();
    QPointer<TfrmFileUploading> stalled = frmFileUploading.data();
    ASSERT_TRUE(WaitFor([&] { return !dialogs_.isEmpty() && !e->LocalSaveOffered(); }));
    EXPECT_EQ(BoxTexts(), QStringList{timeout});
    EXPECT_TRUE(e->btnSaveToServer->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return !stalled; }));
    standin().SetFileFault(QString());
    boxes_->calls.clear();
    if (c.byClose) {
      boxes_->answers = {{QMessageBox::Yes, {}}};
      frmPreTaskInfo->reject();
      EXPECT_FALSE(frmPreTaskInfo->isVisible()) << "the confirmed close was dropped";
      EXPECT_EQ(BoxTexts(), (QStringList{QStringLiteral("是否保存对教案的修改？"), success}));
    } else {
      e->btnSaveToServer->click();
      ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
      EXPECT_EQ(BoxTexts(), QStringList{success});
    }
    const rTask node = StoredPlan(task);
    EXPECT_GT(node.SOURCEID, 0);
    EXPECT_NE(node.SOURCEID, node.TemplateID);
    EXPECT_EQ(e->Node.SOURCEID, node.SOURCEID);
    EXPECT_FALSE(e->DocumentModified());
    CloseInfo();
  }

  // An end report of a save that was told timed out, arriving while the timeout's notice is up or
  // while its save dialog is: it lands nowhere, the notice and the dialog stay the teacher's, and
  // the plan stays to be saved.
  const auto saveDialog = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QFileDialog*>(w) && w->isVisible()) return qobject_cast<QFileDialog*>(w);
    return static_cast<QFileDialog*>(nullptr);
  };
  struct Late {
    const char* name;
    bool realDialog;  // the end comes while the save dialog is up, else while the notice is
  } const late[] = {{"an end while the timeout's notice is up", false},
                    {"an end while the save dialog is up", true}};
  for (const Late& c : late) {
    SCOPED_TRACE(c.name);
    // The real dialog, as the program opens it, when the end comes inside it.
    if (c.realDialog) SetFileDialogHook({});
    const qint64 task = preptest::TemplateTask(QStringLiteral("迟到任务"));
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    Type(e, QStringLiteral("迟到"));
    boxes_->calls.clear();
    dialogs_.clear();
    QPointer<TfrmFileUploading> box;
    bool landed = true, dialogShown = false;
    boxes_->onBox = [&](const TMsgBoxCall& call) {
      if (call.Text == timeout && !c.realDialog) landed = finish(box);
    };
    if (c.realDialog)
      preptest::WhenReady([&] { return saveDialog() != nullptr; },
                          [&] {
                            dialogShown = true;
                            EXPECT_EQ(S(saveDialog()->windowTitle()), "保存文档到磁盘");
                            landed = finish(box);
                            if (QFileDialog* d = saveDialog()) d->reject();
                          });
    ASSERT_TRUE(standin().SetFileFault(QStringLiteral("slow:30000")));
    e->btnSaveToServer->click();
    box = frmFileUploading.data();
    ASSERT_TRUE(WaitFor([&] { return BoxTexts().contains(timeout) && !e->LocalSaveOffered(); }));
    standin().SetFileFault(QString());
    boxes_->onBox = {};
    EXPECT_FALSE(landed);
    EXPECT_EQ(dialogShown, c.realDialog);
    EXPECT_FALSE(saveDialog());
    EXPECT_EQ(BoxTexts(), QStringList{timeout});
    EXPECT_TRUE(e->DocumentModified());
    EXPECT_TRUE(e->btnSaveToServer->isEnabled());
    const rTask node = StoredPlan(task);
    EXPECT_TRUE(node.SOURCEID <= 0 || node.SOURCEID == node.TemplateID) << node.SOURCEID;
    CloseInfo();
    SetFileDialogHook([this](const TFileDialogCall& call) {
      dialogs_ << call.Caption;
      return QString();
    });
  }
  RestoreWatchdog();
}
}  // namespace

#include "LessonEditorTest.moc"
