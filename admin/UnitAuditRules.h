#pragma once
// The review pages' rules without widgets: the two list queries, the decision table, the bulk
// actions' allowed states, change records and texts, the share records a change ID is taken
// from, the paging arithmetic and the department tree's building rule. The pages in
// UnitPreAudit.h and UnitPreAuditPackge.h only read their controls into these and show what
// comes out.
#include <QList>
#include <QString>

#include "CommonIntf_Ruv.h"

// The packages, subjects, grades and change IDs that a review action carries from the checked
// rows into its change record are the program-wide SelPackageIDList, SelSubjectIDList,
// SelGradeIDList and SelChangeIDList of CommonIntf_Ruv.h.

// Empties the four lists: every action fills them afresh, so a second action never carries the
// packages of the first.
void ClearSelLists();

namespace auditrules {

inline const QString kAll = QStringLiteral("全部");
inline const QString kAllRangeKey = QStringLiteral("0,0");
inline const QString kKeyRefused =
    QStringLiteral("关键字不能包含下列任何字符 / \\ : * ? “ < > | % _ ' 请重新输入！");
inline const QString kOutOfRange = QStringLiteral("超出页码范围！");
inline const QString kNoRecords = QStringLiteral("没有检索到符合条件的记录！");
inline const QString kChoiced = QStringLiteral("精品");
inline const QString kNotChoiced = QStringLiteral("非精品");

// The pending state of a level (2, 6, 10); -1 at any other level.
int PendingState(int level);
// "(3)", "(4)", "(5)"; empty at any other level.
QString LevelText(int level);

// The filter texts of a list page as the user left them.
struct TFilters {
  QString PackType = kAll;
  QString LessonType = kAll;
  QString RangeKey = kAllRangeKey;  // grade ID "," subject ID
  QString Key;
  QString Scope = kAll;  // the reviewed list's three
  QString State = kAll;
  QString Kind = kAll;
};

// Splits "grade,subject" at the first comma; a malformed key gives 0, 0.
void SplitRangeKey(const QString& key, qint64& grade, qint64& subject);
// The review range items: "全部" with "0,0", then grade name + subject name of each pair.
void RangeItems(const lAuditInfoList& pairs, QStringList& names, QStringList& keys);

// Fills the query for SelectType 9 (pending) or 10 (reviewed) from the filters; the sort fields,
// IsChoiced and PageIndex are left to the page.
void FillPendingQuery(rPacksListParam& q, const TFilters& f, const rUser& reviewer, qint64 teacherID);
void FillReviewedQuery(rPacksListParam& q, const TFilters& f, const rUser& reviewer, qint64 teacherID);

// The reviewed list's combos: visible scopes, states without the empty one and "未提交", and the
// kinds of the level.
QStringList ScopeNames();
QStringList StateNames();
QStringList KindNames(int level);

// Sort buttons: tags 13 "浏览量", 14 "收藏量", 16 "评论量", 15 "评分"; image 0 sends 1, image 1 sends 2.
void ApplySort(rPacksListParam& q, int pressedTag, int image);

// A reply's page count, never below one, so that the last page is never page 0.
int PageCountOf(int replyPageCount);

// ---- The decision ----

enum class TDecision { None, Pass, Refuse, Stop };
// VerifyState and VerifyKind of a decision at a level; false (both unchanged) at another level.
bool DecisionFields(int level, TDecision d, int& state, int& kind);
// The ChangeID of the package's last share record, searched from the end; 0 when none.
qint64 LastChangeID(const lAuditPackage& shared, qint64 packageID);

// ---- Bulk actions of the reviewed list ----

enum class TBulk { Fine, CancelFine, Push, Relegation, Stop, Cancel };

struct TBulkTexts {
  QString NoSelection;
  QString Question;
  QString NoneAllowed;
  QString Caption;  // the comment dialog's; empty for the excellent marks
  QString Label;
  QString Success;
  QString Failure;
};
const TBulkTexts& BulkTexts(TBulk action);

// Whether the action takes a row: its state, the excellent mark, and for demotion the row's
// StartShareScope against the ID of its scope cell.
bool BulkAllows(TBulk action, int level, int state, bool choiced, int startShareScope, int scopeID);

// The change ID a demotion or stop answers: the package's last record not submitted by the acting
// user whose kind is the push into the level (7 at level 4, 12 otherwise); 0 when none.
qint64 AnsweredChangeID(const lAuditPackage& shared, qint64 packageID, qint64 actingUser, int level);

// Writes the fields the action sets into the change record (other fields keep their values);
// the lists come from the Sel lists.
void FillBulkChange(rSharedNew& c, TBulk action, int level, qint64 auditDeptID);

// ---- Department tree ----

// One node of a built tree in depth-first order: its entry in the list and the position of its
// parent node in the result (-1 for a top node).
struct TDeptTreeNode {
  int Entry = 0;
  int Parent = -1;
};

// The tree below root: every entry equal to the root is a top node; a child needs ParentId > 0
// equal to its parent's DeptID; each walk over the list stops at the first entry that names
// itself as parent and counts one warning. An entry already on the path from the top is not added
// again, so a longer cycle ends.
QList<TDeptTreeNode> BuildDeptNodes(const lDept& list, qint64 root, int& warnings);

}  // namespace auditrules
