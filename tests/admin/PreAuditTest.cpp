// The pending list against the stand-in: the query it sends by level, filters and sorts, the
// refused keywords, paging, the detail tabs, opening a package, and the decision dialog's requests.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "AdminFixture.h"
#include "UnitAdminWidgets.h"
#include "UnitPreForms.h"

namespace {

using namespace admintest;
using qjson::Int;
using qjson::Text;

class PreAuditTest : public ReviewTest {
 protected:
  // The sign-in comes first because showing the page sends the first query, and that query already
  // carries the account's level and department.
  TfrmPreAudit* Open(const QString& account) {
    As(account);
    frmPreAudit = new TfrmPreAudit;
    frmPreAudit->resize(1200, 800);
    frmPreAudit->show();  // shown: it queries at once
    return frmPreAudit;
  }
  // Row and CheckOnly look a package up by this column, so the tests don't depend on the order of
  // the rows.
  static constexpr int kPid = 13;  // column of the package ID
};

TEST_F(PreAuditTest, QueryFollowsLevelFiltersAndSorts) {
  TfrmPreAudit* p = Open("county01");
  qjson::Json b = Body("Task/GetPacksList");
  // The body of the query sent on showing, before a filter is touched. For county01 this is the
  // first page of 20 in department 11, with state 6 as the one that waits at its level.
  const struct {
    const char* key;
    qint64 value;
  } fields[] = {{"SelectType", 9},  {"teacherID", 301},  {"PackType", -1}, {"Subject", 0},
                {"Grade", 0},       {"ClassTypes", 0},   {"Range", -1},    {"VerifyState", 6},
                {"VerifyKind", -1}, {"FavoritesID", -1}, {"Chapters", -1}, {"PageSize", 20},
                {"PageIndex", 1},   {"DeptID", 11},      {"Pageviews", 0}, {"Score", 0},
                {"IsChoiced", 0}};
  for (const auto& f : fields) EXPECT_EQ(Int(b, f.key), f.value) << f.key;
  // The level travels as text in parentheses, so it is compared as text and not in the number
  // table above.
  EXPECT_EQ(Text(b, "AuditLevel"), "(4)");
  // Has to stop the test on failure, because the next lines dereference the row.
  ASSERT_NE(Row(p->lvPacks, 3006, kPid), nullptr);
  EXPECT_EQ(Row(p->lvPacks, 3006, kPid)->text(2), QStringLiteral("近似数"));
  EXPECT_EQ(Row(p->lvPacks, 3006, kPid)->text(12), QStringLiteral("3.5"));

  // The cases run in order on one page and build on each other. The first click on btn11 gives
  // Score 1, the second gives Score 2, and btn7 then sets Pageviews to 1 and puts Score back to 0,
  // so one sort replaces another.
  const struct {
    QToolButton* button;
    int pageviews, score;
  } sorts[] = {{p->tlbSort->btn11, 0, 1}, {p->tlbSort->btn11, 0, 2}, {p->tlbSort->btn7, 1, 0}};
  for (const auto& s : sorts) {
    // A sort button queries by itself, so the body can be read without pressing btnSearch.
    s.button->click();
    b = Body("Task/GetPacksList");
    EXPECT_EQ(Int(b, "Pageviews"), s.pageviews);
    EXPECT_EQ(Int(b, "Score"), s.score);
    EXPECT_EQ(Int(b, "Collections"), 0);
    EXPECT_EQ(Int(b, "Comments"), 0);
  }
  p->chk_Choice->click();
  EXPECT_EQ(Int(Body("Task/GetPacksList"), "IsChoiced"), 1);
  EXPECT_TRUE(p->lblNoData->isVisible());  // the county's pending package is not excellent
  // "清空" resets without loading.
  p->btnClear->click();
  // The box is already unchecked while the last body still holds 1, which shows that clearing sent
  // no new query.
  EXPECT_EQ(Int(Body("Task/GetPacksList"), "IsChoiced"), 1);
  EXPECT_FALSE(p->chk_Choice->isChecked());
  p->btnSearch->click();
  b = Body("Task/GetPacksList");
  EXPECT_EQ(Int(b, "IsChoiced"), 0);
  // Pageviews was 1 from the last sort click, so the 0 here shows that clearing reset the sort as
  // well as the filter.
  EXPECT_EQ(Int(b, "Pageviews"), 0);

  // The school's range pairs: grade name + subject name, the key grade "," subject.
  TfrmPreAudit* s = Open("school01");
  ASSERT_GE(s->cbbGradeSubject->count(), 2);
  EXPECT_EQ(s->cbbGradeSubject->itemText(0), QStringLiteral("全部"));
  // fSubjectGradeID runs parallel to the combo box: the entry at an index is the key of the item
  // at the same index, and "0,0" stands for no restriction.
  EXPECT_EQ(s->fSubjectGradeID.value(0), "0,0");
  s->cbbGradeSubject->setCurrentIndex(1);
  s->btnSearch->click();
  b = Body("Task/GetPacksList");
  // Rebuilds the key from the two numbers sent, grade first: Grade 7 with Subject 2 would give
  // "7,2". Swapping the halves when the key is split would fail here.
  EXPECT_EQ(QStringLiteral("%1,%2").arg(Int(b, "Grade")).arg(Int(b, "Subject")), s->fSubjectGradeID[1]);
  // The school's packages wait in state 2 where the county's wait in 6, so the state follows the
  // account's level.
  EXPECT_EQ(Int(b, "VerifyState"), 2);
  EXPECT_EQ(Text(b, "AuditLevel"), "(3)");
}

TEST_F(PreAuditTest, RefusedKeywordsSendNothing) {
  TfrmPreAudit* p = Open("school01");
  // Each keyword holds one refused character: a percent sign, underscore, quote, slash or colon.
  for (const char* bad : {"数%", "a_b", "it's", "a/b", "x:y"}) {
    // Texts is compared as a whole list, so a message left from the previous keyword would fail
    // the next one.
    boxes_->calls.clear();
    p->edtKey->setText(QString::fromUtf8(bad));
    p->btnSearch->click();
    EXPECT_EQ(boxes_->Texts(), QStringList{auditrules::kKeyRefused}) << bad;
    EXPECT_TRUE(p->edtKey->text().isEmpty()) << bad;
    // The latest query still has an empty Key, so the refused text did not reach the server.
    EXPECT_EQ(Text(Body("Task/GetPacksList"), "Key"), "") << bad;
  }
  // Blanks around a keyword are trimmed and not refused: the text goes out without its two leading
  // and one trailing blank.
  p->edtKey->setText(QStringLiteral("  有理数 "));
  p->btnSearch->click();
  EXPECT_EQ(Text(Body("Task/GetPacksList"), "Key"), QStringLiteral("有理数"));
}

TEST_F(PreAuditTest, DetailTabsShowRecordsTeachersAndComments) {
  TfrmPreAudit* p = Open("county01");
  QTreeWidgetItem* row = Row(p->lvPacks, 3006, kPid);
  ASSERT_NE(row, nullptr);
  p->lvPacks->setCurrentItem(row);
  p->ShowPackageDetail();
  EXPECT_EQ(p->edtName->text(), QStringLiteral("近似数"));
  // The box shows the subject as text and keeps its number, here 2, in the "tag" property.
  EXPECT_EQ(p->edtSubject->property("tag").toLongLong(), 2);
  // The history in reply order: the school request, its pass, the push to the county.
  ASSERT_EQ(p->lvAuditList->topLevelItemCount(), 3);
  EXPECT_EQ(p->lvAuditList->topLevelItem(0)->text(2), QStringLiteral("校共享待审"));
  // Each change shows the decision on it: the school's on the request.
  EXPECT_EQ(p->lvAuditList->topLevelItem(0)->text(4), QStringLiteral("张校长"));
  // Loading makes the last of the three records current, without a click by the test.
  EXPECT_EQ(p->lvAuditList->currentItem(), p->lvAuditList->topLevelItem(2));
  EXPECT_EQ(p->edtSubmitUser->text(), QStringLiteral("王老师"));
  // "提交时间" and "审核时间" are read whole.
  for (int c : {3, 6})
    for (int i = 0; i < p->lvAuditList->topLevelItemCount(); ++i)
      EXPECT_GT(p->lvAuditList->columnWidth(c),
                p->lvAuditList->fontMetrics().horizontalAdvance(p->lvAuditList->topLevelItem(i)->text(c)))
          << c << " " << i;
  p->pcPacksInfo->setCurrentWidget(p->tabTeachers);
  ASSERT_GE(p->lvTeachers->topLevelItemCount(), 1);
  p->pcPacksInfo->setCurrentWidget(p->tabComments);
  ASSERT_EQ(p->lvIntrospectionList->topLevelItemCount(), 1);
  // The test selects no comment, so the text is there because loading shows the first one.
  EXPECT_EQ(p->mmoIntrospection->toPlainText(), QStringLiteral("教学设计清楚，练习有梯度。"));
  // The title column is there and takes no room.
  EXPECT_FALSE(p->lvIntrospectionList->isColumnHidden(1));
  EXPECT_EQ(p->lvIntrospectionList->columnWidth(1), 0);
  // A failed comment load says so and keeps the other tabs' state.
  standin().SetFault("/RuvAPI/Introspection/GetIntrospectionList", "envelope");
  boxes_->calls.clear();
  // Loads the same package again with just the comment route failing. Exactly one message
  // therefore also means that the other tabs loaded without one.
  p->ShowPackageDetail();
  ASSERT_EQ(boxes_->calls.size(), 1);
  EXPECT_TRUE(boxes_->calls[0].Text.startsWith(kCommentsFailed));
}

TEST_F(PreAuditTest, FailedLoadKeepsTheQueryControlsOff) {
  TfrmPreAudit* p = Open("city01");
  // The controls are on after a good first load, so finding them off below is the work of the
  // fault.
  ASSERT_TRUE(p->btnSearch->isEnabled());
  for (const char* fault : {"garbage", "empty", "envelope"}) {
    standin().SetFault("/RuvAPI/Task/GetPacksList", fault);
    boxes_->calls.clear();
    // The page button does the reloading because it still works after a failure, when btnSearch is
    // off and a click on it would do nothing.
    p->pnlPage->btnFirstPage->click();
    ASSERT_EQ(boxes_->calls.size(), 1) << fault;
    EXPECT_TRUE(boxes_->calls[0].Text.startsWith(kPendingFailed)) << fault;
    // The rows of the previous good load are dropped, not left standing beside the error message.
    EXPECT_EQ(p->lvPacks->topLevelItemCount(), 0) << fault;
    EXPECT_FALSE(p->chk_Choice->isEnabled()) << fault;
    EXPECT_FALSE(p->tlbSort->btn7->isEnabled()) << fault;
  }
  // "查询" stays off too; a page button loads again.
  EXPECT_FALSE(p->btnSearch->isEnabled());
  standin().ClearFaults();
  p->pnlPage->btnFirstPage->click();
  EXPECT_TRUE(p->chk_Choice->isEnabled());
  EXPECT_TRUE(p->btnSearch->isEnabled());
  EXPECT_NE(Row(p->lvPacks, 3008, kPid), nullptr);
}

TEST_F(PreAuditTest, OpeningAPackageUsesTheDetailWindowReadOnly) {
  TfrmPreAudit* p = Open("city01");
  ASSERT_GE(p->lvPacks->topLevelItemCount(), 1);
  p->lvPacks->topLevelItem(0)->setCheckState(0, Qt::Checked);
  // Opening two checked packages is tried when the list has two rows; otherwise this part is
  // passed over and the single check stands.
  if (p->lvPacks->topLevelItemCount() >= 2) {
    p->lvPacks->topLevelItem(1)->setCheckState(0, Qt::Checked);
    p->btnOpen->click();
    EXPECT_EQ(boxes_->Texts(), QStringList{kOpenOneOnly});
    // Leaves exactly one package checked for the opening below.
    p->lvPacks->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  }
  const qint64 id = p->PackageIDOf(p->lvPacks->topLevelItem(0));
  bool seen = false;
  // The checks inside run while btnOpen's click is still waiting on the window. If the callback
  // never ran they would be skipped without a failure, which is what seen guards against.
  WhenModal<TfrmPreTaskInfo>([&](TfrmPreTaskInfo* w) {
    seen = true;
    EXPECT_EQ(w->lblTaskState->text(), TfrmPreTaskInfo::kStateFinished);
    EXPECT_TRUE(w->btnExportPacks->isHidden());
    EXPECT_TRUE(w->btnLoadPacks->isHidden());
    EXPECT_EQ(w->OptState, sBrowse);
    EXPECT_EQ(w->CurrentTaskID, id);
    // Closes the window so that the click on btnOpen can return.
    w->reject();
  });
  p->btnOpen->click();
  EXPECT_TRUE(seen);
  // The global pointer is empty again once the window has closed.
  EXPECT_FALSE(frmPreTaskInfo);
  EXPECT_EQ(Int(Body("Task/GetTaskDetail"), "taskID"), id);
  // Nothing selected: the message and no window.
  p->lvPacks->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  // The check mark, the selection and the current row are cleared separately, so that none of them
  // still points to a package.
  p->lvPacks->clearSelection();
  p->lvPacks->setCurrentItem(nullptr);
  boxes_->calls.clear();
  p->btnOpen->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kOpenNone});
}

