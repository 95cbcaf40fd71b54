// The range dialog: what each kind of user may tick, the rows "增加" builds in order, duplicates
// dropped silently, and the one question about the all-range row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "UnitFunctionsUi.h"
#include "UnitSetupTemplateRange.h"

namespace {

// Tests the range dialog from the functions that build its choices up to real mouse, keyboard and
// modal runs, without a server. The dialog takes its choices from the global catalogues and the
// current user, so a test that changes one of them builds a new dialog. Ticks in the subject,
// grade and lesson type lists become rows of lvRangeList through btnAdd, and ticked rows leave it
// through btnDelete. Message boxes are caught by a hook that records the text in shown and takes
// the button from answers. Tick and highlight are two separate states of an item, and the later
// tests check that they agree.
lCatalog Catalog(std::initializer_list<std::pair<qint64, const char*>> entries) {
  lCatalog out;
  for (const auto& [id, name] : entries) {
    rCatalog c;
    c.entry_id = id;
    c.entry_name = QString::fromUtf8(name);
    out << c;
  }
  return out;
}

struct ChoiceCase {
  const char* who;
  bool admin;
  // The second number of an entry is a subject ID and the third a grade ID: {1, 2, 9} enables 数学
  // among the subjects and 九年级 among the grades.
  lTeacherList pairs;
  // Caption, ID and enabled flag in the expected order of the list, so the sorting is tested too.
  TRangeChoices grades;
};

TEST(RangeChoices, RoleAndTeachingPairsDecideWhatIsEnabled) {
  const lCatalog grades = Catalog({{7, "七年级"}, {8, "八年级"}, {9, "九年级"}});
  // An administrator gets the catalogue order with all enabled, whatever his pairs. For a teacher
  // the grades of his pairs come first, in pair order and once each, then the rest disabled: 9, 7,
  // 9 gives 九年级, 七年级, then 八年级 disabled. The all-grades choice stays enabled for everyone.
  const ChoiceCase cases[] = {
      {"administrator",
       true,
       {{1, 2, 9}},
       {{"全年级", 0, true}, {"七年级", 7, true}, {"八年级", 8, true}, {"九年级", 9, true}}},
      {"teacher without pairs",
       false,
       {},
       {{"全年级", 0, true}, {"七年级", 7, false}, {"八年级", 8, false}, {"九年级", 9, false}}},
      {"teacher of grade 9 and 7 twice",
       false,
       {{1, 2, 9}, {1, 3, 7}, {1, 4, 9}},
       {{"全年级", 0, true}, {"九年级", 9, true}, {"七年级", 7, true}, {"八年级", 8, false}}},
  };
  for (const ChoiceCase& c : cases) EXPECT_EQ(GradeChoices(c.admin, c.pairs, grades), c.grades) << c.who;
  // An empty catalogue gives an empty list, without even the all-grades choice.
  EXPECT_TRUE(GradeChoices(true, {}, {}).isEmpty());
  EXPECT_EQ(SubjectChoices(false, {{1, 2, 9}}, Catalog({{1, "语文"}, {2, "数学"}})),
            (TRangeChoices{{"全学科", 0, true}, {"数学", 2, true}, {"语文", 1, false}}));
  rLessonType t;
  t.ID = 1;
  t.LessonType = QStringLiteral("新授课");
  EXPECT_EQ(LessonTypeChoices({t}), (TRangeChoices{{"全部课程类型", 0, true}, {"新授课", 1, true}}));
  EXPECT_TRUE(LessonTypeChoices({}).isEmpty());
  // The third character decides: "0010" and "1111" are administrators and "0001" is not. Texts
  // shorter than three characters count as no and must not be read past their end.
  const char* powers[][2] = {{"0010", "1"}, {"1111", "1"}, {"0001", "0"}, {"01", "0"}, {"", "0"}};
  for (const auto& p : powers) EXPECT_EQ(IsTemplateAdmin(QString::fromUtf8(p[0])), *p[1] == '1') << p[0];
}

class RangeDialog : public ::testing::Test {
 protected:
  // The order matters: catalogues, user and hook have to be in place before the dialog is built at
  // the end.
  void SetUp() override {
    SubjectList = Catalog({{1, "语文"}, {2, "数学"}, {3, "英语"}});
    GradeList = Catalog({{7, "七年级"}, {8, "八年级"}, {9, "九年级"}});
    rLessonType t;
    t.ID = 1;
    t.LessonType = QStringLiteral("新授课");
    LessonTypeList = {t};
    // Starts from an empty user, so teaching pairs set by an earlier test do not carry over.
    CurRuvUser = rUser();
    // An administrator, so every choice is enabled unless a test signs in someone else.
    CurRuvUser.UserPower = QStringLiteral("0010");
    SetMsgBoxHook([this](const TMsgBoxCall& c) {
      shown << c.Text;
      TMsgBoxAnswer a;
      // Answers are used up in order, and a box beyond them gets Ok. An unexpected question
      // therefore does not block a test, but it does show in shown.
      a.Button = answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
      return a;
    });
    dialog = std::make_unique<TfrmSetupTemplateRange>();
  }
  // The hook captures this fixture, so it has to go before the fixture does.
  void TearDown() override { SetMsgBoxHook({}); }

