/*
 * Builds the dialog that creates a lesson preparation task, checks its fields and sends the task
 * to the server. Grade and subject drive the rest: changing them clears the chapter and brings
 * back the template last used for them, taken from a history of text lines in the user's options.
 * Creation takes one of three paths: from a template, from an existing package, or blank. The
 * package path may go on in event() once a file copy has finished. Success leads to OpenNewTask,
 * which saves the history, shows the new task and closes this dialog.
 */
#include "UnitPreTaskNew1.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreSelectChapters.h"
#include "UnitPreTask.h"
#include "UnitPreTaskHosts.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTempPacks.h"
#include "uFieldKeys.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uAnsiLimit.h"
#include "uManager.h"
#include "uShowText.h"

// A QPointer turns null by itself when the dialog it points to is destroyed, so test it before
// use.
QPointer<TfrmPreTaskNew1> frmPreTaskNew1;

namespace newtask {

namespace {

// A plain decimal integer exactly as it would be written back.
std::optional<qint64> Id(const QString& field) {
  // Writing the number back and comparing rejects what toLongLong would let through: "007" parses
  // as 7 but comes back as "7", so the field is refused. "-3" passes.
  bool ok = false;
  const qint64 v = field.toLongLong(&ok, 10);
  if (!ok || QString::number(v) != field) return std::nullopt;
  return v;
}

// Swaps the separator for its full-width look-alike. A name such as "A|B" would otherwise add a
// seventh field, and ParseTaskParamLine would then refuse the whole line.
QString Field(const QString& text) {
  QString t = text;
  return t.replace(QLatin1Char('|'), QChar(0xFF5C));
}

}  // namespace

// Needs exactly six fields with plain integers at positions 0, 1, 3 and 5. "3|2|P|15|T|8" gives
// grade 3, subject 2, press P, chapter 15, template T with ID 8. The two names may be empty, but
// one bad number drops the whole line.
std::optional<TaskParam> ParseTaskParamLine(const QString& line) {
  const QStringList f = line.split(QLatin1Char('|'));
  if (f.size() != 6) return std::nullopt;
  const auto grade = Id(f[0]), subject = Id(f[1]), chapter = Id(f[3]), tmpl = Id(f[5]);
  if (!grade || !subject || !chapter || !tmpl) return std::nullopt;
  return TaskParam{*grade, *subject, f[2], *chapter, f[4], *tmpl};
}

// The field order must stay the same as in ParseTaskParamLine, since lines already saved are read
// back by position.
QString FormatTaskParamLine(const TaskParam& p) {
  return QStringList{QString::number(p.GradeID), QString::number(p.SubjectID),
                     Field(p.PressName),         QString::number(p.ChapterID),
                     Field(p.TemplateName),      QString::number(p.TemplateID)}
      .join(QLatin1Char('|'));
}

// Lines that do not parse are skipped, so one damaged entry does not cost the user the rest of the
// history. The order is kept, newest first.
TaskParams ParseTaskParamHistory(const QStringList& lines) {
  TaskParams list;
  for (const QString& line : lines)
    if (const auto p = ParseTaskParamLine(line)) list.append(*p);
  return list;
}

// Keeps the history newest first, with the new entry replacing the old one for the same grade,
// subject and press. Chapter and template are not part of the key, so a new template for the same
// three simply takes the place of the old one. Lines that cannot be parsed are left where they
// are.
QStringList PutTaskParamFirst(const QStringList& lines, const TaskParam& p) {
  QStringList out = lines;
  // Saved lines hold the press name after the separator was replaced, so the new name must go
  // through the same change or the two would never match.
  const QString press = Field(p.PressName);
  for (int i = 0; i < out.size(); ++i) {
    const auto old = ParseTaskParamLine(out[i]);
    if (old && old->GradeID == p.GradeID && old->SubjectID == p.SubjectID && old->PressName == press) {
      out.removeAt(i);
      // Stopping here also keeps the index valid, as the list has just become shorter.
      break;
    }
  }
  out.prepend(FormatTaskParamLine(p));
  return out;
}

// Works on plain values without touching a widget. The first failed check wins, so the order of
// the tests decides which message the user sees and where the focus goes. A default result, whose
// Focus the dialog compares with TField::None, means that all is well.
TNewTaskCheck ValidateNewTask(const TNewTaskInput& in) {
  const QString name = in.Name.trimmed();
  if (name.isEmpty()) return {TField::Name, QStringLiteral("请输入“任务名称”！")};
  if (HasInvalidNameChars(name, false)) return {TField::Name, kInvalidNameText};
  // The limit is measured in ANSI length, not in characters, so Chinese text reaches it sooner
  // than the number in the message suggests.
  if (AnsiLengthExceeds(name, 255))
    return {TField::Name, QStringLiteral("“任务名称”内容过长，最大允许输入255个字符！")};
  if (in.PackType.isEmpty()) return {TField::PackType, QStringLiteral("请选择“备课类型”！")};
  if (!in.HasGradeSubject) return {TField::GradeSubject, QStringLiteral("请选择“年级学科”！")};
  if (in.PackType != QStringLiteral("学期") && (in.ChapterText.trimmed().isEmpty() || in.ChapterTag == 0))
    return {TField::Chapter, QStringLiteral("请选择“教材章节”！")};
  if (in.ClassHours.trimmed().isEmpty()) return {TField::ClassHour, QStringLiteral("请输入“课时”！")};
  if (AnsiLengthExceeds(in.Class, 100))
    return {TField::Class, QStringLiteral("“授课班级”内容过长，最大允许输入100个字符！")};
  if (in.LessonType.isEmpty()) return {TField::LessonType, QStringLiteral("请选择“课程类型”！")};
  if (AnsiLengthExceeds(in.Comment, 200))
    return {TField::Comment, QStringLiteral("“任务说明”内容过长，最大允许输入200个字符！")};
  if (in.Choice != TChoice::None && (in.ChoiceText.trimmed().isEmpty() || in.ChoiceTag == 0))
    return {TField::Choice, in.Choice == TChoice::RefPackage ? QStringLiteral("请选择“参考包”！")
                                                             : QStringLiteral("请选择“备课包模板”！")};
  return {};
}

}  // namespace newtask

