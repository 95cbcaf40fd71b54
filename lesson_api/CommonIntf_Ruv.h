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

// A node this client creates under parentId: the server gives its ID, the signed-in teacher creates
// and owns it, enabled, no template.
rTask NewOwnTaskNode(qint64 parentId, int kind, int levelSeq);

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

// A share record of a package with its review state. The package list carries these beside its
// rows, so the record is declared here, ahead of the share operations that also use it.
struct rAuditPackage {
  qint64 ChangeID = 0;
  qint64 PID = 0;  // package
  QString PackageName;
  qint64 SubmitUser = 0;
  QString SubmitUserName;
  QString SubmitDept;
  QString SubmitDesc;
  QString SubmitTime;
  qint64 DeptID = 0;
  QString DeptName;
  int VerifyKind = 0;
  int SharedScope = 0;
  int CurrencyID = 0;
  int ResourceCost = 0;
  int VerifyState = 0;
  qint64 VerifyUser = 0;
  QString VerifyUserName;
  QString VerifyDept;
  QString AuditDept;
  QString VerifyTime;
  QString VerifyView;
  int AuditLevel = 0;
  qint64 Subject = 0;
  qint64 Grade = 0;
  qint64 Chapters = 0;
  int PackType = 0;
};
using lAuditPackage = QList<rAuditPackage>;

// A favourites-folder entry of a listed package.
struct rFavoritesList {
  qint64 ID = 0;
  qint64 FavoriteID = 0;
  QString FavoriteName;
};
using lFavoritesList = QList<rFavoritesList>;

struct rTaskListParam {
  qint64 Master = 0;  // the leader asked for, or 0
  qint64 JION = 0;    // a participant asked for, or 0
  int State = 0;      // 0 all, 1 in progress, 2 stopped
  int PackType = -1;
  qint64 Subject = 0;
  qint64 Grade = 0;
  QString PreparingName;
  int PageSize = 20;
  int PageIndex = 1;
  qint64 ClassTypes = 0;
};

// One page of tasks or packages.
struct rTaskList {
  lTask List;
  lAuditPackage SharedList;
  lFavoritesList FavoritesList;
  int PageIndex = 0;
  int PageCount = 0;
  int PageSize = 0;
  int RecordCounts = 0;
};

struct rPacksListParam {
  int SelectType = 0;  // 0 all, 1 led, 2 joined, 3 favourites, 4 system shared; 9, 10 the review pages
  qint64 teacherID = 0;
  int PackType = -1;
  qint64 Subject = 0;
  qint64 Grade = 0;
  qint64 ClassTypes = 0;
  int Range = -1;  // share scope
  int VerifyState = -1;
  int VerifyKind = -1;
  QString Key;
  qint64 FavoritesID = -1;
  qint64 Chapters = -1;
  int PageSize = 20;
  int PageIndex = 1;
  qint64 DeptID = 0;
  QString AuditLevel;  // "(3)", "(4)", "(5)" in the review windows
  int Pageviews = 0;   // sorts: 0 none, 1 and 2 the two directions
  int Collections = 0;
  int Comments = 0;
  int Score = 0;
  int IsChoiced = 0;  // 1 only excellent packages
};

// One task as one teacher sees it.
struct rTeacherJoinInfo {
  qint64 ID = 0;
  QString Name;
  qint64 Inviter = 0;
  QString InviterName;
  QString InviteTime;
  QString AnswerTime;
  QString QuitTime;
  int State = 0;  // 1 invited, 2 accepted, 3 refused, 4 removed, 5 quit
};
using lTeacherJoinInfo = QList<rTeacherJoinInfo>;

struct rTaskFirstParam {
  int ShareCount = 0;
  int TopCount = 0;
  qint64 TeacherID = 0;
  qint64 DeptID = 0;
};

// One row of a home-page card.
struct rTaskFirstEntity {
  qint64 ID = 0;
  qint64 Master = 0;
  QString PreparingName;
  qint64 Subject = 0;
  qint64 Grade = 0;
  int PackType = 0;
  qint64 ClassTypes = 0;
  int SharedScope = 0;
};
using lTaskList = QList<rTaskFirstEntity>;      // unfinished tasks
using lPackList = QList<rTaskFirstEntity>;      // finished packages
using lFavoriteList = QList<rTaskFirstEntity>;  // favourite packages
using lSharedList = QList<rTaskFirstEntity>;    // system-shared packages