  // Toggles, so a second call with the same text unticks it again. It bypasses the mouse, which
  // the click tests cover.
  void Tick(QListWidget* list, const char* text) {
    const auto items = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text;
    dialog->ToggleChoice(items.first());
  }
  QStringList Captions() const {
    QStringList out;
    for (int i = 0; i < dialog->lvRangeList->topLevelItemCount(); ++i)
      out << dialog->lvRangeList->topLevelItem(i)->text(0);
    return out;
  }
  // An ID of 0 together with the matching "all" caption marks each of the three parts as
  // unrestricted.
  const TRangeRow kAll{0, kAllSubjects, 0, kAllGrades, 0, kAllLessonTypes};

  std::unique_ptr<TfrmSetupTemplateRange> dialog;
  QStringList shown;
  QList<QMessageBox::StandardButton> answers;
};

TEST_F(RangeDialog, RowsSubjectBySubjectGradeByGradeAndDuplicatesDroppedSilently) {
  Tick(dialog->lstSubject, "语文");
  Tick(dialog->lstSubject, "数学");
  Tick(dialog->lstGrade, "七年级");
  Tick(dialog->lstGrade, "八年级");
  Tick(dialog->lstGrade, "九年级");
  Tick(dialog->lstLessonType, "新授课");
  dialog->btnAdd->click();
  // Two subjects, three grades and one lesson type give 2 x 3 x 1 = 6 rows, with the subject as
  // the outer loop.
  EXPECT_EQ(Captions(), (QStringList{"七年级语文新授课", "八年级语文新授课", "九年级语文新授课",
                                     "七年级数学新授课", "八年级数学新授课", "九年级数学新授课"}));
  // Row 3 is the first of the second subject, since each subject fills three rows. The whole row
  // is compared, so the IDs must match the captions.
  EXPECT_EQ(RangeRowAt(dialog->lvRangeList->topLevelItem(3)),
            (TRangeRow{2, "数学", 7, "七年级", 1, "新授课"}));
  EXPECT_TRUE(shown.isEmpty());
  // The ticks stay; the same addition again changes nothing and says nothing.
  dialog->btnAdd->click();
  EXPECT_EQ(Captions().size(), 6);
  EXPECT_TRUE(shown.isEmpty());
  // What is missing is named.
  Tick(dialog->lstLessonType, "新授课");
  // Subject and grades are still ticked, so the lesson type is the one thing missing.
  dialog->btnAdd->click();
  EXPECT_EQ(shown.value(0), TfrmSetupTemplateRange::kNoLessonType);
  Tick(dialog->lstGrade, "七年级");
  Tick(dialog->lstGrade, "八年级");
  Tick(dialog->lstGrade, "九年级");
  dialog->btnAdd->click();
  // Grade and lesson type are now both missing and the grade is named, so it is checked first.
  // With all three missing the subject is named. value() gives an empty text if a box did not
  // come, instead of reading past the end.
  EXPECT_EQ(shown.value(1), TfrmSetupTemplateRange::kNoGrade);
  Tick(dialog->lstSubject, "语文");
  Tick(dialog->lstSubject, "数学");
  dialog->btnAdd->click();
  EXPECT_EQ(shown.value(2), TfrmSetupTemplateRange::kNoSubject);
}

TEST_F(RangeDialog, DisabledItemsCannotBeTicked) {
  // The fixture's dialog was built for an administrator, so it is replaced after the user changes.
  dialog.reset();
  CurRuvUser.UserPower = QStringLiteral("1000");
  CurRuvUser.TeacherList = {{1, 2, 8}};
  dialog = std::make_unique<TfrmSetupTemplateRange>();
  QListWidgetItem* other = dialog->lstGrade->findItems(QStringLiteral("九年级"), Qt::MatchExactly).first();
  // Called directly, past the mouse handling, so ToggleChoice itself has to respect the disabled
  // state.
  dialog->ToggleChoice(other);
  EXPECT_NE(other->data(Qt::CheckStateRole).toInt(), Qt::Checked);
  // Row 0 is the all-grades choice, and the teacher's own grade moves up to row 1, ahead of 七年级.
  QListWidgetItem* own = dialog->lstGrade->item(1);
  EXPECT_EQ(own->text(), QStringLiteral("八年级"));
  dialog->ToggleChoice(own);
  EXPECT_EQ(own->data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

// A press and release of the left button on the middle of an item, as the mouse gives them.
void ClickItem(QListWidget* list, QListWidgetItem* item) {
  const QPoint at = list->visualItemRect(item).center();
  const QPointF global = list->viewport()->mapToGlobal(QPointF(at));
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), global, Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &e);
  }
}