using namespace newtask;

namespace {

// Read-only boxes keep the server ID of what they show in a "Tag" property, with 0 for nothing
// chosen. Text and Tag must change together, because validation asks for both.
qint64 Tag(const QWidget* w) {
  return w->property("Tag").toLongLong();
}

// Plain text format keeps Qt from reading a caption as rich text.
QLabel* Caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

TfrmPreTaskNew1::TfrmPreTaskNew1(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreTaskNew1"));
  setWindowTitle(QStringLiteral("新建备课任务"));
  KeepCloseBoxOnly(this);
  TemplatePickMode = true;
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Adds one captioned row and moves the shared row counter on, so rows appear in the order of the
  // calls. An extra widget sits to the right of the field, which takes the spare width.
  auto line = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr) {
    grid->addWidget(Caption(caption, this), row, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (extra) {
      auto* h = new QHBoxLayout;
      h->addWidget(w, 1);
      h->addWidget(extra);
      grid->addLayout(h, row, 1);
    } else {
      grid->addWidget(w, row, 1);
    }
    ++row;
  };
  edtTaskName = new QLineEdit(this);
  edtTaskName->setObjectName(QStringLiteral("edtTaskName"));
  edtTaskName->setMaxLength(255);
  LimitAnsiBytes(edtTaskName, 255);
  line(QStringLiteral("* 任务名称："), edtTaskName);
  cbbPackType = new QComboBox(this);
  cbbPackType->setObjectName(QStringLiteral("cbbPackType"));
  // "全部" is left out because a new task needs one definite type.
  for (const rPackType& t : PackTypeList)
    if (t.Name != QStringLiteral("全部")) cbbPackType->addItem(t.Name);
  // If the list has no "课时", findText gives -1 and the box starts empty, which validation then
  // reports as a missing type.
  cbbPackType->setCurrentIndex(cbbPackType->findText(QStringLiteral("课时")));
  line(QStringLiteral("* 备课类型："), cbbPackType);
  rgGradeSubject = new QGroupBox(this);
  rgGradeSubject->setObjectName(QStringLiteral("rgGradeSubject"));
  rgGradeSubjectItems = new QButtonGroup(this);
  line(QStringLiteral("* 年级学科："), rgGradeSubject);
  cbbLessonType = new QComboBox(this);
  cbbLessonType->setObjectName(QStringLiteral("cbbLessonType"));
  for (const rLessonType& t : LessonTypeList)
    if (t.Able) cbbLessonType->addItem(t.LessonType);
  cbbLessonType->setCurrentIndex(cbbLessonType->findText(QStringLiteral("新授课")));
  line(QStringLiteral("* 课程类型："), cbbLessonType);
  spnClassHour = new QSpinBox(this);
  spnClassHour->setObjectName(QStringLiteral("spnClassHour"));
  // With a minimum of 1 the box always holds a number, so a task cannot be given zero class hours.
  spnClassHour->setRange(1, 255);
  spnClassHour->setValue(1);
  // Chosen with the arrows only.
  if (auto* e = spnClassHour->findChild<QLineEdit*>()) e->setReadOnly(true);
  line(QStringLiteral("* 课时："), spnClassHour);
  edtClass = new QLineEdit(this);
  edtClass->setObjectName(QStringLiteral("edtClass"));
  edtClass->setMaxLength(100);
  LimitAnsiBytes(edtClass, 100);
  line(QStringLiteral("授课班级："), edtClass);
  edtChapter = new QLineEdit(this);
  edtChapter->setObjectName(QStringLiteral("edtChapter"));
  edtChapter->setReadOnly(true);
  edtChapter->setProperty("Tag", 0);
  // The box is read-only and ignores typing, so clearing it with Backspace has to be handled in
  // eventFilter.
  edtChapter->installEventFilter(this);
  btnChapter = new QPushButton(QStringLiteral("..."), this);
  btnChapter->setObjectName(QStringLiteral("btnChapter"));
  btnChapter->setFixedWidth(32);
  line(QStringLiteral("* 教材章节："), edtChapter, btnChapter);
  mmoComm = new QPlainTextEdit(this);
  mmoComm->setObjectName(QStringLiteral("mmoComm"));
  mmoComm->setFixedHeight(60);
  LimitAnsiBytes(mmoComm, 200);
  line(QStringLiteral("任务说明："), mmoComm);

  auto* choices = new QHBoxLayout;
  rbLastTemplate = new QRadioButton(QStringLiteral("使用上次模板"), this);
  rbLastTemplate->setObjectName(QStringLiteral("rbLastTemplate"));
  rbPackTemplate = new QRadioButton(QStringLiteral("使用备课包模板"), this);
  rbPackTemplate->setObjectName(QStringLiteral("rbPackTemplate"));
  rbRefPackage = new QRadioButton(QStringLiteral("参考已有备课包"), this);
  rbRefPackage->setObjectName(QStringLiteral("rbRefPackage"));
  for (QRadioButton* b : {rbLastTemplate, rbPackTemplate, rbRefPackage}) {
    // Toggles: a second click unticks, and none ticked means a blank task.
    b->setAutoExclusive(false);
    choices->addWidget(b);
    // With Qt's own exclusion off, ChoiceClicked has to untick the other two buttons itself.
    connect(b, &QRadioButton::clicked, this, [this, b] { ChoiceClicked(b); });
  }
  grid->addLayout(choices, row++, 1);
  edtChoice = new QLineEdit(this);
  edtChoice->setObjectName(QStringLiteral("edtChoice"));
  edtChoice->setReadOnly(true);
  edtChoice->setProperty("Tag", 0);
  btnSelect = new QPushButton(QStringLiteral("选择"), this);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  btnView = new QPushButton(QStringLiteral("查看"), this);
  btnView->setObjectName(QStringLiteral("btnView"));
  auto* choiceRow = new QHBoxLayout;
  choiceRow->addWidget(edtChoice, 1);
  choiceRow->addWidget(btnSelect);
  choiceRow->addWidget(btnView);
  grid->addLayout(choiceRow, row++, 1);
  // These three start hidden because no choice is ticked yet; UpdateChoiceVisibility and the
  // history code show them when needed.
  edtChoice->hide();
  btnSelect->hide();
  btnView->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnCreate = new QPushButton(kCreate, this);
  btnCreate->setObjectName(QStringLiteral("btnCreate"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnCreate);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, row++, 0, 1, 2);

  FillGradeSubjects();
  // idClicked comes from user clicks only. Code that ticks a button with setChecked must call
  // GradeSubjectChanged itself, as SelectGradeSubject and showEvent do.
  connect(rgGradeSubjectItems, &QButtonGroup::idClicked, this, [this] { GradeSubjectChanged(); });
  connect(btnChapter, &QPushButton::clicked, this, &TfrmPreTaskNew1::btnChapterClick);
  connect(btnSelect, &QPushButton::clicked, this, &TfrmPreTaskNew1::btnSelectClick);
  connect(btnView, &QPushButton::clicked, this, &TfrmPreTaskNew1::btnViewClick);
  connect(btnCreate, &QPushButton::clicked, this, &TfrmPreTaskNew1::btnCreateClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // textEdited is not sent for setText, so putting the last good name back does not start this
  // handler again.
  connect(edtTaskName, &QLineEdit::textEdited, this, [this](const QString& text) {
    // A refused character, typed or pasted, is dropped after its message.
    if (HasInvalidNameChars(text, false)) {
      MsgInfo(kInvalidNameText);
      edtTaskName->setText(lastGoodName_);
      return;
    }
    lastGoodName_ = text;
  });
  // Also follows names set by code, such as the chapter name filled in by btnChapterClick. Without
  // it, a later refused character would bring back an older text.
  connect(edtTaskName, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!HasInvalidNameChars(text, false)) lastGoodName_ = text;
  });
  // No button answers Enter from the fields: "..." (Qt's first auto-default) would open the chapter
  // picker from 任务名称 or 授课班级, and creating a task is too much for a stray Enter.
  fieldkeys::KeepFieldKeys(this, nullptr);
  // A dialog with a close box only keeps its size: window managers such as openbox offer the
  // maximise box to every window that can be resized, whatever its hints say.
  setFixedSize(QSize(620, 560).expandedTo(minimumSizeHint()));
}