struct rCountsEntity {
  int Counts = 0;
  int Flag = 0;  // 1 unfinished tasks, 2 finished packages, 3 favourites, 4 messages
};
using lCountsList = QList<rCountsEntity>;

struct rFirstHomeParam {
  lTaskList HomeTaskList;
  lPackList HomePackList;
  lFavoriteList HomeFavoriteList;
  lSharedList HomeSharedList;
  lCountsList HomeCountsList;
};

// ---- Task editing ----

using lTaskListID = QList<qint64>;
using lPackageID = lID;

struct rTaskParam {
  qint64 packageID = 0;  // the package to copy
  qint64 userID = 0;     // the teacher who gets the copy
};

struct rTaskListDeleteParam {
  lTaskListID FolderList;
  lTaskListID ResourceList;
};

struct rPackageChoiceStatus {
  lPackageID PackageList;
  int IsChoice = 0;  // 1 mark as excellent, 0 remove the mark
};

// ---- Participants and invitations ----

struct rTaskTeacherParam {
  qint64 TaskID = 0;
  qint64 Inviter = 0;
  lID TeacherList;
  int State = 0;  // 1 invited, 2 accepted, 3 refused, 4 removed, 5 quit
  qint64 TeacherID = 0;
  QString InviteMessage;
};

struct rInviterTeacherDel {
  qint64 TeacherID = 0;
  int TeacherState = 0;
};
using lInviterTeacherDel = QList<rInviterTeacherDel>;

struct rTaskTeacherDelParam {
  qint64 TaskID = 0;
  lInviterTeacherDel TeacherList;
};

// ---- Sharing and review ----

using lSubjectIDList = lID;
using lGradeIDList = lID;
using lChangeID = lID;

// One share request of one package.
struct rShared {
  qint64 ChangeID = 0;
  qint64 PID = 0;
  QString PackageName;
  qint64 SubmitUser = 0;
  QString SubmitUserName;
  qint64 DeptID = 0;
  QString DeptName;
  QString SubmitDesc;
  QString SubmitTime;
  int VerifyKind = 0;
  int SharedScope = 0;
  int CurrencyID = 0;
  int ResourceCost = 0;
  int VerifyState = 0;
  int AuditLevel = 0;
  qint64 Subject = 0;
  qint64 Grade = 0;
};

// A share state set for several packages.
struct rAuditPackageList {
  lPackageID PackageIDList;
  qint64 SubmitUser = 0;
  qint64 DeptID = 0;
  QString SubmitDesc;
  int VerifyKind = 0;
  int SharedScope = 0;
  int CurrencyID = 0;
  int ResourceCost = 0;
  int VerifyState = 0;
  int AuditLevel = 0;
};

// One review decision.
struct rAuditInfo {
  qint64 AuditID = 0;
  qint64 ChangeID = 0;
  int VerifyState = 0;
  qint64 SubmitUser = 0;
  QString SubmitUserName;
  qint64 VerifyUser = 0;
  QString VerifyUserName;
  QString VerifyTime;
  QString VerifyView;
  qint64 PackageID = 0;
};
using lAuditInfo = QList<rAuditInfo>;

// One decision for several changes.
struct rAuditInfoLst {
  lChangeID ChangeIDList;
  int VerifyState = 0;
  qint64 VerifyUser = 0;
  QString VerifyUserName;
  QString VerifyView;
  qint64 VerifyUserDeptID = 0;
};

struct rSharedPackageList {
  qint64 DeptID = 0;
  qint64 VerifyUser = 0;
  int VerifyState = 0;
  int AuditLevel = 0;
  qint64 Subject = 0;
  qint64 Grade = 0;
  int PackType = 0;
  int PageIndex = 0;
  int PageSize = 0;
  QString Key;
};

struct rAuditList {
  lAuditPackage List;
  lAuditInfo AuditInfoList;
  lTask TaskList;
};

struct rPageInfo {
  int PageIndex = 0;
  int PageCount = 0;
  int PageSize = 0;
  int RecordCounts = 0;
};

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

