/*
 * Translates a reviewer's filters, level and chosen action into the numbers that the review
 * queries and share change records carry, and builds the department tree. A list page hands over
 * display texts, which the query functions turn back into IDs by lookup in the program-wide lists.
 * A bulk action is decided row by row from tables of states; the accepted rows travel through the
 * four shared Sel lists, which must be emptied and refilled before the change record copies them.
 * Levels 3, 4 and 5 drive nearly every table, and the states written by one function are those
 * another accepts, so the tables have to be changed together.
 */
#include "UnitAuditRules.h"

#include <QHash>
#include <algorithm>

#include "UBaseData.h"

// A list left out here would keep entries of an earlier action, and FillBulkChange would copy them
// into the next change record.
void ClearSelLists() {
  SelPackageIDList.clear();
  SelSubjectIDList.clear();
  SelGradeIDList.clear();
  SelChangeIDList.clear();
}

namespace auditrules {

// The -1 is a marker, not a state: FillPendingQuery tests for a value above 0 before it writes the
// result.
int PendingState(int level) {
  switch (level) {
    case 3:
      return 2;
    case 4:
      return 6;
    case 5:
      return 10;
    default:
      return -1;
  }
}

QString LevelText(int level) {
  return level >= 3 && level <= 5 ? QStringLiteral("(%1)").arg(level) : QString();
}

// Both outputs are zeroed first and written only when both halves parse, so a half-valid key never
// yields half a range. "3,12" gives grade 3 and subject 12; "3,x" and "3,12,5" give 0 and 0, the
// latter because the second comma stays in the subject part.
void SplitRangeKey(const QString& key, qint64& grade, qint64& subject) {
  grade = 0;
  subject = 0;
  const int comma = key.indexOf(QLatin1Char(','));
  if (comma < 0) return;
  bool okGrade = false, okSubject = false;
  const qint64 g = key.left(comma).trimmed().toLongLong(&okGrade);
  const qint64 s = key.mid(comma + 1).trimmed().toLongLong(&okSubject);
  if (okGrade && okSubject) {
    grade = g;
    subject = s;
  }
}

// The two lists run in parallel, so the position of a name is also the position of its key.
// SplitRangeKey reads these keys back, hence the grade must stand before the subject.
void RangeItems(const lAuditInfoList& pairs, QStringList& names, QStringList& keys) {
  names = QStringList{kAll};
  keys = QStringList{kAllRangeKey};
  for (const rAuditInfoList& p : pairs) {
    names << GradeNameByID(GradeList, p.GradeID, false) + SubjectNameByID(SubjectList, p.SubjectID, false);
    keys << QStringLiteral("%1,%2").arg(p.GradeID).arg(p.SubjectID);
  }
}

namespace {

// The fields both review queries fill the same way.
void FillCommon(rPacksListParam& q, const TFilters& f, const rUser& reviewer, qint64 teacherID) {
  q.teacherID = teacherID;
  // The filters hold the names shown in the combos; the lookups by name turn them back into IDs.
  q.PackType = PackTypeIDByName(PackTypeList, f.PackType);
  SplitRangeKey(f.RangeKey, q.Grade, q.Subject);
  q.ClassTypes = LessonTypeIDByName(f.LessonType);
  q.Key = f.Key.trimmed();
  q.FavoritesID = -1;
  q.Chapters = -1;
  q.PageSize = 20;
  q.DeptID = reviewer.AuditDeptID;
  q.AuditLevel = LevelText(reviewer.AuditLevel);
}

}  // namespace

// Range and VerifyKind are fixed at -1 because scope and kind are filters of the reviewed list
// alone.
void FillPendingQuery(rPacksListParam& q, const TFilters& f, const rUser& reviewer, qint64 teacherID) {
  FillCommon(q, f, reviewer, teacherID);
  q.SelectType = 9;
  q.Range = -1;
  // At an unknown level the state stays what it was, as the list always did.
  if (PendingState(reviewer.AuditLevel) > 0) q.VerifyState = PendingState(reviewer.AuditLevel);
  q.VerifyKind = -1;
}

void FillReviewedQuery(rPacksListParam& q, const TFilters& f, const rUser& reviewer, qint64 teacherID) {
  FillCommon(q, f, reviewer, teacherID);
  q.SelectType = 10;
  q.Range = SharedScopeIDByName(SharedScopeList, f.Scope);
  q.VerifyState = VerifyStateIDByName(VerifyStateList, f.State);
  // The kind lookup takes the bare level, such as "4", while the query's AuditLevel carries the
  // form "(4)".
  q.VerifyKind = VerifyKindIDByName(VerifyKindList, f.Kind, QString::number(reviewer.AuditLevel));
}

QStringList ScopeNames() {
  QStringList names;
  for (const rSharedScope& s : SharedScopeList)
    if (s.Visible) names << s.Name;
  return names;
}

// The names must stay exactly those of VerifyStateList, since FillReviewedQuery finds the state ID
// by the chosen name.
QStringList StateNames() {
  QStringList names;
  for (const rVerifyState& s : VerifyStateList)
    if (s.ID != 0 && s.ID != 1) names << s.Name;
  return names;
}

QStringList KindNames(int level) {
  QStringList names;
  for (const rVerifyKind& k : VerifyKindList) {
    const int id = k.ID;
    // An entry with ID -1 passes at any level. Kinds 17 and 18 lie outside the runs of their
    // levels; they are the kinds FillBulkChange writes for a demotion at level 4 and level 5.
    const bool in = id == -1 || (level == 3 && id >= 4 && id <= 8) ||
                    (level == 4 && ((id >= 9 && id <= 13) || id == 17)) ||
                    (level == 5 && ((id >= 14 && id <= 16) || id == 18));
    if (in) names << k.Name;
  }
  return names;
}

// All four fields are written on each call, so at most one sort is active and a tag outside 13 to
// 16 clears them all. Tag 14 with image 1 gives Collections 2 and the rest 0. Note that 15 is the
// score and 16 the comments.
void ApplySort(rPacksListParam& q, int pressedTag, int image) {
  const int value = image == 1 ? 2 : 1;
  q.Pageviews = pressedTag == 13 ? value : 0;
  q.Collections = pressedTag == 14 ? value : 0;
  q.Score = pressedTag == 15 ? value : 0;
  q.Comments = pressedTag == 16 ? value : 0;
}

int PageCountOf(int replyPageCount) {
  return std::max(1, replyPageCount);
}

// Looks the pair up in a table and touches the outputs only on a hit; TDecision::None has no row
// and returns false as well. Level 4 with Refuse gives state 8 and kind 10.
bool DecisionFields(int level, TDecision d, int& state, int& kind) {
  struct Row {
    int level;
    TDecision d;
    int state, kind;
  };
  // The Stop rows carry the same state and kind as the Stop case of FillBulkChange; change both
  // together.
  static const Row rows[] = {
      {3, TDecision::Pass, 3, 4},   {3, TDecision::Refuse, 4, 5},   {3, TDecision::Stop, 5, 6},
      {4, TDecision::Pass, 7, 9},   {4, TDecision::Refuse, 8, 10},  {4, TDecision::Stop, 9, 11},
      {5, TDecision::Pass, 11, 14}, {5, TDecision::Refuse, 12, 15}, {5, TDecision::Stop, 13, 16},
  };
  for (const Row& r : rows)
    if (r.level == level && r.d == d) {
      state = r.state;
      kind = r.kind;
      return true;
    }
  return false;
}

qint64 LastChangeID(const lAuditPackage& shared, qint64 packageID) {
  // Walking backwards lets the last of several records win. The index is signed, so an empty list
  // starts at -1 and falls through to 0.
  for (qsizetype i = shared.size() - 1; i >= 0; --i)
    if (shared[i].PID == packageID) return shared[i].ChangeID;
  return 0;
}

const TBulkTexts& BulkTexts(TBulk action) {
  static const TBulkTexts texts[] = {
      {QStringLiteral("请勾选要推荐精品的备课包，再进行推荐精品操作！"),
       QStringLiteral("如下备课包不能进行推荐精品操作，确认忽略并继续对其他备课包进行推荐精品操作吗？\r\r"),
       QStringLiteral("已选备课包不能进行推荐精品操作，请重新勾选要推荐精品的备课包！"), QString(), QString(),
       QStringLiteral("推荐已选备课包精品成功！"), QStringLiteral("推荐已选备课包精品失败！")},
      {QStringLiteral("请勾选要取消精品的备课包，再进行取消精品操作！"),
       QStringLiteral("如下备课包不能进行取消精品操作，确认忽略并继续对其他备课包进行取消精品操作吗？\r\r"),
       QStringLiteral("已选备课包不能进行取消精品操作，请重新勾选要取消精品的备课包！"), QString(), QString(),
       QStringLiteral("取消已选备课包精品成功！"), QStringLiteral("取消已选备课包精品失败！")},
      {QStringLiteral("请勾选要推送上级审核的备课包，再进行推送操作！"),
       QStringLiteral("如下备课包不能进行推送操作，确认忽略并继续对其他备课包进行推送操作吗？\r\r"),
       QStringLiteral("已选备课包不能进行推送操作，请重新勾选要推送的备课包！"), QStringLiteral("推送意见"),
       QStringLiteral("推送意见:"), QStringLiteral("推送已选备课包成功！"),
       QStringLiteral("推送已选备课包失败！")},
      {QStringLiteral("请勾选要降级的备课包，再进行降级操作！"),
       QStringLiteral("如下备课包不能进行降级操作，确认忽略并继续对其他备课包进行降级操作吗？\r\r"),
       QStringLiteral("已选备课包不能进行降级操作，请重新勾选要降级的备课包！"), QStringLiteral("降级意见"),
       QStringLiteral("降级意见:"), QStringLiteral("降级已选备课包成功！"),
       QStringLiteral("降级已选备课包失败！")},
      {QStringLiteral("请勾选要终止的备课包，再进行终止操作！"),
       QStringLiteral("如下备课包不能进行终止操作，确认忽略并继续对其他备课包进行终止操作吗？\r\r"),
       QStringLiteral("已选备课包不能进行终止操作，请重新勾选要终止的备课包！"), QStringLiteral("终止意见"),
       QStringLiteral("终止意见:"), QStringLiteral("终止已选备课包成功！"),
       QStringLiteral("终止已选备课包失败！")},
      {QStringLiteral("请勾选要撤销已推送上级审核的备课包，再进行撤销操作！"),
       QStringLiteral("如下备课包不能进行撤销操作，确认忽略并继续对其他备课包进行撤销操作吗？\r\r"),
       QStringLiteral("已选备课包不能进行撤销操作，请重新勾选要撤销的备课包！"), QStringLiteral("撤销意见"),
       QStringLiteral("撤销意见:"), QStringLiteral("撤销已选备课包共享请求成功！"),
       QStringLiteral("撤销已选备课包共享请求失败！")},
  };
  // The enum value is the index, so the entries above must keep the order of TBulk: Fine,
  // CancelFine, Push, Relegation, Stop, Cancel.
  return texts[int(action)];
}

namespace {

// An empty list means the action does not exist at that level, as Push at level 5 or Relegation at
// level 3, and makes BulkAllows refuse every row.
QList<int> AllowedStates(TBulk action, int level) {
  switch (action) {
    // Both actions accept the same states; BulkAllows tells them apart by the excellent mark.
    case TBulk::Fine:
    case TBulk::CancelFine:
      return level == 3   ? QList<int>{3, 6, 8, 14}
             : level == 4 ? QList<int>{7, 10, 12, 15}
             : level == 5 ? QList<int>{11}
                          : QList<int>{};
    case TBulk::Push:
      return level == 3 ? QList<int>{3, 8, 14} : level == 4 ? QList<int>{7, 12, 15} : QList<int>{};
    case TBulk::Relegation:
      return level == 4 ? QList<int>{7, 10, 12, 15} : level == 5 ? QList<int>{11} : QList<int>{};
    // These are the states of the excellent marks plus the pending state of the level: 2, 6 or 10.
    case TBulk::Stop:
      return level == 3   ? QList<int>{2, 3, 6, 8, 14}
             : level == 4 ? QList<int>{6, 7, 10, 12, 15}
             : level == 5 ? QList<int>{10, 11}
                          : QList<int>{};
    // Accepts just the state that a push from this level writes: 6 from level 3, 10 from level 4.
    case TBulk::Cancel:
      return level == 3 ? QList<int>{6} : level == 4 ? QList<int>{10} : QList<int>{};
  }
  return {};
}

}  // namespace

bool BulkAllows(TBulk action, int level, int state, bool choiced, int startShareScope, int scopeID) {
  if (!AllowedStates(action, level).contains(state)) return false;
  switch (action) {
    case TBulk::Fine:
      return !choiced;
    case TBulk::CancelFine:
      return choiced;
    // Demotion needs a scope strictly above the starting one: start 3 with current 4 passes, start
    // 4 with current 4 does not.
    case TBulk::Relegation:
      return startShareScope < scopeID;
    default:
      return true;
  }
}

qint64 AnsweredChangeID(const lAuditPackage& shared, qint64 packageID, qint64 actingUser, int level) {
  // These are the kinds FillBulkChange writes for a push from level 3 (7) and from level 4 (12).
  const int pushKind = level == 4 ? 7 : 12;
  for (qsizetype i = shared.size() - 1; i >= 0; --i) {
    const rAuditPackage& r = shared[i];
    if (r.PID == packageID && r.SubmitUser != actingUser && r.VerifyKind == pushKind) return r.ChangeID;
  }
  return 0;
}

void FillBulkChange(rSharedNew& c, TBulk action, int level, qint64 auditDeptID) {
  c.PackageIDList = SelPackageIDList;
  switch (action) {
    // A push raises the scope by one and sets the pending state of the next level: from level 3 it
    // writes 6, which is PendingState(4). It starts a new request and so takes no change IDs.
    case TBulk::Push:
      c.SubjectIDList = SelSubjectIDList;
      c.GradeIDList = SelGradeIDList;
      c.DeptID = auditDeptID;
      c.CurrencyID = 0;
      c.ResourceCost = 0;
      if (level == 3) {
        c.SharedScope = 4;
        c.VerifyState = 6;
        c.VerifyKind = 7;
      } else if (level == 4) {
        c.SharedScope = 5;
        c.VerifyState = 10;
        c.VerifyKind = 12;
      }
      break;
    // A demotion lowers the scope by one (level 4 to scope 3, level 5 to scope 4) and carries the
    // change IDs of the records it answers.
    case TBulk::Relegation:
      c.ChangeIDList = SelChangeIDList;
      if (level == 4) {
        c.SharedScope = 3;
        c.VerifyState = 14;
        c.VerifyKind = 17;
      } else if (level == 5) {
        c.SharedScope = 4;
        c.VerifyState = 15;
        c.VerifyKind = 18;
      }
      break;
    case TBulk::Stop:
      c.ChangeIDList = SelChangeIDList;
      if (level == 3) {
        c.VerifyState = 5;
        c.VerifyKind = 6;
      } else if (level == 4) {
        c.VerifyState = 9;
        c.VerifyKind = 11;
      } else if (level == 5) {
        c.VerifyState = 13;
        c.VerifyKind = 16;
      }
      break;
    // Only the kind is set; state and scope keep what the caller put there.
    case TBulk::Cancel:
      if (level == 3) c.VerifyKind = 8;
      if (level == 4) c.VerifyKind = 13;
      break;
    case TBulk::Fine:
    case TBulk::CancelFine:
      break;
  }
}

// Walks depth-first with its own stack instead of recursion. With (DeptID, ParentId) entries
// (1,0), (2,1), (3,1), (4,2) and root 1, the nodes come out as departments 1, 2, 4, 3 with parents
// -1, 0, 1, 0.
QList<TDeptTreeNode> BuildDeptNodes(const lDept& list, qint64 root, int& warnings) {
  warnings = 0;
  // Every walk of the whole list stops at the first self-parented entry, so only the entries
  // before it can ever be children, and every walk that reaches it warns once.
  qsizetype stop = list.size();
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].ParentId == list[i].DeptID) {
      stop = i;
      break;
    }
  const bool warnEachWalk = stop < list.size();
  QHash<qint64, QList<int>> children;  // ParentId -> entries in list order
  for (qsizetype i = 0; i < stop; ++i)
    if (list[i].ParentId > 0) children[list[i].ParentId].append(int(i));

  QList<TDeptTreeNode> nodes;
  nodes.reserve(list.size());
  struct Frame {
    int node;                // position in nodes
    const QList<int>* kids;  // the walk of this node
    int next;                // next child to look at
  };
  static const QList<int> kNone;
  QHash<qint64, int> onPath;  // DeptIDs from the top node down to the walk in progress, counted
  QList<Frame> stack;
  auto open = [&](int entry, int parent) {
    nodes.append({entry, parent});
    const qint64 id = list[entry].DeptID;
    ++onPath[id];
    if (warnEachWalk) ++warnings;
    // The map is no longer changed at this point, so the frames may keep pointers to its lists.
    const auto it = children.constFind(id);
    stack.append({int(nodes.size() - 1), it == children.cend() ? &kNone : &it.value(), 0});
  };
  // This loop covers the whole list, so an entry behind the stop can still be a top node though
  // not a child.
  for (qsizetype top = 0; top < list.size(); ++top) {
    if (list[top].DeptID != root) continue;
    open(int(top), -1);
    while (!stack.isEmpty()) {
      Frame& f = stack.last();
      if (f.next >= f.kids->size()) {
        // Leaving a node takes its DeptID off the path, so the same ID may appear again in another
        // branch.
        --onPath[list[nodes[f.node].Entry].DeptID];
        stack.removeLast();
        continue;
      }
      const int child = f.kids->at(f.next++);
      // Copied before open is called, which appends to the stack and may move its frames, leaving
      // f dangling.
      const int parentNode = f.node;
      // With 1 under 2 and 2 under 1, root 1 opens 1 and then 2; the child 1 is on the path and is
      // skipped.
      if (onPath.value(list[child].DeptID) > 0) continue;
      open(child, parentNode);
    }
  }
  return nodes;
}

}  // namespace auditrules