// Clicks tick an enabled item and highlight it as its tick says, several at once in one list; a
// disabled item takes neither.
TEST_F(RangeDialog, ClicksTickAndHighlightEachItemAsItsTickSays) {
  dialog.reset();
  // The teacher's one pair enables 数学 and 八年级 beside the "all" choices, leaving the other subjects
  // and grades disabled for the clicks below.
  CurRuvUser.UserPower = QStringLiteral("1000");
  CurRuvUser.TeacherList = {{1, 2, 8}};
  dialog = std::make_unique<TfrmSetupTemplateRange>();
  dialog->show();
  struct Click {
    // Names the list by member and not by pointer, so the table does not depend on the dialog that
    // happens to exist.
    QListWidget* TfrmSetupTemplateRange::*list;
    const char* text;
    QStringList ticked;  // the list's ticked items afterwards, each highlighted, none else
  } const clicks[] = {
      {&TfrmSetupTemplateRange::lstGrade, "八年级", {"八年级"}},
      {&TfrmSetupTemplateRange::lstGrade, "全年级", {"全年级", "八年级"}},
      {&TfrmSetupTemplateRange::lstGrade, "九年级", {"全年级", "八年级"}},
      {&TfrmSetupTemplateRange::lstGrade, "八年级", {"全年级"}},
      {&TfrmSetupTemplateRange::lstSubject, "数学", {"数学"}},
      {&TfrmSetupTemplateRange::lstLessonType, "新授课", {"新授课"}},
      {&TfrmSetupTemplateRange::lstLessonType, "新授课", {}},
  };
  // The clicks add up in one dialog. 八年级 is ticked, 全年级 joins it, the disabled 九年级 changes
  // nothing, and a second click on 八年级 takes it out again. The expected texts are in list order,
  // not click order.
  for (const Click& c : clicks) {
    QListWidget* list = dialog.get()->*c.list;
    SCOPED_TRACE(list->objectName().toStdString() + " " + c.text);
    const auto found = list->findItems(QString::fromUtf8(c.text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    ClickItem(list, found.first());
    QStringList ticked, highlighted;
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->data(Qt::CheckStateRole).toInt() == Qt::Checked) ticked << list->item(i)->text();
      // The highlight is the list's selection and is read apart from the check state, so either
      // one lagging behind shows up.
      if (list->item(i)->isSelected()) highlighted << list->item(i)->text();
    }
    EXPECT_EQ(ticked, c.ticked);
    EXPECT_EQ(highlighted, c.ticked);
  }
}

