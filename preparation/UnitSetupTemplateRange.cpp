/*
 * Crosses three check lists into template ranges: the ticked subjects, grades and lesson types
 * become one row per combination in lvRangeList, which a caller fills through SetRows and reads
 * back through Rows. What the lists offer depends on the signed-in user's role text and teaching
 * pairs. The selection is the source of every tick: a changed highlight updates the ticks, and Add
 * and Delete then read those. A row lives wholly in the column texts of its tree item, so
 * AddRangeRow and RangeRowAt must agree on the column order.
 */
#include "UnitSetupTemplateRange.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UBaseData.h"
#include "UnitFunctionsUi.h"
#include "uFieldKeys.h"

// A QPointer turns null by itself once the dialog is deleted, so whoever shares it can test it
// before use.
QPointer<TfrmSetupTemplateRange> frmSetupTemplateRange;

namespace {

constexpr int kIdRole = Qt::UserRole;

// With own IDs 5 and 3 and a dictionary of 3, 4, 5 the result is: all, 5, 3, then 4 disabled. An
// own ID that the dictionary lacks still gets an enabled item, with whatever text nameOf gives.
TRangeChoices Choices(bool admin, const QList<qint64>& own, const lCatalog& entries, const QString& all,
                      const std::function<QString(qint64)>& nameOf) {
  TRangeChoices out;
  if (admin || own.isEmpty()) {
    if (entries.isEmpty()) return out;
    out.append({all, 0, true});
    // Passing admin as the enabled flag lets one loop serve both cases: an administrator can pick
    // each entry, while a user without own entries can pick just the "all" item.
    for (const rCatalog& e : entries) out.append({e.entry_name, e.entry_id, admin});
    return out;
  }
  out.append({all, 0, true});
  for (qint64 id : own) out.append({nameOf(id), id, true});
  for (const rCatalog& e : entries)
    if (!own.contains(e.entry_id)) out.append({e.entry_name, e.entry_id, false});
  return out;
}

// The member pointer picks which side of the pairs to collect. Pairs with the grades 7, 8, 7 give
// 7, 8: the first occurrence sets the place.
template <class Field>
QList<qint64> Own(const lTeacherList& pairs, Field field) {
  QList<qint64> ids;
  for (const rTeacherList& p : pairs)
    if (!ids.contains(p.*field)) ids.append(p.*field);
  return ids;
}

void Fill(QListWidget* list, const TRangeChoices& choices) {
  list->clear();
  for (const TRangeChoice& c : choices) {
    auto* item = new QListWidgetItem(c.Text, list);
    item->setData(kIdRole, c.ID);
    // The box appears because the role holds a value, but the flags set below lack
    // ItemIsUserCheckable, so a click on the box cannot flip it on its own. That leaves the
    // selection as the one way to change a tick.
    item->setData(Qt::CheckStateRole, Qt::Unchecked);
    // Selectable, so that a ticked item can be shown highlighted; disabled items are neither.
    item->setFlags(c.Enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
  }
}

bool Ticked(const QListWidgetItem* item) {
  return item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// Runs from top to bottom, so the "all" item, which stands first, also comes first among the rows
// that Add builds.
QList<QListWidgetItem*> TickedItems(const QListWidget* list) {
  QList<QListWidgetItem*> out;
  for (int i = 0; i < list->count(); ++i)
    if (Ticked(list->item(i))) out << list->item(i);
  return out;
}

// An item that was never given a check state reads as unticked here.
bool RowTicked(const QTreeWidgetItem* item) {
  return item->checkState(0) == Qt::Checked;
}

QGroupBox* Group(const QString& title, QWidget* content, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  // Only the stretch decides the width, not what the lists would like; a width once reached is no
  // minimum.
  g->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  g->setMinimumWidth(60);
  auto* l = new QVBoxLayout(g);
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(content);
  return g;
}

}  // namespace

// The length is tested first because at(2) needs at least three characters: "001" gives true, "01"
// gives false.
bool IsTemplateAdmin(const QString& userPower) {
  return userPower.size() >= 3 && userPower.at(2) == QLatin1Char('1');
}

// Wider than IsTemplateAdmin, since the fourth character counts too: "0001" asks for Range 2 here,
// yet the range dialog treats the same user as no administrator.
rTemplateType TemplateListQuery(int templateType, qint64 gradeId, qint64 subjectId, qint64 lessonId) {
  const QString power = CurRuvUser.UserPower;
  const bool admin = (power.size() >= 3 && power.at(2) == QLatin1Char('1')) ||
                     (power.size() >= 4 && power.at(3) == QLatin1Char('1'));
  return {templateType, CurUserInfo.ID, CurUserInfo.Department.ID, admin ? 2 : 1, gradeId,
          subjectId,    lessonId};
}

TRangeChoices GradeChoices(bool admin, const lTeacherList& pairs, const lCatalog& grades) {
  return Choices(admin, Own(pairs, &rTeacherList::GradeID), grades, kAllGrades,
                 [&](qint64 id) { return GradeNameByID(grades, id, true); });
}

TRangeChoices SubjectChoices(bool admin, const lTeacherList& pairs, const lCatalog& subjects) {
  return Choices(admin, Own(pairs, &rTeacherList::SubjectID), subjects, kAllSubjects,
                 [&](qint64 id) { return SubjectNameByID(subjects, id, true); });
}

// Lesson types do not depend on the user, so every item is enabled.
TRangeChoices LessonTypeChoices(const lLessonType& types) {
  TRangeChoices out;
  if (types.isEmpty()) return out;
  out.append({kAllLessonTypes, 0, true});
  for (const rLessonType& t : types) out.append({t.LessonType, t.ID, true});
  return out;
}

TRangeRow RangeRowOf(const rTemplateRange& range) {
  TRangeRow r;
  r.SubjectID = range.SubjectID;
  r.SubjectText = SubjectNameByID(SubjectList, range.SubjectID, true);
  r.GradeID = range.GradeID;
  r.GradeText = GradeNameByID(GradeList, range.GradeID, true);
  r.LessonID = range.LessonID;
  r.LessonText = LessonTypeNameByID(range.LessonID, true);
  return r;
}

// Columns 1 to 6 are hidden storage for the IDs and texts behind the caption; RangeRowAt needs
// them even though nobody sees them.
void SetupRangeList(QTreeWidget* list) {
  list->setColumnCount(7);
  list->setHeaderHidden(true);
  list->setRootIsDecorated(false);
  for (int c = 1; c < 7; ++c) list->setColumnHidden(c, true);
}

QTreeWidgetItem* AddRangeRow(QTreeWidget* list, const TRangeRow& row, bool checkable) {
  auto* item =
      new QTreeWidgetItem(list, QStringList{row.Caption(), QString::number(row.SubjectID), row.SubjectText,
                                            QString::number(row.GradeID), row.GradeText,
                                            QString::number(row.LessonID), row.LessonText});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  // Setting a state is what makes the box appear; without it the row shows the caption alone. As
  // in the check lists, the user cannot flip the box directly.
  if (checkable) item->setCheckState(0, Qt::Unchecked);
  return item;
}

// The inverse of AddRangeRow. A text that is no number parses as 0, which stands for "all", so the
// ID columns must hold plain decimals.
TRangeRow RangeRowAt(const QTreeWidgetItem* item) {
  TRangeRow r;
  r.SubjectID = item->text(1).toLongLong();
  r.SubjectText = item->text(2);
  r.GradeID = item->text(3).toLongLong();
  r.GradeText = item->text(4);
  r.LessonID = item->text(5).toLongLong();
  r.LessonText = item->text(6);
  return r;
}

lTemplateRange RangesOf(const QTreeWidget* list, qint64 templateId) {
  lTemplateRange out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const TRangeRow r = RangeRowAt(list->topLevelItem(i));
    // The values go in by position, grade before subject, whereas the columns hold the subject
    // first. Ticked and unticked rows are taken alike.
    out.append({templateId, r.GradeID, r.SubjectID, r.LessonID});
  }
  return out;
}

TfrmSetupTemplateRange::TfrmSetupTemplateRange(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetupTemplateRange"));
  setWindowTitle(QStringLiteral("设置模板适用范围"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(720, 520);
  auto* layout = new QVBoxLayout(this);
  listsPanel_ = new QWidget(this);
  auto* lists = new QHBoxLayout(listsPanel_);
  lists->setContentsMargins(0, 0, 0, 0);
  lstSubject = new QListWidget(this);
  lstSubject->setObjectName(QStringLiteral("lstSubject"));
  lstGrade = new QListWidget(this);
  lstGrade->setObjectName(QStringLiteral("lstGrade"));
  lstLessonType = new QListWidget(this);
  lstLessonType->setObjectName(QStringLiteral("lstLessonType"));
  // Several items stay highlighted at once, one per tick: every way the list changes its selection
  // (a click, Space, a drag across items) toggles the items it touches, and the ticks follow.
  for (QListWidget* list : {lstSubject, lstGrade, lstLessonType})
    list->setSelectionMode(QAbstractItemView::MultiSelection);
  // The three groups share the width in thirds, however often the dialog is resized.
  lists->addWidget(Group(QStringLiteral("学科列表"), lstSubject, listsPanel_), 1);
  lists->addWidget(Group(QStringLiteral("年级列表"), lstGrade, listsPanel_), 1);
  lists->addWidget(Group(QStringLiteral("课程类型"), lstLessonType, listsPanel_), 1);
  layout->addWidget(listsPanel_, 1);
  btnAdd = new QPushButton(QStringLiteral("增加"), this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  layout->addWidget(btnAdd, 0, Qt::AlignHCenter);

  auto* chosen = new QGroupBox(QStringLiteral("已选适用范围"), this);
  auto* chosenLayout = new QVBoxLayout(chosen);
  lvRangeList = new QTreeWidget(chosen);
  lvRangeList->setObjectName(QStringLiteral("lvRangeList"));
  SetupRangeList(lvRangeList);
  // The ticked rows are the highlighted ones, as in the three lists above.
  lvRangeList->setSelectionMode(QAbstractItemView::MultiSelection);
  chosenLayout->addWidget(lvRangeList);
  auto* buttons = new QHBoxLayout;
  chkAll = new QCheckBox(QStringLiteral("全选"), chosen);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  btnDelete = new QPushButton(QStringLiteral("删除"), chosen);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnOK = new QPushButton(QStringLiteral("确定"), chosen);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), chosen);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(chkAll);
  buttons->addStretch();
  for (QPushButton* b : {btnDelete, btnOK, btnCancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  // Enter in the lists ends the dialog with the ranges chosen; "删除" only ever by its own press.
  fieldkeys::KeepFieldKeys(this, btnOK);
  chosenLayout->addLayout(buttons);
  layout->addWidget(chosen, 1);

  const bool admin = IsTemplateAdmin(CurRuvUser.UserPower);
  Fill(lstSubject, SubjectChoices(admin, CurRuvUser.TeacherList, SubjectList));
  Fill(lstGrade, GradeChoices(admin, CurRuvUser.TeacherList, GradeList));
  Fill(lstLessonType, LessonTypeChoices(LessonTypeList));

  // Connected after the lists are filled, when nothing is selected and nothing is ticked, so both
  // sides agree from the start.
  for (QListWidget* list : {lstSubject, lstGrade, lstLessonType})
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, list] { TicksFollowSelection(list); });
  connect(lvRangeList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { RowTicksFollowSelection(); });
  // The clicked signal comes from the user's press and not from setChecked, so
  // RowTicksFollowSelection can update the box without selecting or clearing all rows in turn.
  connect(chkAll, &QCheckBox::clicked, this, [this](bool tick) { TickAllRows(tick); });
  connect(btnAdd, &QPushButton::clicked, this, &TfrmSetupTemplateRange::Add);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmSetupTemplateRange::Delete);
  connect(btnOK, &QPushButton::clicked, this, &TfrmSetupTemplateRange::Confirm);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces all rows, and the new ones come unticked. The selection handler is silenced while the
// old rows go, which is why the select-all box is reset by hand at the end.
void TfrmSetupTemplateRange::SetRows(const QList<TRangeRow>& rows) {
  {
    const QScopedValueRollback<bool> quiet(removingRows_, true);
    lvRangeList->clear();
  }
  for (const TRangeRow& r : rows) AddRangeRow(lvRangeList, r, true);
  chkAll->setChecked(false);
}

// Returns copies parsed from the items, so the result stays valid after the dialog is freed.
QList<TRangeRow> TfrmSetupTemplateRange::Rows() const {
  QList<TRangeRow> rows;
  for (int i = 0; i < lvRangeList->topLevelItemCount(); ++i) rows << RangeRowAt(lvRangeList->topLevelItem(i));
  return rows;
}

// Changes the selection alone; the tick follows through selectionChanged and TicksFollowSelection.
// Null and disabled items are ignored.
void TfrmSetupTemplateRange::ToggleChoice(QListWidgetItem* item) {
  if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
  item->setSelected(!Ticked(item));
}

void TfrmSetupTemplateRange::ToggleRow(QTreeWidgetItem* item) {
  if (!item) return;
  item->setSelected(!RowTicked(item));
}

// Compares every item with its highlight instead of using the signal's delta, so it can run at any
// time and give the same result. Data is written just where the two differ, which avoids needless
// change signals.
void TfrmSetupTemplateRange::TicksFollowSelection(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    const bool selected = item->isSelected() && (item->flags() & Qt::ItemIsEnabled);
    if (Ticked(item) != selected) item->setData(Qt::CheckStateRole, selected ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmSetupTemplateRange::RowTicksFollowSelection() {
  // Rows on their way out (a deletion, a refill) take no tick: the rows left are set afterwards.
  if (removingRows_) return;
  // Starts false for an empty list, so "全选" is not left ticked when no rows remain. With three
  // rows of which two are selected it ends false as well.
  bool all = lvRangeList->topLevelItemCount() > 0;
  for (int i = 0; i < lvRangeList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvRangeList->topLevelItem(i);
    if (RowTicked(item) != item->isSelected())
      item->setCheckState(0, item->isSelected() ? Qt::Checked : Qt::Unchecked);
    all = all && item->isSelected();
  }
  chkAll->setChecked(all);
}

// Deleting an item takes it out of the tree and can change the selection midway, so the handler
// stays silent until all are gone. The inner block must close before the last call, or the flag
// would make that call return at once. The pointers in rows are dangling afterwards.
void TfrmSetupTemplateRange::RemoveRows(const QList<QTreeWidgetItem*>& rows) {
  {
    const QScopedValueRollback<bool> quiet(removingRows_, true);
    qDeleteAll(rows);
  }
  RowTicksFollowSelection();
}

// No tick is written here: the changed selection reaches RowTicksFollowSelection, which sets the
// rows.
void TfrmSetupTemplateRange::TickAllRows(bool tick) {
  if (tick)
    lvRangeList->selectAll();
  else
    lvRangeList->clearSelection();
  chkAll->setChecked(tick);
}

// Two subjects, two grades and one lesson type give up to four rows, less those already listed.
// The "all" items get no special treatment: ticked beside a single subject, "all" makes a row of
// its own with ID 0.
void TfrmSetupTemplateRange::Add() {
  const TRangeRow allRange{0, kAllSubjects, 0, kAllGrades, 0, kAllLessonTypes};
  const QList<QListWidgetItem*> subjects = TickedItems(lstSubject), grades = TickedItems(lstGrade),
                                types = TickedItems(lstLessonType);
  // Only remembered during the loops and deleted after them, because the inner loop is still
  // reading this item and the duplicate test still needs it.
  QTreeWidgetItem* removeAllRange = nullptr;
  for (const QListWidgetItem* s : subjects)
    for (const QListWidgetItem* g : grades)
      for (const QListWidgetItem* t : types) {
        const TRangeRow row{s->data(kIdRole).toLongLong(), s->text(),
                            g->data(kIdRole).toLongLong(), g->text(),
                            t->data(kIdRole).toLongLong(), t->text()};
        bool duplicate = false;
        for (int i = 0; i < lvRangeList->topLevelItemCount() && !duplicate; ++i) {
          QTreeWidgetItem* existing = lvRangeList->topLevelItem(i);
          // Narrowing a list that holds only the all-range row asks once whether that row goes;
          // adding the all-range row itself is no narrowing.
          if (lvRangeList->topLevelItemCount() == 1 && existing->text(0) == allRange.Caption() &&
              !allRangeAsked_ && !(row == allRange)) {
            // Set before the answer is known and not reset by SetRows, so the question comes at
            // most once per dialog object. After a refusal the all-range row stays beside the
            // narrower ones.
            allRangeAsked_ = true;
            if (MsgOkCancel(kAllRangeQuestion)) removeAllRange = existing;
          }
          // The caption is a quick first test; the full comparison then covers all three IDs and
          // their texts, since joined texts alone do not identify a range.
          duplicate = existing->text(0) == row.Caption() && RangeRowAt(existing) == row;
        }
        if (!duplicate) AddRangeRow(lvRangeList, row, true);
      }
  // If one list has no tick, the loops above added nothing. The first empty list is the one
  // reported, in the order subject, grade, lesson type.
  if (subjects.isEmpty()) {
    MsgInfo(kNoSubject);
  } else if (grades.isEmpty()) {
    MsgInfo(kNoGrade);
  } else if (types.isEmpty()) {
    MsgInfo(kNoLessonType);
  } else if (removeAllRange) {
    RemoveRows({removeAllRange});
  }
  // New rows come unticked; a press that added nothing leaves the rows as they were.
  RowTicksFollowSelection();
}

// The ticked items are collected before any is deleted, since deleting shifts the indices of the
// rows behind it.
void TfrmSetupTemplateRange::Delete() {
  QList<QTreeWidgetItem*> ticked;
  for (int i = 0; i < lvRangeList->topLevelItemCount(); ++i)
    if (RowTicked(lvRangeList->topLevelItem(i))) ticked << lvRangeList->topLevelItem(i);
  if (ticked.isEmpty()) {
    MsgInfo(kNothingToDelete);
    return;
  }
  if (!MsgOkCancel(kDeleteQuestion)) return;
  RemoveRows(ticked);
  MsgInfo(kDeleted);
}

// Ticks play no part here: they mark rows for deletion, and one row of any kind is enough to close
// with OK. Nothing is stored; the caller fetches the rows.
void TfrmSetupTemplateRange::Confirm() {
  if (lvRangeList->topLevelItemCount() == 0) {
    MsgInfo(kEmpty);
    return;
  }
  accept();
}
