/*
 * Loads the current task's base data, teachers and talks from the server and writes base-data
 * edits, invitations and removals back. The constructor only builds the widgets. The first show
 * applies the mode chosen by OptState and then loads the data through CurTaskInfo, so OptState and
 * CurTaskInfo have to be set before the page is shown. TaskRecord holds the record last fetched,
 * and saving overlays the edited fields on it, which keeps the fields that cannot be edited here.
 * After a successful save the new name is passed on to the content tree and the task list window,
 * while inviting or removing teachers reloads the teacher list.
 */
#include "UnitPreTaskInfoBase_New.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreCheckRows.h"
#include "UnitPreSelectChapters.h"
#include "UnitPreSelectTeacher.h"
#include "UnitPreTalkPanel.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "uAnsiLimit.h"
#include "uColumnFit.h"

QPointer<TfrmPreTaskInfoBase_New> frmPreTaskInfoBase_New;

namespace {

// Creates a box that shows a value without accepting typing. The object name is read as Latin-1,
// so it has to be plain ASCII.
QLineEdit* ReadOnlyBox(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setReadOnly(true);
  return e;
}

// IDs travel with the boxes in the dynamic property "Tag". A box without that property yields an
// invalid QVariant, which converts to 0, so callers can treat any value <= 0 as "no ID".
qint64 Tag(const QWidget* w) {
  return w->property("Tag").toLongLong();
}

}  // namespace

// Each pair becomes the grade name directly followed by the subject name, and the pairs are joined
// with a slash. Two pairs give "AB/CD", and an empty list gives an empty string.
QString SubjectGradeText(const lSubjectGradeInfo& pairs) {
  QStringList parts;
  for (const rSubjectGradeInfo& p : pairs)
    parts << GradeNameByID(GradeList, p.GradeID, false) + SubjectNameByID(SubjectList, p.SubjectID, false);
  return parts.join(QLatin1Char('/'));
}

void BrowseChapter(QLineEdit* subject, QLineEdit* grade, QLineEdit* chapter, QWidget* parent) {
  // Both the text and the ID of each box must be present. ClearBoxes removes both, so after a
  // failed first load the chapter button does nothing.
  if (subject->text().isEmpty() || grade->text().isEmpty() || chapter->text().isEmpty()) return;
  if (Tag(subject) <= 0 || Tag(grade) <= 0 || Tag(chapter) <= 0) return;
  if (!frmPreSelectChapters) frmPreSelectChapters = new TfrmPreSelectChapters(parent);
  TfrmPreSelectChapters* dlg = frmPreSelectChapters;
  dlg->OptSatate = sBrowse;
  // The publisher is not stored in any of the three boxes, so it is derived from the chapter ID
  // through the loaded chapter and book lists.
  dlg->SelectPublisher(PublishByChapterID(ChapterList, BooksList, Tag(chapter)));
  dlg->edtSubject->setText(subject->text());
  dlg->edtSubject->setProperty("Tag", Tag(subject));
  dlg->edtGrade->setText(grade->text());
  dlg->edtGrade->setProperty("Tag", Tag(grade));
  dlg->SelectChapterID = Tag(chapter);
  dlg->SelectChapterName = chapter->text();
  dlg->pnl1->hide();
  // The result of exec() is ignored because browsing changes nothing in the caller's boxes. The
  // dialog is freed afterwards, so the next call starts with a fresh one instead of the hidden
  // panel and browse state set here.
  dlg->exec();
  delete frmPreSelectChapters.data();
  frmPreSelectChapters.clear();
}