// The region a portal figure is asked for.
struct rSiteParam {
  int ShareLevel = 0;  // 3 school, 4 county, 5 city
  qint64 DeptID = 0;
  int TopCount = 0;
  int Index = 0;  // popular list: 1 collected, 2 viewed, 3 commented, 4 score
};

struct rSiteBaseInfo {
  int UserCount = 0;
  int SchoolCount = 0;
  int SharedPacksCount = 0;
  int ChoicePacksCount = 0;
  int AllPacksCount = 0;
  int ShareLevel_flt = 0;
  qint64 DeptID_flt = 0;
  QString UpdateTime;
};

struct rPackListResult {
  qint64 PackID = 0;
  QString PackName;
  qint64 GradeID = 0;
  qint64 SubjectID = 0;
  QString SharedTime;
  int ShareLevel_flt = 0;
  qint64 DeptID_flt = 0;
  QString UpdateTime;
  int Index_flt = 0;
  double IndexValue = 0;
};
using lPackListResult = QList<rPackListResult>;

struct rRankListResult {
  int Rank = 0;
  QString ID;  // school or teacher, as text
  QString Name;
  int SharedPacksCount = 0;
  int ShareLevel_flt = 0;
  qint64 DeptID_flt = 0;
  QString UpdateTime;
};
using lRankListResult = QList<rRankListResult>;

struct rRegionalPacksInfo {
  qint64 DeptID = 0;
  QString DeptName;
  int OrderID = 0;
  int AllPacksCount = 0;
  int SharedPacksCount = 0;
  int ShareLevel_flt = 0;
  qint64 DeptID_flt = 0;
  QString UpdateTime;
};
using lRegionalPacksInfo = QList<rRegionalPacksInfo>;

// ---- Package favourites ----

// One favourites folder; PID 0 for a top-level folder.
struct rFavorites {
  qint64 FavoriteID = 0;
  qint64 PID = 0;
  QString FavoriteName;
  qint64 TeacherID = 0;
  int Counts = 0;  // from replies only
};
using lFavorites = QList<rFavorites>;

// One package in one folder.
struct rFavoritesPacks {
  qint64 FavoriteID = 0;
  qint64 ID = 0;  // package
  qint64 TeacherID = 0;
  int SharedScope = 0;
};

using TIntArr = QList<qint64>;

// ---- Templates ----

// One entry: a lesson plan's section heading, or a package's folder name (the "教案" entry of a
// package template names its lesson-plan template).
struct rTemplateContent {
  QString Topic;
  qint64 TemplateID = 0;
};
using lTemplateContent = QList<rTemplateContent>;

// One applicability range; 0 in a field means all.
struct rTemplateRange {
  qint64 ID = 0;
  qint64 GradeID = 0;
  qint64 SubjectID = 0;
  qint64 LessonID = 0;
};
using lTemplateRange = QList<rTemplateRange>;

struct rTemplate {
  qint64 ID = 0;
  qint64 TeacherID = 0;
  QString UserName;
  QString Name;
  int TemplateType = 0;  // 1 lesson-plan template, 2 package template
  QString CreateTime;
  QString LastTime;
  lTemplateContent TemplateContent;
  int ShareRange = 0;
  qint64 ShareDeptID = 0;  // 0 not shared
  QString ShareDeptName;
  lTemplateRange RangeList;
};
using lTemplate = QList<rTemplate>;

// The list query.
struct rTemplateType {
  int TemplateType = 0;
  qint64 TeacherID = 0;
  qint64 DeptID = 0;
  int Range = 1;  // 1 an ordinary user, 2 an administrator
  qint64 GradeID = 0;
  qint64 SubjectID = 0;
  qint64 LessonID = 0;
};

struct rTempList {
  lTemplate List;
  lTemplateRange TemplateRange;
};

struct rTemplateList {
  QString IDList;  // "(1,2,3)"
};

// ---- System parameters and update times ----

struct rSystemParam {
  QString Param;
  QString Value;  // switches: "1" on, "0" off
  QString Readme;
};
using lSystemParam = QList<rSystemParam>;