// Paging over many pending packages: a suite (and stand-in) of its own.
class PendingPagingTest : public PreAuditTest {};

TEST_F(PendingPagingTest, PageBoxAndGotoReloadTheCurrentPage) {
  // With the one package already waiting there are 46, which at 20 a page makes three pages of 20,
  // 20 and 6 rows.
  ASSERT_TRUE(AddPackages(45, 2, 111));
  TfrmPreAudit* p = Open("school01");
  EXPECT_EQ(p->pnlPage->lblPageCount->text(), QStringLiteral("共3页，第"));
  EXPECT_EQ(p->lvPacks->topLevelItemCount(), 20);
  p->pnlPage->edtPageIndex->setText(QStringLiteral("9"));
  // A number past the end is corrected as it is entered: 9 becomes 3, the last page.
  EXPECT_EQ(p->pnlPage->edtPageIndex->text(), "3");
  p->pnlPage->edtPageIndex->setText(QStringLiteral("2"));
  p->pnlPage->btnGoto->click();
  EXPECT_EQ(Int(Body("Task/GetPacksList"), "PageIndex"), 2);
  p->pnlPage->btnEndPage->click();
  EXPECT_EQ(Int(Body("Task/GetPacksList"), "PageIndex"), 3);
  EXPECT_EQ(p->lvPacks->topLevelItemCount(), 6);
  EXPECT_FALSE(p->pnlPage->btnNextPage->isEnabled());
  p->pnlPage->btnPriorPage->click();
  EXPECT_EQ(Int(Body("Task/GetPacksList"), "PageIndex"), 2);
  // A number past the last page that got into the box: the message, and the current page again.
  {
    // Holds back the box's change signals so that the correction seen above does not run and the 7
    // stays in the box for btnGoto to meet.
    const QSignalBlocker quiet(p->pnlPage->edtPageIndex);
    p->pnlPage->edtPageIndex->setText(QStringLiteral("7"));
  }
  boxes_->calls.clear();
  p->pnlPage->btnGoto->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{auditrules::kOutOfRange});
  // Page 2 was current after btnPriorPage, and it is requested again in place of 7.
  EXPECT_EQ(Int(Body("Task/GetPacksList"), "PageIndex"), 2);
  EXPECT_EQ(p->lvPacks->topLevelItemCount(), 20);
}