TfrmPreTaskInfoBase_New::TfrmPreTaskInfoBase_New(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreTaskInfoBase_New"));
  setWindowTitle(QStringLiteral("详情"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  pgBase = new QTabWidget(this);
  pgBase->setObjectName(QStringLiteral("pgBase"));
  // The tabs and the discussion below share the height in the ratio 3 to 2, through this stretch
  // factor and the one given to the talk panel.
  root->addWidget(pgBase, 3);

  auto* base = new QWidget;
  auto* grid = new QGridLayout(base);
  auto label = [base](const char* name, const QString& text) {
    auto* l = new QLabel(text, base);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  lblName = label("lblName", QStringLiteral("* 任务名称："));
  edtName = new QLineEdit(base);
  edtName->setObjectName(QStringLiteral("edtName"));
  // The same three byte limits are checked again in btnSaveClick, so a changed limit has to go
  // through the shared constants to keep both places in step.
  LimitAnsiBytes(edtName, kTaskNameMaxBytes);
  lblType = label("lblType", QStringLiteral("* 备课类型："));
  cbbType = new QComboBox(base);
  cbbType->setObjectName(QStringLiteral("cbbType"));
  // The entry "全部" is left out of the choices. List indexes therefore need not match those of
  // PackTypeList, which is why loading and saving translate by name and not by index.
  for (const rPackType& t : PackTypeList)
    if (t.Name != QStringLiteral("全部")) cbbType->addItem(t.Name);
  edtTypeText = ReadOnlyBox(base, "edtTypeText");
  lblSubject = label("lblSubject", QStringLiteral("* 学科："));
  edtSubject = ReadOnlyBox(base, "edtSubject");
  lblGrade = label("lblGrade", QStringLiteral("* 年级："));
  edtGrade = ReadOnlyBox(base, "edtGrade");
  lblClassHour = label("lblClassHour", QStringLiteral("* 课时："));
  spnClassHour = new QSpinBox(base);
  spnClassHour->setObjectName(QStringLiteral("spnClassHour"));
  spnClassHour->setRange(1, 255);
  // Only the inner line edit is made read-only. Typing is blocked, while the arrows still step the
  // value within 1 to 255; making the whole spin box read-only would stop the arrows too.
  spnClassHour->findChild<QLineEdit*>()->setReadOnly(true);
  edtClassHourText = ReadOnlyBox(base, "edtClassHourText");
  lblClass = label("lblClass", QStringLiteral("授课班级："));
  edtClass = new QLineEdit(base);
  edtClass->setObjectName(QStringLiteral("edtClass"));
  LimitAnsiBytes(edtClass, kTaskClassMaxBytes);
  lblChapter = label("lblChapter", QStringLiteral("* 教材章节："));
  edtChapter = ReadOnlyBox(base, "edtChapter");
  btnChapter = new QPushButton(QStringLiteral("..."), base);
  btnChapter->setObjectName(QStringLiteral("btnChapter"));
  btnChapter->setFixedWidth(32);
  lblLessonType = label("lblLessonType", QStringLiteral("* 课程类型："));
  cbbLessonType = new QComboBox(base);
  cbbLessonType->setObjectName(QStringLiteral("cbbLessonType"));
  for (const rLessonType& t : LessonTypeList) cbbLessonType->addItem(t.LessonType);
  edtLessonTypeText = ReadOnlyBox(base, "edtLessonTypeText");
  lblComm = label("lblComm", QStringLiteral("任务说明："));
  memComm = new QPlainTextEdit(base);
  memComm->setObjectName(QStringLiteral("memComm"));
  memComm->setMaximumHeight(90);
  LimitAnsiBytes(memComm, kTaskCommMaxBytes);
  btnSave = new QPushButton(QStringLiteral("保存"), base);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnUndo = new QPushButton(QStringLiteral("撤销"), base);
  btnUndo->setObjectName(QStringLiteral("btnUndo"));

  // Each read-only box sits in the cell of the list it stands in for.
  auto pair = [](QWidget* a, QWidget* b) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(a, 1);
    l->addWidget(b, 1);
    return w;
  };
  int row = 0;
  grid->addWidget(lblName, row, 0);
  grid->addWidget(edtName, row++, 1, 1, 3);
  grid->addWidget(lblType, row, 0);
  grid->addWidget(pair(cbbType, edtTypeText), row, 1);
  grid->addWidget(lblLessonType, row, 2);
  grid->addWidget(pair(cbbLessonType, edtLessonTypeText), row++, 3);
  grid->addWidget(lblSubject, row, 0);
  grid->addWidget(edtSubject, row, 1);
  grid->addWidget(lblGrade, row, 2);
  grid->addWidget(edtGrade, row++, 3);
  grid->addWidget(lblClassHour, row, 0);
  grid->addWidget(pair(spnClassHour, edtClassHourText), row, 1);
  grid->addWidget(lblClass, row, 2);
  grid->addWidget(edtClass, row++, 3);
  grid->addWidget(lblChapter, row, 0);
  auto* chapterRow = new QHBoxLayout;
  chapterRow->addWidget(edtChapter, 1);
  chapterRow->addWidget(btnChapter);
  grid->addLayout(chapterRow, row++, 1, 1, 3);
  grid->addWidget(lblComm, row, 0, Qt::AlignTop);
  grid->addWidget(memComm, row++, 1, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnUndo);
  grid->addLayout(buttons, row++, 1, 1, 3);
  // The seven rows 0 to 6 are filled by now and row is 7, so this empty row takes the spare height
  // and the fields stay together at the top.
  grid->setRowStretch(row, 1);
  pgBase->addTab(base, QStringLiteral("基本信息"));

  auto* teachers = new QWidget;
  auto* tl = new QVBoxLayout(teachers);
  pnlTeacherBar = new QWidget(teachers);
  pnlTeacherBar->setObjectName(QStringLiteral("pnlTeacherBar"));
  auto* bl = new QHBoxLayout(pnlTeacherBar);
  bl->setContentsMargins(0, 0, 0, 0);
  btnInvite = new QPushButton(QStringLiteral("邀请老师"), pnlTeacherBar);
  btnInvite->setObjectName(QStringLiteral("btnInvite"));
  btnRemove = new QPushButton(QStringLiteral("从任务中删除"), pnlTeacherBar);
  btnRemove->setObjectName(QStringLiteral("btnRemove"));
  bl->addWidget(btnInvite);
  bl->addWidget(btnRemove);
  bl->addStretch();
  tl->addWidget(pnlTeacherBar);
  lvTeacher = new QTreeWidget(teachers);
  lvTeacher->setObjectName(QStringLiteral("lvTeacher"));
  lvTeacher->setRootIsDecorated(false);
  // Column 5 has no title and is hidden: it carries the teacher ID. LoadTeachers writes the
  // columns in this order and btnRemoveClick reads the state from column 4 and the ID from column
  // 5, so moving a column means changing all three places.
  lvTeacher->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("年级学科"),
                              QStringLiteral("所在学校"), QStringLiteral("状态"), QString()});
  lvTeacher->setColumnHidden(5, true);
  // Names, grades and schools shown whole; the school takes the spare room.
  FitColumns(lvTeacher, 3);
  tl->addWidget(lvTeacher, 1);
  rows_ = new TCheckRows(lvTeacher);
  pgBase->addTab(teachers, QStringLiteral("参与老师"));

  talk = new TTalkPanel(this);
  root->addWidget(talk, 2);

  connect(btnSave, &QPushButton::clicked, this, &TfrmPreTaskInfoBase_New::btnSaveClick);
  connect(btnUndo, &QPushButton::clicked, this, &TfrmPreTaskInfoBase_New::btnUndoClick);
  connect(btnInvite, &QPushButton::clicked, this, &TfrmPreTaskInfoBase_New::btnInviteClick);
  connect(btnRemove, &QPushButton::clicked, this, &TfrmPreTaskInfoBase_New::btnRemoveClick);
  connect(btnChapter, &QPushButton::clicked, this, &TfrmPreTaskInfoBase_New::btnChapterClick);
}

