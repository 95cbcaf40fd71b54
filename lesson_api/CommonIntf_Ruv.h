#pragma once
// Records of the lesson-preparation web API: each record rX with its dynamic array lX, and the
// field lists (member groups) that say which reply members fill which fields.
#include <QList>
#include <QString>

#include "ApiFields.h"

// Base of every lesson-preparation request ("…/RuvAPI/"), set from the start-up parameter.
extern QString RuvApiUrl;
// The user-portal base, read only by this client's own sign-in.
extern QString UserPortalUrl;

using lID = QList<qint64>;

// ---- Tasks and task content ----

// One node of a task or package tree: the package root, a folder, a lesson plan, a resource or
// an internet link. A tree travels as flat lists linked by ParentID.
struct rTask {
  qint64 ID = 0;
  qint64 ParentID = 0;
  QString PreparingName;
  QString PreparingComm;
  qint64 Creater = 0;
  QString CreaterName;
  qint64 Master = 0;
  QString MasterName;
  QString DeptName;
  int ResourceKind = 0;  // 1 package root, 2 folder, 10 lesson plan, 30 picture only, 40 resource, 50 link
  int UsingPhase = 0;
  QString CreateTime;
  QString CommitTime;
  int LevelSeq = 0;
  int Enabled = 0;
  qint64 Subject = 0;
  QString SubjectName;
  qint64 Grade = 0;
  QString GradeName;
  qint64 Chapters = 0;
  QString ChaptersName;
  int PackType = 0;
  int ClassHour = 0;
  int SharedScope = 0;
  QString PreparClass;
  qint64 ClassTypes = 0;
  int CurrencyID = 0;
  int ResourceCost = 0;
  int VerifyState = 0;
  qint64 TemplateID = 0;
  int CreateMethod = 0;  // 1 written in the editor, 3 uploaded, 4 cited
  qint64 SOURCEID = 0;
  QString RefURL;
  int TaskState = 0;  // 0 in progress, -1 stopped
  int Pageviews = 0;
  int Comments = 0;
  int Collections = 0;
  double Score = 0;
  bool IsChoiced = false;
  int StartShareScope = 0;
};
using lTask = QList<rTask>;

// Member groups of rTask.
namespace taskmembers {
extern const apifields::TFields<rTask> Common;      // 14 fields every node has
extern const apifields::TFields<rTask> Package;     // subject, grade, chapter, type, share, template
extern const apifields::TFields<rTask> Resource;    // CreateMethod, TemplateID, SOURCEID
extern const apifields::TFields<rTask> Link;        // RefURL
extern const apifields::TFields<rTask> Statistics;  // counters, score, excellent flag
}  // namespace taskmembers

// The task or package that is loaded in a task window.
struct rTaskInfo {
  qint64 TaskID = 0;
  QString TaskName;
  qint64 SelectPreparingID = 0;
  int ChildCount = 0;
  qint64 SelectTemplateID = 0;
  qint64 SelectSOURCEID = 0;
  int SelectResourceKind = 0;
  qint64 ParentNodeID = 0;
  lTask TaskList;        // the package root record(s)
  lTask PreparingList;   // folders
  lTask ResourceList;    // lesson plans and resources
  lTask ReferencesList;  // internet links
  QString JsonStr;       // reply text of the last content read, after the reply filter
};

extern rTaskInfo CurTaskInfo;

// ---- Task lists ----

// ---- Task editing ----

// ---- Participants and invitations ----

// ---- Sharing and review ----

// One share change applied to several packages at once.
struct rSharedNew {
  lID PackageIDList;
  lID SubjectIDList;  // subject of each package, same order
  lID GradeIDList;    // grade of each package, same order
  qint64 SubmitUser = 0;
  QString SubmitUserName;
  QString SubmitDesc;
  QString SubmitTime;  // never sent
  qint64 DeptID = 0;
  int VerifyKind = 0;
  int SharedScope = 0;
  int CurrencyID = 0;
  int ResourceCost = 0;
  int VerifyState = 0;
  qint64 VerifyUser = 0;
  QString VerifyUserName;
  QString VerifyView;
  lID ChangeIDList;
  bool IsPush = false;
  int IsChoiced = 0;
};

// ---- Portal statistics ----

// ---- Package favourites ----

// ---- Templates ----

// ---- System parameters and update times ----

// ---- Discussion, introspection and messages ----

// ---- Users and departments ----

// One organisation of a department tree.
struct rDept {
  qint64 DeptID = 0;
  qint64 ParentId = 0;
  QString DeptName;
};
using lDept = QList<rDept>;

// A platform account that is not yet a lesson-preparation user.
struct rNotRuvUser {
  qint64 UserID = 0;
  QString UserName;
  QString TrueName;
  qint64 DeptID = 0;
};
using lNotRuvUser = QList<rNotRuvUser>;

// ---- Textbooks, chapters and lesson types ----

// ---- Catalogue dictionary and teacher information ----

// ---- Base data, enumerations and lookups ----
