/*
 * Lists the lesson templates that a query returns, shows the sections and ranges of the clicked
 * one, and adds, edits, deletes, shares or re-ranges them through the server. With SelectTemplate
 * set, the same window is a picker that ends in Confirm. The Select fields must be set before the
 * first show, because Prepare reads them once. After a successful change LoadList rebuilds the
 * rows, and the row concerned is found again by its ID, never by an old pointer. The smaller edit
 * dialog only collects and validates a name and sections; its opener stores them.
 */
#include "UnitPreTempLesson.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AnsiCodec.h"
#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTemplateSteps.h"
#include "UnitSetupTemplateRange.h"
#include "uColumnFit.h"
#include "uFieldKeys.h"

namespace {

// Hidden column with the template ID as text. IdOf reads it back, which ties a row to its record
// in TempList.
constexpr int kIdColumn = 5;

// The text that Add offers for a new template, one section a line. The entries must stay distinct,
// or Validate would refuse the untouched default as repeated.
const QStringList kDefaultSections = {"教学目标", "教学重点",     "教学难点",    "教学准备",       "教学内容",
                                      "板书设计", "教学方法",     "教学工具",    "进程和时间分配", "教学过程",
                                      "教师活动", "学生活动",     "设计意图",    "课堂练习",       "作业布置",
                                      "学情分析", "教学环境分析", "教学思想理念"};

using templatesteps::Now;
using templatesteps::WithReason;

}  // namespace

// Returns the reason against an operation, or an empty string when it may go on. The order matters
// because only the first reason is shown: the ticks come first, then ownership, sharing and admin
// rights. With one row ticked but another one current, ticked is 1 and selectedTicked is false, so
// Edit asks for a tick.
QString LessonTemplateRefusal(TTemplateOp op, int ticked, bool selectedTicked, bool owner, bool shared,
                              bool admin) {
  switch (op) {
    case TTemplateOp::Edit:
      if (ticked >= 2) return QStringLiteral("一次只允许勾选一个教案模板进行编辑操作！");
      if (!selectedTicked) return QStringLiteral("请勾选需要编辑的教案模板！");
      if (!owner) return QStringLiteral("不允许编辑其他用户创建的教案模板！");
      if (shared && !admin) return QStringLiteral("编辑已共享的教案模板需要管理员权限！");
      return {};
    case TTemplateOp::Share:
      if (ticked >= 2) return QStringLiteral("一次只允许勾选一个教案模板进行共享操作！");
      if (!selectedTicked) return QStringLiteral("请勾选需要共享的教案模板！");
      if (shared) return QStringLiteral("该教案模板已共享不需要再次共享！");
      if (!admin) return QStringLiteral("共享教案模板需要管理员权限！");
      return {};
    case TTemplateOp::UnShare:
      if (ticked >= 2) return QStringLiteral("一次只允许勾选一个教案模板进行取消共享操作！");
      if (!selectedTicked) return QStringLiteral("请勾选需要取消共享的教案模板！");
      if (!owner) return QStringLiteral("不允许取消其他用户共享的教案模板！");
      if (!admin) return QStringLiteral("取消共享教案模板需要管理员权限！");
      if (!shared) return QStringLiteral("该教案模板未共享不需要取消共享！");
      return {};
    case TTemplateOp::Range:
      if (ticked >= 2) return QStringLiteral("一次只允许勾选一个教案模板调整适用范围！");
      // Range looks at the number of ticks and not at selectedTicked, because Refusal judges the
      // ticked row here even when another row is current.
      if (ticked == 0) return QStringLiteral("请勾选一个教案模板再调整适用范围！");
      if (!owner) return QStringLiteral("不允许调整其他用户创建的教案模板的适用范围！");
      if (shared && !admin) return QStringLiteral("调整已共享的教案模板的适用范围需要管理员权限！");
      return {};
  }
  return {};
}