TfrmPreTaskNew1::~TfrmPreTaskNew1() = default;

// Makes one radio button per grade and subject the teacher has, three to a row. The IDs travel in
// the "Value" property as "grade_subject", for example "3_2", which the other methods split again
// at the underscore.
void TfrmPreTaskNew1::FillGradeSubjects() {
  auto* g = new QGridLayout(rgGradeSubject);
  int i = 0;
  for (const rTeacherList& e : CurRuvUser.TeacherList) {
    auto* b = new QRadioButton(PlainCaption(GradeNameByID(GradeList, e.GradeID, false) +
                                            SubjectNameByID(SubjectList, e.SubjectID, false)),
                               rgGradeSubject);
    b->setObjectName(QStringLiteral("rgGradeSubject%1").arg(i));
    b->setProperty("Value", QStringLiteral("%1_%2").arg(e.GradeID).arg(e.SubjectID));
    rgGradeSubjectItems->addButton(b, i);
    g->addWidget(b, i / 3, i % 3);
    ++i;
  }
  // Up to twelve entries keep 80 pixels; 13 to 16 entries give 100, and 17 give 120, because (17 -
  // 12 + 3) / 4 is 2.
  int height = 80;
  // Beyond twelve items the group grows by 20 pixels per started group of four.
  if (i > 12) height += (i - 12 + 3) / 4 * 20;
  rgGradeSubject->setMinimumHeight(height);
  rgGradeSubject->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Empty when nothing is ticked. Callers split the result and read it with value(), so both IDs
// then come out as 0 rather than failing.
QString TfrmPreTaskNew1::SelectedGradeSubject() const {
  QAbstractButton* b = rgGradeSubjectItems->checkedButton();
  return b ? b->property("Value").toString() : QString();
}

// A value that matches no button changes nothing, so a history entry for a subject the teacher no
// longer has leaves the current selection alone.
void TfrmPreTaskNew1::SelectGradeSubject(const QString& value) {
  for (QAbstractButton* b : rgGradeSubjectItems->buttons())
    if (b->property("Value").toString() == value) {
      b->setChecked(true);
      GradeSubjectChanged();
      return;
    }
}

const rTeacherList* TfrmPreTaskNew1::SelectedTeacherEntry() const {
  QAbstractButton* b = rgGradeSubjectItems->checkedButton();
  if (!b) return nullptr;
  for (const rTeacherList& e : CurRuvUser.TeacherList)
    if (GradeNameByID(GradeList, e.GradeID, false) + SubjectNameByID(SubjectList, e.SubjectID, false) ==
        b->text())
      return &e;
  return nullptr;
}

void TfrmPreTaskNew1::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A dialog can be shown more than once, and loading the history again would overwrite what the
  // user has chosen since.
  if (shown_) return;
  shown_ = true;
  // A sole grade and subject leaves nothing to decide, so it is ticked for the user.
  if (rgGradeSubjectItems->buttons().size() == 1) {
    rgGradeSubjectItems->buttons().first()->setChecked(true);
    GradeSubjectChanged();
  }
  LoadTaskParamHistory();
}

