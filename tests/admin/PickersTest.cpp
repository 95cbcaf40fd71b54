// The two pickers: grade × subject pairs (order, duplicates, empty dictionaries, deleting, the
// empty list on "确定") and the department picker (its root, fetching the tree, the warnings of a
// self-parented entry, "确 定" without a selection).
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "AdminFixture.h"
#include "UnitAdminWidgets.h"

namespace {

using namespace admintest;

// Drives the grade × subject picker and the department picker through their widgets, and reads the
// outcome from their rows and from boxes_, which records the text of each message. Both pickers
// depend on global lists, SubjectList and DeptList, at the time they are constructed, so a test
// changes those lists before it builds a picker. Message checks compare the whole recorded list,
// so a test clears boxes_->calls before a later step it wants to check alone. The static helpers
// set check marks and read row captions in order.
class PickersTest : public ReviewTest {
 protected:
  // Sets the whole list, not only the named rows: a row whose text is not in names loses its mark,
  // so each call replaces the choice made before.
  static void Check(QListWidget* box, const QStringList& names) {
    for (int i = 0; i < box->count(); ++i)
      box->item(i)->setCheckState(names.contains(box->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
  }
  static QStringList Captions(QTreeWidget* list) {
    QStringList c;
    for (int i = 0; i < list->topLevelItemCount(); ++i) c << list->topLevelItem(i)->text(0);
    return c;
  }
};

TEST_F(PickersTest, PairsAreAddedSubjectBySubjectWithoutDuplicates) {
  TfrmPreSelectSubjectGrade picker;
  ASSERT_GE(picker.lstSubject->count(), 2);
  ASSERT_GE(picker.lstGrade->count(), 2);
  const QString s1 = picker.lstSubject->item(0)->text(), s2 = picker.lstSubject->item(1)->text();
  const QString g1 = picker.lstGrade->item(0)->text(), g2 = picker.lstGrade->item(1)->text();
  picker.btnAdd->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kPickSubject});
  Check(picker.lstSubject, {s1, s2});
  boxes_->calls.clear();
  picker.btnAdd->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kPickGrade});
  Check(picker.lstGrade, {g1, g2});
  picker.btnAdd->click();
  // The second click offers the same four pairs again and must add no row.
  picker.btnAdd->click();
  // Subjects form the outer loop and the caption puts the grade first, so both grades of s1 come
  // before those of s2.
  EXPECT_EQ(Captions(picker.lvSubjectGrade), (QStringList{g1 + s1, g2 + s1, g1 + s2, g2 + s2}));
  const QTreeWidgetItem* first = picker.lvSubjectGrade->topLevelItem(0);
  // Columns 1 and 2 hold the subject and grade ids that the source lists keep under Qt::UserRole,
  // columns 3 and 4 the names.
  EXPECT_EQ(first->text(1), QString::number(picker.lstSubject->item(0)->data(Qt::UserRole).toLongLong()));
  EXPECT_EQ(first->text(2), QString::number(picker.lstGrade->item(0)->data(Qt::UserRole).toLongLong()));
  EXPECT_EQ(first->text(3), s1);
  EXPECT_EQ(first->text(4), g1);
  // The check marks stay as they were.
  EXPECT_EQ(picker.lstSubject->item(0)->checkState(), Qt::Checked);

  // Deleting: none checked, then two after a confirmation.
  boxes_->calls.clear();
  picker.btnDel->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kPickDeleteNone});
  picker.lvSubjectGrade->topLevelItem(1)->setCheckState(0, Qt::Checked);
  picker.lvSubjectGrade->topLevelItem(3)->setCheckState(0, Qt::Checked);
  boxes_->calls.clear();
  picker.btnDel->click();
  EXPECT_EQ(boxes_->Texts(), (QStringList{kPickDeleteAsk, kPickDeleted}));
  // Rows 1 and 3 were g2 + s1 and g2 + s2, so the two g1 pairs remain, in their old order.
  EXPECT_EQ(Captions(picker.lvSubjectGrade), (QStringList{g1 + s1, g1 + s2}));
  // Cancel on the question keeps them.
  picker.chkAll->click();
  boxes_->answers = {TMsgBoxAnswer{QMessageBox::Cancel, {}}};
  picker.btnDel->click();
  EXPECT_EQ(picker.lvSubjectGrade->topLevelItemCount(), 2);
}

