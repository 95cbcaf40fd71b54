// Sharing and review: what each operation sends, the share states each step leads to from the
// demo packages, who may take which step, and the share records read back.
#include <functional>

#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

// Tests that change a package make a fresh one or use a demo package by its ID. Reading the state
// back depends on the rights of the signed-in account, so some tests switch accounts just for
// that.
class SharingTest : public SignedInTest {
 protected:
  // A finished package of the signed-in teacher, not yet shared.
  qint64 NewPackage(const QString& name) {
    rTask t;
    t.PreparingName = name;
    t.ResourceKind = 1;
    QString error;
    // A new package starts as a task, and only the state change to 1 below finishes it. The
    // sharing tests need that, since they ask for sharing from share state 1.
    const qint64 id = RuvApi.CreateTaskPackage(t, error);
    EXPECT_GT(id, 0) << S(error);
    EXPECT_TRUE(RuvApi.UpdateTaskState(id, 1, error)) << S(error);
    return id;
  }
  int StateOf(qint64 pkg) {
    rTask t;
    QString error;
    // The state comes from the package itself and not from a share record, so it can be read for a
    // package that was never shared.
    EXPECT_TRUE(RuvApi.GetTaskDetail(pkg, t, error)) << S(error);
    return t.VerifyState;
  }
};