// What the teacher does to one of the four lists: a click on an item, Space on it after moving
// there with the arrow keys, or a drag from one item across to another.
struct Gesture {
  enum Kind { Click, Space, Drag } kind;
  int row;
  int to = -1;        // the drag's last item
  QList<int> ticked;  // the rows ticked afterwards, each highlighted, none else
};

// Works on the model index in viewport coordinates, so the list widgets and the range tree share
// the same gestures. The view has to be laid out first.
QPoint Centre(QAbstractItemView* view, int row) {
  return view->visualRect(view->model()->index(row, 0)).center();
}

// held is the button state after the event: left for a press or a move in a drag, none for a
// release. A move itself names no button, as Qt expects.
void Mouse(QAbstractItemView* view, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &e);
}

// Keys go to the view itself, whereas mouse events go to its viewport.
void Key(QAbstractItemView* view, Qt::Key key) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(view, &e);
  }
}

void Perform(QAbstractItemView* view, const Gesture& g) {
  switch (g.kind) {
    case Gesture::Click:
      Mouse(view, QEvent::MouseButtonPress, Centre(view, g.row), Qt::LeftButton);
      Mouse(view, QEvent::MouseButtonRelease, Centre(view, g.row), Qt::NoButton);
      break;
    case Gesture::Space:
      // Home makes the start independent of where the last gesture ended, and the Down presses
      // then reach the row. These moves must change neither ticks nor highlight, or the expected
      // rows would differ.
      Key(view, Qt::Key_Home);
      for (int i = 0; i < g.row; ++i) Key(view, Qt::Key_Down);
      Key(view, Qt::Key_Space);
      break;
    case Gesture::Drag:
      Mouse(view, QEvent::MouseButtonPress, Centre(view, g.row), Qt::LeftButton);
      // A stop halfway makes the drag pass over the rows between: from row 2 to row 0 the midpoint
      // is row 1, which must be ticked as well.
      Mouse(view, QEvent::MouseMove, (Centre(view, g.row) + Centre(view, g.to)) / 2, Qt::LeftButton);
      Mouse(view, QEvent::MouseMove, Centre(view, g.to), Qt::LeftButton);
      Mouse(view, QEvent::MouseButtonRelease, Centre(view, g.to), Qt::NoButton);
      break;
  }
}

// Reads the check states when ticked is true and the selection otherwise. Rows come out ascending,
// so the direction of a drag does not matter.
QList<int> Rows(QAbstractItemView* view, bool ticked) {
  QList<int> rows;
  for (int r = 0; r < view->model()->rowCount(); ++r) {
    const QModelIndex i = view->model()->index(r, 0);
    if (ticked ? i.data(Qt::CheckStateRole).toInt() == Qt::Checked : view->selectionModel()->isSelected(i))
      rows << r;
  }
  return rows;
}