// Clears text and ID as a pair; a leftover ID could otherwise be sent for a box that looks empty.
void TfrmPreTaskNew1::EmptyChoice() {
  edtChoice->clear();
  edtChoice->setProperty("Tag", 0);
}

void TfrmPreTaskNew1::SetChoice(const QString& text, qint64 id, const QString& hint) {
  edtChoice->setText(text);
  edtChoice->setProperty("Tag", id);
  edtChoice->setProperty("Hint", hint);
}

// The list is newest first, so the first hit is the latest template used for this grade and
// subject under any press. Entries without a template are passed over, so a later blank task does
// not hide an older template. The pointer is valid until TaskParamList is filled again.
const TaskParam* TfrmPreTaskNew1::HistoryTemplateFor(qint64 grade, qint64 subject) const {
  for (const TaskParam& p : TaskParamList)
    if (p.GradeID == grade && p.SubjectID == subject && p.TemplateID > 0 &&
        !p.TemplateName.trimmed().isEmpty())
      return &p;
  return nullptr;
}

void TfrmPreTaskNew1::LoadTaskParamHistory() {
  // Without loaded options the history counts as empty.
  TaskParamList = IniOptions ? ParseTaskParamHistory(IniOptions->iTaskParam) : TaskParams();
  auto none = [this] {
    rbLastTemplate->setEnabled(false);
    rbLastTemplate->setChecked(false);
    EmptyChoice();
    edtChoice->hide();
    btnView->hide();
  };
  if (TaskParamList.isEmpty()) return none();
  const TaskParam& first = TaskParamList.first();
  // The selection must come before the template below, because GradeSubjectChanged clears the
  // chapter and rewrites the template choice.
  if (first.GradeID > 0 && first.SubjectID > 0)
    SelectGradeSubject(QStringLiteral("%1_%2").arg(first.GradeID).arg(first.SubjectID));
  if (first.TemplateID > 0 && !first.TemplateName.trimmed().isEmpty()) {
    rbLastTemplate->setEnabled(true);
    rbLastTemplate->setChecked(true);
    rbPackTemplate->setChecked(false);
    rbRefPackage->setChecked(false);
    SetChoice(first.TemplateName, first.TemplateID, QStringLiteral("备课包模板"));
    btnSelect->hide();
    btnView->show();
    edtChoice->show();
  } else {
    none();
  }
}

void TfrmPreTaskNew1::GradeSubjectChanged() {
  // A chapter belongs to one grade and subject, so it is dropped even when a remembered template
  // is found.
  edtChapter->clear();
  edtChapter->setProperty("Tag", 0);
  const QStringList v = SelectedGradeSubject().split(QLatin1Char('_'));
  const qint64 grade = v.value(0).toLongLong(), subject = v.value(1).toLongLong();
  // A remembered template is offered at once and ticked, replacing any other choice made before.
  if (const TaskParam* p = HistoryTemplateFor(grade, subject)) {
    rbLastTemplate->setEnabled(true);
    rbLastTemplate->setChecked(true);
    rbPackTemplate->setChecked(false);
    rbRefPackage->setChecked(false);
    SetChoice(p->TemplateName, p->TemplateID, QStringLiteral("备课包模板"));
    btnSelect->hide();
    btnView->show();
    edtChoice->show();
  } else {
    // Whatever was chosen belongs to the grade and subject that were selected before: a template or
    // package picked for another grade must be picked again.
    rbLastTemplate->setEnabled(false);
    rbLastTemplate->setChecked(false);
    EmptyChoice();
    // A choice still ticked keeps its "选择", so that the box can be filled again.
    UpdateChoiceVisibility(rbPackTemplate->isChecked() ? rbPackTemplate
                           : rbRefPackage->isChecked() ? rbRefPackage
                                                       : nullptr);
  }
}