// Decisions change the store: a suite of its own with fresh pending packages at each level.
class DecisionTest : public PreAuditTest {
 protected:
  // Checks the first row, runs the dialog with act, and answers what the dialog's "确定" sent.
  void Decide(TfrmPreAudit* p, const QList<qint64>& ids, std::function<void(TfrmPreAuditInfo*)> act) {
    // Reloads before checking, so ids must name packages still on the page that comes back. Rows
    // and item pointers taken earlier don't survive this, which is why callers pass IDs.
    p->btnSearch->click();
    CheckOnly(p->lvPacks, ids, kPid);
    // Cleared after the reload and before the dialog, so that what a caller finds afterwards comes
    // from the dialog and its request.
    boxes_->calls.clear();
    WhenModal<TfrmPreAuditInfo>(act);
    p->btnAudit->click();
  }
  // The decision has to be clicked first: it switches chkPush and chkChoiced on or off, and a
  // click on a disabled box does nothing. Both boxes are toggled, so they are expected to start
  // unchecked. sMemo1 takes the note that goes with a push.
  static void Choose(TfrmPreAuditInfo* d, QRadioButton* r, bool push, bool choiced, const QString& view) {
    r->click();
    if (push) d->chkPush->click();
    if (choiced) d->chkChoiced->click();
    d->mmo->setPlainText(view);
    if (push) d->sMemo1->setPlainText(QStringLiteral("请区县审核"));
    d->btnOK->click();
  }
};

