// The course types editor against the stand-in's demo types (新授课 1, 复习课 2, 实验课 3, and a
// competition whose period is over, 4).
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "RefDataFixture.h"
#include "UnitCourseType.h"

namespace {

using namespace coursetype_text;
using refdata_test::RefDataTest;

// Works the course types window through tick boxes, buttons and the edit dialog, and compares the
// rows with the requests sent and with the program-wide list behind LessonTypeIDByName. The window
// acts on ticked rows, so a test ticks through Tick before it edits or deletes. RefDataDialogHook
// fills the dialog and must be set before the click. Types a test creates directly on the server
// have to exist before its window is built, so that they are in the list it loads.
class CourseTypeTest : public RefDataTest {
 protected:
  void Tick(TfrmCourseType& w, qint64 id) {
    QTreeWidgetItem* row = w.RowOfID(id);
    // A fatal assertion leaves only this helper, not the calling test; it keeps a missing row from
    // being dereferenced below.
    ASSERT_NE(row, nullptr) << id;
    row->setCheckState(TfrmCourseType::colTick, Qt::Checked);
  }
};

TEST_F(CourseTypeTest, AnAddSendsTheTickedDatesOnly) {
  TfrmCourseType w;
  w.show();
  ASSERT_GE(w.lvCourseType->topLevelItemCount(), 4);
  struct Case {
    const char* name;
    bool start, end;
    QDate startDate, endDate;
    QString sentStart, sentEnd;
  };
  // A ticked start date is sent from the first second of its day and a ticked end date up to the
  // last, so 2015-03-01 to 2015-03-31 covers both days whole. A date without its tick is sent as
  // an empty string.
  const Case cases[] = {
      {"无期限课", false, false, {}, {}, "", ""},
      {"春季课", true, false, {2015, 3, 1}, {}, "2015-03-01 00:00:00", ""},
      {"春季评比", true, true, {2015, 3, 1}, {2015, 3, 31}, "2015-03-01 00:00:00", "2015-03-31 23:59:59"},
      {"截止课", false, true, {}, {2016, 2, 29}, "", "2016-02-29 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromUtf8(c.name);
    // Refers to this round's c and name, so it is set anew in every round before the click that
    // uses it.
    RefDataDialogHook = [&](QDialog* d) {
      auto* e = qobject_cast<TfrmCourseTypeEdit*>(d);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->windowTitle(), QStringLiteral("新增课程类型"));
      EXPECT_EQ(e->cbbType->currentText(), QStringLiteral("常规"));
      EXPECT_EQ(e->cbbScope->currentText(), QStringLiteral("校共享"));
      EXPECT_FALSE(e->chkStart->isChecked());
      EXPECT_FALSE(e->chkEnd->isChecked());
      e->edt_LessonType->setText(QStringLiteral(" ") + name);
      e->chkStart->setChecked(c.start);
      if (c.startDate.isValid()) e->dtpStart->setDate(c.startDate);
      e->chkEnd->setChecked(c.end);
      if (c.endDate.isValid()) e->dtpEnd->setDate(c.endDate);
      // Index 1 is sent as StartShareScope 4 and shown in the list as 区县共享; the index itself is
      // not what the server receives.
      e->cbbScope->setCurrentIndex(1);
      e->btnOK->click();
    };
    w.btnAdd->click();
    EXPECT_TRUE(boxes.isEmpty()) << Texts().join('|').toStdString();
    const QJsonObject sent = Sent(QStringLiteral("Books/AddLessonType"));
    EXPECT_EQ(sent.value("LessonType").toString(), name);
    EXPECT_EQ(sent.value("StartTime").toString(), c.sentStart);
    EXPECT_EQ(sent.value("EndTime").toString(), c.sentEnd);
    EXPECT_EQ(sent.value("StartShareScope").toInt(), 4);
    EXPECT_EQ(sent.value("Type").toInt(), 0);
    // The new row is selected, and the preparation pages' lookup knows the name at once.
    const qint64 id = LessonTypeIDByName(name);
    ASSERT_GT(id, 0);
    ASSERT_NE(w.lvCourseType->currentItem(), nullptr);
    EXPECT_EQ(w.lvCourseType->currentItem()->text(TfrmCourseType::colID).toLongLong(), id);
    EXPECT_EQ(w.lvCourseType->currentItem()->text(TfrmCourseType::colScope), QStringLiteral("区县共享"));
  }
}

TEST_F(CourseTypeTest, EditingATypeWithoutEndDateLeavesTheEndTickCleared) {
  QString error;
  // Type 1 appears in the dialog as 比赛 and scope 5 as 市共享. The empty end time must come back as a
  // cleared tick, not as some default date.
  const rLessonType open{0, QStringLiteral("开放课"), 1, "2026-09-01 00:00:00", "", 5, false};
  const qint64 id = RuvApi.AddLessonType(open, error);
  ASSERT_GT(id, 0);
  TfrmCourseType w;
  w.show();
  Tick(w, id);
  RefDataDialogHook = [&](QDialog* d) {
    auto* e = qobject_cast<TfrmCourseTypeEdit*>(d);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("修改课程类型"));
    EXPECT_EQ(e->edt_LessonType->text(), QStringLiteral("开放课"));
    EXPECT_EQ(e->cbbType->currentText(), QStringLiteral("比赛"));
    EXPECT_TRUE(e->chkStart->isChecked());
    EXPECT_EQ(e->dtpStart->date(), QDate(2026, 9, 1));
    EXPECT_FALSE(e->chkEnd->isChecked());
    EXPECT_EQ(e->cbbScope->currentText(), QStringLiteral("市共享"));
    e->edt_LessonType->setText(QStringLiteral("开放观摩课"));
    e->btnOK->click();
  };
  w.btnEdit->click();
  EXPECT_EQ(Texts(), QStringList{kEdited});
  const QJsonObject sent = Sent(QStringLiteral("Books/UpdateLessonType"));
  EXPECT_EQ(sent.value("ID").toInt(), id);
  EXPECT_EQ(sent.value("StartTime").toString(), QStringLiteral("2026-09-01 00:00:00"));
  // The end date must stay empty through an edit that only changes the name.
  EXPECT_EQ(sent.value("EndTime").toString(), QString());
  EXPECT_EQ(LessonTypeIDByName(QStringLiteral("开放观摩课")), id);
  // The lookup follows the rename at once: the new name gives the same ID and the old one gives 0.
  EXPECT_EQ(LessonTypeIDByName(QStringLiteral("开放课")), 0);
  EXPECT_EQ(w.lvCourseType->currentItem()->text(TfrmCourseType::colID).toLongLong(), id);
}