void TfrmPreTaskInfoBase_New::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the page becomes visible again. Without this guard, returning
  // to the page would reload it and overwrite unsaved edits.
  if (shown_) return;
  shown_ = true;
  ApplyMode();
  LoadData();
  // Has to come after ApplyMode, which may rewrite the label texts by removing the leading star.
  // The state is recognised by comparing the label with the shared constant, so both must use the
  // same text.
  if (frmPreTaskInfo && frmPreTaskInfo->lblTaskState->text() == TfrmPreTaskInfo::kStateFinished) {
    lblName->setText(QStringLiteral("备课包名称："));
    lblComm->setText(QStringLiteral("备课包说明："));
  }
}

// Turns OptState into what is visible and editable. sNormal gives full editing, sWriteLimited
// gives read-only base data with the discussion entry still open, and the remaining states give
// read-only data without the entry. The discussion bar can also be shown in those states by a
// system parameter.
void TfrmPreTaskInfoBase_New::ApplyMode() {
  const bool normal = OptState == sNormal;
  const bool limited = OptState == sWriteLimited;
  btnSave->setVisible(normal);
  btnUndo->setVisible(normal);
  pnlTeacherBar->setVisible(normal);
  edtName->setReadOnly(!normal);
  edtClass->setReadOnly(!normal);
  memComm->setReadOnly(!normal);
  cbbType->setVisible(normal);
  cbbLessonType->setVisible(normal);
  edtTypeText->setVisible(!normal);
  edtLessonTypeText->setVisible(!normal);
  spnClassHour->setVisible(normal);
  edtClassHourText->setVisible(!normal);
  // Covers only rows that are already in the list. Rows added later get their check box, or none,
  // from LoadTeachers by the same test of OptState.
  for (int i = 0; i < lvTeacher->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = lvTeacher->topLevelItem(i);
    it->setFlags(normal ? it->flags() | Qt::ItemIsUserCheckable : it->flags() & ~Qt::ItemIsUserCheckable);
  }
  talk->SetEntryVisible(normal || limited);
  talk->SetBarVisible(normal || limited || SystemParamEnabled(QStringLiteral("Talk_VisibleInPacks")));
  // The star marks required input and has no meaning in a read-only view. Testing for it first
  // makes a repeated call harmless, but the star is not put back if the mode returns to sNormal.
  if (!normal)
    for (QLabel* l : {lblName, lblType, lblSubject, lblGrade, lblChapter, lblClassHour, lblLessonType})
      if (l->text().startsWith(QLatin1Char('*'))) l->setText(l->text().mid(1));
}

