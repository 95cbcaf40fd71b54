/*
 * Lets the user find one chapter in the textbooks of a subject and grade, and hands the choice
 * back through SelectChapterID, SelectChapterName and SelectPressName. The caller fills those, the
 * subject and grade fields and OptSatate before the first show, because showEvent reads them once,
 * builds the tree and restores the earlier choice. BuildTree makes the items from BooksList and
 * ChapterList, and runs again when the user changes the publisher. btnOKClick writes the result
 * and closes the dialog.
 */
#include "UnitPreSelectChapters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UnitFunctionsUi.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTrees.h"
#include "uDesktop.h"
#include "uShowText.h"

QPointer<TfrmPreSelectChapters> frmPreSelectChapters;

namespace {

// Holds the textbook's ID on a top item and the chapter's ID on the items below it, so an ID found
// here means nothing without Level().
constexpr int kIDRole = Qt::UserRole + 1;
const QString kAll = QStringLiteral("全部");

}  // namespace

TfrmPreSelectChapters::TfrmPreSelectChapters(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreSelectChapters"));
  setWindowTitle(QStringLiteral("章节选择"));
  KeepCloseBoxOnly(this);
  // A dialog with a close box only keeps its size: window managers such as openbox offer the
  // maximise box to every window that can be resized, whatever its hints say.
  setFixedSize(520, 600);
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edtSubject = new QLineEdit(this);
  edtSubject->setObjectName(QStringLiteral("edtSubject"));
  edtSubject->setReadOnly(true);
  edtGrade = new QLineEdit(this);
  edtGrade->setObjectName(QStringLiteral("edtGrade"));
  edtGrade->setReadOnly(true);
  cbbPublish = new QComboBox(this);
  cbbPublish->setObjectName(QStringLiteral("cbbPublish"));
  cbbPublish->addItem(kAll);
  // PressList is read only here, so it has to be filled before the dialog is constructed.
  for (const rCatalog& p : PressList) cbbPublish->addItem(p.entry_name);
  form->addRow(QStringLiteral("学科："), edtSubject);
  form->addRow(QStringLiteral("年级："), edtGrade);
  form->addRow(QStringLiteral("出版社："), cbbPublish);
  root->addLayout(form);
  auto* custom = new QCheckBox(QStringLiteral("自定义："), this);
  custom->hide();
  tv = new QTreeWidget(this);
  tv->setObjectName(QStringLiteral("tv"));
  tv->setHeaderHidden(true);
  tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv->setSelectionBehavior(QAbstractItemView::SelectRows);
  root->addWidget(tv, 1);
  lblEmpty = new QLabel(QStringLiteral("没有检索到符合条件的记录！"), this);
  lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty->hide();
  root->addWidget(lblEmpty);
  pnl1 = new QWidget(this);
  pnl1->setObjectName(QStringLiteral("pnl1"));
  auto* bl = new QHBoxLayout(pnl1);
  bl->addStretch();
  btnOK = new QPushButton(QStringLiteral("确定"), pnl1);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), pnl1);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  bl->addWidget(btnOK);
  bl->addWidget(btnCancel);
  root->addWidget(pnl1);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPreSelectChapters::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // activated fires on the user's choice only; the setCurrentIndex calls in SelectPublisher and
  // showEvent do not come here, which is why showEvent builds the tree itself. A rebuild drops the
  // selection, so "确定" without a new pick then returns chapter 0.
  connect(cbbPublish, &QComboBox::activated, this, [this] {
    BuildTree(edtSubject->text(), edtGrade->text(), cbbPublish->currentText());
    lblEmpty->setVisible(tv->topLevelItemCount() == 0);
  });
  tv->setFocus();
}

void TfrmPreSelectChapters::SelectPublisher(const QString& name) {
  // The match is exact and case-sensitive; an unknown name leaves the present choice as it is.
  const int i = cbbPublish->findText(name);
  if (i >= 0) cbbPublish->setCurrentIndex(i);
}

// Counts the parents: a section under a chapter of a book gives 2. A null item gives 0 just like a
// textbook, so callers test for null first.
int TfrmPreSelectChapters::Level(const QTreeWidgetItem* item) {
  int level = 0;
  for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) ++level;
  return level;
}

