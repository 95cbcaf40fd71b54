// The reviewed list against the stand-in: its query, the buttons by level, the six bulk actions
// (allowed and refused rows, the question, the comment dialog, the record sent), paging without a
// reload past the last page, and the whole review flow from a teacher's request to the city.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "AdminFixture.h"
#include "UnitAdminWidgets.h"

namespace {

using namespace admintest;
using auditrules::BulkTexts;
using auditrules::TBulk;
using qjson::Int;
using qjson::Text;

class PreAuditPackgeTest : public ReviewTest {
 protected:
  // Signs in before building the page, because its buttons and its first query depend on the
  // reviewer's level. The page must be shown: isVisible() on a button is false while its window is
  // hidden.
  TfrmPreAuditPackge* Open(const QString& account) {
    As(account);
    frmPreAuditPackge = new TfrmPreAuditPackge;
    frmPreAuditPackge->resize(1300, 800);
    frmPreAuditPackge->show();
    return frmPreAuditPackge;
  }
  // The column of this page's list that holds the package id, by which Row and CheckOnly find
  // rows. The pending list keeps it in column 13.
  static constexpr int kPid = 15;
  // Writes the ids as compact JSON, 3007 and 3008 giving [3007,3008], to match qjson::Dump byte
  // for byte; the order of the ids therefore counts.
  static QByteArray Ids(const QList<qint64>& ids) {
    QByteArrayList parts;
    for (qint64 id : ids) parts << QByteArray::number(id);
    return "[" + parts.join(',') + "]";
  }
  // The last record of the package that the action must name as its change.
  static qint64 PushInto(qint64 pkg, int level, qint64 acting) {
    // Looks in the records the page holds at this moment, so it has to be called before the action
    // that adds new ones.
    return auditrules::AnsweredChangeID(ReviewedPage.SharedList, pkg, acting, level);
  }
};

TEST_F(PreAuditPackgeTest, ButtonsQueryAndGotoByLevel) {
  const struct {
    const char* account;
    bool cancel, push, relegation;
    const char* level;
  } cases[] = {{"school01", true, true, false, "(3)"},
               {"county01", true, true, true, "(4)"},
               {"city01", false, false, true, "(5)"}};
  for (const auto& c : cases) {
    TfrmPreAuditPackge* p = Open(c.account);
    EXPECT_EQ(p->btnCancel->isVisible(), c.cancel) << c.account;
    EXPECT_EQ(p->btnPush->isVisible(), c.push) << c.account;
    EXPECT_EQ(p->btnRelegation->isVisible(), c.relegation) << c.account;
    // The body of the query that opening the page sent; no filter has been touched yet, hence the
    // -1 values below.
    const qjson::Json b = Body("Task/GetPacksList");
    EXPECT_EQ(Int(b, "SelectType"), 10) << c.account;
    EXPECT_EQ(Text(b, "AuditLevel"), c.level) << c.account;
    EXPECT_EQ(Int(b, "VerifyKind"), -1) << c.account;
    EXPECT_EQ(Int(b, "Range"), -1) << c.account;
    EXPECT_GT(p->lvPacks->topLevelItemCount(), 0) << c.account;
  }
  // Level 3: "区县共享待审" among the school's kinds gives kind 7; a state and scope filter likewise.
  TfrmPreAuditPackge* p = Open("school01");
  p->cbbAudioOperate->setCurrentText(QStringLiteral("区县共享待审"));
  p->cbbShareState->setCurrentText(QStringLiteral("区县共享"));
  p->cbbAudioState->setCurrentText(QStringLiteral("区县共享待审"));
  p->btnSearch->click();
  qjson::Json b = Body("Task/GetPacksList");
  // The same caption was chosen in two boxes and each has its own codes: as an operation it is
  // kind 7, as a state it is 6.
  EXPECT_EQ(Int(b, "VerifyKind"), 7);
  EXPECT_EQ(Int(b, "Range"), 4);
  EXPECT_EQ(Int(b, "VerifyState"), 6);
  // "转到" past the last page: the message, and nothing is loaded.
  p->btnClearClick();
  p->btnSearch->click();
  {
    // Keeps the page from reacting to the edit itself, so that only the click on "转到" below acts
    // on the 5. The block ends with this scope, before the click.
    const QSignalBlocker quiet(p->pnlPage->edtPageIndex);
    p->pnlPage->edtPageIndex->setText(QStringLiteral("5"));
  }
  // A reload builds new rows, which would not carry this value; finding it afterwards shows that
  // the list was left alone.
  p->lvPacks->topLevelItem(0)->setData(0, Qt::UserRole + 5, "marker");
  boxes_->calls.clear();
  p->pnlPage->btnGoto->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{auditrules::kOutOfRange});
  EXPECT_EQ(p->lvPacks->topLevelItem(0)->data(0, Qt::UserRole + 5).toString(), "marker");
  // A failed load: the message with the server's text.
  standin().SetFault("/RuvAPI/Task/GetPacksList", "envelope");
  boxes_->calls.clear();
  p->btnSearch->click();
  ASSERT_EQ(boxes_->calls.size(), 1);
  // Only the start is compared, because the server's own text follows it.
  EXPECT_TRUE(boxes_->calls[0].Text.startsWith(kReviewedFailed));
  EXPECT_FALSE(p->chk_Choice->isEnabled());
}