void TfrmPreTaskInfoBase_New::LoadData() {
  if (CurTaskInfo.TaskID > 0) {
    LoadBaseData();
    LoadTeachers();
  }
  // The discussion belongs to the selected content node and not to the task, so it loads
  // independently of the block above. LoadTalks runs as part of the condition, and the view
  // scrolls only when loading worked and brought at least one talk.
  if (CurTaskInfo.SelectPreparingID > 0 && talk->LoadTalks(CurTaskInfo.SelectPreparingID) &&
      !talk->TalkList.isEmpty())
    talk->ScrollToEnd();
}

// Setting an invalid QVariant removes the "Tag" property, so Tag() then reads 0 and no ID of an
// earlier task stays behind an emptied box. Index -1 leaves both lists without a selection.
void TfrmPreTaskInfoBase_New::ClearBoxes() {
  for (QLineEdit* e : {edtName, edtTypeText, edtSubject, edtGrade, edtClassHourText, edtClass, edtChapter,
                       edtLessonTypeText}) {
    e->clear();
    e->setProperty("Tag", QVariant());
  }
  memComm->clear();
  cbbType->setCurrentIndex(-1);
  cbbLessonType->setCurrentIndex(-1);
}

// With clearFirst the boxes are emptied before the request, so a failure leaves an empty page and
// not the data of another task. Without it they are emptied only after the new record has arrived,
// which lets undo keep the edits when the server cannot be reached.
bool TfrmPreTaskInfoBase_New::LoadBaseData(bool clearFirst) {
  if (clearFirst) ClearBoxes();
  QString error;
  rTask task;
  if (!RuvApi.GetTaskDetail(CurTaskInfo.TaskID, task, error)) {
    MsgError(QStringLiteral("获取任务基本信息失败！") + kRuvErrorSeparator + error);
    return false;
  }
  ClearBoxes();
  TaskRecord = task;
  edtName->setText(task.PreparingName);
  const QString type = PackTypeNameByID(PackTypeList, task.PackType);
  // A type name that is not in the list gives -1 from findText, which shows no selection, while
  // the read-only twin still receives the name.
  cbbType->setCurrentIndex(cbbType->findText(type));
  edtTypeText->setText(type);
  edtSubject->setText(task.SubjectName);
  edtSubject->setProperty("Tag", task.Subject);
  edtGrade->setText(task.GradeName);
  edtGrade->setProperty("Tag", task.Grade);
  edtChapter->setText(task.ChaptersName);
  edtChapter->setProperty("Tag", task.Chapters);
  // The spin box clamps to its range of 1 to 255, whereas the text box shows the stored number: a
  // stored 300 reads 255 in the first and 300 in the second.
  spnClassHour->setValue(task.ClassHour);
  edtClassHourText->setText(QString::number(task.ClassHour));
  edtClass->setText(task.PreparClass);
  const QString lesson = LessonTypeNameByID(task.ClassTypes, false);
  cbbLessonType->setCurrentIndex(cbbLessonType->findText(lesson));
  edtLessonTypeText->setText(lesson);
  memComm->setPlainText(task.PreparingComm);
  SubjectId = task.Subject;
  GradeId = task.Grade;
  return true;
}