TEST_F(PickersTest, EmptyDictionaryAndEmptyListKeepTheDialog) {
  // The list is global, so it is kept here and put back below. The checks in between are EXPECT,
  // which let the test run on to that line even when they fail.
  const lCatalog subjects = SubjectList;
  SubjectList.clear();
  {
    TfrmPreSelectSubjectGrade picker;
    EXPECT_EQ(picker.lstSubject->count(), 0);
    picker.btnAdd->click();
    EXPECT_EQ(boxes_->Texts(), QStringList{kPickSubject});
    picker.show();
    boxes_->calls.clear();
    picker.btnOK->click();
    EXPECT_EQ(boxes_->Texts(), QStringList{TfrmPreSelectSubjectGrade::kNeedRowMessage});
    EXPECT_TRUE(picker.isVisible());
  }
  SubjectList = subjects;
  // A caller's rows come in checkable and go back as plain pair rows.
  TfrmPreSelectSubjectGrade picker;
  picker.lvSubjectGrade->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("七年级数学"), "2", "7"}));
  EXPECT_EQ(picker.lvSubjectGrade->topLevelItem(0)->checkState(0), Qt::Unchecked);
  int result = 0;
  QObject::connect(&picker, &QDialog::finished, [&](int r) { result = r; });
  // open() returns at once, so the button can be clicked from here; exec() would block until the
  // dialog closed.
  picker.open();
  picker.btnOK->click();
  EXPECT_EQ(result, 1);
  // checkState() gives Unchecked for an item without a state too, so the raw role is read to see
  // that the check box is gone.
  EXPECT_FALSE(picker.lvSubjectGrade->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
}

TEST_F(PickersTest, DepartmentPickerStartsAtTheManagedOrOwnDepartment) {
  const struct {
    const char* account;
    qint64 root;
  } cases[] = {{"school01", 111}, {"county01", 11}};
  for (const auto& c : cases) {
    As(c.account);
    // With the list empty the picker has to fetch the tree for this account and cannot show the
    // one left by the account before.
    DeptList.clear();
    TfrmSelDept picker;
    EXPECT_EQ(picker.fiDeptID, c.root) << c.account;
    ASSERT_GE(picker.tvDept->topLevelItemCount(), 1) << c.account;
    QTreeWidgetItem* top = picker.tvDept->topLevelItem(0);
    ASSERT_NE(DeptNodeOf(top), nullptr);
    EXPECT_EQ(DeptNodeOf(top)->DeptID, c.root) << c.account;
    EXPECT_EQ(picker.tvDept->currentItem(), top) << c.account;
    EXPECT_TRUE(top->isExpanded()) << c.account;
  }
  // Without a selection "确 定" keeps the picker open.
  TfrmSelDept picker;
  picker.show();
  picker.tvDept->clearSelection();
  // clearSelection() leaves the current item in place, so that is dropped separately.
  picker.tvDept->setCurrentItem(nullptr);
  boxes_->calls.clear();
  picker.btnOK->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kDeptPickNone});
  EXPECT_TRUE(picker.isVisible());
  // A self-parented entry: one warning per walk, and the entries after it are missing.
  DeptList = {{1, 0, "市"}, {11, 1, "区"}, {13, 13, "自"}, {12, 1, "后"}};
  boxes_->calls.clear();
  BuildDeptTree(picker.tvDept, 1);
  // One walk looks for the children of 1 and another for those of 11. Each meets 13, its own
  // parent, and stops there with a warning; 12 stands after 13, so only 11 hangs under the root.
  EXPECT_EQ(boxes_->Texts(), (QStringList{kDeptSelfParent, kDeptSelfParent}));
  ASSERT_EQ(picker.tvDept->topLevelItemCount(), 1);
  EXPECT_EQ(picker.tvDept->topLevelItem(0)->childCount(), 1);
}

}  // namespace