// Runs after Qt has toggled the button, so isChecked() is the new state. Ticking one choice
// unticks the others and drops their text, since a template ID and a package ID share the same
// box.
void TfrmPreTaskNew1::ChoiceClicked(QRadioButton* which) {
  if (which->isChecked()) {
    if (which == rbLastTemplate) {
      const QStringList v = SelectedGradeSubject().split(QLatin1Char('_'));
      // Looked up again at the click because the user may have unticked the button, and so emptied
      // the box, since it was last filled.
      const TaskParam* p = HistoryTemplateFor(v.value(0).toLongLong(), v.value(1).toLongLong());
      if (!p) {
        MsgInfo(QStringLiteral("没有记录上次使用的备课包模板！"));
        rbLastTemplate->setEnabled(false);
        rbLastTemplate->setChecked(false);
        EmptyChoice();
      } else {
        SetChoice(p->TemplateName, p->TemplateID, QStringLiteral("备课包模板"));
        rbPackTemplate->setChecked(false);
        rbRefPackage->setChecked(false);
      }
    } else {
      for (QRadioButton* other : {rbLastTemplate, rbPackTemplate, rbRefPackage})
        if (other != which) other->setChecked(false);
      EmptyChoice();
    }
  } else if (which == rbLastTemplate) {
    // Unticking either of the other two leaves the text as it is; creation and the history use it
    // only while a choice is ticked.
    EmptyChoice();
  }
  UpdateChoiceVisibility(which);
}

// "查看" goes with the last template and "选择" with the other two, while the text box shows whenever
// either button does. Pass null when no choice should offer "选择".
void TfrmPreTaskNew1::UpdateChoiceVisibility(QRadioButton* clicked) {
  btnView->setVisible(rbLastTemplate->isChecked());
  btnSelect->setVisible(clicked && (clicked == rbPackTemplate || clicked == rbRefPackage) &&
                        clicked->isChecked());
  // isVisibleTo asks whether a button would show together with the dialog. Plain isVisible would
  // be false for both before the dialog is on screen, and the box would be hidden wrongly.
  edtChoice->setVisible(btnView->isVisibleTo(this) || btnSelect->isVisibleTo(this));
}

bool TfrmPreTaskNew1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtChapter && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
    edtChapter->clear();
    edtChapter->setProperty("Tag", 0);
    // Returning true ends the key press here, so the line edit never sees it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmPreTaskNew1::btnChapterClick() {
  const rTeacherList* e = SelectedTeacherEntry();
  if (!e) {
    MsgInfo(QStringLiteral("请先选择年级学科，然后再选择教材章节！"));
    return;
  }
  // The newest history entry for this grade and subject supplies the press the picker opens with.
  QString press;
  for (const TaskParam& p : TaskParamList)
    if (p.GradeID == e->GradeID && p.SubjectID == e->SubjectID) {
      press = p.PressName;
      edtChapter->setProperty("Tag", p.ChapterID);
      break;
    }
  if (!frmPreSelectChapters) frmPreSelectChapters = new TfrmPreSelectChapters(this);
  TfrmPreSelectChapters* dlg = frmPreSelectChapters;
  // The picker gets its mode, subject, grade and current chapter before exec(), as the call does
  // not return until the user is done.
  dlg->OptSatate = sSelect;
  dlg->edtSubject->setText(SubjectNameByID(SubjectList, e->SubjectID, false));
  dlg->edtSubject->setProperty("Tag", e->SubjectID);
  dlg->edtGrade->setText(GradeNameByID(GradeList, e->GradeID, false));
  dlg->edtGrade->setProperty("Tag", e->GradeID);
  dlg->SelectChapterID = Tag(edtChapter);
  dlg->SelectChapterName = edtChapter->text();
  dlg->SelectPressName = press;
  if (!press.isEmpty()) dlg->SelectPublisher(press);
  // The QPointer is tested again because the picker may have been destroyed while exec() ran,
  // which would leave dlg dangling.
  if (dlg->exec() == QDialog::Accepted && frmPreSelectChapters) {
    edtChapter->setText(dlg->SelectChapterName);
    edtChapter->setProperty("Tag", dlg->SelectChapterID);
    // The tooltip is also where the press name is stored: SaveTaskParamHistory reads it back from
    // there.
    SetPlainToolTip(edtChapter, dlg->SelectPressName);
    // A name the user has already typed is never replaced.
    if (edtTaskName->text().trimmed().isEmpty()) edtTaskName->setText(dlg->SelectChapterName);
  }
  // A new picker is made for every click. Deleting is harmless if the pointer has already become
  // null.
  delete frmPreSelectChapters.data();
  frmPreSelectChapters.clear();
}

// Shared by "选择" and "查看"; returns false and changes nothing when the picker is cancelled. Each ID
// is passed on only if its system parameter is enabled, otherwise 0 goes in its place.
bool TfrmPreTaskNew1::PickTemplate(qint64 grade, qint64 subject, bool view) {
  TfrmPreTempPacks picker(this);
  picker.UsePickerSettings(Tag(edtChoice), edtChoice->text());
  picker.SelectGradeID = SystemParamEnabled(QStringLiteral("TempPacks_Grade")) ? grade : 0;
  picker.SelectSubjectID = SystemParamEnabled(QStringLiteral("TempPacks_Subject")) ? subject : 0;
  picker.SelectLessonID = SystemParamEnabled(QStringLiteral("CreateTask_PacksTemp"))
                              ? LessonTypeIDByName(cbbLessonType->currentText())
                              : 0;
  if (view) picker.btnClose->setText(QStringLiteral("取消"));
  if (picker.exec() != QDialog::Accepted) return false;
  // Must run before SetChoice overwrites the Tag it compares with. Picking the same template again
  // leaves "使用上次模板" ticked, while a different one is no longer the last template and moves the
  // tick to "使用备课包模板".
  if (view && picker.SelectTemplateID != Tag(edtChoice)) {
    rbPackTemplate->setChecked(true);
    rbLastTemplate->setChecked(false);
    rbRefPackage->setChecked(false);
  }
  SetChoice(picker.SelectTemplateName, picker.SelectTemplateID, QStringLiteral("备课包模板"));
  // A pick that ticked "使用备课包模板" shows its box and "选择" as a click on that choice does.
  UpdateChoiceVisibility(rbPackTemplate->isChecked() ? rbPackTemplate : nullptr);
  return true;
}