bool TfrmPreTaskInfoBase_New::LoadTeachers() {
  // The list is emptied before the request, so after a failure it stays empty and does not show
  // outdated teachers.
  lvTeacher->clear();
  QString error;
  lTeacherInfo list;
  if (!RuvApi.GetTaskTeacherList(CurTaskInfo.TaskID, list, error)) {
    MsgError(QStringLiteral("获取参与教师列表失败！") + kRuvErrorSeparator + error);
    return false;
  }
  const bool checkable = OptState == sNormal;
  QList<QTreeWidgetItem*> rows;
  int n = 0;
  for (const rTeacherInfo& t : list) {
    auto* it = new QTreeWidgetItem({QString::number(++n), t.TeacherName, SubjectGradeText(t.SubjectGradeList),
                                    t.SchoolName, MsgStateNameByID(t.State), QString::number(t.TeacherID)});
    // A tree row draws a check box only once a check state has been set. Skipping this in the
    // other modes leaves the rows without boxes.
    if (checkable) it->setCheckState(0, Qt::Unchecked);
    rows << it;
  }
  lvTeacher->addTopLevelItems(rows);
  return true;
}

void TfrmPreTaskInfoBase_New::btnUndoClick() {
  // A failed reload leaves the boxes as they are.
  LoadBaseData(false);
}