// When a server table ("ta_ruv_books", "ta_ruv_chapter") last changed.
struct rUpdateHistory {
  QString TableName;
  QString LastTime;  // "yyyy-MM-dd hh:mm:ss"
};
using lUpdateHistory = QList<rUpdateHistory>;

// ---- Discussion, introspection and messages ----

// One discussion entry of a preparation node.
struct rTalk {
  qint64 ID = 0;
  qint64 PID = 0;
  QString TaskName;
  qint64 TeacherID = 0;
  QString TeacherName;
  QString TalkTime;
  QString TalkTitel;
  QString Content;
};
using lTalk = QList<rTalk>;

// One comment on a package.
struct rIntrospection {
  qint64 ID = 0;
  qint64 PackageID = 0;
  QString Titel;
  QString Content;
  int IsEvaluation = 0;
  QString ThinkingTime;
  qint64 TeacherID = 0;
  QString TeacherName;
};
using lIntrospection = QList<rIntrospection>;

struct rMessage {
  qint64 ID = 0;
  qint64 TeacherID = 0;  // sender
  QString TeacherName;
  qint64 ToTeacherID = 0;
  QString ToName;
  qint64 TaskID = 0;
  QString TaskName;
  QString sMessage;     // "Message" on the wire
  int MessageType = 0;  // 1 to 20
  int IsRead = 0;       // 0 unread
  QString CreateTime;
  QString ReadTime;
};
using lMessage = QList<rMessage>;

struct rMessageList {
  QString IDList;  // "(1,2,3)"
};

// ---- Users and departments ----

// One subject/grade pair of a teacher: taught, or audited by a reviewer. The four record names of
// the wire are one shape.
struct rTeacherList {
  qint64 TeacherID = 0;
  qint64 SubjectID = 0;
  qint64 GradeID = 0;
};
using lTeacherList = QList<rTeacherList>;
using rAuditInfoList = rTeacherList;
using lAuditInfoList = QList<rAuditInfoList>;
using rTeacherInfoList = rTeacherList;
using lTeacherInfoList = QList<rTeacherInfoList>;
using rAuditUserInfoList = rTeacherList;
using lAuditUserInfoList = QList<rAuditUserInfoList>;

// The school, county and city a user belongs to.
struct rUserDepts {
  qint64 UserID = 0;
  qint64 SchoolID = 0;
  QString SchoolName;
  qint64 CountyID = 0;
  QString CountyName;
  qint64 CityID = 0;
  QString CityName;
};

// A lesson-preparation user. UserPower is four "0"/"1" characters: teacher, reviewer,
// administrator, system administrator; AuditLevel 3 school, 4 county, 5 city.
struct rUser {
  qint64 UserID = 0;
  QString TrueName;
  QString UserName;
  QString Password;
  QString UserPower;
  int AuditLevel = 0;
  qint64 CreateID = 0;
  QString CreateName;
  QString CreateTime;
  qint64 AuditDeptID = 0;
  qint64 ManageDeptID = 0;
  QString AuditDeptName;
  QString ManageDeptName;
  lTeacherList TeacherList;
  lAuditInfoList AuditInfoList;
  int PageIndex = 0;
  int PageCount = 0;
  int PageSize = 0;
  int RecordCounts = 0;
  rUserDepts UserDepts;
};
using lUser = QList<rUser>;

struct rUserSubjectGrade {
  qint64 UserID = 0;
  QString TrueName;
  QString UserName;
  QString Password;
  QString UserPower;
  int AuditLevel = 0;
  qint64 CreateID = 0;
  QString CreateName;
  QString CreateTime;
  lTeacherList TeacherList;
  lAuditInfoList AuditInfoList;
  qint64 AuditDeptID = 0;
  qint64 ManageDeptID = 0;
  int PageIndex = 0;
  int PageCount = 0;
  int PageSize = 0;
  int RecordCounts = 0;
};