// Replaces the whole tree and leaves it collapsed. It does not touch lblEmpty; whoever calls it
// updates that label afterwards.
void TfrmPreSelectChapters::BuildTree(const QString& subject, const QString& grade,
                                      const QString& publisher) {
  tv->clear();
  TreeLoops = 0;
  QList<QTreeWidgetItem*> books;
  for (const rBooks& b : BooksList) {
    if (b.Subject != subject || b.Grade != grade) continue;
    if (publisher != kAll && b.Publish != publisher) continue;
    auto* book = new QTreeWidgetItem({b.BookName});
    book->setData(0, kIDRole, b.ID);
    // The desktop's pictures: a book, chapters that hold sections as folders, sections as pages.
    book->setIcon(0, ThemeIcon({"accessories-dictionary", "x-office-address-book", "x-office-document"}));
    TTreePlaces places;
    int loops = 0;
    BuildChapterTree(ChapterList, b.ID, places, loops);
    TreeLoops += loops;
    // places[i].record is an index into ChapterList and places[i].parent an index into places
    // itself, negative for a top chapter. The loop relies on a parent standing before its
    // children: items[parent] is still null until its turn has come.
    QVector<QTreeWidgetItem*> items(places.size());
    for (int i = 0; i < places.size(); ++i) {
      const rChapter& c = ChapterList[places[i].record];
      auto* it = new QTreeWidgetItem({c.Name});
      it->setData(0, kIDRole, c.ID);
      items[i] = it;
      (places[i].parent < 0 ? book : items[places[i].parent])->addChild(it);
    }
    // Needs its own pass, because childCount() is final only once every chapter has been attached.
    for (QTreeWidgetItem* it : items)
      it->setIcon(0, it->childCount() > 0 ? ThemeIcon({"folder"}) : ThemeIcon({"text-x-generic"}));
    books << book;
  }
  tv->addTopLevelItems(books);
  for (int i = 0; i < TreeLoops; ++i) MsgWarning(kTreeLoopWarning);
  tv->collapseAll();
}

void TfrmPreSelectChapters::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  const bool browse = OptSatate == sBrowse;
  btnOK->setVisible(!browse);
  btnOK->setEnabled(!browse);
  if (!browse && !SelectPressName.trimmed().isEmpty()) SelectPublisher(SelectPressName);
  BuildTree(edtSubject->text(), edtGrade->text(), cbbPublish->currentText());
  // Nothing found under the remembered publisher: fall back to entry 0, "全部", which the
  // constructor adds first.
  if (SelectPressName != kAll && tv->topLevelItemCount() == 0) {
    cbbPublish->setCurrentIndex(0);
    BuildTree(edtSubject->text(), edtGrade->text(), kAll);
  }
  lblEmpty->setVisible(tv->topLevelItemCount() == 0);
  if (SelectChapterID > 0) {
    for (QTreeWidgetItemIterator it(tv); *it; ++it) {
      // Textbooks are skipped, since a book's ID may equal the chapter ID looked for.
      if (Level(*it) == 0 || (*it)->data(0, kIDRole).toLongLong() != SelectChapterID) continue;
      QTreeWidgetItem* chosen = *it;
      // An empty name marks the ID as the chapter used last rather than a present choice. With ID
      // 57 and a name, item 57 is selected; with ID 57 and no name, the item after it in tree
      // order, which is its first section if it has any.
      if (SelectChapterName.trimmed().isEmpty()) {
        // The chapter after the one used last; on the last node the remembered one stays.
        QTreeWidgetItemIterator next(*it);
        ++next;
        if (*next) chosen = *next;
      }
      tv->setCurrentItem(chosen);
      chosen->setExpanded(true);
      // BuildTree collapsed everything, so each ancestor must be opened for the item to be seen.
      for (QTreeWidgetItem* p = chosen->parent(); p; p = p->parent()) p->setExpanded(true);
      tv->scrollToItem(chosen);
      break;
    }
  }
}

void TfrmPreSelectChapters::btnOKClick() {
  QTreeWidgetItem* item = tv->currentItem();
  if (item && item->isSelected() && Level(item) == 0) {
    MsgInfo(QStringLiteral("请选择教材下面的章节！"));
    return;
  }
  if (item && item->isSelected()) {
    SelectChapterID = item->data(0, kIDRole).toLongLong();
    SelectChapterName = item->text(0);
    SelectPressName = cbbPublish->currentText();
  } else {
    // Accepting without a selection is allowed and reported as ID 0. The name and publisher keep
    // their earlier values, so the caller must test the ID first.
    SelectChapterID = 0;
  }
  accept();
}