// Checks which fields each operation sends, in which order and under which spelling. The results
// are ignored, so a call may be refused without failing the test.
TEST_F(SharingTest, EachOperationSendsItsPathAndBody) {
  // Nearly every field is filled, so that a field an operation should not send would show up in
  // its body. CancelSharedPackageList, for example, sends neither the state nor the scope set
  // here.
  rSharedNew n;
  n.SubmitUser = 101;
  n.SubmitUserName = QStringLiteral("王老师");
  n.SubmitDesc = QStringLiteral("推送");
  n.DeptID = 111;
  n.VerifyKind = 4;
  n.SharedScope = 3;
  n.VerifyState = 3;
  n.VerifyUser = 201;
  n.VerifyUserName = QStringLiteral("张校长");
  n.VerifyView = QStringLiteral("好");
  n.ChangeIDList = {71};
  n.IsPush = true;
  n.IsChoiced = 1;
  // A copy, so that n keeps its empty lists for the row that checks how empty lists are sent.
  rSharedNew withPackages = n;
  withPackages.PackageIDList = {999001};
  withPackages.SubjectIDList = {2};
  withPackages.GradeIDList = {7};
  // Filled by position. Of the short texts only "c" is sent, as the description; "x", "d" and "t"
  // must not appear in the body.
  const rShared one{0, 999001, "x", 101, QStringLiteral("王老师"), 111, "d", "c", "t", 2, 3, 0, 0,
                    2, 3,      2,   7};
  const rAuditInfo decision{0, 71, 3, 0, "", 201, "", "", QStringLiteral("好"), 999001};
  // The last value, 111, goes out as "VerifyUserDeptID", not as the "DeptID" of the other
  // operations.
  const rAuditInfoLst decisions{{71, 72}, 3, 201, QStringLiteral("张校长"), QStringLiteral("好"), 111};
  // Only three fields are set, so the body also shows that unset ones are still sent, as 0 or
  // empty text. GetSharedInfoByPackageID later writes to the same record, so its row must stay
  // below the one that sends it.
  rAuditPackage state;
  state.ChangeID = 71;
  state.PID = 999001;
  state.VerifyState = 3;
  const rAuditPackageList states{{999001}, 101, 111, "d", 4, 3, 0, 0, 3, 3};
  // The final numbers are page 1 and page size 20, though the body names the size first. The key
  // "12" looks like a number but must go out as text.
  rSharedPackageList query{111, 0, 2, 3, 2, 7, 0, 1, 20, "12"};
  rAuditList list;
  rPageInfo pageInfo;
  lAuditInfo infos;
  struct Case {
    const char* path;
    std::function<void(QString&)> call;
    QString body;
  };
  // The rows run from top to bottom, and the lambdas use the locals above by reference.
  const Case cases[] = {
      {"Shared/CreateSharedPackage", [&](QString& e) { RuvApi.CreateSharedPackage(one, e); },
       R"({"PID":999001,"SubmitUser":101,"SubmitUserName":"王老师","DeptID":111,"SubmitDesc":"c","VerifyKind":2,)"
       R"("SharedScope":3,"CurrencyID":0,"ResourceCost":0,"VerifyState":2,"AuditLevel":3,"Subject":2,"Grade":7})"},
      // An empty package list still goes out as an array.
      {"Shared/CreateSharedPackageList", [&](QString& e) { RuvApi.CreateSharedPackageList(n, e); },
       R"({"PackageIDList":[],"SubjectIDList":[],"GradeIDList":[],"SubmitUser":101,"SubmitUserName":"王老师",)"
       R"("SubmitDesc":"推送","VerifyKind":4,"VerifyState":3,"DeptID":111,"SharedScope":3,"CurrencyID":0,)"
       R"("ResourceCost":0})"},
      {"Shared/CancelSharedPackageList", [&](QString& e) { RuvApi.CancelSharedPackageList(withPackages, e); },
       R"({"PackageIDList":[999001],"SubmitUser":101,"SubmitUserName":"王老师","SubmitDesc":"推送","VerifyKind":4})"},
      {"Shared/ReduceSharedPackageList", [&](QString& e) { RuvApi.ReduceSharedPackageList(withPackages, e); },
       R"({"PackageIDList":[999001],"ChangeIDList":[71],"SubmitUser":101,"SubmitUserName":"王老师",)"
       R"("SubmitDesc":"推送","SharedScope":3,"VerifyKind":4,"VerifyState":3})"},
      {"Shared/StopSharedPackageList", [&](QString& e) { RuvApi.StopSharedPackageList(withPackages, e); },
       R"({"PackageIDList":[999001],"ChangeIDList":[71],"SubmitUser":101,"SubmitUserName":"王老师",)"
       R"("SubmitDesc":"推送","VerifyKind":4,"VerifyState":3})"},
      // "IsPush" is a JSON Boolean beside the number "IsChoiced".
      {"Shared/AuditSharedPackageList", [&](QString& e) { RuvApi.AuditSharedPackageList(withPackages, e); },
       R"({"PackageIDList":[999001],"ChangeIDList":[71],"SubjectIDList":[2],"GradeIDList":[7],"VerifyState":3,)"
       R"("VerifyUser":201,"VerifyUserName":"张校长","VerifyView":"好","VerifyKind":4,"DeptID":111,"IsPush":true,)"
       R"("IsChoiced":1,"SubmitDesc":"推送"})"},
      {"Shared/AuditPackage", [&](QString& e) { RuvApi.AuditPackage(decision, e); },
       R"({"ChangeID":71,"VerifyState":3,"VerifyUser":201,"PackageID":999001,"VerifyView":"好"})"},
      {"Shared/AuditPackageList", [&](QString& e) { RuvApi.AuditPackageList(decisions, e); },
       R"({"ChangeIDList":[71,72],"VerifyState":3,"VerifyUser":201,"VerifyUserName":"张校长","VerifyView":"好",)"
       R"("VerifyUserDeptID":111})"},
      {"Shared/SetPackageSharedState", [&](QString& e) { RuvApi.SetPackageSharedState(state, e); },
       R"({"ChangeID":71,"PID":999001,"SubmitUser":0,"DeptID":0,"SubmitDesc":"","VerifyKind":0,"SharedScope":0,)"
       R"("CurrencyID":0,"ResourceCost":0,"VerifyState":3,"AuditLevel":0})"},
      {"Shared/SetPackageSharedStateList", [&](QString& e) { RuvApi.SetPackageSharedStateList(states, e); },
       R"({"PackageIDList":[999001],"SubmitUser":101,"DeptID":111,"SubmitDesc":"d","VerifyKind":4,"SharedScope":3,)"
       R"("CurrencyID":0,"ResourceCost":0,"VerifyState":3,"AuditLevel":3})"},
      {"Shared/DeleteSharedPackage", [&](QString& e) { RuvApi.DeleteSharedPackage(71, e); },
       R"({"SharedID":71})"},
      {"Shared/GetSharedInfoByPackageID",
       [&](QString& e) { RuvApi.GetSharedInfoByPackageID(999001, state, e); }, R"({"PackageID":999001})"},
      {"Shared/GetSharedList", [&](QString& e) { RuvApi.GetSharedList(query, list, pageInfo, e); },
       R"({"DeptID":111,"VerifyUser":0,"VerifyState":2,"AuditLevel":3,"Subject":2,"Grade":7,"PackType":0,)"
       R"("Key":"12","PageSize":20,"PageIndex":1})"},
      {"Shared/GetAuditPackageList",
       [&](QString& e) { RuvApi.GetAuditPackageList(query, list, pageInfo, e); },
       R"({"DeptID":111,"VerifyUser":0,"VerifyState":2,"AuditLevel":3,"Subject":2,"Grade":7,"PackType":0,)"
       R"("Key":"12","PageSize":20,"PageIndex":1})"},
      // "changeID" alone starts with a lower-case letter.
      {"Shared/GetAuditList", [&](QString& e) { RuvApi.GetAuditList(71, infos, e); }, R"({"changeID":71})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString error;
    c.call(error);
    // Whole bodies are compared, so an extra, missing or moved key fails the row.
    EXPECT_EQ(S(Sent(c.path)), S(c.body));
  }
}

// Reads demo packages in different share states, first as the teacher and then as the school's
// reviewer. The query q and the lists are reused, so later parts depend on the values set before
// them.
TEST_F(SharingTest, ShareRecordsAndDecisionsAreRead) {
  QString error;
  rAuditPackage info;
  ASSERT_TRUE(RuvApi.GetSharedInfoByPackageID(3003, info, error)) << S(error);
  EXPECT_EQ(info.PID, 3003);
  EXPECT_EQ(info.PackageName, QStringLiteral("数轴"));
  // The latest record of this package is the school's pass itself, kind 4 with state 3, which is
  // why the submitter is the school's reviewer.
  EXPECT_EQ(info.VerifyKind, 4);
  EXPECT_EQ(info.VerifyState, 3);
  EXPECT_EQ(info.SubmitUserName, QStringLiteral("张校长"));
  EXPECT_TRUE(info.VerifyUserName.isEmpty());  // never read from this reply

  // Never shared: null, success, the record as it was.
  rAuditPackage none;
  // A marker value: if the null reply were read into the record, the 5 would be lost.
  none.ChangeID = 5;
  ASSERT_TRUE(RuvApi.GetSharedInfoByPackageID(3001, none, error)) << S(error);
  EXPECT_EQ(none.ChangeID, 5);

  lAuditInfo decisions;
  // A decision is stored under the change it answers. The record read above is the one that
  // followed the decision, so in the demo data the request has the ID just before it.
  ASSERT_TRUE(RuvApi.GetAuditList(info.ChangeID - 1, decisions, error)) << S(error);
  ASSERT_EQ(decisions.size(), 1);
  EXPECT_EQ(decisions[0].VerifyState, 3);
  EXPECT_EQ(decisions[0].VerifyUser, kSchoolReviewer);
  EXPECT_EQ(decisions[0].PackageID, 3003);

  SignIn("school01");
  // By position, -1 is the pack type, followed by page 1, page size 20 and an empty key. The state
  // stays 0 because this query is for pending packages.
  rSharedPackageList q{0, 0, 0, 0, 0, 0, -1, 1, 20, ""};
  rAuditList pending;
  rPageInfo page;
  ASSERT_TRUE(RuvApi.GetAuditPackageList(q, pending, page, error)) << S(error);
  ASSERT_EQ(pending.List.size(), 1);
  EXPECT_EQ(pending.List[0].PID, 3002);
  EXPECT_EQ(pending.List[0].VerifyState, 2);
  // value(0) gives an empty task if the list is empty, so a missing entry fails the check instead
  // of reading out of range.
  EXPECT_EQ(pending.TaskList.value(0).PreparingName, QStringLiteral("有理数的除法"));
  EXPECT_EQ(page.RecordCounts, 1);
  EXPECT_TRUE(pending.AuditInfoList.isEmpty());

  // The rest of the query stays the same; now it looks for packages that the county has passed.
  q.VerifyState = 7;
  rAuditList shared;
  ASSERT_TRUE(RuvApi.GetSharedList(q, shared, page, error)) << S(error);
  EXPECT_EQ(IdsOf(shared.TaskList), std::vector<qint64>{3007});
  EXPECT_EQ(shared.AuditInfoList.size(), 2);  // the school's and the county's decisions

  // A key that matches nothing: three empty lists, success.
  q.Key = QStringLiteral("不存在的备课包");
  // The list still holds the result from before, so this also shows that a successful reply
  // replaces the old entries rather than adding to them.
  ASSERT_TRUE(RuvApi.GetSharedList(q, shared, page, error));
  EXPECT_TRUE(shared.List.isEmpty());
  EXPECT_TRUE(shared.AuditInfoList.isEmpty());
  EXPECT_TRUE(shared.TaskList.isEmpty());
  EXPECT_EQ(page.RecordCounts, 0);

  // The review lists and the decision read say nothing of their own on an empty reply.
  for (const char* path : {"/RuvAPI/Shared/GetSharedList", "/RuvAPI/Shared/GetAuditList"}) {
    SCOPED_TRACE(path);
    standin().SetFault(path, "badtag");
    error = "kept";
    // With the first path at fault, the first call fails and the second never runs. With the
    // second path at fault, GetSharedList succeeds and GetAuditList fails. Either way the
    // expression is false, and the error must still be "kept".
    EXPECT_FALSE(RuvApi.GetSharedList(q, shared, page, error) && RuvApi.GetAuditList(1, decisions, error));
    EXPECT_EQ(error, "kept");
    standin().SetFault(path, "");
  }
  SignIn("teacher01");
  // The same query that worked for the school's reviewer is refused for a teacher.
  EXPECT_FALSE(RuvApi.GetAuditPackageList(q, pending, page, error));
  EXPECT_EQ(error, QStringLiteral("您没有此级别或此单位的审核权限。"));
}

// Each row starts from the state the rows before left.
TEST_F(SharingTest, EachStepLeadsFromItsStateToTheNext) {
  // Made while teacher01 is signed in, which makes that account the teacher in charge in the rows
  // below.
  const qint64 fresh = NewPackage(QStringLiteral("待共享的备课包"));
  const QString badState = QStringLiteral("备课包当前的共享状态不允许此操作。");
  const QString notReviewer = QStringLiteral("您没有此级别或此单位的审核权限。");
  const QString notMaster = QStringLiteral("只有备课任务的负责人才能执行此操作。");
  enum Op { Create, Cancel, Audit, Stop, Reduce };
  struct Case {
    const char* what;
    const char* account;
    Op op;
    qint64 package;
    // Sent as VerifyKind, VerifyState and SharedScope. Withdrawals send 0 for the state, since the
    // state they lead back to follows from where the package stands.
    int kind, state, scope;
    // Empty for a step that must succeed.
    QString error;
    int after;
  };
  // The fresh package goes 1, 2, 1, 2, 3, 6 and back to 3, so its rows cannot be reordered.
  // Package 3007 is also used twice: the county demotes it to 14, and only then does the school
  // stop it, which leads to 5.
  const Case cases[] = {
      {"a teacher asks for school sharing", "teacher01", Create, fresh, 2, 2, 3, "", 2},
      {"only the teacher in charge asks", "teacher02", Create, 3004, 2, 2, 3, notMaster, 4},
      {"a shared package is not asked for again", "teacher01", Create, 3003, 2, 2, 3, badState, 3},
      {"the teacher withdraws", "teacher01", Cancel, fresh, 3, 0, 0, "", 1},
      {"and asks again", "teacher01", Create, fresh, 2, 2, 3, "", 2},
      {"a teacher does not review", "teacher01", Audit, fresh, 4, 3, 0, notReviewer, 2},
      {"a reviewer of another county does not", "county01", Audit, 3016, 9, 7, 0, notReviewer, 6},
      {"a pass must lead to the passed state", "school01", Audit, fresh, 4, 7, 0,
       QStringLiteral("共享状态与审核操作不一致。"), 2},
      {"the school passes", "school01", Audit, fresh, 4, 3, 0, "", 3},
      {"the county cannot pass what it was not sent", "county01", Audit, fresh, 9, 7, 0, badState, 3},
      {"the school pushes to the county", "school01", Create, fresh, 7, 6, 4, "", 6},
      {"and withdraws the push", "school01", Cancel, fresh, 8, 0, 0, "", 3},
      {"the school stops", "school01", Stop, 3003, 6, 5, 0, "", 5},
      {"the county refuses", "county01", Audit, 3006, 10, 8, 0, "", 8},
      {"the county demotes", "county01", Reduce, 3007, 17, 14, 3, "", 14},
      {"the school stops a demoted package", "school01", Stop, 3007, 6, 5, 0, "", 5},
      {"the city refuses", "city01", Audit, 3008, 15, 12, 0, "", 12},
      {"the city stops", "city01", Stop, 3009, 16, 13, 0, "", 13},
      {"the city demotes only what it passed", "city01", Reduce, 3010, 18, 15, 4, badState, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn(c.account);
    // No change ID is given, so each step applies to whatever state the package is in.
    rSharedNew n;
    n.PackageIDList = {c.package};
    n.SubjectIDList = {0};
    n.GradeIDList = {0};
    // The reviewing operation sends VerifyUser and the others send SubmitUser, so both name the
    // acting account.
    n.SubmitUser = CurUserInfo.ID;
    n.VerifyUser = CurUserInfo.ID;
    n.VerifyKind = c.kind;
    n.VerifyState = c.state;
    n.SharedScope = c.scope;
    // New for each row, so the text of an earlier refusal cannot reach a row that expects none.
    QString error;
    bool ok = false;
    switch (c.op) {
      case Create:
        ok = RuvApi.CreateSharedPackageList(n, error);
        break;
      case Cancel:
        ok = RuvApi.CancelSharedPackageList(n, error);
        break;
      case Audit:
        ok = RuvApi.AuditSharedPackageList(n, error);
        break;
      case Stop:
        ok = RuvApi.StopSharedPackageList(n, error);
        break;
      case Reduce:
        ok = RuvApi.ReduceSharedPackageList(n, error);
        break;
    }
    EXPECT_EQ(ok, c.error.isEmpty());
    EXPECT_EQ(error, c.error);
    // Read by the city's reviewer, who may read every package of the city: the acting teacher may
    // not read another's package that is not shared.
    SignIn("city01");
    // For a refused row this is the state from before: the teacher's attempt to review the fresh
    // package leaves it at 2.
    EXPECT_EQ(StateOf(c.package), c.after);
  }
}

// One review call does the work of three: it passes the package, pushes it to the county and marks
// it excellent. The test also checks that the call is refused when it names the wrong change.
TEST_F(SharingTest, APassWithAPushMovesOnAndMarksExcellent) {
  const qint64 pkg = NewPackage(QStringLiteral("推送的备课包"));
  QString error;
  rSharedNew ask;
  ask.PackageIDList = {pkg};
  ask.VerifyKind = 2;
  ask.VerifyState = 2;
  ask.SharedScope = 3;
  ASSERT_TRUE(RuvApi.CreateSharedPackageList(ask, error)) << S(error);
  // The latest record is the request just made, and its ChangeID is what the review has to name.
  rAuditPackage request;
  ASSERT_TRUE(RuvApi.GetSharedInfoByPackageID(pkg, request, error));

  SignIn("school01");
  rSharedNew n;
  n.PackageIDList = {pkg};
  n.ChangeIDList = {request.ChangeID + 1};  // not the change waiting for a decision
  n.VerifyKind = 4;
  n.VerifyState = 3;
  n.IsPush = true;
  n.IsChoiced = 1;
  n.SubmitDesc = QStringLiteral("推荐到区县");
  EXPECT_FALSE(RuvApi.AuditSharedPackageList(n, error));
  // The refused call has not done part of the work either: the package is still waiting at state
  // 2.
  EXPECT_EQ(StateOf(pkg), 2);
  // Everything else stays as it was, so the change ID alone decides between refusal and success.
  n.ChangeIDList = {request.ChangeID};
  ASSERT_TRUE(RuvApi.AuditSharedPackageList(n, error)) << S(error);
  rTask root;
  ASSERT_TRUE(RuvApi.GetTaskDetail(pkg, root, error));
  // The package goes from 2 through the pass to 6 in a single call. Its scope stays 3, because the
  // county has not decided yet.
  EXPECT_EQ(root.VerifyState, 6);
  EXPECT_EQ(root.SharedScope, 3);
  EXPECT_TRUE(root.IsChoiced);
  rAuditPackage pushed;
  ASSERT_TRUE(RuvApi.GetSharedInfoByPackageID(pkg, pushed, error));
  // The push has a record of its own, which is now the latest and carries the description given
  // with the review.
  EXPECT_EQ(pushed.VerifyKind, 7);
  EXPECT_EQ(pushed.SubmitDesc, QStringLiteral("推荐到区县"));
  lAuditInfo decisions;
  // The school's decision is found under the original request and still says 3, although the
  // package itself has moved on to 6.
  ASSERT_TRUE(RuvApi.GetAuditList(request.ChangeID, decisions, error));
  ASSERT_EQ(decisions.size(), 1);
  EXPECT_EQ(decisions[0].VerifyUser, kSchoolReviewer);
  EXPECT_EQ(decisions[0].VerifyState, 3);
}

}  // namespace