// One row of the user administration list.
struct rRuvUser {
  qint64 UserID = 0;
  QString TrueName;
  QString UserName;
  QString Password;
  qint64 DeptID = 0;
  QString DeptName;
  QString UserPower;
  int AuditLevel = 0;
  qint64 CreateID = 0;
  QString CreateName;
  QString CreateTime;
  qint64 AuditDeptID = 0;
  QString AuditDeptName;
  qint64 ManageDeptID = 0;
  QString ManageDeptName;
  lTeacherInfoList TeacherInfoList;
  lAuditUserInfoList AuditUserInfoList;
  QString UserCode;
  QString UserSex;
  QString UserType;
  QString IdentityCode;
  QString Mobile;
  QString WorkingPhone;
  QString HomePhone;
  QString Mail;
  QString QQ;
  bool UserState = false;
  QString UserTitle;
  int DefaultState = 0;
  qint64 UpdateUser = 0;
  QString UpdateTime;
};
using lRuvUser = QList<rRuvUser>;

struct rRuvUserList {
  lRuvUser RuvUserList;
  int PageCount = 0;
  int RecordCounts = 0;
};

struct rRuvUserSearch {
  QString TrueName;
  qint64 DeptID = 0;
  int PageSize = 0;
  int PageIndex = 0;
};

struct rUserSearch {
  QString TrueName;
  qint64 DeptID = 0;
  int IsSet = 0;
  qint64 SubjectID = 0;
  qint64 GradeID = 0;
  int PageSize = 0;
  int PageIndex = 0;
};

struct rUserList {
  lUser List;
  lTeacherList TeacherList;
  lAuditInfoList AuditInfoList;
  int PageIndex = 0;
  int PageCount = 0;
  int PageSize = 0;
  int RecordCounts = 0;
};

struct rNotRuvUserSearch {
  qint64 DeptID = 0;
  QString TrueName;
};

// A platform account of a department.
struct rPlatformUser {
  qint64 ID = 0;
  qint64 DeptID = 0;
  QString Name;
  QString UserCode;
  QString RealName;
  QString UserSex;
  QString UserType;
  QString IdentityCode;
  QString Mobile;
  QString WorkingPhone;
  QString HomePhone;
  QString Mail;
  QString QQ;
  bool UserState = false;
  QString UserTitle;
  int DefaultState = 0;
  qint64 UpdateUser = 0;
  QString UpdateTime;
  QString UserPasswd;
  QString DeptName;
  bool ISRuv = false;
};
using lPlatformUser = QList<rPlatformUser>;

struct rUserIDList {
  qint64 UserID = 0;
  QString UserName;
};
using lNewUserList = QList<rUserIDList>;

// Role settings shared by a batch of new users.
struct rCommonParam {
  QString Password;  // under the string cipher
  QString UserPower;
  int AuditLevel = 0;
  qint64 CreateID = 0;
  qint64 AuditDeptID = 0;
  qint64 ManageDeptID = 0;
};
using lCommonParamList = QList<rCommonParam>;

// One role change applied to several users.
struct rUpdateUser {
  lID UserIDList;
  QString UserPower;
  int AuditLevel = 0;
  qint64 CreateID = 0;
  qint64 AuditDeptID = 0;
  qint64 ManageDeptID = 0;
};

struct rUserConfigParam {
  qint64 UserID = 0;
  QString Config;
};

struct rInviterTeacher {
  qint64 UserID = 0;
  QString TrueName;
  QString UserName;
  qint64 DeptID = 0;
  QString DeptName;
};
using lInviterTeacher = QList<rInviterTeacher>;

struct rInviterTeacherSearch {
  qint64 DeptID = 0;
  qint64 PackageID = 0;
  QString TrueName;
  qint64 SubjectID = 0;
  qint64 GradeID = 0;
};

// A city, county or school with its share level (5, 4, 3).
struct rCityAndCounty {
  qint64 DeptID = 0;
  QString DeptName;
  qint64 ParentId = 0;
  int ShareLevel = 0;
};
using lCityAndCounty = QList<rCityAndCounty>;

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

// The data of one node of a department tree.
class tDeptNode {
 public:
  qint64 DeptID = 0;
  qint64 ParentId = 0;
  QString DeptName;
};

// ---- Textbooks, chapters and lesson types ----

struct rBooks {
  qint64 ID = 0;
  QString BookName;
  QString Publish;
  QString Subject;
  QString Grade;
  QString Part;
};
using lBooks = QList<rBooks>;

// A chapter or section; PID is the parent chapter, SortID the place among siblings.
struct rChapter {
  qint64 ID = 0;
  qint64 BooksID = 0;
  QString Name;
  qint64 PID = 0;
  int SortID = 0;
  int ChapterType = 0;
};
using lChapter = QList<rChapter>;

