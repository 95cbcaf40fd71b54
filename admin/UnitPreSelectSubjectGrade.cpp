/*
 * Builds a list of grade and subject pairs from two lists of check items. The constructor fills
 * those lists once from SubjectList and GradeList, so both must be loaded before the dialog is
 * created. "增加" crosses the ticked subjects with the ticked grades and appends the new pairs to
 * lvSubjectGrade, and "删除" removes the rows ticked there. "确定" strips the check marks and ends the
 * dialog; the result stays in the rows of lvSubjectGrade, where the caller picks it up.
 */
#include "UnitPreSelectSubjectGrade.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf_Ruv.h"
#include "UnitAdminWidgets.h"
#include "UnitFunctionsUi.h"
#include "uFieldKeys.h"

QPointer<TfrmPreSelectSubjectGrade> frmPreSelectSubjectGrade;

namespace {

// Each item shows the entry's name and carries its ID in Qt::UserRole, where btnAddClick reads it.
// An empty catalogue gives an empty list, and "增加" then gets no further than its message.
QListWidget* DictionaryBox(QWidget* owner, const char* name, const lCatalog& entries) {
  auto* box = new QListWidget(owner);
  box->setObjectName(QLatin1String(name));
  // Two columns of check items.
  box->setFlow(QListView::LeftToRight);
  // Cells have a fixed size of 110 by 22 and wrap at the viewport's edge; Adjust lays them out
  // again after a resize.
  box->setWrapping(true);
  box->setResizeMode(QListView::Adjust);
  box->setGridSize(QSize(110, 22));
  if (!entries.isEmpty()) {
    box->clear();
    for (const rCatalog& e : entries) {
      auto* item = new QListWidgetItem(e.entry_name, box);
      item->setData(Qt::UserRole, e.entry_id);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  return box;
}

// The pointers still belong to the box, so the result is good only while its items exist. The
// order is that of the list.
QList<QListWidgetItem*> Checked(QListWidget* box) {
  QList<QListWidgetItem*> items;
  for (int i = 0; i < box->count(); ++i)
    if (box->item(i)->checkState() == Qt::Checked) items << box->item(i);
  return items;
}

// The flag only lets the user toggle the mark; the box is drawn once Qt::CheckStateRole holds a
// value. The validity test keeps a mark the row already has, so a row that arrives ticked stays
// ticked.
void MakeCheckable(QTreeWidgetItem* item) {
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  if (!item->data(0, Qt::CheckStateRole).isValid()) item->setCheckState(0, Qt::Unchecked);
}

}  // namespace

TfrmPreSelectSubjectGrade::TfrmPreSelectSubjectGrade(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreSelectSubjectGrade"));
  setWindowTitle(QStringLiteral("授课年级学科设置"));
  resize(640, 480);
  auto* l = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* subjects = new QGroupBox(QStringLiteral("学科列表"), this);
  lstSubject = DictionaryBox(subjects, "lstSubject", SubjectList);
  (new QVBoxLayout(subjects))->addWidget(lstSubject);
  auto* grades = new QGroupBox(QStringLiteral("年级列表"), this);
  lstGrade = DictionaryBox(grades, "lstGrade", GradeList);
  (new QVBoxLayout(grades))->addWidget(lstGrade);
  top->addWidget(subjects);
  top->addWidget(grades);
  l->addLayout(top, 1);
  btnAdd = new QPushButton(QStringLiteral("增加"), this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  l->addWidget(btnAdd, 0, Qt::AlignLeft);
  auto* chosen = new QGroupBox(QStringLiteral("已选年级、学科"), this);
  auto* cl = new QVBoxLayout(chosen);
  chkAll = new QCheckBox(QStringLiteral("全选"), chosen);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  cl->addWidget(chkAll);
  lvSubjectGrade = new QTreeWidget(chosen);
  lvSubjectGrade->setObjectName(QStringLiteral("lvSubjectGrade"));
  lvSubjectGrade->setColumnCount(5);
  lvSubjectGrade->setHeaderHidden(true);
  lvSubjectGrade->setRootIsDecorated(false);
  // The hidden columns hold the IDs and names of the pair. They must stay, since the duplicate
  // test and the caller read them.
  for (int c = 1; c < 5; ++c) lvSubjectGrade->setColumnHidden(c, true);
  lvSubjectGrade->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  cl->addWidget(lvSubjectGrade);
  l->addWidget(chosen, 1);
  auto* bar = new QHBoxLayout;
  btnDel = new QPushButton(QStringLiteral("删除"), this);
  btnDel->setObjectName(QStringLiteral("btnDel"));
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  bar->addWidget(btnDel);
  bar->addStretch();
  bar->addWidget(btnOK);
  bar->addWidget(btnCancel);
  l->addLayout(bar);

  // Enter ends the choice with "确定", not with "增加", the first button after the lists.
  fieldkeys::KeepFieldKeys(this, btnOK);
  new TCheckList(lstSubject);
  new TCheckList(lstGrade);
  pairChecks_ = new TCheckList(lvSubjectGrade, chkAll);
  // Rows a caller copies in get their check box too.
  connect(lvSubjectGrade->model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            // The range includes last. Setting flags and marks changes item data and inserts
            // nothing, so this handler does not trigger itself.
            for (int r = first; r <= last; ++r)
              if (QTreeWidgetItem* item = lvSubjectGrade->topLevelItem(r)) MakeCheckable(item);
          });
  connect(btnAdd, &QPushButton::clicked, this, &TfrmPreSelectSubjectGrade::btnAddClick);
  connect(btnDel, &QPushButton::clicked, this, &TfrmPreSelectSubjectGrade::btnDelClick);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // Ticks in the upper lists do not count here: a pair is part of the result only after "增加" has
    // made it a row.
    if (lvSubjectGrade->topLevelItemCount() == 0) {
      MsgInfo(kNeedRowMessage);
      return;
    }
    // The caller's list takes the rows as plain pair rows, without this dialog's check marks.
    for (int i = 0; i < lvSubjectGrade->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = lvSubjectGrade->topLevelItem(i);
      // An empty QVariant clears the stored state, which removes the drawn box; Qt::Unchecked
      // would leave an empty one.
      item->setData(0, Qt::CheckStateRole, QVariant());
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    // 1 equals QDialog::Accepted, while "取消" gives 2 and Escape gives 0. A caller has to compare
    // with 1, as a test for non-zero would take "取消" for a choice.
    done(1);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

// Two subjects and three grades give up to six rows, grouped by subject. The ticks stay set
// afterwards, so a second click finds every pair present and adds nothing.
void TfrmPreSelectSubjectGrade::btnAddClick() {
  const QList<QListWidgetItem*> subjects = Checked(lstSubject), grades = Checked(lstGrade);
  if (subjects.isEmpty()) {
    MsgInfo(kPickSubject);
    return;
  }
  if (grades.isEmpty()) {
    MsgInfo(kPickGrade);
    return;
  }
  for (QListWidgetItem* s : subjects)
    for (QListWidgetItem* g : grades) {
      const QString caption = g->text() + s->text();
      // IDs are kept and compared as decimal text, so rows copied in by a caller must write them
      // the same way to be recognised as duplicates.
      const QString subjectID = QString::number(s->data(Qt::UserRole).toLongLong());
      const QString gradeID = QString::number(g->data(Qt::UserRole).toLongLong());
      bool duplicate = false;
      // The tree is scanned afresh for each pair, so rows added earlier in the same click count
      // too. Caption and both IDs must match; the same IDs under another caption make a separate
      // row.
      for (int i = 0; i < lvSubjectGrade->topLevelItemCount() && !duplicate; ++i) {
        const QTreeWidgetItem* r = lvSubjectGrade->topLevelItem(i);
        duplicate = r->text(0) == caption && r->text(1) == subjectID && r->text(2) == gradeID;
      }
      if (!duplicate) PlainItem(lvSubjectGrade, {caption, subjectID, gradeID, s->text(), g->text()});
    }
}

void TfrmPreSelectSubjectGrade::btnDelClick() {
  QList<int> rows;
  for (int i = 0; i < lvSubjectGrade->topLevelItemCount(); ++i)
    if (lvSubjectGrade->topLevelItem(i)->checkState(0) == Qt::Checked) rows << i;
  if (rows.isEmpty()) {
    MsgInfo(kPickDeleteNone);
    return;
  }
  if (!MsgOkCancel(kPickDeleteAsk)) return;
  int removed = 0;
  // The rows are in ascending order and each removal moves the later ones up by one: rows 1, 3 and
  // 4 are taken at 1, 2 and 2. takeTopLevelItem hands the item over, so it has to be deleted here.
  for (int i : rows) delete lvSubjectGrade->takeTopLevelItem(i - removed++);
  pairChecks_->Follow();
  MsgInfo(kPickDeleted);
}