TEST_F(CourseTypeTest, TwoTickedRowsAreRefusedForEditAndDeletedTogether) {
  QString error;
  const qint64 a = RuvApi.CreateLessonType(QStringLiteral("待删甲"), error);
  const qint64 b = RuvApi.CreateLessonType(QStringLiteral("待删乙"), error);
  ASSERT_GT(b, a);
  TfrmCourseType w;
  w.show();
  // Nothing is ticked yet, so both buttons answer with a request to tick; these are the first two
  // texts in the list checked below.
  w.btnEdit->click();
  w.btnDelete->click();
  Tick(w, a);
  Tick(w, b);
  EXPECT_TRUE(w.RowOfID(a)->isSelected());
  w.btnEdit->click();
  // Serves the first delete only. The second finds the list empty and gets the default OK, which
  // is why kConfirmDelete appears twice but kDeleted once.
  answers = {QMessageBox::Cancel};
  w.btnDelete->click();
  EXPECT_FALSE(Seen(QStringLiteral("Books/DeleteLessonTypeList")));
  EXPECT_NE(w.RowOfID(a), nullptr);
  w.btnDelete->click();
  EXPECT_EQ(Texts(),
            (QStringList{kTickOne, kTickForDelete, kOnlyOne, kConfirmDelete, kConfirmDelete, kDeleted}));
  // Both IDs travel in one request as a bracketed list: 7 and 8, for instance, would be sent as
  // "(7,8)".
  EXPECT_EQ(Sent(QStringLiteral("Books/DeleteLessonTypeList")).value("IDList").toString(),
            QStringLiteral("(%1,%2)").arg(a).arg(b));
  EXPECT_EQ(w.RowOfID(a), nullptr);
  EXPECT_EQ(w.RowOfID(b), nullptr);
  EXPECT_EQ(LessonTypeIDByName(QStringLiteral("待删甲")), 0);
}