// Bulk actions change the store: a suite of their own.
class BulkTest : public PreAuditPackgeTest {};

// For each case the test opens the page, ticks the rows, works out the expected messages and
// change ids, runs the action and then compares messages and request. The cases share one store
// and build on each other: the county pushes 3007 in the first case and withdraws that push in a
// later one, so they cannot be reordered freely.
TEST_F(BulkTest, EachActionSplitsAsksAndSendsItsRecord) {
  // One action on a set of ticked rows. Rows in checked but not in allowed are refused;
  // refusedNames lists them only where some other row is allowed, since only then does the
  // question name them.
  struct Case {
    const char* what;
    const char* account;
    TBulk action;
    QList<qint64> checked;
    QList<qint64> allowed;  // empty: the none-allowed message
    QStringList refusedNames;
    const char* path;        // what is sent
    int scope, state, kind;  // -1: not asked
  };
  // In the first case 3007 and 3008 are ticked and only 3007 may go: the question names 【乘方】, and
  // the request carries 3007 alone with scope 5, state 10 and kind 12.
  const Case cases[] = {
      {"county push: 区县共享通过 goes, 市共享待审 is named",
       "county01",
       TBulk::Push,
       {3007, 3008},
       {3007},
       {"【乘方】"},
       "Shared/CreateSharedPackageList",
       5,
       10,
       12},
      {"county demotion refused by the starting scope",
       "county01",
       TBulk::Relegation,
       {3013},
       {},
       {},
       "",
       -1,
       -1,
       -1},
      {"county demotion",
       "county01",
       TBulk::Relegation,
       {3015},
       {3015},
       {},
       "Shared/ReduceSharedPackageList",
       3,
       14,
       17},
      {"county withdraws a push",
       "county01",
       TBulk::Cancel,
       {3007, 3012},
       {3007},
       {"【合并同类项】"},
       "Shared/CancelSharedPackageList",
       -1,
       -1,
       13},
      {"an excellent package is not recommended again",
       "county01",
       TBulk::Fine,
       {3007},
       {},
       {},
       "",
       -1,
       -1,
       -1},
      {"the county unmarks",
       "county01",
       TBulk::CancelFine,
       {3007},
       {3007},
       {},
       "Task/PackageChoiceStatusChange",
       -1,
       -1,
       -1},
      {"the school unmarks",
       "school01",
       TBulk::CancelFine,
       {3011},
       {3011},
       {},
       "Task/PackageChoiceStatusChange",
       -1,
       -1,
       -1},
      {"school stop",
       "school01",
       TBulk::Stop,
       {3003, 3012},
       {3003},
       {"【合并同类项】"},
       "Shared/StopSharedPackageList",
       -1,
       5,
       6},
      {"school push", "school01", TBulk::Push, {3010}, {3010}, {}, "Shared/CreateSharedPackageList", 4, 6, 7},
      {"city demotion",
       "city01",
       TBulk::Relegation,
       {3009},
       {3009},
       {},
       "Shared/ReduceSharedPackageList",
       4,
       15,
       18},
      {"city stop", "city01", TBulk::Stop, {3014, 3009}, {}, {}, "", -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmPreAuditPackge* p = Open(c.account);
    // Stops with the id when the row is not listed, before anything is ticked or sent.
    for (qint64 id : c.checked) ASSERT_NE(Row(p->lvPacks, id, kPid), nullptr) << id;
    CheckOnly(p->lvPacks, c.checked, kPid);
    QList<qint64> changes;
    // Collected before the action runs, since the action adds records of its own and the request
    // must name the ones it answers.
    for (qint64 id : c.allowed) changes << PushInto(id, CurRuvUser.AuditLevel, CurUserInfo.ID);
    const auto& t = BulkTexts(c.action);
    // Marking and unmarking as excellent open no comment dialog and send a different, shorter
    // record.
    const bool share = c.action != TBulk::Fine && c.action != TBulk::CancelFine;
    bool commented = false;
    // Registered only when a dialog is due; with no row allowed the action ends at its message.
    if (share && !c.allowed.isEmpty())
      WhenModal<TfrmPreAuditPackgeInfo>([&](TfrmPreAuditPackgeInfo* d) {
        commented = true;
        EXPECT_EQ(d->windowTitle(), t.Caption);
        EXPECT_EQ(d->sLabel2->text(), t.Label);
        d->mmo->setPlainText(QStringLiteral("处理意见"));
        d->btnOK->click();
      });
    boxes_->calls.clear();
    // Body gives the latest request on a path, which may come from an earlier case, so it is noted
    // here to tell the new one apart. A case that sends nothing has no path to read.
    const QByteArray before = qjson::Dump(c.path[0] ? Body(c.path) : qjson::Json());
    p->Bulk(c.action);
    QStringList expected;
    if (c.allowed.isEmpty()) {
      expected << t.NoneAllowed;
    } else {
      // The question comes only when allowed and refused rows are mixed; it lists the refused
      // names separated by carriage returns. With every row allowed the action goes straight on.
      if (!c.refusedNames.isEmpty()) expected << t.Question + c.refusedNames.join('\r');
      expected << t.Success;
    }
    EXPECT_EQ(boxes_->Texts(), expected);
    EXPECT_EQ(commented, share && !c.allowed.isEmpty());
    if (c.allowed.isEmpty()) continue;
    const qjson::Json b = Body(c.path);
    // An unchanged body would mean that the action sent nothing and the checks below were reading
    // an older request.
    EXPECT_NE(qjson::Dump(b), before);
    if (!share) {
      EXPECT_EQ(qjson::Dump(qjson::Member(b, "PackageList")), Ids(c.allowed));
      EXPECT_EQ(Int(b, "IsChoice"), c.action == TBulk::Fine ? 1 : 0);
      continue;
    }
    EXPECT_EQ(qjson::Dump(qjson::Member(b, "PackageIDList")), Ids(c.allowed));
    EXPECT_EQ(Int(b, "SubmitUser"), CurUserInfo.ID);
    EXPECT_EQ(Text(b, "SubmitDesc"), QStringLiteral("处理意见"));
    EXPECT_EQ(Int(b, "VerifyKind"), c.kind);
    // Withdrawing a push, for one, has -1 for both state and scope, so neither is compared; the
    // kind is compared for every request that gets this far.
    if (c.state >= 0) {
      EXPECT_EQ(Int(b, "VerifyState"), c.state);
    }
    if (c.scope >= 0) {
      EXPECT_EQ(Int(b, "SharedScope"), c.scope);
    }
    // Demotion and stop answer an existing change, so they name it, one id for each package and in
    // the same order.
    if (c.action == TBulk::Relegation || c.action == TBulk::Stop) {
      EXPECT_EQ(qjson::Dump(qjson::Member(b, "ChangeIDList")), Ids(changes));
    }
    if (c.action == TBulk::Push) {
      // A push carries the reviewer's own department. The subject list is the same, [2], for both
      // push cases, 3007 and 3010.
      EXPECT_EQ(Int(b, "DeptID"), CurRuvUser.AuditDeptID);
      EXPECT_EQ(qjson::Dump(qjson::Member(b, "SubjectIDList")), "[2]");
      EXPECT_EQ(Int(b, "CurrencyID"), 0);
    }
  }
}

TEST_F(BulkTest, NoSelectionCancelAndAServerRefusal) {
  TfrmPreAuditPackge* p = Open("county01");
  CheckOnly(p->lvPacks, {}, kPid);
  p->Bulk(TBulk::Stop);
  EXPECT_EQ(boxes_->Texts(), QStringList{BulkTexts(TBulk::Stop).NoSelection});
  // The question answered Cancel: nothing further.
  CheckOnly(p->lvPacks, {3007, 3012}, kPid);
  boxes_->calls.clear();
  boxes_->answers = {TMsgBoxAnswer{QMessageBox::Cancel, {}}};
  const QByteArray before = qjson::Dump(Body("Shared/StopSharedPackageList"));
  p->Bulk(TBulk::Push);
  // 3012 is refused beside 3007, so the question appears. A push that went on after Cancel would
  // have added its result as a second message.
  EXPECT_EQ(boxes_->calls.size(), 1);
  // The comment dialog cancelled: nothing sent, nothing shown.
  CheckOnly(p->lvPacks, {3007}, kPid);
  boxes_->calls.clear();
  WhenModal<TfrmPreAuditPackgeInfo>([](TfrmPreAuditPackgeInfo* d) {
    // The comment box keeps at most 50 characters: 60 go in and 50 remain.
    d->mmo->setPlainText(QString(60, QLatin1Char('x')));
    EXPECT_EQ(d->mmo->toPlainText().size(), 50);
    d->btnCancel->click();
  });
  p->Bulk(TBulk::Stop);
  // 3007 alone is allowed, so there is no question either, and cancelling the dialog is silent.
  EXPECT_TRUE(boxes_->calls.isEmpty());
  EXPECT_EQ(qjson::Dump(Body("Shared/StopSharedPackageList")), before);
  // The server refuses: the action's failure text, no reload.
  standin().SetFault("/RuvAPI/Shared/StopSharedPackageList", "envelope");
  WhenModal<TfrmPreAuditPackgeInfo>([](TfrmPreAuditPackgeInfo* d) { d->btnOK->click(); });
  p->lvPacks->topLevelItem(0)->setData(0, Qt::UserRole + 5, "marker");
  p->Bulk(TBulk::Stop);
  // The recorded messages were empty before this call, so the failure text is the only one: no
  // success message came with it.
  EXPECT_EQ(boxes_->Texts(), QStringList{BulkTexts(TBulk::Stop).Failure});
  EXPECT_EQ(p->lvPacks->topLevelItem(0)->data(0, Qt::UserRole + 5).toString(), "marker");
}

// From a teacher's request to the city: a suite of its own.
class ReviewFlowTest : public PreAuditPackgeTest {
 protected:
  // Opens the pending list, checks the package and decides it as pass with options.
  void PassPending(const QString& account, qint64 pkg, bool push, bool choiced, int expectRecords) {
    As(account);
    // The previous reviewer's page goes first; the new one is built under the account just signed
    // in and lists what waits for that level.
    delete frmPreAudit.data();
    frmPreAudit = new TfrmPreAudit;
    frmPreAudit->show();
    QTreeWidgetItem* row = Row(frmPreAudit->lvPacks, pkg, 13);
    ASSERT_NE(row, nullptr) << S(account);
    frmPreAudit->lvPacks->setCurrentItem(row);
    frmPreAudit->pcPacksInfo->setCurrentWidget(frmPreAudit->tabAudit);
    frmPreAudit->ShowPackageDetail();
    // Counts the history before this reviewer decides, so the number includes what the levels
    // below have added.
    EXPECT_EQ(frmPreAudit->lvAuditList->topLevelItemCount(), expectRecords) << S(account);
    CheckOnly(frmPreAudit->lvPacks, {pkg}, 13);
    // Set up before the click on btnAudit, which does not return until this dialog has closed;
    // that also keeps the captured options alive while it runs.
    WhenModal<TfrmPreAuditInfo>([&](TfrmPreAuditInfo* d) {
      d->rdoPass->click();
      if (push) d->chkPush->click();
      if (choiced) d->chkChoiced->click();
      d->mmo->setPlainText(QStringLiteral("通过"));
      d->btnOK->click();
    });
    boxes_->calls.clear();
    frmPreAudit->btnAudit->click();
    EXPECT_EQ(boxes_->Texts(), QStringList{kAuditSucceeded}) << S(account);
  }
};

TEST_F(ReviewFlowTest, ARequestTravelsToTheCityAndEachLevelActs) {
  QString error;
  rShared ask;
  ask.PID = 3001;
  ask.VerifyKind = 2;
  ask.VerifyState = 2;
  ask.SharedScope = 3;
  ask.SubmitDesc = QStringLiteral("请审核");
  // Everything after this needs the request in the store, so a failure ends the test here.
  ASSERT_GT(RuvApi.CreateSharedPackage(ask, error), 0) << S(error);
  // Each pass that also pushes adds two records, the decision and the request to the next level:
  // the school finds 1, the county 3, the city 5. The city passes without a push and adds one,
  // which makes the 6 checked below.
  PassPending("school01", 3001, true, false, 1);
  PassPending("county01", 3001, true, false, 3);
  PassPending("city01", 3001, false, true, 5);
  rTask pkg;
  ASSERT_TRUE(RuvApi.GetTaskDetail(3001, pkg, error));
  EXPECT_EQ(pkg.VerifyState, 11);
  EXPECT_TRUE(pkg.IsChoiced);

  // The city's reviewed list shows it with its whole history and the city's decision last.
  TfrmPreAuditPackge* p = Open("city01");
  QTreeWidgetItem* row = Row(p->lvPacks, 3001, kPid);
  ASSERT_NE(row, nullptr);
  // The mark comes from the city's choiced option in its decision above.
  EXPECT_EQ(row->text(16), QStringLiteral("精品"));
  p->lvPacks->setCurrentItem(row);
  p->ShowPackageDetail();
  ASSERT_EQ(p->lvAuditList->topLevelItemCount(), 6);
  EXPECT_EQ(p->lvAuditList->topLevelItem(5)->text(2), QStringLiteral("市共享通过"));

  // The county demotes another package, the city stops one; each shows in the next query.
  p = Open("county01");
  CheckOnly(p->lvPacks, {3015}, kPid);
  WhenModal<TfrmPreAuditPackgeInfo>([](TfrmPreAuditPackgeInfo* d) { d->btnOK->click(); });
  p->Bulk(TBulk::Relegation);
  // The list is loaded again after a successful action, so the row is looked up anew and not kept
  // from before.
  ASSERT_NE(Row(p->lvPacks, 3015, kPid), nullptr);
  EXPECT_EQ(Row(p->lvPacks, 3015, kPid)->text(9), QStringLiteral("区县共享降级"));
  p = Open("city01");
  CheckOnly(p->lvPacks, {3009}, kPid);
  WhenModal<TfrmPreAuditPackgeInfo>([](TfrmPreAuditPackgeInfo* d) { d->btnOK->click(); });
  // 3009 can be stopped here because nothing has touched it yet; in the bulk suite it is demoted
  // first and then refuses a stop.
  p->Bulk(TBulk::Stop);
  ASSERT_NE(Row(p->lvPacks, 3009, kPid), nullptr);
  EXPECT_EQ(Row(p->lvPacks, 3009, kPid)->text(9), QStringLiteral("市共享终止"));

  // A reviewer outside the package's department is refused by the stand-in itself.
  As("county01");
  // Sent through RuvApi directly, past the page and its own split of allowed and refused rows, so
  // that the answer is the server's.
  rSharedNew foreign;
  foreign.PackageIDList = {3016};
  foreign.VerifyState = 9;
  foreign.VerifyKind = 11;
  EXPECT_FALSE(RuvApi.StopSharedPackageList(foreign, error));
  EXPECT_EQ(error, QStringLiteral("您没有此级别或此单位的审核权限。"));
}

}  // namespace