void TfrmPreTaskNew1::btnSelectClick() {
  if (!rgGradeSubjectItems->checkedButton()) return MsgInfo(QStringLiteral("请先选择年级学科！"));
  if (cbbLessonType->currentText().isEmpty()) return MsgInfo(QStringLiteral("请先选择课程类型！"));
  const rTeacherList* e = SelectedTeacherEntry();
  if (rbRefPackage->isChecked()) {
    // Carries values both ways: the form's current state goes in, and the chosen package's name
    // and ID are read from it afterwards.
    TPackSearchPick pick;
    pick.GradeID = e ? e->GradeID : 0;
    pick.SubjectID = e ? e->SubjectID : 0;
    pick.ClassTypeID = LessonTypeIDByName(cbbLessonType->currentText());
    pick.PackageID = Tag(edtChoice);
    pick.PackageName = edtChoice->text();
    pick.PackType = cbbPackType->currentText();
    pick.SubjectName = e ? SubjectNameByID(SubjectList, e->SubjectID, false) : QString();
    pick.GradeName = e ? GradeNameByID(GradeList, e->GradeID, false) : QString();
    pick.LessonType = cbbLessonType->currentText();
    pick.ChapterID = Tag(edtChapter);
    pick.ChapterName = edtChapter->text();
    // The default picker is set only if none was assigned before, so another one can be put in its
    // place.
    if (!PickReferencePackage) PickReferencePackage = PickWithPackageSearch;
    if (PickReferencePackage(this, pick))
      SetChoice(pick.PackageName, pick.PackageID, QStringLiteral("备课包"));
  } else if (rbPackTemplate->isChecked()) {
    if (!e || e->GradeID <= 0 || e->SubjectID <= 0)
      return MsgError(QStringLiteral("未能正确取到选择的年级学科ID！"));
    PickTemplate(e->GradeID, e->SubjectID, false);
  }
}

// Reads the IDs from the ticked button's "Value" and not from the teacher list. An ID below 1
// stops here with a message instead of opening the picker.
void TfrmPreTaskNew1::btnViewClick() {
  if (!rgGradeSubjectItems->checkedButton()) return MsgInfo(QStringLiteral("请先选择年级学科！"));
  if (cbbLessonType->currentText().isEmpty()) return MsgInfo(QStringLiteral("请先选择课程类型！"));
  const QStringList v = SelectedGradeSubject().split(QLatin1Char('_'));
  const qint64 grade = v.value(0).toLongLong(), subject = v.value(1).toLongLong();
  if (grade < 1 || subject < 1) return MsgError(QStringLiteral("未能正确取到选择的年级学科ID！"));
  PickTemplate(grade, subject, true);
}

// A snapshot of the form for the widget-free check. The spin box is read as text, so that an empty
// field could be noticed.
TNewTaskInput TfrmPreTaskNew1::Input() const {
  TNewTaskInput in;
  in.Name = edtTaskName->text();
  in.PackType = cbbPackType->currentText();
  in.HasGradeSubject = rgGradeSubjectItems->checkedButton() != nullptr;
  in.ChapterText = edtChapter->text();
  in.ChapterTag = Tag(edtChapter);
  in.ClassHours = spnClassHour->text();
  in.Class = edtClass->text();
  in.LessonType = cbbLessonType->currentText();
  in.Comment = mmoComm->toPlainText();
  in.Choice = rbLastTemplate->isChecked()   ? TChoice::LastTemplate
              : rbPackTemplate->isChecked() ? TChoice::PackTemplate
              : rbRefPackage->isChecked()   ? TChoice::RefPackage
                                            : TChoice::None;
  in.ChoiceText = edtChoice->text();
  in.ChoiceTag = Tag(edtChoice);
  return in;
}

bool TfrmPreTaskNew1::ValidateNewTask() {
  // The namespace is needed because this method has the same name and would hide the free
  // function.
  const TNewTaskCheck c = newtask::ValidateNewTask(Input());
  if (c.Focus == TField::None) return true;
  MsgInfo(c.Message);
  QWidget* focus = nullptr;
  switch (c.Focus) {
    case TField::Name:
      focus = edtTaskName;
      break;
    case TField::PackType:
      focus = cbbPackType;
      break;
    case TField::GradeSubject:
      focus = rgGradeSubject;
      break;
    case TField::Chapter:
      // The chapter box is read-only, so the focus goes to the button that fills it.
      focus = btnChapter;
      break;
    case TField::ClassHour:
      focus = spnClassHour;
      break;
    case TField::Class:
      focus = edtClass;
      break;
    case TField::LessonType:
      focus = cbbLessonType;
      break;
    case TField::Comment:
      focus = mmoComm;
      break;
    case TField::Choice:
      focus = edtChoice;
      break;
    case TField::None:
      break;
  }
  // The choice box may be hidden, and focus is moved only to a field the user can see.
  if (focus && focus->isVisible()) focus->setFocus();
  return false;
}