// In each of the four lists a click, Space and a drag tick and highlight together, and a new tick
// leaves the others' highlight alone; the chosen ranges tick "全选" while every row is ticked.
TEST_F(RangeDialog, ClicksSpaceAndDragsTickAndHighlightTogetherInEveryList) {
  // The fixture has one lesson type, which with the "all" choice makes two rows. The gestures
  // reach row 2, so two more types are added and the dialog is built again.
  rLessonType review, practice;
  review.ID = 2;
  review.LessonType = QStringLiteral("复习课");
  practice.ID = 3;
  practice.LessonType = QStringLiteral("练习课");
  LessonTypeList << review << practice;
  dialog = std::make_unique<TfrmSetupTemplateRange>();
  dialog->SetRows(
      {kAll, TRangeRow{2, "数学", 7, "七年级", 1, "新授课"}, TRangeRow{1, "语文", 8, "八年级", 1, "新授课"}});
  dialog->resize(900, 700);
  dialog->show();
  // Lets the layout settle before item positions are read.
  QApplication::processEvents();
  // A drag gives every item it crosses the state its first item takes.
  const Gesture gestures[] = {
      {Gesture::Click, 0, -1, {0}},     {Gesture::Click, 2, -1, {0, 2}}, {Gesture::Space, 1, -1, {0, 1, 2}},
      {Gesture::Click, 1, -1, {0, 2}},  {Gesture::Drag, 0, 1, {2}},      {Gesture::Space, 2, -1, {}},
      {Gesture::Drag, 2, 0, {0, 1, 2}}, {Gesture::Drag, 1, 2, {0}},
  };
  for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{
           dialog->lstSubject, dialog->lstGrade, dialog->lstLessonType, dialog->lvRangeList}) {
    ASSERT_GE(view->model()->rowCount(), 3) << view->objectName().toStdString();
    for (const Gesture& g : gestures) {
      SCOPED_TRACE(view->objectName().toStdString() + " gesture " + std::to_string(int(g.kind)) + " on " +
                   std::to_string(g.row));
      Perform(view, g);
      EXPECT_EQ(Rows(view, true), g.ticked);
      EXPECT_EQ(Rows(view, false), g.ticked);
      if (view == dialog->lvRangeList) {
        // The range list has exactly three rows here, so three ticked rows are all of them.
        EXPECT_EQ(dialog->chkAll->isChecked(), g.ticked.size() == 3);
      }
    }
  }
  // "全选" and a deletion keep ticks and highlight together too.
  dialog->chkAll->click();
  EXPECT_EQ(Rows(dialog->lvRangeList, false), (QList<int>{0, 1, 2}));
  EXPECT_EQ(Rows(dialog->lvRangeList, true), (QList<int>{0, 1, 2}));
  // Row 1 loses its tick while 0 and 2 keep theirs, so the deletion leaves just the 数学 row.
  Perform(dialog->lvRangeList, {Gesture::Click, 1, -1, {}});
  EXPECT_FALSE(dialog->chkAll->isChecked());
  answers = {QMessageBox::Ok};
  dialog->btnDelete->click();
  EXPECT_EQ(Captions(), QStringList{"七年级数学新授课"});
  EXPECT_TRUE(Rows(dialog->lvRangeList, true).isEmpty());
  EXPECT_TRUE(Rows(dialog->lvRangeList, false).isEmpty());
}

// The three groups share the width in thirds, and a dialog once enlarged can be made small again.
TEST_F(RangeDialog, TheListsShareTheWidthAndTheDialogShrinksAgain) {
  dialog->show();
  QList<QGroupBox*> groups;
  // The groups are found by title and collected in the order of these titles.
  for (const char* title : {"学科列表", "年级列表", "课程类型"})
    for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
      if (g->title() == QString::fromUtf8(title)) groups << g;
  ASSERT_EQ(groups.size(), 3);
  // Wide and narrow sizes alternate, so a minimum width that grew with the dialog would keep it
  // from going from 1400 to 640 or from 1000 to 520.
  for (const QSize size : {QSize(1400, 700), QSize(640, 480), QSize(1000, 600), QSize(520, 400)}) {
    SCOPED_TRACE(size.width());
    dialog->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(dialog->size(), size);
    const int panel = groups.first()->parentWidget()->width();
    for (QGroupBox* g : groups) {
      // Two pixels allow for rounding when the width does not divide by three. The 30 pixels of
      // the next check leave room for margins and the gaps between groups.
      EXPECT_LE(std::abs(g->width() - groups.first()->width()), 2) << g->title().toStdString();
      EXPECT_LE(std::abs(3 * g->width() - panel), 30) << g->title().toStdString();
    }
  }
}

struct AllRangeCase {
  // Becomes part of the test's name through the generator below, so it may hold just letters,
  // digits and underscores.
  const char* name;
  QMessageBox::StandardButton answer;
  QStringList after;
};