TEST_F(DecisionTest, DecisionsSendTheirLevelsFields) {
  // Each case uses up one package at its level, and a level has at most three cases, so six at
  // each of the three waiting states are enough.
  for (int state : {2, 6, 10}) ASSERT_TRUE(AddPackages(6, state, 111));
  // The members up to choiced say what to do in the dialog; those from path on are what the
  // request must hold.
  struct Case {
    const char* what;
    const char* account;
    const char* decision;  // "pass", "refuse", "stop"
    bool push, choiced;
    const char* path;
    int state, kind;
    bool isPush;
    int isChoiced;
    const char* submitDesc;
  };
  // A pass gives state 3 at the school, 7 at the county and 11 at the city, with kinds 4, 9 and
  // 14. Pushing on leaves state and kind alone and shows in IsPush and SubmitDesc.
  const Case cases[] = {
      {"school pass", "school01", "pass", false, false, "Shared/AuditSharedPackageList", 3, 4, false, 0, ""},
      {"school pass pushed on", "school01", "pass", true, false, "Shared/AuditSharedPackageList", 3, 4, true,
       0, "请区县审核"},
      {"school refuse", "school01", "refuse", false, false, "Shared/AuditSharedPackageList", 4, 5, false, 0,
       ""},
      {"county pass excellent", "county01", "pass", false, true, "Shared/AuditSharedPackageList", 7, 9, false,
       1, ""},
      {"county stop", "county01", "stop", false, false, "Shared/StopSharedPackageList", 9, 11, false, 0,
       "意见"},
      {"city pass excellent", "city01", "pass", false, true, "Shared/AuditSharedPackageList", 11, 14, false,
       1, ""},
      {"city refuse after an excellent pass", "city01", "refuse", false, false,
       "Shared/AuditSharedPackageList", 12, 15, false, 0, ""},
      {"city stop", "city01", "stop", false, false, "Shared/StopSharedPackageList", 13, 16, false, 0, "意见"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmPreAudit* p = Open(c.account);
    ASSERT_GE(p->lvPacks->topLevelItemCount(), 1);
    QTreeWidgetItem* first = p->lvPacks->topLevelItem(0);
    // Package and change number are read before the decision, because afterwards the package is
    // gone from the list.
    const qint64 id = p->PackageIDOf(first);
    const qint64 change = auditrules::LastChangeID(PendingPage.SharedList, id);
    Decide(p, {id}, [&](TfrmPreAuditInfo* d) {
      // The school has no stop decision. isVisibleTo asks whether the button would show along with
      // the dialog, whatever the dialog's own state.
      EXPECT_EQ(d->rdoStop->isVisibleTo(d), QByteArray(c.account) != "school01");
      QRadioButton* r = QByteArray(c.decision) == "pass"     ? d->rdoPass
                        : QByteArray(c.decision) == "refuse" ? d->rdoRefuse
                                                             : d->rdoStop;
      // A pass at the city cannot be pushed on, while marking as excellent is open at all three
      // levels. Choose clicks the same radio button again, which leaves it checked.
      if (r == d->rdoPass) {
        r->click();
        EXPECT_EQ(d->chkPush->isEnabled(), QByteArray(c.account) != "city01");
        EXPECT_TRUE(d->chkChoiced->isEnabled());
      }
      Choose(d, r, c.push, c.choiced,
             QByteArray(c.submitDesc) == "意见" ? QStringLiteral("意见") : QStringLiteral("同意"));
    });
    EXPECT_EQ(boxes_->Texts(), QStringList{kAuditSucceeded});
    const qjson::Json b = Body(c.path);
    EXPECT_EQ(Int(b, "VerifyState"), c.state);
    EXPECT_EQ(Int(b, "VerifyKind"), c.kind);
    // Comparing the dumped text also fixes the type: the ID has to be a number in a list of one,
    // not a quoted string.
    EXPECT_EQ(qjson::Dump(qjson::Member(b, "PackageIDList")), QByteArray("[") + QByteArray::number(id) + "]");
    EXPECT_EQ(qjson::Dump(qjson::Member(b, "ChangeIDList")),
              QByteArray("[") + QByteArray::number(change) + "]");
    // Tells the two routes apart, as "Shared/StopSharedPackageList" does not contain "Audit".
    // Their bodies carry the reviewer and the comment in different members.
    if (QByteArray(c.path).contains("Audit")) {
      ASSERT_TRUE(qjson::Member(b, "IsPush").is_boolean());
      EXPECT_EQ(qjson::Member(b, "IsPush").get<bool>(), c.isPush);
      EXPECT_EQ(Int(b, "IsChoiced"), c.isChoiced);
      EXPECT_EQ(Text(b, "SubmitDesc"), QString::fromUtf8(c.submitDesc));
      EXPECT_EQ(Int(b, "VerifyUser"), CurUserInfo.ID);
      EXPECT_EQ(Text(b, "VerifyView"), QStringLiteral("同意"));
      EXPECT_EQ(Int(b, "DeptID"), CurRuvUser.AuditDeptID);
      EXPECT_EQ(qjson::Dump(qjson::Member(b, "SubjectIDList")), "[2]");
      EXPECT_EQ(qjson::Dump(qjson::Member(b, "GradeIDList")), "[7]");
    } else {
      // A stop names the reviewer as the submitter, and the comment typed in the dialog travels as
      // SubmitDesc where a pass or refusal uses VerifyView.
      EXPECT_EQ(Int(b, "SubmitUser"), CurUserInfo.ID);
      EXPECT_EQ(Text(b, "SubmitUserName"), CurUserInfo.RealName);
      EXPECT_EQ(Text(b, "SubmitDesc"), QStringLiteral("意见"));
    }
    // The decided package has left the pending list.
    EXPECT_EQ(Row(p->lvPacks, id, kPid), nullptr);
  }
}

TEST_F(DecisionTest, DialogRulesCancelAndASecondDecision) {
  ASSERT_TRUE(AddPackages(3, 2, 111));
  TfrmPreAudit* p = Open("school01");
  // Nothing checked: the message and no dialog.
  CheckOnly(p->lvPacks, {}, kPid);
  boxes_->calls.clear();
  p->btnAudit->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kAuditNoneChecked});
  ASSERT_GE(p->lvPacks->topLevelItemCount(), 2);
  // IDs are kept instead of rows, since Decide reloads the list each time.
  const qint64 a = p->PackageIDOf(p->lvPacks->topLevelItem(0));
  const qint64 b = p->PackageIDOf(p->lvPacks->topLevelItem(1));
  // No choice, then a pasted comment cut to 50 bytes, then the close box: no message, no reload.
  Decide(p, {a}, [&](TfrmPreAuditInfo* d) {
    // Set after Decide's reload, under a role used here as a marker. A rebuilt list would have new
    // rows without it, so finding it after the dialog closes shows that no reload took place.
    p->lvPacks->topLevelItem(0)->setData(0, Qt::UserRole + 5, "marker");
    d->btnOK->click();
    // Without a decision btnOK shows this message and leaves the dialog open, so the steps below
    // continue in the same dialog.
    EXPECT_EQ(boxes_->Texts(), QStringList{kAuditChooseDecision});
    d->mmo->setPlainText(QString(5, QLatin1Char('a')) + QString(55, QChar(0x597D)));
    // The limit counts bytes, two for each of these characters: 5 letters leave 45, which hold 22
    // characters and make 49 bytes. The odd byte is left unused instead of splitting a character.
    EXPECT_EQ(d->mmo->toPlainText(), QString(5, QLatin1Char('a')) + QString(22, QChar(0x597D)));
    d->rdoRefuse->click();
    EXPECT_FALSE(d->chkPush->isEnabled());
    EXPECT_FALSE(d->chkChoiced->isEnabled());
    d->close();
  });
  // Still the one message from btnOK, so closing the dialog added none.
  EXPECT_EQ(boxes_->Texts(), QStringList{kAuditChooseDecision});
  EXPECT_EQ(p->lvPacks->topLevelItem(0)->data(0, Qt::UserRole + 5).toString(), "marker");
  // Escape rejects the dialog without a close event: still nothing sent, shown or reloaded.
  const QByteArray sentBefore = qjson::Dump(Body("Shared/AuditSharedPackageList"));
  Decide(p, {a}, [&](TfrmPreAuditInfo* d) {
    p->lvPacks->topLevelItem(0)->setData(0, Qt::UserRole + 5, "escaped");
    // A valid decision is chosen first, so that leaving by Escape is what keeps it from being
    // sent.
    d->rdoPass->click();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_TRUE(boxes_->Texts().isEmpty()) << boxes_->Texts().join('|').toStdString();
  EXPECT_EQ(p->lvPacks->topLevelItem(0)->data(0, Qt::UserRole + 5).toString(), "escaped");
  EXPECT_EQ(qjson::Dump(Body("Shared/AuditSharedPackageList")), sentBefore);
  // Two decisions in one run: the second carries only its own package.
  Decide(p, {a}, [&](TfrmPreAuditInfo* d) { Choose(d, d->rdoPass, false, false, QStringLiteral("好")); });
  Decide(p, {b}, [&](TfrmPreAuditInfo* d) { Choose(d, d->rdoPass, false, false, QStringLiteral("好")); });
  const qjson::Json second = Body("Shared/AuditSharedPackageList");
  // Guards against lists that grow from one decision to the next: the body must name b alone,
  // without a.
  EXPECT_EQ(qjson::Dump(qjson::Member(second, "PackageIDList")),
            QByteArray("[") + QByteArray::number(b) + "]");
  EXPECT_EQ(qjson::Member(second, "SubjectIDList").size(), 1u);
  // A decision the server refuses: only the page's own words.
  standin().SetFault("/RuvAPI/Shared/AuditSharedPackageList", "envelope");
  // Both earlier packages have left the list, so this takes the first of those still waiting.
  Decide(p, {p->PackageIDOf(p->lvPacks->topLevelItem(0))},
         [&](TfrmPreAuditInfo* d) { Choose(d, d->rdoPass, false, false, QStringLiteral("好")); });
  EXPECT_EQ(boxes_->Texts(), QStringList{kAuditFailed});
}

}  // namespace