// Undoes the waiting state set by btnCreateClick. An exit that skips this would leave the button
// disabled.
void TfrmPreTaskNew1::Idle() {
  btnCreate->setText(kCreate);
  btnCreate->setEnabled(true);
}

// Collects the form into a task, validates it and then follows one of three paths. Failures show a
// message and go through Idle; success ends in OpenNewTask, either directly or from event() after
// a copy.
void TfrmPreTaskNew1::btnCreateClick() {
  newTaskID = 0;
  btnCreate->setText(kWait);
  btnCreate->setEnabled(false);
  // Painted at once, because the server calls below keep the event loop from drawing the waiting
  // text.
  btnCreate->repaint();
  const rTeacherList* e = SelectedTeacherEntry();
  rTask t;
  t.PreparingName = edtTaskName->text().trimmed();
  t.PreparingComm = mmoComm->toPlainText().trimmed();
  t.Creater = t.Master = CurUserInfo.ID;
  t.CreaterName = t.MasterName = QStringLiteral("admin");
  t.ResourceKind = 1;
  t.CreateTime = t.CommitTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  t.Enabled = 1;
  if (e) {
    t.Subject = e->SubjectID;
    t.SubjectName = SubjectNameByID(SubjectList, e->SubjectID, false);
    t.Grade = e->GradeID;
    t.GradeName = GradeNameByID(GradeList, e->GradeID, false);
  }
  // Both the ID and the text must be there, otherwise 0 is sent. That is the normal case for a
  // "学期" task, which needs no chapter.
  t.Chapters = Tag(edtChapter) >= 1 && !edtChapter->text().trimmed().isEmpty() ? Tag(edtChapter) : 0;
  t.ChaptersName = edtChapter->text().trimmed();
  t.PackType = PackTypeIDByName(PackTypeList, cbbPackType->currentText().trimmed());
  t.ClassHour = spnClassHour->value();
  t.PreparClass = edtClass->text().trimmed();
  t.ClassTypes = LessonTypeIDByName(cbbLessonType->currentText());
  const bool byTemplate = rbLastTemplate->isChecked() || rbPackTemplate->isChecked();
  t.TemplateID = byTemplate ? Tag(edtChoice) : 0;
  // Nothing has been sent up to this point, so a refused form leaves no trace on the server.
  if (!ValidateNewTask()) return Idle();

  QString error;
  // With a template a single call creates the task, and no lesson plan entry is added from here.
  if (byTemplate) {
    const qint64 id = RuvApi.CreateTaskByTemplate(t, error);
    if (id < 1) {
      MsgError(QStringLiteral("创建备课任务失败！") + kRuvErrorSeparator + error);
      return Idle();
    }
    newTaskID = id;
    return OpenNewTask();
  }
  if (rbRefPackage->isChecked() && Tag(edtChoice) > 0) {
    rTaskParam p;
    p.packageID = Tag(edtChoice);
    p.userID = CurUserInfo.ID;
    const qint64 id = RuvApi.CreateTaskByPackageID(p, error);
    if (id < 1) {
      MsgError(QStringLiteral("根据已有备课包ID生成备课任务失败！") + kRuvErrorSeparator + error);
      return Idle();
    }
    newTaskID = id;
    // The task was made from the reference package, so the form's own name, class, chapter and so
    // on are written over it in a second call, which needs the new ID.
    t.ID = id;
    if (!RuvApi.UpdateTaskPackage(t, error)) {
      MsgError(QStringLiteral("更新备课任务详情失败！") + kRuvErrorSeparator + error);
      return Idle();
    }
    rTask plan;
    // Asks for the details of the reference package, not of the new task, to find the lesson plan
    // file to copy.
    if (!RuvApi.GetResourceDetailByTaskID(Tag(edtChoice), plan, error)) {
      MsgError(QStringLiteral("获取参考包教案信息失败！") + kRuvErrorSeparator + error);
      return Idle();
    }
    // The plan is copied only if it has a file of its own. If the source is missing or is the
    // template itself, the task opens straight away.
    if (plan.SOURCEID > 0 && plan.SOURCEID != plan.TemplateID) {
      // The new ID goes into the file name: task "A" with ID 52 gives "A_教案_52.rvf".
      CopyReferenceLessonPlan(plan.SOURCEID, t.PreparingName + QStringLiteral("_教案_") +
                                                 QString::number(newTaskID) + QStringLiteral(".rvf"));
      // Returns without Idle on purpose: the button keeps waiting until event() hears the end of
      // the copy. If the copy could not start, CopyReferenceLessonPlan has already called Idle.
      return;
    }
    return OpenNewTask();
  }
  const qint64 id = RuvApi.CreateTaskPackage(t, error);
  if (id < 1) {
    MsgError(QStringLiteral("创建备课任务失败！") + kRuvErrorSeparator + error);
    return Idle();
  }
  newTaskID = id;
  rTask plan;
  // A blank task starts with one "教案" entry, tied to the task through ParentID, so the task has to
  // be created first.
  plan.ParentID = id;
  plan.PreparingName = QStringLiteral("教案");
  plan.Creater = plan.Master = CurUserInfo.ID;
  plan.ResourceKind = 10;
  plan.UsingPhase = 0;
  plan.LevelSeq = 1;
  plan.CreateMethod = 1;
  plan.SOURCEID = 0;
  plan.TemplateID = 0;
  if (RuvApi.CreateTaskResource(plan, error) < 1) {
    MsgError(QStringLiteral("创建备课任务内容失败！") + kRuvErrorSeparator + error);
    return Idle();
  }
  OpenNewTask();
}

