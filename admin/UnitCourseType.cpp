/*
 * Lists the course types fetched from the server in a grid with tick boxes and lets the user add,
 * change or delete them through RuvApi. The grid is also the data source for the handlers: its
 * hidden ID column carries the key, and an edit turns the displayed texts back into codes, so the
 * text and code conversions at the top must stay exact inverses. Ticks decide what an edit or
 * delete applies to; RowTickChanged keeps row selection and the "全选" box in step with them. After
 * an accepted change LoadCourseTypes rebuilds the grid, which invalidates item pointers obtained
 * before.
 */
#include "UnitCourseType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UApiIntf_Ruv.h"
#include "UnitFunctions.h"
#include "UnitRefDataCommon.h"
#include "uColumnFit.h"
#include "uFieldKeys.h"

using namespace coursetype_text;

// QPointer turns null by itself when the dialog is destroyed, so test it before use.
QPointer<TfrmCourseType> frmCourseType;

namespace {

// The position in the list is the stored kind: 0 is "常规", 1 is "比赛". Reordering or inserting in
// the middle would change the meaning of existing records.
const QStringList kKinds = {QStringLiteral("常规"), QStringLiteral("比赛")};
// Position plus 3 is the stored scope, so this order is fixed too.
const QStringList kScopes = {QStringLiteral("校共享"), QStringLiteral("区县共享"), QStringLiteral("市共享")};

// The date of a "yyyy-MM-dd HH:mm:ss" column: the text before the first blank.
QDate ColumnDate(const QString& text) {
  // Text in another format gives an invalid date, which SetLessonType treats as no limit.
  return QDate::fromString(text.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// A kind out of range becomes an empty text. That text is in no list, so converting it back gives
// -1 and the edit dialog shows no choice.
QString CourseKindText(int kind) {
  return kind >= 0 && kind < kKinds.size() ? kKinds[kind] : QString();
}

// Codes 3, 4 and 5 map to positions 0, 1 and 2, so 4 gives "区县共享". Other codes give an empty text.
QString ShareScopeText(int scope) {
  return scope >= 3 && scope <= 5 ? kScopes[scope - 3] : QString();
}

// The inverse of ShareScopeText: "市共享" is at position 2 and gives 5. Unknown or empty text gives
// -1, outside the valid codes.
int ShareScopeOfText(const QString& text) {
  const int i = int(kScopes.indexOf(text));
  return i < 0 ? -1 : i + 3;
}

// ---- The course-type dialog ----

TfrmCourseTypeEdit::TfrmCourseTypeEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCourseTypeEdit"));
  setWindowTitle(QStringLiteral("课程类型"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* l = new QGridLayout(this);
  edt_LessonType = new QLineEdit(this);
  edt_LessonType->setObjectName(QStringLiteral("edt_LessonType"));
  cbbType = new QComboBox(this);
  cbbType->setObjectName(QStringLiteral("cbbType"));
  cbbType->addItems(kKinds);
  chkStart = new QCheckBox(this);
  chkStart->setObjectName(QStringLiteral("chkStart"));
  dtpStart = new QDateEdit(QDate::currentDate(), this);
  dtpStart->setObjectName(QStringLiteral("dtpStart"));
  chkEnd = new QCheckBox(this);
  chkEnd->setObjectName(QStringLiteral("chkEnd"));
  dtpEnd = new QDateEdit(QDate::currentDate(), this);
  dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
  for (QDateEdit* d : {dtpStart, dtpEnd}) {
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The calendar chooses (Alt+Down or F4 opens it); typed keys are ignored, and Enter is "确定".
    fieldkeys::ChooseByCalendar(d);
    // Matches the unticked boxes at the start. From here on the toggled signals below enable and
    // disable the pickers, also when SetLessonType sets a box from code.
    d->setEnabled(false);
  }
  connect(chkStart, &QCheckBox::toggled, dtpStart, &QWidget::setEnabled);
  connect(chkEnd, &QCheckBox::toggled, dtpEnd, &QWidget::setEnabled);
  cbbScope = new QComboBox(this);
  cbbScope->setObjectName(QStringLiteral("cbbScope"));
  cbbScope->addItems(kScopes);
  l->addWidget(new QLabel(QStringLiteral("* 课程类型："), this), 0, 0);
  l->addWidget(edt_LessonType, 0, 1, 1, 5);
  l->addWidget(new QLabel(QStringLiteral("* 分类："), this), 1, 0);
  l->addWidget(cbbType, 1, 1, 1, 5);
  l->addWidget(new QLabel(QStringLiteral("可用时间范围："), this), 2, 0);
  l->addWidget(chkStart, 2, 1);
  l->addWidget(dtpStart, 2, 2);
  l->addWidget(new QLabel(QStringLiteral("至"), this), 2, 3);
  l->addWidget(chkEnd, 2, 4);
  l->addWidget(dtpEnd, 2, 5);
  l->addWidget(new QLabel(QStringLiteral("* 起始共享范围："), this), 3, 0);
  l->addWidget(cbbScope, 3, 1, 1, 5);
  auto* bar = new QHBoxLayout;
  btnOK = RefDataButton(this, "btnOK", QStringLiteral("确定"));
  btnCancel = RefDataButton(this, "btnCancel", QStringLiteral("取消"));
  bar->addStretch();
  bar->addWidget(btnOK);
  bar->addWidget(btnCancel);
  l->addLayout(bar, 4, 0, 1, 6);
  // A single border: the dialog keeps one size.
  setFixedSize(sizeHint());
  // Enter in the name box, on a list or a date picker presses "确定".
  fieldkeys::KeepFieldKeys(this, btnOK);
  connect(btnOK, &QPushButton::clicked, this, &TfrmCourseTypeEdit::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the fields from a record. A kind or scope that is not in the lists selects index -1, and
// OkClick then insists on a choice before the dialog can be accepted.
void TfrmCourseTypeEdit::SetLessonType(const rLessonType& type) {
  edt_LessonType->setText(type.LessonType);
  cbbType->setCurrentIndex(int(kKinds.indexOf(CourseKindText(type._Type))));
  const std::pair<const QString*, std::pair<QCheckBox*, QDateEdit*>> ends[] = {
      {&type.StartTime, {chkStart, dtpStart}}, {&type.EndTime, {chkEnd, dtpEnd}}};
  // Both ends of the period are handled alike: a readable date ticks the box and sets the picker.
  // An empty or unreadable one clears the tick and leaves the picker's date, which is today in a
  // new dialog.
  for (const auto& [text, pair] : ends) {
    const QDate d = text->isEmpty() ? QDate() : ColumnDate(*text);
    pair.first->setChecked(d.isValid());
    if (d.isValid()) pair.second->setDate(d);
  }
  cbbScope->setCurrentIndex(int(kScopes.indexOf(ShareScopeText(type.StartShareScope))));
}

// Builds a record from the fields. The dialog does not know the ID, so the caller must set it for
// an update. An unticked box leaves its time empty, meaning no limit on that side.
rLessonType TfrmCourseTypeEdit::LessonType() const {
  rLessonType t;
  t.LessonType = edt_LessonType->text().trimmed();
  // The list index is the kind code itself, because cbbType is filled from kKinds in order.
  t._Type = cbbType->currentIndex();
  if (chkStart->isChecked())
    t.StartTime = dtpStart->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
  if (chkEnd->isChecked())
    t.EndTime = dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
  t.StartShareScope = ShareScopeOfText(cbbScope->currentText());
  return t;
}

// The checks run in order and stop at the first failure, which shows its message and keeps the
// dialog open. The name is measured after trimming, the same form that LessonType returns.
void TfrmCourseTypeEdit::OkClick() {
  const QString name = edt_LessonType->text().trimmed();
  if (name.isEmpty()) {
    MsgInfo(kNeedName);
    edt_LessonType->setFocus();
  } else if (AnsiLengthExceeds(name, kMaxBytes)) {
    MsgInfo(kNameTooLong);
    edt_LessonType->setFocus();
  } else if (cbbType->currentIndex() < 0) {
    MsgInfo(kNeedKind);
    cbbType->setFocus();
  } else if (cbbScope->currentIndex() < 0) {
    MsgInfo(kNeedScope);
    edt_LessonType->setFocus();
  } else {
    accept();
  }
}

// ---- The editor ----

TfrmCourseType::TfrmCourseType(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCourseType"));
  setWindowTitle(QStringLiteral("课程类型"));
  setMinimumSize(620, 460);
  resize(720, 480);
  PlaceRefDataDialog(this, true);
  auto* l = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  chkAll = new QCheckBox(QStringLiteral("全选"), this);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  left->addWidget(chkAll);
  lvCourseType = new QTreeWidget(this);
  lvCourseType->setObjectName(QStringLiteral("lvCourseType"));
  lvCourseType->setRootIsDecorated(false);
  // Lets several rows be selected at once, which RowTickChanged needs to show each ticked row as
  // selected.
  lvCourseType->setSelectionMode(QAbstractItemView::MultiSelection);
  lvCourseType->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCourseType->setHeaderLabels({QString(), QStringLiteral("序号"), QStringLiteral("课程类型"),
                                 QStringLiteral("分类"), QStringLiteral("可用起始时间"),
                                 QStringLiteral("可用结束时间"), QStringLiteral("起始共享范围"),
                                 QStringLiteral("ID")});
  lvCourseType->setColumnWidth(colTick, 20);
  // Hidden but essential: RowOfID, EditClick and DeleteClick read the record's key from this
  // column.
  lvCourseType->setColumnHidden(colID, true);
  // The times are read whole; the names take the room the other columns leave.
  FitColumns(lvCourseType, colName, {colTick});
  left->addWidget(lvCourseType, 1);
  l->addLayout(left, 1);
  auto* side = new QVBoxLayout;
  btnRefresh = RefDataButton(this, "btnRefresh", QStringLiteral("刷新"));
  btnAdd = RefDataButton(this, "btnAdd", QStringLiteral("新增"));
  btnEdit = RefDataButton(this, "btnEdit", QStringLiteral("修改"));
  btnDelete = RefDataButton(this, "btnDelete", QStringLiteral("删除"));
  btnClose = RefDataButton(this, "btnClose", QStringLiteral("关闭"));
  for (QPushButton* b : {btnRefresh, btnAdd, btnEdit, btnDelete}) side->addWidget(b);
  side->addStretch();
  side->addWidget(btnClose);
  l->addLayout(side);
  connect(btnRefresh, &QPushButton::clicked, this, &TfrmCourseType::LoadCourseTypes);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmCourseType::AddClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmCourseType::EditClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmCourseType::DeleteClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Connected to clicked, not toggled: clicked comes from a user's action and not from setChecked,
  // so updating the box from code does not tick or untick the rows.
  connect(chkAll, &QCheckBox::clicked, this, &TfrmCourseType::AllClicked);
  connect(lvCourseType, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // itemChanged is raised for changes in other columns as well; those have nothing to do with
    // the ticks.
    if (column == colTick) RowTickChanged(item);
  });
  // A click on a row's text toggles its tick; the tick box itself toggles on its own.
  connect(lvCourseType, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item, int column) {
    // The new state raises itemChanged, and RowTickChanged then brings the selection and chkAll
    // into line, overriding whatever the click did to the selection.
    if (column != colTick)
      item->setCheckState(colTick, item->checkState(colTick) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
}

TfrmCourseType::~TfrmCourseType() = default;

// Fetches on the first show, not in the constructor. loaded_ is set before the fetch, so showing
// the dialog again does not fetch a second time, even after a failure; "刷新" is then the way to
// retry.
void TfrmCourseType::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!loaded_) {
    loaded_ = true;
    LoadCourseTypes();
  }
}

// Empties the grid, fetches the list and fills the grid again with no row ticked. After a failed
// fetch the grid stays empty.
void TfrmCourseType::LoadCourseTypes() {
  // Keeps a second refresh from being started during the fetch. Both ways out below have to enable
  // the button again.
  btnRefresh->setEnabled(false);
  lvCourseType->clear();
  // While updatingAll_ is set, AllClicked returns at once; the flag marks changes to chkAll that
  // come from code.
  updatingAll_ = true;
  chkAll->setChecked(false);
  updatingAll_ = false;
  lLessonType list;
  QString error;
  // A failed fetch keeps the program-wide list as it was.
  if (!RuvApi.GetLessonTypeList(QString(), list, error)) {
    btnRefresh->setEnabled(true);
    MsgError(kLoadFailed + error);
    return;
  }
  LessonTypeList = list;
  // The items belong to the grid while their cells are set, so each cell would raise itemChanged
  // and the tick column would run RowTickChanged for every row. The block lasts until the method
  // returns.
  const QSignalBlocker block(lvCourseType);
  for (int i = 0; i < list.size(); ++i) {
    const rLessonType& t = list[i];
    auto* item = new QTreeWidgetItem(lvCourseType);
    // The tick box can be operated by the user, while the texts stay read-only; EditClick depends
    // on them being what was loaded.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(colTick, Qt::Unchecked);
    item->setText(colNo, QString::number(i + 1));
    item->setText(colName, t.LessonType);
    item->setText(colKind, CourseKindText(t._Type));
    item->setText(colStart, t.StartTime);
    item->setText(colEnd, t.EndTime);
    item->setText(colScope, ShareScopeText(t.StartShareScope));
    item->setText(colID, QString::number(t.ID));
    for (int c : {colKind, colStart, colEnd}) item->setTextAlignment(c, Qt::AlignCenter);
  }
  btnRefresh->setEnabled(true);
  lvCourseType->setFocus();
}

// Collects the ticked rows from top to bottom. The pointers hold until the next LoadCourseTypes.
QList<QTreeWidgetItem*> TfrmCourseType::Ticked() const {
  QList<QTreeWidgetItem*> out;
  for (int i = 0; i < lvCourseType->topLevelItemCount(); ++i)
    if (lvCourseType->topLevelItem(i)->checkState(colTick) == Qt::Checked)
      out << lvCourseType->topLevelItem(i);
  return out;
}

// Compares the number in the hidden column; null when no row has that ID.
QTreeWidgetItem* TfrmCourseType::RowOfID(qint64 id) const {
  for (int i = 0; i < lvCourseType->topLevelItemCount(); ++i)
    if (lvCourseType->topLevelItem(i)->text(colID).toLongLong() == id) return lvCourseType->topLevelItem(i);
  return nullptr;
}

// Runs after a row's tick changes. The selection follows the tick, and chkAll is on exactly when
// the last change was a tick and all rows are now ticked: with 2 of 3 ticked it is off.
void TfrmCourseType::RowTickChanged(QTreeWidgetItem* item) {
  const bool ticked = item->checkState(colTick) == Qt::Checked;
  item->setSelected(ticked);
  // An unticked row must not stay the current one either. NoUpdate moves the current position
  // without touching the selection of the other rows.
  if (!ticked && lvCourseType->currentItem() == item)
    lvCourseType->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
  updatingAll_ = true;
  chkAll->setChecked(ticked && Ticked().size() == lvCourseType->topLevelItemCount());
  updatingAll_ = false;
}

void TfrmCourseType::AllClicked(bool checked) {
  if (updatingAll_ || lvCourseType->topLevelItemCount() == 0) return;
  // The loop uses the parameter and not chkAll's state, because RowTickChanged rewrites chkAll
  // along the way: ticking three rows turns it off after the first and on after the third.
  for (int i = 0; i < lvCourseType->topLevelItemCount(); ++i)
    lvCourseType->topLevelItem(i)->setCheckState(colTick, checked ? Qt::Checked : Qt::Unchecked);
  // Ends at the state the user clicked, whatever the row handlers set in between.
  chkAll->setChecked(checked);
}

// Selects and shows a row after a reload but does not tick it, so a following edit or delete still
// needs a tick. An unknown ID changes nothing.
void TfrmCourseType::SelectID(qint64 id) {
  if (QTreeWidgetItem* item = RowOfID(id)) {
    // In MultiSelection mode other rows would otherwise stay selected.
    lvCourseType->clearSelection();
    lvCourseType->setCurrentItem(item);
    item->setSelected(true);
    lvCourseType->scrollToItem(item);
  }
}

void TfrmCourseType::AddClick() {
  TfrmCourseTypeEdit dialog(this);
  dialog.setWindowTitle(QStringLiteral("新增课程类型"));
  // A new type starts with the first kind (code 0), the first scope (code 3) and no time limits.
  dialog.cbbType->setCurrentIndex(0);
  dialog.cbbScope->setCurrentIndex(0);
  dialog.chkStart->setChecked(false);
  dialog.chkEnd->setChecked(false);
  if (RunRefDataDialog(&dialog) != QDialog::Accepted) return;
  const rLessonType type = dialog.LessonType();
  QString error;
  const qint64 id = RuvApi.AddLessonType(type, error);
  // IDs from the server are positive; zero or less means failure, with the reason in error.
  if (id <= 0) {
    MsgError(kAddFailed + error);
    return;
  }
  // The grid has to be rebuilt first, since the new row does not exist before. If the reload
  // fails, SelectID finds no row and does nothing.
  LoadCourseTypes();
  SelectID(id);
}

// Works on the one ticked row; none or several are refused with a message. Ticked rows are
// selected again first, because the selection can differ from the ticks.
void TfrmCourseType::EditClick() {
  const QList<QTreeWidgetItem*> ticked = Ticked();
  for (QTreeWidgetItem* item : ticked) item->setSelected(true);
  if (ticked.isEmpty()) {
    MsgInfo(kTickOne);
    return;
  }
  if (ticked.size() > 1) {
    MsgInfo(kOnlyOne);
    return;
  }
  const QTreeWidgetItem* row = ticked.first();
  // Rebuilt from the grid's texts: "比赛" becomes kind 1 and "校共享" scope 3. An empty kind or scope
  // cell becomes -1, and the dialog asks for a choice.
  rLessonType current;
  current.ID = row->text(colID).toLongLong();
  current.LessonType = row->text(colName);
  current._Type = int(kKinds.indexOf(row->text(colKind)));
  current.StartTime = row->text(colStart);
  current.EndTime = row->text(colEnd);
  current.StartShareScope = ShareScopeOfText(row->text(colScope));
  TfrmCourseTypeEdit dialog(this);
  dialog.setWindowTitle(QStringLiteral("修改课程类型"));
  dialog.SetLessonType(current);
  if (RunRefDataDialog(&dialog) != QDialog::Accepted) return;
  rLessonType type = dialog.LessonType();
  // The dialog's record carries no ID of its own; without this line the server could not tell
  // which type to update.
  type.ID = current.ID;
  QString error;
  if (!RuvApi.UpdateLessonType(type, error)) {
    MsgError(kEditFailed + error);
    return;
  }
  LoadCourseTypes();
  SelectID(type.ID);
  MsgInfo(kEdited);
}

// Deletes all ticked rows in one request after one confirmation.
void TfrmCourseType::DeleteClick() {
  QStringList ids;
  for (const QTreeWidgetItem* item : Ticked()) ids << item->text(colID);
  if (ids.isEmpty()) {
    MsgInfo(kTickForDelete);
    return;
  }
  if (!MsgOkCancel(kConfirmDelete)) return;
  QString error;
  // The IDs go as one text in parentheses: ticked rows 3 and 7 give "(3,7)". The check above keeps
  // an empty "()" from being sent.
  if (!RuvApi.DeleteLessonTypeList(QStringLiteral("(") + ids.join(QLatin1Char(',')) + QStringLiteral(")"),
                                   error)) {
    MsgError(kDeleteFailed + error);
    return;
  }
  // The reload also clears the ticks, so the deleted IDs cannot be submitted again.
  LoadCourseTypes();
  MsgInfo(kDeleted);
}