void TfrmPreTaskInfoBase_New::btnSaveClick() {
  const QString name = edtName->text().trimmed();
  if (name.isEmpty()) {
    MsgInfo(QStringLiteral("请输入“任务名称”！"));
    edtName->setFocus();
    return;
  }
  TaskRecord.PreparingName = name;
  TaskRecord.PreparingComm = memComm->toPlainText().trimmed();
  TaskRecord.PackType = PackTypeIDByName(PackTypeList, cbbType->currentText().trimmed());
  TaskRecord.ClassHour = spnClassHour->value();
  TaskRecord.PreparClass = edtClass->text().trimmed();
  TaskRecord.ClassTypes = LessonTypeIDByName(cbbLessonType->currentText().trimmed());
  // The text members are references into TaskRecord, so the values measured are the trimmed ones
  // about to be sent. The limits count ANSI bytes and not characters; where a Chinese character
  // takes two bytes, 100 bytes hold 50 of them. The first field over its limit gets the focus and
  // ends the save.
  const struct {
    const QString& text;
    int max;
    const char* field;
    QWidget* box;
  } checks[] = {{TaskRecord.PreparingName, kTaskNameMaxBytes, "任务名称", edtName},
                {TaskRecord.PreparingComm, kTaskCommMaxBytes, "任务说明", memComm},
                {TaskRecord.PreparClass, kTaskClassMaxBytes, "授课班级", edtClass}};
  for (const auto& c : checks)
    if (AnsiLengthExceeds(c.text, c.max)) {
      MsgInfo(
          QStringLiteral("“%1”内容过长，最大允许输入%2个字符！").arg(QString::fromUtf8(c.field)).arg(c.max));
      c.box->setFocus();
      return;
    }
  QString error;
  if (!RuvApi.UpdateTaskPackage(TaskRecord, error)) {
    MsgError(QStringLiteral("更新备课任务基本信息失败！") + kRuvErrorSeparator + error);
    return;
  }
  // The task name is also the text of the tree's first top-level node, so it is updated in place
  // without rebuilding the tree.
  if (frmPreTaskInfo && frmPreTaskInfo->tv->topLevelItemCount() > 0) {
    QTreeWidgetItem* first = frmPreTaskInfo->tv->topLevelItem(0);
    if (first->text(0) != name) first->setText(0, name);
  }
  if (frmPreTask) frmPreTask->ShowSavedTask(TaskRecord);
  MsgInfo(QStringLiteral("基本信息更新成功！"));
}

void TfrmPreTaskInfoBase_New::btnInviteClick() {
  if (!frmPreSelectTeacher) frmPreSelectTeacher = new TfrmPreSelectTeacher(this);
  TfrmPreSelectTeacher* dlg = frmPreSelectTeacher;
  const bool ok = dlg->exec() == QDialog::Accepted;
  // The picked IDs have to be read before the dialog is deleted in the next statement.
  const lID picked = dlg->PickedIDs();
  delete frmPreSelectTeacher.data();
  frmPreSelectTeacher.clear();
  if (!ok || picked.isEmpty()) return;
  rTaskTeacherParam p;
  p.TaskID = CurTaskInfo.TaskID;
  p.Inviter = CurUserInfo.ID;
  p.State = 1;
  p.InviteMessage = CurUserInfo.RealName + QStringLiteral("邀请您参与【") + TaskRecord.PreparingName +
                    QStringLiteral("】备课任务!");
  p.TeacherList = picked;
  QString error;
  if (!RuvApi.InviterTeacherList(p, error)) {
    MsgError(QStringLiteral("邀请老师失败！") + kRuvErrorSeparator + error);
    return;
  }
  MsgInfo(QStringLiteral("已向老师发出邀请，请等待老师响应！"));
  // Reloads from the server, so the list shows the states recorded there and not an assumed result
  // of the invitation.
  LoadTeachers();
}

void TfrmPreTaskInfoBase_New::btnRemoveClick() {
  rTaskTeacherDelParam p;
  p.TaskID = CurTaskInfo.TaskID;
  for (QTreeWidgetItem* it : rows_->Ticked())
    p.TeacherList.append({it->text(5).toLongLong(), MsgStateIDByName(MsgStateList, it->text(4))});
  if (p.TeacherList.isEmpty()) {
    MsgInfo(QStringLiteral("请先勾选需要删除的老师！"));
    return;
  }
  if (!MsgOkCancel(QStringLiteral("确认要把选中的老师从任务中删除吗？"))) return;
  QString error;
  if (!RuvApi.DeleteTeacherFromTask(p, error)) {
    MsgError(QStringLiteral("从任务中删除老师失败！") + kRuvErrorSeparator + error);
    return;
  }
  MsgInfo(QStringLiteral("已成功删除参与老师！"));
  LoadTeachers();
}

void TfrmPreTaskInfoBase_New::btnChapterClick() {
  BrowseChapter(edtSubject, edtGrade, edtChapter, this);
}