// A lesson (course) type; "Type" on the wire.
struct rLessonType {
  qint64 ID = 0;
  QString LessonType;
  int _Type = 0;
  QString StartTime;
  QString EndTime;
  int StartShareScope = 0;
  bool Able = false;
};
using lLessonType = QList<rLessonType>;

// ---- Catalogue dictionary and teacher information ----

// A dictionary or catalogue entry (publishers, subjects, grades, the catalogue tree).
struct rCatalog {
  qint64 entry_id = 0;
  QString entry_name;
  qint64 parent_entry_id = 0;
  QString entry_desc;
  int entry_type = 0;
  int entry_no = 0;
};
using lCatalog = QList<rCatalog>;

struct rSubjectGradeInfo {
  qint64 SubjectID = 0;
  QString SubjectName;
  qint64 GradeID = 0;
  QString GradeName;
};
using lSubjectGradeInfo = QList<rSubjectGradeInfo>;

struct rTeacherInfo {
  qint64 TeacherID = 0;
  QString TeacherName;
  qint64 SubjectID = 0;
  QString SubjectName;
  qint64 GradeID = 0;
  QString GradeName;
  qint64 SchoolID = 0;
  QString SchoolName;
  qint64 ID = 0;
  int State = 0;
  lSubjectGradeInfo SubjectGradeList;
  QString SubJectAndGrade;
};
using lTeacherInfo = QList<rTeacherInfo>;

struct rTeacherEmptyParam {
  QString TeacherIDList;  // "(1,2)"
  int EmptyType = 0;
};

// ---- Base data, enumerations and lookups ----

// The fixed enumerations (rebuilt by LoadBaseData, UBaseData.h).
struct rTaskState {
  int ID = 0;
  QString Name;
};
using lTaskState = QList<rTaskState>;
using rPackType = rTaskState;
using lPackType = QList<rPackType>;
using rPackSelectType = rTaskState;
using lPackSelectType = QList<rPackSelectType>;
using rPackShareType = rTaskState;
using lPackShareType = QList<rPackShareType>;
using rMessageType = rTaskState;
using lMessageType = QList<rMessageType>;
using rVerifyState = rTaskState;
using lVerifyState = QList<rVerifyState>;
using rMsgState = rTaskState;
using lMsgState = QList<rMsgState>;
using rAuditState = rTaskState;
using lAuditState = QList<rAuditState>;

struct rSharedScope {
  int ID = 0;
  QString Name;
  bool Visible = false;
};
using lSharedScope = QList<rSharedScope>;

struct rVerifyKind {
  int ID = 0;
  QString Name;
  QString ShowName;  // short name for buttons and columns
};
using lVerifyKind = QList<rVerifyKind>;

// Program-wide state of the lesson-preparation side (defined in UBaseData.cpp).
extern bool LoginCancelFlag;  // the user gave up the running sign-in
extern rUser CurRuvUser;      // the signed-in user's lesson-preparation record
extern lCatalog PressList;
extern lCatalog SubjectList;
extern lCatalog GradeList;
extern lCatalog CatalogList;
extern lBooks BooksList;
extern lChapter ChapterList;
extern lCityAndCounty OrgList;
extern lTaskState TaskStateList;
extern lPackType PackTypeList;
extern lPackSelectType PackSelectTypeList;
extern lPackShareType PackShareTypeList;
extern lSharedScope SharedScopeList;
extern lMessageType MessageTypeList;
extern lAuditState AuditStateList;
extern lVerifyState VerifyStateList;
extern lVerifyKind VerifyKindList;
extern lMsgState MsgStateList;
extern lUpdateHistory UpdateTimeList;
// The share changes, packages, subjects and grades of the rows a review page has selected for its
// next action; the review pages fill them and copy them into their change records.
extern lChangeID SelChangeIDList;
extern lPackageID SelPackageIDList;
extern lSubjectIDList SelSubjectIDList;
extern lGradeIDList SelGradeIDList;
extern lLessonType LessonTypeList;
extern lSystemParam SystemParamList;
extern bool TemplatePickMode;
extern bool OpenFavoritePacks;