TEST_F(CourseTypeTest, TheAllBoxFollowsTheRowsAndTicksThem) {
  TfrmCourseType w;
  w.show();
  const int rows = w.lvCourseType->topLevelItemCount();
  ASSERT_GE(rows, 2);
  w.chkAll->click();
  for (int i = 0; i < rows; ++i)
    EXPECT_EQ(w.lvCourseType->topLevelItem(i)->checkState(TfrmCourseType::colTick), Qt::Checked);
  // Unticking one row clears the box for all without touching the others; ticking that row again
  // is therefore enough to set the box once more. Selection follows the tick.
  w.lvCourseType->topLevelItem(1)->setCheckState(TfrmCourseType::colTick, Qt::Unchecked);
  EXPECT_FALSE(w.chkAll->isChecked());
  EXPECT_FALSE(w.lvCourseType->topLevelItem(1)->isSelected());
  w.lvCourseType->topLevelItem(1)->setCheckState(TfrmCourseType::colTick, Qt::Checked);
  EXPECT_TRUE(w.chkAll->isChecked());
  w.chkAll->click();
  for (int i = 0; i < rows; ++i)
    EXPECT_EQ(w.lvCourseType->topLevelItem(i)->checkState(TfrmCourseType::colTick), Qt::Unchecked);
}

TEST_F(CourseTypeTest, AFailedLoadKeepsTheProgramWideList) {
  // Fills the program-wide list first, so that there is something to lose when the window's own
  // load fails.
  ASSERT_TRUE(LoadLessonTypeList(QString()));
  const lLessonType before = LessonTypeList;
  standin().SetFault(QStringLiteral("/RuvAPI/Books/GetLessonTypeList"), QStringLiteral("envelope"));
  TfrmCourseType w;
  w.show();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].Text.startsWith(kLoadFailed)) << boxes[0].Text.toStdString();
  EXPECT_EQ(LessonTypeList.size(), before.size());
  // The window shows no rows even though the shared list keeps its old entries, and the refresh
  // button stays usable for another try.
  EXPECT_EQ(w.lvCourseType->topLevelItemCount(), 0);
  EXPECT_TRUE(w.btnRefresh->isEnabled());
}

TEST_F(CourseTypeTest, TheDialogChecksNameLengthInBytes) {
  TfrmCourseTypeEdit d;
  struct Case {
    QString name;
    QString box;
  };
  // The limit is 50 bytes with two for each Chinese character: 26 characters make 52 and 51
  // letters make 51, so both are refused. The blank name is caught by the check before it.
  const Case cases[] = {{QStringLiteral("   "), kNeedName},
                        {QString(26, QChar(0x8bfe)), kNameTooLong},  // 52 bytes
                        {QString(51, 'x'), kNameTooLong}};
  for (const Case& c : cases) {
    boxes.clear();
    d.edt_LessonType->setText(c.name);
    d.btnOK->click();
    EXPECT_EQ(Texts(), QStringList{c.box});
  }
  boxes.clear();
  // Exactly 50 bytes, which passes the length check and lets the dialog go on to the scope, where
  // no entry is chosen.
  d.edt_LessonType->setText(QString(25, QChar(0x8bfe)));
  d.cbbScope->setCurrentIndex(-1);
  d.btnOK->click();
  EXPECT_EQ(Texts(), QStringList{kNeedScope});
}

}  // namespace