// Gets an identity for the copy from the server and starts the transfer. True means only that it
// has started; the result arrives later as events sent to this dialog.
bool TfrmPreTaskNew1::CopyReferenceLessonPlan(qint64 sourceId, const QString& fileName) {
  QString error, identity;
  if (!ResApi.PreUpdateResource(TInt64s{sourceId}, error, identity, 0)) {
    MsgError(error);
    Idle();
    return false;
  }
  // Set before the transfer starts, because event() ignores reports while the identity is empty or
  // the copy is marked as handled. Resetting the mark lets a second attempt be heard.
  newTaskIdentity = identity;
  newSourceFileName = fileName;
  copyHandled_ = false;
  QString copyError;
  if (!TransCopyFile(identity, fileName, IniOptions ? IniOptions->iSvrIP : QString(),
                     IniOptions ? IniOptions->iSvrPort : 0, this, &copyError)) {
    newTaskIdentity.clear();
    Idle();
    return false;
  }
  return true;
}

// The identity is cleared before the message box opens, since the box runs its own event loop and
// late reports could arrive there. An empty error shows no box.
void TfrmPreTaskNew1::CopyEnded(const QString& error) {
  newTaskIdentity.clear();
  Idle();
  if (!error.isEmpty()) MsgError(error);
}

bool TfrmPreTaskNew1::event(QEvent* e) {
  if (e->type() != WM_TRANSFER_PROGRESS) return QDialog::event(e);
  auto* p = static_cast<TTransferProgressEvent*>(e);
  // A copy may report several results; only the first completion counts, and a failed copy ends
  // the wait with its reason.
  if (newTaskIdentity.isEmpty() || copyHandled_) return true;
  if (p->progress == TTransferProgressEvent::Failed) {
    copyHandled_ = true;
    CopyEnded(p->error);
    return true;
  }
  // Reports of progress short of the end are taken and ignored.
  if (p->progress != TTransferProgressEvent::Finished) return true;
  // Marked before the server calls, so a repeated completion cannot register the file twice.
  copyHandled_ = true;
  TUploadData data;
  UploadData d;
  d.Title = newSourceFileName;
  d.ResourceSize = 0;
  d.TaskIdentity = newTaskIdentity;
  data.append(d);
  QString error;
  // The list is filled in by the call: the ID read afterwards is that of the copied resource, and
  // without a positive one there is nothing to link.
  if (!ResApi.CompleteUploadResource(data, error) || data.isEmpty() || data.first().ID <= 0) {
    CopyEnded(QString());
    return true;
  }
  // Only the task ID and the new resource ID are filled in, which is what links the copied plan to
  // the task.
  rTask t;
  t.ID = newTaskID;
  t.SOURCEID = data.first().ID;
  if (!RuvApi.UpdateResourceID(t, error)) {
    MsgError(QStringLiteral("更新教案对应的资源ID失败！"));
    CopyEnded(QString());
    return true;
  }
  // OpenNewTask runs a window with its own event loop, so the identity goes first and late reports
  // are dropped.
  newTaskIdentity.clear();
  OpenNewTask();
  return true;
}

// Records the grade, subject, press, chapter and template of the task just created, for the next
// time the dialog opens. Without a chapter the press stays empty, and such entries replace each
// other in the history.
void TfrmPreTaskNew1::SaveTaskParamHistory() {
  TaskParam p;
  const QStringList v = SelectedGradeSubject().split(QLatin1Char('_'));
  p.GradeID = v.value(0).toLongLong();
  p.SubjectID = v.value(1).toLongLong();
  if (!edtChapter->text().trimmed().isEmpty()) {
    p.PressName = PlainToolTip(edtChapter);
    p.ChapterID = Tag(edtChapter);
  }
  // A reference package is not stored, because the box then holds a package ID that must not come
  // back as a template.
  if ((rbLastTemplate->isChecked() || rbPackTemplate->isChecked()) &&
      !edtChoice->text().trimmed().isEmpty()) {
    p.TemplateName = edtChoice->text();
    p.TemplateID = Tag(edtChoice);
  }
  if (!IniOptions) return;
  IniOptions->iTaskParam = PutTaskParamFirst(IniOptions->iTaskParam, p);
  UpdateRuvUserConfig(*IniOptions, CurUserInfo.ID);
}

// Every successful path ends here, with newTaskID already set. The history is saved first, while
// the form still holds the values used.
void TfrmPreTaskNew1::OpenNewTask() {
  SaveTaskParamHistory();
  // Created without a parent, so it has to be deleted below once it closes.
  if (!frmPreTaskInfo) frmPreTaskInfo = new TfrmPreTaskInfo;
  TfrmPreTaskInfo* info = frmPreTaskInfo;
  info->lblTaskState->setText(TfrmPreTaskInfo::kStateRunning);
  info->btnExportPacks->hide();
  info->btnLoadPacks->hide();
  info->OptState = sNormal;
  info->CurrentTaskID = newTaskID;
  // The button is restored before the task window blocks in exec().
  Idle();
  // This dialog may be destroyed while the task window is open. After exec() no member may be
  // touched until self has been tested.
  QPointer<TfrmPreTaskNew1> self = this;
  info->exec();
  delete frmPreTaskInfo.data();
  frmPreTaskInfo.clear();
  if (!self) return;
  accept();
  // Called after accept(), and only if a handler has been set.
  if (ShowTaskPage) ShowTaskPage();
}