class AllRangeQuestion : public RangeDialog, public ::testing::WithParamInterface<AllRangeCase> {};

TEST_P(AllRangeQuestion, AskedOncePerDialogWhenTheListNarrows) {
  dialog->SetRows({kAll});
  Tick(dialog->lstSubject, "数学");
  Tick(dialog->lstGrade, "七年级");
  Tick(dialog->lstLessonType, "新授课");
  // One answer is queued for the one question expected.
  answers = {GetParam().answer};
  dialog->btnAdd->click();
  EXPECT_EQ(shown, QStringList{TfrmSetupTemplateRange::kAllRangeQuestion});
  EXPECT_EQ(Captions(), GetParam().after);
  // Later additions in the same dialog do not ask again.
  Tick(dialog->lstGrade, "八年级");
  dialog->btnAdd->click();
  // 八年级 really is a new row. In the cancel case the all-range row is still listed as well, so the
  // silence comes from the earlier answer and not from a lack of reason to ask.
  EXPECT_EQ(shown.size(), 1);
}

// Cancel does not call off the addition: it keeps the all-range row and the new row goes in after
// it. Ok removes the all-range row.
INSTANTIATE_TEST_SUITE_P(
    Answers, AllRangeQuestion,
    ::testing::Values(AllRangeCase{"ok_leaves_only_the_new_row", QMessageBox::Ok, {"七年级数学新授课"}},
                      AllRangeCase{"cancel_keeps_the_all_range_row",
                                   QMessageBox::Cancel,
                                   {"全年级全学科全部课程类型", "七年级数学新授课"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RangeDialog, AddingTheAllRangeRowItselfNeverAsks) {
  dialog->SetRows({kAll});
  Tick(dialog->lstSubject, "全学科");
  Tick(dialog->lstGrade, "全年级");
  Tick(dialog->lstLessonType, "全部课程类型");
  dialog->btnAdd->click();
  // The row is a duplicate of the one listed, so it is dropped silently, and adding the widest
  // range is no narrowing to ask about.
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(Captions(), QStringList{"全年级全学科全部课程类型"});
  EXPECT_EQ(dialog->Rows(), QList<TRangeRow>{kAll});
}

// "增加" and "删除" in the dialog run modally, as the template windows run it: "全选" is ticked
// afterwards exactly while every row is.
TEST_F(RangeDialog, AddAndDeleteLeaveAllTickedExactlyWhileEveryRowIs) {
  const TRangeRow maths{2, "数学", 7, "七年级", 1, "新授课"};
  struct Case {
    const char* name;
    QList<TRangeRow> rows;
    bool tickAll;                  // "全选" before the press
    // Captions are looked up in all three lists, so their order here does not matter.
    QList<const char*> choices;    // subject, grade and lesson type ticked in the lists, for "增加"
    bool add;                      // "增加", else "删除"
    QMessageBox::StandardButton answer;
    QStringList captions;
    // A row just added arrives unticked, so it clears "全选" even when all the others are ticked. An
    // empty list leaves it clear too, and a refused or cancelled action leaves it as it was.
    bool allAfter;
  } const cases[] = {
      {"a range already listed", {kAll, maths}, true, {"数学", "七年级", "新授课"}, true, QMessageBox::Ok,
       {"全年级全学科全部课程类型", "七年级数学新授课"}, true},
      {"no subject ticked", {kAll, maths}, true, {"七年级", "新授课"}, true, QMessageBox::Ok,
       {"全年级全学科全部课程类型", "七年级数学新授课"}, true},
      {"a new range beside ticked rows", {maths}, true, {"语文", "七年级", "新授课"}, true, QMessageBox::Ok,
       {"七年级数学新授课", "七年级语文新授课"}, false},
      {"a narrower range in place of the all-range row", {kAll}, true, {"数学", "七年级", "新授课"}, true,
       QMessageBox::Ok, {"七年级数学新授课"}, false},
      {"a deletion of the ticked rows", {kAll, maths}, true, {}, false, QMessageBox::Ok, {}, false},
      {"a deletion cancelled", {kAll, maths}, true, {}, false, QMessageBox::Cancel,
       {"全年级全学科全部课程类型", "七年级数学新授课"}, true},
      {"nothing ticked to delete", {kAll, maths}, false, {}, false, QMessageBox::Ok,
       {"全年级全学科全部课程类型", "七年级数学新授课"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog = std::make_unique<TfrmSetupTemplateRange>();
    dialog->SetRows(c.rows);
    for (const char* choice : c.choices)
      for (QListWidget* list : {dialog->lstSubject, dialog->lstGrade, dialog->lstLessonType})
        if (!list->findItems(QString::fromUtf8(choice), Qt::MatchExactly).isEmpty()) Tick(list, choice);
    bool ran = false;
    // Queued before exec(), which blocks, so the body runs inside the dialog's modal loop. The
    // dialog is the context object, so the call is dropped if the dialog is gone.
    QTimer::singleShot(0, dialog.get(), [&] {
      ran = true;
      EXPECT_EQ(QApplication::activeModalWidget(), dialog.get());
      if (c.tickAll) dialog->chkAll->click();
      ASSERT_EQ(dialog->chkAll->isChecked(), c.tickAll);
      // The second answer serves a box that follows the first, such as the report after a
      // confirmed deletion.
      answers = {c.answer, QMessageBox::Ok};
      (c.add ? dialog->btnAdd : dialog->btnDelete)->click();
      EXPECT_EQ(Captions(), c.captions);
      EXPECT_EQ(dialog->chkAll->isChecked(), c.allAfter);
      // Ends exec(), so the loop can go on to the next case.
      dialog->reject();
    });
    dialog->exec();
    // Without this a case whose body did not run would pass unnoticed.
    EXPECT_TRUE(ran);
  }
}

TEST_F(RangeDialog, DeleteTicksAndConfirm) {
  dialog->SetRows({kAll, TRangeRow{2, "数学", 7, "七年级", 1, "新授课"}});
  // Nothing is ticked yet, so the dialog says so and does not ask for confirmation.
  dialog->btnDelete->click();
  EXPECT_EQ(shown.value(0), TfrmSetupTemplateRange::kNothingToDelete);
  dialog->ToggleRow(dialog->lvRangeList->topLevelItem(0));
  EXPECT_FALSE(dialog->chkAll->isChecked());
  // "全选" follows the rows in both directions: one of two ticked leaves it clear, both tick it, and
  // unticking either clears it.
  dialog->ToggleRow(dialog->lvRangeList->topLevelItem(1));
  EXPECT_TRUE(dialog->chkAll->isChecked());
  dialog->ToggleRow(dialog->lvRangeList->topLevelItem(1));
  EXPECT_FALSE(dialog->chkAll->isChecked());
  // Row 0 is ticked and row 1 is not. Cancel must keep both rows and also the tick, since the next
  // deletion relies on it.
  answers = {QMessageBox::Cancel};
  dialog->btnDelete->click();
  EXPECT_EQ(Captions().size(), 2);
  answers = {QMessageBox::Ok};
  dialog->btnDelete->click();
  // The first text, about nothing being ticked, is skipped. The two questions belong to the
  // cancelled and the confirmed deletion, and just the confirmed one is followed by a report.
  EXPECT_EQ(shown.mid(1),
            (QStringList{TfrmSetupTemplateRange::kDeleteQuestion, TfrmSetupTemplateRange::kDeleteQuestion,
                         TfrmSetupTemplateRange::kDeleted}));
  EXPECT_EQ(Captions(), QStringList{"七年级数学新授课"});
  dialog->chkAll->click();
  answers = {QMessageBox::Ok};
  dialog->btnDelete->click();
  EXPECT_TRUE(Captions().isEmpty());
  dialog->btnOK->click();
  EXPECT_EQ(shown.last(), TfrmSetupTemplateRange::kEmpty);
  // An empty list cannot be accepted: OK shows the message and the result stays 0 instead of 1.
  EXPECT_EQ(dialog->result(), 0);
}

}  // namespace
