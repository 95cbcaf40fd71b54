// The review rules without widgets: the decision table, the bulk actions' allowed states and
// extra rules, the change ID a demotion or stop answers, paging arithmetic and the department
// tree's building rule.
#include <gtest/gtest.h>

#include "UBaseData.h"
#include "UnitAuditRules.h"

namespace {

using namespace auditrules;

// Tests the rules as plain functions, largely by tables whose rows give the inputs and the
// expected answer. A level from 3 to 5 selects its own set of states and kinds, so the numbers in
// the rows are the contract to keep. The later tests pass small hand-made records and department
// lists through the functions and check which change ID, query field or tree order comes out.
TEST(AuditRulesTest, DecisionsByLevel) {
  const struct {
    int level;
    TDecision d;
    bool known;
    int state, kind;
  } cases[] = {
      {3, TDecision::Pass, true, 3, 4},      {3, TDecision::Refuse, true, 4, 5},
      {3, TDecision::Stop, true, 5, 6},      {4, TDecision::Pass, true, 7, 9},
      {4, TDecision::Refuse, true, 8, 10},   {4, TDecision::Stop, true, 9, 11},
      {5, TDecision::Pass, true, 11, 14},    {5, TDecision::Refuse, true, 12, 15},
      {5, TDecision::Stop, true, 13, 16},    {0, TDecision::Pass, false, 77, 88},
      {6, TDecision::Refuse, false, 77, 88},
  };
  for (const auto& c : cases) {
    // 77 and 88 play the part of values the caller already holds. For level 0 or 6 the function
    // returns false and must leave both alone, so the same numbers come back.
    int state = 77, kind = 88;
    EXPECT_EQ(DecisionFields(c.level, c.d, state, kind), c.known) << c.level;
    EXPECT_EQ(state, c.state) << c.level;
    EXPECT_EQ(kind, c.kind) << c.level;
  }
}

TEST(AuditRulesTest, BulkActionsTakeTheStatesOfTheirLevel) {
  // Some rows differ in one input to isolate a rule. Relegation at level 4, state 7 passes with
  // start 0 and fails with start 4, while level 5 accepts start 4. Fine at level 3, state 3 needs
  // choiced false; CancelFine passes there with it true.
  const struct {
    TBulk action;
    int level, state;
    bool choiced;
    int start, scope;
    bool allowed;
  } cases[] = {
      {TBulk::Push, 3, 3, false, 0, 3, true},         {TBulk::Push, 3, 8, false, 0, 3, true},
      {TBulk::Push, 3, 14, false, 0, 3, true},        {TBulk::Push, 3, 2, false, 0, 3, false},
      {TBulk::Push, 4, 7, false, 0, 4, true},         {TBulk::Push, 4, 2, false, 0, 3, false},
      {TBulk::Push, 5, 11, false, 0, 5, false},       {TBulk::Relegation, 4, 7, false, 0, 4, true},
      {TBulk::Relegation, 4, 7, false, 4, 4, false},  {TBulk::Relegation, 5, 11, false, 4, 5, true},
      {TBulk::Relegation, 3, 3, false, 0, 3, false},  {TBulk::Stop, 3, 2, false, 0, 3, true},
      {TBulk::Stop, 4, 6, false, 0, 3, true},         {TBulk::Stop, 4, 14, false, 0, 3, false},
      {TBulk::Stop, 5, 10, false, 0, 4, true},        {TBulk::Stop, 5, 12, false, 0, 4, false},
      {TBulk::Cancel, 3, 6, false, 0, 3, true},       {TBulk::Cancel, 4, 10, false, 0, 4, true},
      {TBulk::Cancel, 4, 6, false, 0, 3, false},      {TBulk::Fine, 3, 3, false, 0, 3, true},
      {TBulk::Fine, 3, 3, true, 0, 3, false},         {TBulk::CancelFine, 3, 3, true, 0, 3, true},
      {TBulk::CancelFine, 5, 11, false, 0, 5, false}, {TBulk::Fine, 5, 10, false, 0, 4, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BulkAllows(c.action, c.level, c.state, c.choiced, c.start, c.scope), c.allowed)
        << int(c.action) << " level " << c.level << " state " << c.state;
}

TEST(AuditRulesTest, DemotionAndStopAnswerThePushIntoTheLevel) {
  auto rec = [](qint64 change, qint64 pid, qint64 submitter, int kind) {
    rAuditPackage r;
    r.ChangeID = change;
    r.PID = pid;
    r.SubmitUser = submitter;
    r.VerifyKind = kind;
    return r;
  };
  // A record is change, package, submitter, kind. Level 4 looks for kind 7 and level 5 for kind
  // 12, leaving out the acting user's own. For package 10 at level 4 that is change 2; for package
  // 20 the one record of kind 7 is change 6, submitted by 301, so the answer is 0.
  const lAuditPackage shared = {rec(1, 10, 101, 2),  rec(2, 10, 201, 7),  rec(3, 10, 301, 9),
                                rec(4, 20, 301, 12), rec(5, 10, 301, 12), rec(6, 20, 301, 7)};
  EXPECT_EQ(AnsweredChangeID(shared, 10, 301, 4), 2);  // the school's push, not the acting user's
  EXPECT_EQ(AnsweredChangeID(shared, 20, 301, 4), 0);  // only the acting user pushed it
  EXPECT_EQ(AnsweredChangeID(shared, 10, 401, 5), 5);
  EXPECT_EQ(AnsweredChangeID(shared, 30, 401, 5), 0);
  EXPECT_EQ(LastChangeID(shared, 20), 6);
  EXPECT_EQ(LastChangeID(shared, 30), 0);
}

TEST(AuditRulesTest, QueriesAndCombosFollowTheLevel) {
  BuildFixedLists();
  EXPECT_EQ(KindNames(3), (QStringList{"全部", "校共享通过", "校共享拒绝", "校共享终止", "区县共享待审",
                                       "撤销，回校共享"}));
  EXPECT_EQ(ScopeNames(), (QStringList{"全部", "未共享", "校共享", "区县共享", "市共享"}));
  EXPECT_FALSE(StateNames().contains(QStringLiteral("未提交")));
  EXPECT_FALSE(StateNames().contains(QString()));
  rUser reviewer;
  reviewer.AuditLevel = 3;
  reviewer.AuditDeptID = 111;
  TFilters f;
  f.Kind = QStringLiteral("区县共享待审");
  f.RangeKey = QStringLiteral("8,1");
  rPacksListParam q;
  // The key 8,1 splits into grade 8 and subject 1, and the kind's name becomes the number 7. The
  // level enters the query as text in brackets.
  FillReviewedQuery(q, f, reviewer, 201);
  EXPECT_EQ(q.SelectType, 10);
  EXPECT_EQ(q.VerifyKind, 7);
  EXPECT_EQ(q.Grade, 8);
  EXPECT_EQ(q.Subject, 1);
  EXPECT_EQ(q.AuditLevel, "(3)");
  // A kind of another level is no filter of this one.
  f.Kind = QStringLiteral("市共享通过");
  // The query is used a second time, so the 7 from before must be overwritten with -1, not left
  // standing.
  FillReviewedQuery(q, f, reviewer, 201);
  EXPECT_EQ(q.VerifyKind, -1);
  // A garbled range key filters nothing rather than something arbitrary.
  qint64 grade = 9, subject = 9;
  SplitRangeKey(QStringLiteral("x,2"), grade, subject);
  EXPECT_EQ(grade, 0);
  EXPECT_EQ(subject, 0);
  EXPECT_EQ(PageCountOf(0), 1);
  EXPECT_EQ(PageCountOf(-3), 1);
  EXPECT_EQ(PageCountOf(4), 4);
}

// The tree as "name(parent name)" in depth-first order.
QStringList Shape(const lDept& list, qint64 root, int& warnings) {
  const QList<TDeptTreeNode> nodes = BuildDeptNodes(list, root, warnings);
  QStringList out;
  // Entry indexes the department list, while Parent indexes the nodes and is negative for a top
  // node. The parent's name therefore takes two steps: to the parent node, then to its entry.
  for (const TDeptTreeNode& n : nodes)
    out << list[n.Entry].DeptName +
               (n.Parent < 0 ? QString() : QStringLiteral("<") + list[nodes[n.Parent].Entry].DeptName);
  return out;
}

TEST(AuditRulesTest, DepartmentTreeFollowsTheListRule) {
  // An entry is ID, parent ID, name. Entries whose ID is the root become top nodes whatever their
  // parent, so in the cycle 甲 is on top although it names 2 as its parent, and it is not added
  // again below 乙.
  const struct {
    const char* what;
    lDept list;
    qint64 root;
    QStringList shape;
    int warnings;
  } cases[] = {
      {"depth first in list order",
       {{1, 0, "市"}, {11, 1, "区A"}, {111, 11, "校A1"}, {12, 1, "区B"}, {112, 11, "校A2"}},
       1,
       {"市", "区A<市", "校A1<区A", "校A2<区A", "区B<市"},
       0},
      {"a doubled root gives two top nodes with the same subtree",
       {{1, 0, "市"}, {11, 1, "区"}, {1, 0, "市"}},
       1,
       {"市", "区<市", "市", "区<市"},
       0},
      {"ParentId 0 is never a child", {{5, 0, "根"}, {6, 0, "孤"}}, 5, {"根"}, 0},
      {"a self-parented entry ends every walk, with a warning each",
       {{1, 0, "市"}, {11, 1, "区"}, {13, 13, "自"}, {12, 1, "后"}},
       1,
       {"市", "区<市"},
       2},
      {"a two-entry cycle ends", {{1, 2, "甲"}, {2, 1, "乙"}}, 1, {"甲", "乙<甲"}, 0},
      {"no entry is the root", {{2, 0, "外"}}, 9, {}, 0},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that a 0 proves the count was set. In the self-parented case the walk for
    // children of 11 stops at entry 13, then the walk for children of 1 stops there too: 2
    // warnings, and entry 12 behind it is not reached.
    int warnings = -1;
    EXPECT_EQ(Shape(c.list, c.root, warnings), c.shape) << c.what;
    EXPECT_EQ(warnings, c.warnings) << c.what;
  }
}

}  // namespace
