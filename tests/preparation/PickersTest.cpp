// The teacher picker against the stand-in's organisations and switches, and the chapter picker
// over the textbooks and chapters in memory.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "PrepFixture.h"
#include "UnitPreSelectChapters.h"
#include "UnitPreSelectTeacher.h"

namespace {

using namespace preptest;

// Drives the two picker dialogs without their modal loops and reads their widgets directly. For
// teachers, Picker() builds a dialog for task 1001, and server switches are set before it is
// built, so each change of a switch needs a new dialog. For chapters, the global book, chapter and
// press lists are replaced by small tables, the inputs are set, and show() turns them into a tree
// and a selection. The dialogs live in global pointers that TearDown frees, also after a failed
// assertion.
class PickersTest : public PrepTest {
 protected:
  // The task is set before the constructor runs, because the tests read the organisation tree and
  // the teacher list straight after construction, with no show() in between.
  TfrmPreSelectTeacher* Picker() {
    CurTaskInfo.TaskID = 1001;
    frmPreSelectTeacher = new TfrmPreSelectTeacher;
    return frmPreSelectTeacher;
  }
  // Several tests delete their dialog themselves and leave the global as it is, so this relies on
  // the global reading null once its dialog is gone. The dialogs go before the base class ends the
  // session.
  void TearDown() override {
    delete frmPreSelectTeacher.data();
    delete frmPreSelectChapters.data();
    PrepTest::TearDown();
  }
  // Reads top-level rows only, so it suits the flat teacher lists and not the organisation tree.
  static QStringList Ids(QTreeWidget* list, int column) {
    QStringList ids;
    for (int i = 0; i < list->topLevelItemCount(); ++i) ids << list->topLevelItem(i)->text(column);
    return ids;
  }
};

TEST_F(PickersTest, TeacherPickerListsMovesAndGuards) {
  TfrmPreSelectTeacher* d = Picker();
  // Own organisation only: no -1 parent, the tree starts at teacher01's school.
  ASSERT_EQ(d->tvDept->topLevelItemCount(), 1);
  EXPECT_EQ(S(d->tvDept->topLevelItem(0)->text(0)), "青山区实验中学");
  // Column 4 holds the teacher's ID as text, hence the comparisons with strings. The list is kept
  // because its size is the number of teachers expected on the picked side later.
  const QStringList offered = Ids(d->lvUser, 4);
  EXPECT_FALSE(offered.contains("101"));  // never the signed-in user
  EXPECT_TRUE(offered.contains("106"));
  EXPECT_TRUE(offered.contains("107"));

  // Nothing is ticked and nobody is picked yet, so each button answers with its own message.
  d->btnSelect->click();
  EXPECT_EQ(S(BoxTexts().last()), "请先勾选要邀请的老师！");
  d->btnOK->click();
  EXPECT_EQ(S(BoxTexts().last()), "请选择参与老师！");
  d->chkAll->setChecked(true);
  d->btnSelect->click();
  EXPECT_EQ(d->lvUser->topLevelItemCount(), 0);
  EXPECT_FALSE(d->chkAll->isChecked());
  EXPECT_EQ(d->lvTeacher->topLevelItemCount(), offered.size());
  // Picked teachers are not offered again after a new search.
  d->btnSearch->click();
  EXPECT_EQ(d->lvUser->topLevelItemCount(), 0);
  EXPECT_FALSE(d->lblEmpty->isHidden());
  // A teacher outside the last search only leaves the picked list.
  d->edtFilter->setText(QStringLiteral("孙"));
  d->btnSearch->click();
  EXPECT_EQ(d->lvUser->topLevelItemCount(), 0);
  // All picked teachers are ticked and taken back while the filter is still "孙". Only 106 belongs
  // to that last search and returns to the offered list; the others just disappear from the picked
  // one.
  d->chk3All1->setChecked(true);
  d->btnCancelSel->click();
  EXPECT_EQ(d->lvTeacher->topLevelItemCount(), 0);
  EXPECT_EQ(S(Ids(d->lvUser, 4).join(",")), "106");
  d->edtFilter->setText(QStringLiteral("a_b"));
  // The underscore is a refused character: the search reports it and empties the field.
  d->btnSearch->click();
  EXPECT_EQ(S(BoxTexts().last()), S(kInvalidFilterChars));
  EXPECT_TRUE(d->edtFilter->text().isEmpty());
}

TEST_F(PickersTest, ServerSwitchesDecideWhoIsOffered) {
  // Off: every organisation, the top marked by -1.
  SetServerParam(QStringLiteral("InviterTeacher_Dept"), QStringLiteral("0"));
  TfrmPreSelectTeacher* d = Picker();
  ASSERT_EQ(d->tvDept->topLevelItemCount(), 1);
  EXPECT_EQ(S(d->tvDept->topLevelItem(0)->text(0)), "江南省教育厅");
  // The search covers the selected organisation, so the top one is selected to reach a school in
  // another county.
  d->tvDept->setCurrentItem(d->tvDept->topLevelItem(0));
  d->btnSearchClick();
  EXPECT_TRUE(Ids(d->lvUser, 4).contains("105"));  // another county's school
  delete d;
  SetServerParam(QStringLiteral("InviterTeacher_Dept"), QStringLiteral("1"));
  // Grade on: only teachers of the task's grade (7): teacher06, not teacher07 (grade 8).
  SetServerParam(QStringLiteral("InviterTeacher_Grade"), QStringLiteral("1"));
  d = Picker();
  EXPECT_TRUE(Ids(d->lvUser, 4).contains("106"));
  EXPECT_FALSE(Ids(d->lvUser, 4).contains("107"));
  delete d;
  // The invitation itself refuses a teacher the list would not offer.
  QString error;
  // Teacher 107 teaches grade 8 and the task is for grade 7, so the server refuses the invitation
  // while the grade switch is on.
  rTaskTeacherParam invite{1001, CurUserInfo.ID, {107}, 1, 0, QStringLiteral("邀请")};
  EXPECT_FALSE(RuvApi.InviterTeacherList(invite, error));
  EXPECT_EQ(S(error), "被邀请的教师不在可邀请的范围内。");
  rTaskTeacherParam far{1001, CurUserInfo.ID, {105}, 1, 0, QStringLiteral("邀请")};
  // With the grade switch off again, the organisation scope is what remains to refuse teacher 105.
  SetServerParam(QStringLiteral("InviterTeacher_Grade"), QStringLiteral("0"));
  EXPECT_FALSE(RuvApi.InviterTeacherList(far, error));  // another county while the scope is on
}

TEST_F(PickersTest, ChapterPickerMatchesNamesFallsBackAndRemembers) {
  // The lists are shared globals, restored at the end. The checks here are EXPECTs, which don't
  // leave the test early, so a failed one still reaches the restore.
  const lBooks books = BooksList;
  const lChapter chapters = ChapterList;
  const lCatalog presses = PressList;
  PressList = {{1, "人民教育出版社", 0, "", 0, 0}, {2, "北京师范大学出版社", 0, "", 0, 0}};
  // The third book's subject ends in a space and must not match "数学". So all publishers give books
  // 1 and 2, the second publisher gives book 2 alone, and an unknown publisher gives none and
  // falls back to all, again 2.
  BooksList = {{1, "数学七年级上册", "人民教育出版社", "数学", "七年级", "上"},
               {2, "数学七年级上册(北师)", "北京师范大学出版社", "数学", "七年级", "上"},
               {3, "数学 七年级", "人民教育出版社", "数学 ", "七年级", "上"}};
  ChapterList = {{10, 1, "第一章", 0, 1, 0}, {11, 1, "1.1", 10, 1, 0}, {12, 1, "1.2", 10, 2, 0},
                 {20, 2, "第一章(北师)", 0, 1, 0}};
  // An empty chapterName beside a chapter ID asks for the next chapter: 11 with the name "1.1"
  // selects "1.1", while 11 without a name moves on to 12, "1.2". Chapter 20 has nothing after it
  // and stays selected.
  struct Case {
    const char* what;
    FormOptState opt;
    QString press;
    qint64 chapter;
    QString chapterName;
    int books;
    QString publisher;
    QString selected;
  } const cases[] = {
      {"names match exactly, all publishers", sSelect, "全部", 11, "1.1", 2, "全部", "1.1"},
      {"a remembered publisher", sSelect, "北京师范大学出版社", 0, "", 1, "北京师范大学出版社", ""},
      {"a publisher without textbooks falls back", sSelect, "没有的出版社", 0, "", 2, "全部", ""},
      {"the next chapter after a remembered one", sSelect, "全部", 11, "", 2, "全部", "1.2"},
      {"the last node keeps its selection", sBrowse, "全部", 20, "", 2, "全部", "第一章(北师)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frmPreSelectChapters = new TfrmPreSelectChapters;
    TfrmPreSelectChapters* d = frmPreSelectChapters;
    // The mode, subject, grade and remembered choice must be in place before show(), which builds
    // the tree from them.
    d->OptSatate = c.opt;
    d->edtSubject->setText(QStringLiteral("数学"));
    d->edtGrade->setText(QStringLiteral("七年级"));
    d->SelectPressName = c.press;
    d->SelectChapterID = c.chapter;
    d->SelectChapterName = c.chapterName;
    d->show();
    EXPECT_EQ(d->tv->topLevelItemCount(), c.books);
    EXPECT_EQ(S(d->cbbPublish->currentText()), S(c.publisher));
    const QList<QTreeWidgetItem*> picked = d->tv->selectedItems();
    EXPECT_EQ(S(picked.isEmpty() ? QString() : picked.first()->text(0)), S(c.selected));
    EXPECT_EQ(d->btnOK->isVisible(), c.opt != sBrowse);
    delete d;
  }
  // A textbook is refused, a chapter is taken.
  frmPreSelectChapters = new TfrmPreSelectChapters;
  TfrmPreSelectChapters* d = frmPreSelectChapters;
  d->OptSatate = sSelect;
  d->edtSubject->setText(QStringLiteral("数学"));
  d->edtGrade->setText(QStringLiteral("七年级"));
  d->show();
  // Top-level nodes are textbooks and their children are chapters, so this selection must be
  // refused and the dialog must stay open.
  d->tv->setCurrentItem(d->tv->topLevelItem(0));
  d->btnOK->click();
  EXPECT_EQ(S(BoxTexts().last()), "请选择教材下面的章节！");
  EXPECT_TRUE(d->isVisible());
  d->tv->setCurrentItem(d->tv->topLevelItem(0)->child(0));
  d->btnOK->click();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(d->SelectChapterID, 10);
  delete d;
  // No textbook at all.
  frmPreSelectChapters = new TfrmPreSelectChapters;
  frmPreSelectChapters->edtSubject->setText(QStringLiteral("物理"));
  frmPreSelectChapters->show();
  EXPECT_TRUE(frmPreSelectChapters->lblEmpty->isVisible());
  BooksList = books;
  ChapterList = chapters;
  PressList = presses;
}

}  // namespace