// One section for each line that is not blank. The lines are not trimmed: "A", an empty line and "
// B" give the two sections "A" and " B".
lTemplateContent SectionsOf(const QString& text) {
  lTemplateContent out;
  for (const QString& line : text.split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) out.append({line, 0});
  return out;
}

// ---- Edit dialog ----

TfrmPreTempLessonEdit::TfrmPreTempLessonEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreTempLessonEdit"));
  resize(420, 480);
  auto* layout = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("模板名称："), this));
  edtName = new QLineEdit(QStringLiteral("教案模板编辑1"), this);
  edtName->setObjectName(QStringLiteral("edtName"));
  nameRow->addWidget(edtName, 1);
  layout->addLayout(nameRow);
  mmoContent = new QPlainTextEdit(this);
  mmoContent->setObjectName(QStringLiteral("mmoContent"));
  mmoContent->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Keys reach the text box itself while mouse events reach its viewport, so eventFilter has to be
  // installed on both.
  mmoContent->installEventFilter(this);
  mmoContent->viewport()->installEventFilter(this);
  layout->addWidget(mmoContent, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSave = new QPushButton(QStringLiteral("保存"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // The name stays within 50 code-page bytes while typing, never splitting a double-byte character.
  connect(edtName, &QLineEdit::textEdited, this, [this](const QString& text) {
    // textEdited fires for typing and pasting but not for setText, so the correction below does
    // not call this handler again. setText moves the caret to the end, which is why the old
    // position is put back, limited to the shortened text.
    if (Ansi::ByteLength(text) <= kMaxNameBytes) return;
    const int caret = edtName->cursorPosition();
    edtName->setText(Ansi::ToUnicode(Ansi::CutToBytes(Ansi::FromUnicode(text), kMaxNameBytes)));
    edtName->setCursorPosition(qMin(caret, int(edtName->text().size())));
  });
  connect(btnSave, &QPushButton::clicked, this, &TfrmPreTempLessonEdit::Save);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the first refusal, or an empty string. The name is measured trimmed, as Add and Edit
// store it trimmed. Save compares the result with the message constants to choose the box to
// focus, so a new message about the name must be added to that comparison too.
QString TfrmPreTempLessonEdit::Validate(const QString& name, const QString& sections) {
  if (name.trimmed().isEmpty()) return kNoName;
  if (Ansi::ByteLength(name.trimmed()) > kMaxNameBytes) return kNameTooLong;
  if (sections.trimmed().isEmpty()) return kNoContent;
  QSet<QString> seen;
  // Lines are compared as they stand: the same words with other spacing are another section.
  for (const rTemplateContent& c : SectionsOf(sections)) {
    if (seen.contains(c.Topic)) return kRepeated;
    seen.insert(c.Topic);
  }
  return {};
}

// The dialog is accepted only after Validate passes, so the openers use the two texts without
// checking them again.
void TfrmPreTempLessonEdit::Save() {
  const QString refusal = Validate(edtName->text(), mmoContent->toPlainText());
  if (refusal.isEmpty()) {
    accept();
    return;
  }
  MsgInfo(refusal);
  if (refusal == kNoName || refusal == kNameTooLong)
    edtName->setFocus();
  else
    mmoContent->setFocus();
}

// Swaps the text of the caret's line with that of its neighbour, upwards for a negative direction.
// On the first or last line there is no neighbour and nothing happens. With lines "A" and "B" and
// the caret in "A", moving down gives "B", "A" and selects the second line, so that pressing the
// key again carries "A" further.
void TfrmPreTempLessonEdit::MoveCaretLine(int direction) {
  QTextCursor cursor = mmoContent->textCursor();
  const QTextBlock block = cursor.block();
  const QTextBlock other = direction < 0 ? block.previous() : block.next();
  if (!other.isValid()) return;
  // Both texts are copied before the first replacement, which would otherwise overwrite one of
  // them.
  const QString mine = block.text(), theirs = other.text();
  QTextCursor edit(mmoContent->document());
  // The edit block makes the two replacements a single undo step.
  edit.beginEditBlock();
  for (const auto& [b, text] : {std::pair{block, theirs}, std::pair{other, mine}}) {
    edit.setPosition(b.position());
    // A block's length counts its separator, so a line of four characters has length 5 and the
    // selection must end one earlier, or the two lines would merge. The position is read inside
    // the loop because the first replacement may have shifted the second block.
    edit.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    edit.insertText(text);
  }
  edit.endEditBlock();
  SelectMemoLine(mmoContent, other.blockNumber());
}

// Up and Down do not move the caret: the press moves the line and is swallowed. PageUp and
// PageDown keep their normal effect, and the line they land on is selected on release, as it is
// after a mouse click.
bool TfrmPreTempLessonEdit::eventFilter(QObject* watched, QEvent* e) {
  if (watched == mmoContent && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      MoveCaretLine(key == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  if (watched == mmoContent && e->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down)
      SelectMemoCaretLine(mmoContent);
  }
  if (watched == mmoContent->viewport() && e->type() == QEvent::MouseButtonRelease)
    SelectMemoCaretLine(mmoContent);
  return QDialog::eventFilter(watched, e);
}

// ---- Template list ----

TfrmPreTempLesson::TfrmPreTempLesson(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreTempLesson"));
  setWindowTitle(QStringLiteral("教案模板管理"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(820, 540);
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* listGroup = new QGroupBox(QStringLiteral("模板列表"), this);
  auto* listLayout = new QVBoxLayout(listGroup);
  chkAll = new QCheckBox(QStringLiteral("全选"), listGroup);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  listLayout->addWidget(chkAll);
  lvTempLesson = new QTreeWidget(listGroup);
  lvTempLesson->setObjectName(QStringLiteral("lvTempLesson"));
  lvTempLesson->setColumnCount(6);
  // The column order is a contract: Owner reads column 3, Shared column 4, IdOf column 5, and the
  // name is taken from column 2. Moving a column means changing those methods and LoadList
  // together.
  lvTempLesson->setHeaderLabels({QString(), QStringLiteral("序号"), QStringLiteral("模板名称"),
                                 QStringLiteral("创建者"), QStringLiteral("共享范围"), QString()});
  lvTempLesson->setColumnHidden(kIdColumn, true);
  lvTempLesson->setRootIsDecorated(false);
  lvTempLesson->setColumnWidth(0, 28);
  // Names, creators and "共享范围" shown whole; the name takes the spare room. The check box column
  // keeps the width the window gives it (none while the list is a picker).
  FitColumns(lvTempLesson, 2, {0});
  listLayout->addWidget(lvTempLesson);
  body->addWidget(listGroup, 3);
  auto* right = new QVBoxLayout;
  auto* contentGroup = new QGroupBox(QStringLiteral("模板节点内容"), this);
  mmoTempContent = new QPlainTextEdit(contentGroup);
  mmoTempContent->setObjectName(QStringLiteral("mmoTempContent"));
  mmoTempContent->setReadOnly(true);
  (new QVBoxLayout(contentGroup))->addWidget(mmoTempContent);
  auto* rangeGroup = new QGroupBox(QStringLiteral("适用范围"), this);
  lvRangeList = new QTreeWidget(rangeGroup);
  lvRangeList->setObjectName(QStringLiteral("lvRangeList"));
  SetupRangeList(lvRangeList);
  (new QVBoxLayout(rangeGroup))->addWidget(lvRangeList);
  right->addWidget(contentGroup, 2);
  right->addWidget(rangeGroup, 1);
  body->addLayout(right, 2);
  layout->addLayout(body, 1);

  auto* bottom = new QHBoxLayout;
  sPanel2 = new QWidget(this);
  sPanel2->setObjectName(QStringLiteral("sPanel2"));
  auto* bar = new QHBoxLayout(sPanel2);
  bar->setContentsMargins(0, 0, 0, 0);
  const auto button = [&](QWidget* owner, QBoxLayout* into, const char* name, const QString& text) {
    auto* b = new QPushButton(text, owner);
    b->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // that nobody aimed at.
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
  };
  btnAdd = button(sPanel2, bar, "btnAdd", QStringLiteral("增加"));
  btnEdit = button(sPanel2, bar, "btnEdit", QStringLiteral("编辑"));
  btnDelete = button(sPanel2, bar, "btnDelete", QStringLiteral("删除"));
  btnShare = button(sPanel2, bar, "btnShare", QStringLiteral("共享"));
  btnUnShare = button(sPanel2, bar, "btnUnShare", QStringLiteral("取消共享"));
  btnRange = button(sPanel2, bar, "btnRange", QStringLiteral("适用范围"));
  // Hidden until Prepare knows whether the user is an admin.
  btnShare->hide();
  btnUnShare->hide();
  bottom->addWidget(sPanel2);
  bottom->addStretch();
  btnOK = button(this, bottom, "btnOK", QStringLiteral("确定"));
  btnClose = button(this, bottom, "btnClose", QStringLiteral("关闭"));
  btnOK->hide();
  layout->addLayout(bottom);

  // A click anywhere on a row both toggles its tick and shows its content.
  connect(lvTempLesson, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    ToggleRow(item);
    if (!applyingAll_) ShowTemplate(item);
  });
  // clicked fires for the user only and not for setChecked, so ToggleRow and LoadList can set this
  // box without ticking or clearing the rows.
  connect(chkAll, &QCheckBox::clicked, this, [this](bool tick) {
    applyingAll_ = true;
    for (int i = 0; i < lvTempLesson->topLevelItemCount(); ++i)
      SetTicked(lvTempLesson->topLevelItem(i), tick);
    applyingAll_ = false;
  });
  connect(btnAdd, &QPushButton::clicked, this, &TfrmPreTempLesson::Add);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmPreTempLesson::Edit);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmPreTempLesson::Delete);
  connect(btnShare, &QPushButton::clicked, this, [this] { Share(true); });
  connect(btnUnShare, &QPushButton::clicked, this, [this] { Share(false); });
  connect(btnRange, &QPushButton::clicked, this, &TfrmPreTempLesson::Ranges);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPreTempLesson::Confirm);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmPreTempLesson::Admin() const {
  return IsTemplateAdmin(CurRuvUser.UserPower);
}
bool TfrmPreTempLesson::Owner(const QTreeWidgetItem* item) const {
  return item && item->text(3) == CurUserInfo.RealName;
}
// Any text other than kNotShared counts as shared, so LoadList must write exactly that constant
// for an unshared template. A null row is neither shared nor owned.
bool TfrmPreTempLesson::Shared(const QTreeWidgetItem* item) const {
  return item && item->text(4) != kNotShared;
}
qint64 TfrmPreTempLesson::IdOf(const QTreeWidgetItem* item) const {
  return item ? item->text(kIdColumn).toLongLong() : 0;
}
// A picker's rows have no check boxes, so nothing counts as ticked there.
bool TfrmPreTempLesson::Ticked(const QTreeWidgetItem* item) const {
  return item && !SelectTemplate && item->checkState(0) == Qt::Checked;
}

// Skipped in a picker, where setting a check state would make a box appear. Selecting the row does
// not make it the current one, so callers that need that call setCurrentItem themselves.
void TfrmPreTempLesson::SetTicked(QTreeWidgetItem* item, bool ticked) {
  if (!item || SelectTemplate) return;
  item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  if (ticked) item->setSelected(true);
}

// The pointer goes into TempList and must not be used after the next LoadList. It is null for an
// unknown ID.
const rTemplate* TfrmPreTempLesson::TemplateOf(qint64 id) const {
  for (const rTemplate& t : TempList.List)
    if (t.ID == id) return &t;
  return nullptr;
}

QTreeWidgetItem* TfrmPreTempLesson::RowOf(qint64 templateId) const {
  for (int i = 0; i < lvTempLesson->topLevelItemCount(); ++i)
    if (IdOf(lvTempLesson->topLevelItem(i)) == templateId) return lvTempLesson->topLevelItem(i);
  return nullptr;
}

QList<QTreeWidgetItem*> TfrmPreTempLesson::TickedRows() const {
  QList<QTreeWidgetItem*> out;
  for (int i = 0; i < lvTempLesson->topLevelItemCount(); ++i)
    if (Ticked(lvTempLesson->topLevelItem(i))) out << lvTempLesson->topLevelItem(i);
  return out;
}

void TfrmPreTempLesson::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!prepared_) Prepare();
}

// Runs once, at the first show, so changing SelectTemplate or the grade, subject and lesson IDs
// later has no effect on the query or the layout.
void TfrmPreTempLesson::Prepare() {
  prepared_ = true;
  TemplateListParam = TemplateListQuery(1, SelectGradeID, SelectSubjectID, SelectLessonID);
  if (SelectTemplate) {
    sPanel2->hide();
    chkAll->hide();
    lvTempLesson->header()->setMinimumSectionSize(0);
    lvTempLesson->setColumnWidth(0, 0);
    btnOK->show();
    // A picker ends with the chosen template on Enter.
    fieldkeys::KeepFieldKeys(this, btnOK);
    btnClose->setText(QStringLiteral("取消"));
  } else {
    // Managing templates has no default: Enter presses the focused button and nothing else.
    fieldkeys::KeepFieldKeys(this, nullptr);
  }
  btnShare->setVisible(Admin());
  btnUnShare->setVisible(Admin());
  if (LoadList() && lvTempLesson->topLevelItemCount() > 0) {
    QTreeWidgetItem* first = lvTempLesson->topLevelItem(0);
    // The earlier choice is preselected only if it is still in the list; otherwise the first row
    // stands in.
    if (SelectTemplate && SelectTemplateID > 0 && RowOf(SelectTemplateID)) first = RowOf(SelectTemplateID);
    lvTempLesson->setCurrentItem(first);
    ShowTemplate(first);
  }
}

// Fetches first and clears afterwards, so a failed fetch returns false with the old rows still on
// screen. On success every row is new and unticked, and row pointers taken before are dangling.
bool TfrmPreTempLesson::LoadList() {
  if (!templatesteps::LoadTemplateList(TemplateListParam, TempList)) return false;
  mmoTempContent->clear();
  lvRangeList->clear();
  lvTempLesson->clear();
  int n = 0;
  for (const rTemplate& t : TempList.List) {
    auto* item = new QTreeWidgetItem(
        lvTempLesson, QStringList{QString(), QString::number(++n), t.Name, t.UserName,
                                  t.ShareDeptID == 0 ? kNotShared : t.ShareDeptName, QString::number(t.ID)});
    // ItemIsUserCheckable is left out on purpose of the click handling: with it, Qt would toggle
    // the box on a click and ToggleRow would toggle it straight back.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (!SelectTemplate) item->setCheckState(0, Qt::Unchecked);
  }
  chkAll->setChecked(false);
  return true;
}

// An admin sees one of the two buttons, whichever fits the row. For other users both stay hidden
// as Prepare left them.
void TfrmPreTempLesson::FollowShareButtons(const QTreeWidgetItem* item) {
  if (!Admin()) return;
  btnUnShare->setVisible(Shared(item));
  btnShare->setVisible(!Shared(item));
}

// Fills both panes from TempList without asking the server. TemplateRange holds the ranges of all
// listed templates in one list, so they are filtered by the template's ID.
void TfrmPreTempLesson::ShowTemplate(QTreeWidgetItem* item) {
  if (!item) return;
  FollowShareButtons(item);
  const qint64 id = IdOf(item);
  QStringList lines;
  if (const rTemplate* t = TemplateOf(id))
    for (const rTemplateContent& c : t->TemplateContent) lines << c.Topic;
  mmoTempContent->setPlainText(lines.join(QLatin1Char('\n')));
  lvRangeList->clear();
  for (const rTemplateRange& r : TempList.TemplateRange)
    if (r.ID == id) AddRangeRow(lvRangeList, RangeRowOf(r));
}

// The "全选" box follows the rows: with three rows, ticking the third one sets it and unticking any
// one clears it. The loop stops at the first unticked row.
void TfrmPreTempLesson::ToggleRow(QTreeWidgetItem* item) {
  if (!item || SelectTemplate) return;
  const bool tick = !Ticked(item);
  SetTicked(item, tick);
  bool all = true;
  for (int i = 0; i < lvTempLesson->topLevelItemCount() && all; ++i)
    all = Ticked(lvTempLesson->topLevelItem(i));
  chkAll->setChecked(all);
}

// Used after a reload, when the former row no longer exists. If the template has dropped out of
// the list, nothing is selected.
void TfrmPreTempLesson::SelectAndTick(qint64 id) {
  QTreeWidgetItem* row = RowOf(id);
  if (!row) return;
  lvTempLesson->setCurrentItem(row);
  SetTicked(row, true);
  ShowTemplate(row);
}

QString TfrmPreTempLesson::Refusal(TTemplateOp op) const {
  const QTreeWidgetItem* current = lvTempLesson->currentItem();
  const QList<QTreeWidgetItem*> ticked = TickedRows();
  // Range is judged by the ticked row, the other operations by the current one. Those also demand
  // that the current row is ticked, so both are the same row once they are allowed.
  const QTreeWidgetItem* row = op == TTemplateOp::Range && !ticked.isEmpty() ? ticked.first() : current;
  return LessonTemplateRefusal(op, int(ticked.size()), current && Ticked(current), Owner(row), Shared(row),
                               Admin());
}

void TfrmPreTempLesson::Add() {
  TfrmPreTempLessonEdit dialog(this);
  dialog.setWindowTitle(QStringLiteral("增加教案模板"));
  // With four templates listed the suggestion is 新建教案模板5.
  dialog.edtName->setText(QStringLiteral("新建教案模板%1").arg(lvTempLesson->topLevelItemCount() + 1));
  dialog.mmoContent->setPlainText(kDefaultSections.join(QLatin1Char('\n')));
  if (dialog.exec() != QDialog::Accepted) return;
  rTemplate t = templatesteps::NewTemplateRecord(1, dialog.edtName->text().trimmed(),
                                                 SectionsOf(dialog.mmoContent->toPlainText()));
  QString error;
  const qint64 id = RuvApi.CreateTemplate(t, error);
  // An ID of zero or less means that nothing was created.
  if (id <= 0) {
    MsgError(WithReason(QStringLiteral("创建教案模板失败！"), error));
    return;
  }
  if (!LoadList()) return;
  SelectAndTick(id);
  if (Admin()) btnShare->show();
  btnUnShare->hide();
}

void TfrmPreTempLesson::Edit() {
  if (const QString refusal = Refusal(TTemplateOp::Edit); !refusal.isEmpty()) {
    MsgInfo(refusal);
    return;
  }
  QTreeWidgetItem* row = lvTempLesson->currentItem();
  const rTemplate* t = TemplateOf(IdOf(row));
  if (!t) return;
  TfrmPreTempLessonEdit dialog(this);
  dialog.setWindowTitle(QStringLiteral("编辑教案模板"));
  dialog.edtName->setText(row->text(2));
  QStringList lines;
  for (const rTemplateContent& c : t->TemplateContent) lines << c.Topic;
  dialog.mmoContent->setPlainText(lines.join(QLatin1Char('\n')));
  if (dialog.exec() != QDialog::Accepted) return;
  // Works on a copy, so that the fields the dialog does not offer go back to the server unchanged
  // and TempList stays as it was if the update fails.
  rTemplate record = *t;
  record.Name = dialog.edtName->text().trimmed();
  record.LastTime = Now();
  record.TemplateContent = SectionsOf(dialog.mmoContent->toPlainText());
  record.RangeList = RangesOf(lvRangeList, record.ID);
  Update(record);
}

// Takes the record by value, because LoadList refills TempList while the ID is still needed to
// find the row again.
void TfrmPreTempLesson::Update(rTemplate record) {
  QString error;
  if (!RuvApi.UpdateTemplate(record, error)) {
    MsgError(error.isEmpty() ? QStringLiteral("修改教案模板失败！")
                             : WithReason(QStringLiteral("修改教案模板失败！"), error));
    return;
  }
  if (LoadList()) SelectAndTick(record.ID);
}

void TfrmPreTempLesson::Delete() {
  QList<templatesteps::TTickedTemplate> ticked;
  // The last value is true just for a template that is shared and belongs to someone else; the
  // user's own shared template gives false.
  for (QTreeWidgetItem* row : TickedRows())
    ticked.append({IdOf(row), row->text(2), Shared(row) && !Owner(row)});
  templatesteps::DeleteTickedTemplates(
      ticked,
      {QStringLiteral("请勾选需要删除的教案模版！"), QStringLiteral("删除教案模板失败！"),
       QStringLiteral("确认要删除已选择的教案模板吗？"), QStringLiteral("删除教案模板失败！"),
       kDeleteSuccess},
      [this] {
        // Cleared here as well, so that the sections of a deleted template do not stay visible
        // when the reload fails.
        mmoTempContent->clear();
        if (LoadList() && lvTempLesson->topLevelItemCount() > 0) {
          lvTempLesson->setCurrentItem(lvTempLesson->topLevelItem(0));
          ShowTemplate(lvTempLesson->topLevelItem(0));
        }
      });
}

void TfrmPreTempLesson::Share(bool share) {
  if (const QString refusal = Refusal(share ? TTemplateOp::Share : TTemplateOp::UnShare);
      !refusal.isEmpty()) {
    MsgInfo(refusal);
    return;
  }
  // Read before LoadList, which deletes the current row.
  const qint64 id = IdOf(lvTempLesson->currentItem());
  QString error;
  if (!templatesteps::UpdateTemplateShare(id, share, error)) {
    MsgError(WithReason(QStringLiteral("共享教案模板失败！"), error));
    return;
  }
  if (LoadList()) SelectAndTick(id);
  MsgInfo(share ? QStringLiteral("共享教案模板成功！") : QStringLiteral("取消共享教案模板成功！"));
  // Set directly rather than left to ShowTemplate, so the buttons match the new state even when
  // the reload failed and the row still shows the old one.
  btnShare->setVisible(!share);
  btnUnShare->setVisible(share);
}

void TfrmPreTempLesson::Ranges() {
  const QList<QTreeWidgetItem*> ticked = TickedRows();
  // With no tick or several, Refusal(Range) always has a message, so this box is never empty.
  if (ticked.size() != 1) {
    MsgInfo(Refusal(TTemplateOp::Range));
    return;
  }
  QTreeWidgetItem* row = ticked.first();
  // The ticked row need not be the current one. It is made current and shown first, because
  // EditRanges starts from the ranges in lvRangeList.
  lvTempLesson->setCurrentItem(row);
  ShowTemplate(row);
  if (const QString refusal = Refusal(TTemplateOp::Range); !refusal.isEmpty()) {
    MsgInfo(refusal);
    return;
  }
  const rTemplate* t = TemplateOf(IdOf(row));
  if (!t) return;
  const std::optional<QList<TRangeRow>> chosen = templatesteps::EditRanges(this, lvRangeList);
  // Only a missing result ends here; an empty list of ranges is a choice too and is saved.
  if (!chosen) return;
  templatesteps::ShowRangeRows(lvRangeList, *chosen);
  rTemplate record = *t;
  record.RangeList = RangesOf(lvRangeList, record.ID);
  Update(record);
}

// Accepts even without a current row, leaving ID 0 and an empty name, so the result has to be
// tested for 0.
void TfrmPreTempLesson::Confirm() {
  const QTreeWidgetItem* row = lvTempLesson->currentItem();
  SelectTemplateID = row ? IdOf(row) : 0;
  SelectTemplateName = row ? row->text(2) : QString();
  accept();
}
