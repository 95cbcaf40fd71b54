// Task and package lists: the task page's and the package page's paged lists, the tasks of one
// favourites folder, the tasks a teacher takes part in, and the home page's cards and counters.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::ReadFields;
using apifields::ReadList;
using apifields::TBody;
using apifields::TFields;
using apifields::WriteFields;
using qjson::Json;
namespace m = taskmembers;
namespace s = UApiIntf_Ruv::strict;

// Writing table, used by BodyOf: the text on the left is the name that goes into the request,
// "JION" included. Renaming a struct member must therefore leave the text as it is.
const TFields<rTaskListParam> kTaskQuery = {
    {"Master", &rTaskListParam::Master},
    {"JION", &rTaskListParam::JION},
    {"State", &rTaskListParam::State},
    {"PackType", &rTaskListParam::PackType},
    {"Subject", &rTaskListParam::Subject},
    {"Grade", &rTaskListParam::Grade},
    {"PreparingName", &rTaskListParam::PreparingName},
    {"PageSize", &rTaskListParam::PageSize},
    {"PageIndex", &rTaskListParam::PageIndex},
    {"ClassTypes", &rTaskListParam::ClassTypes},
};

// "Key" and "AuditLevel" are texts even when they hold digits.
const TFields<rPacksListParam> kPacksQuery = {
    {"SelectType", &rPacksListParam::SelectType},
    {"teacherID", &rPacksListParam::teacherID},
    {"PackType", &rPacksListParam::PackType},
    {"Subject", &rPacksListParam::Subject},
    {"Grade", &rPacksListParam::Grade},
    {"ClassTypes", &rPacksListParam::ClassTypes},
    {"Range", &rPacksListParam::Range},
    {"VerifyState", &rPacksListParam::VerifyState},
    {"VerifyKind", &rPacksListParam::VerifyKind},
    {"Key", &rPacksListParam::Key},
    {"PageIndex", &rPacksListParam::PageIndex},
    {"PageSize", &rPacksListParam::PageSize},
    {"FavoritesID", &rPacksListParam::FavoritesID},
    {"Chapters", &rPacksListParam::Chapters},
    {"DeptID", &rPacksListParam::DeptID},
    {"AuditLevel", &rPacksListParam::AuditLevel},
    {"Pageviews", &rPacksListParam::Pageviews},
    {"Comments", &rPacksListParam::Comments},
    {"Collections", &rPacksListParam::Collections},
    {"Score", &rPacksListParam::Score},
    {"IsChoiced", &rPacksListParam::IsChoiced},
};

// Shared by the five home page requests that take an rTaskFirstParam, so both counts go along even
// when a request returns a single list.
const TFields<rTaskFirstParam> kFirstQuery = {
    {"ShareCount", &rTaskFirstParam::ShareCount},
    {"TopCount", &rTaskFirstParam::TopCount},
    {"TeacherID", &rTaskFirstParam::TeacherID},
    {"DeptID", &rTaskFirstParam::DeptID},
};

// These members sit at the top level of the reply, beside the row lists, and are stored in
// rTaskList itself.
const TFields<rTaskList> kPaging = {
    {"PageIndex", &rTaskList::PageIndex},
    {"PageCount", &rTaskList::PageCount},
    {"PageSize", &rTaskList::PageSize},
    {"RecordCounts", &rTaskList::RecordCounts},
};

// Small tables to be added to the shared task tables. The two pages differ in what they read
// beyond the common members: the task page adds TaskState, the package page adds DeptName and the
// statistics.
const TFields<rTask> kTaskState = {{"TaskState", &rTask::TaskState}};
const TFields<rTask> kDeptName = {{"DeptName", &rTask::DeptName}};
// For the favourites folder, where just the ID of each task is read from the reply.
const TFields<rTask> kIdOnly = {{"ID", &rTask::ID}};

// The share records beside a package page: the package ID arrives as "PackageID".
const TFields<rAuditPackage> kPackShare = {
    {"ChangeID", &rAuditPackage::ChangeID},         {"PackageID", &rAuditPackage::PID},
    {"SubmitUser", &rAuditPackage::SubmitUser},     {"SubmitUserName", &rAuditPackage::SubmitUserName},
    {"SubmitDept", &rAuditPackage::SubmitDept},     {"DeptID", &rAuditPackage::DeptID},
    {"DeptName", &rAuditPackage::DeptName},         {"SubmitDesc", &rAuditPackage::SubmitDesc},
    {"SubmitTime", &rAuditPackage::SubmitTime},     {"VerifyKind", &rAuditPackage::VerifyKind},
    {"SharedScope", &rAuditPackage::SharedScope},   {"CurrencyID", &rAuditPackage::CurrencyID},
    {"ResourceCost", &rAuditPackage::ResourceCost}, {"VerifyState", &rAuditPackage::VerifyState},
    {"VerifyUser", &rAuditPackage::VerifyUser},     {"VerifyUserName", &rAuditPackage::VerifyUserName},
    {"VerifyDept", &rAuditPackage::VerifyDept},     {"AuditDept", &rAuditPackage::AuditDept},
    {"VerifyTime", &rAuditPackage::VerifyTime},     {"VerifyView", &rAuditPackage::VerifyView},
};

// These records arrive in their own list next to the package page, not inside the packages.
const TFields<rFavoritesList> kPackFavourite = {
    {"ID", &rFavoritesList::ID},
    {"FavoriteID", &rFavoritesList::FavoriteID},
    {"FavoriteName", &rFavoritesList::FavoriteName},
};

// The participants file has a table with the same name and the same eight rows in its own unnamed
// namespace. A new member of rTeacherJoinInfo has to be added to both.
const TFields<rTeacherJoinInfo> kJoinInfo = {
    {"ID", &rTeacherJoinInfo::ID},
    {"Name", &rTeacherJoinInfo::Name},
    {"Inviter", &rTeacherJoinInfo::Inviter},
    {"InviterName", &rTeacherJoinInfo::InviterName},
    {"InviteTime", &rTeacherJoinInfo::InviteTime},
    {"AnswerTime", &rTeacherJoinInfo::AnswerTime},
    {"QuitTime", &rTeacherJoinInfo::QuitTime},
    {"State", &rTeacherJoinInfo::State},
};

// One card layout for tasks, packages, favourites and shared packages, whether they arrive
// together through GetFirstAllList or one list at a time.
const TFields<rTaskFirstEntity> kCard = {
    {"ID", &rTaskFirstEntity::ID},
    {"Master", &rTaskFirstEntity::Master},
    {"PreparingName", &rTaskFirstEntity::PreparingName},
    {"Subject", &rTaskFirstEntity::Subject},
    {"Grade", &rTaskFirstEntity::Grade},
    {"PackType", &rTaskFirstEntity::PackType},
    {"ClassTypes", &rTaskFirstEntity::ClassTypes},
    {"SharedScope", &rTaskFirstEntity::SharedScope},
};

const TFields<rCountsEntity> kCounts = {
    {"Counts", &rCountsEntity::Counts},
    {"Flag", &rCountsEntity::Flag},
};

// Turns a parameter record into a request body. The table alone decides which members are sent and
// under what names, so a field added to a parameter struct stays out of the request until it gets
// a row in the table.
template <class R>
TBody BodyOf(const R& rec, const TFields<R>& fields) {
  TBody body;
  WriteFields(body, rec, {&fields});
  return body;
}

}  // namespace

namespace UApiHttp_Ruv {

QString THttpObj::GetTaskList(const rTaskListParam& p) {
  return Post("Task/GetTaskList", BodyOf(p, kTaskQuery));
}

QString THttpObj::GetPacksList(const rPacksListParam& p) {
  return Post("Task/GetPacksList", BodyOf(p, kPacksQuery));
}

QString THttpObj::GetTaskListByFavoriteID(qint64 favoriteID) {
  return Post("Task/GetTaskListByFavoriteID", TBody().Num("favoriteID", favoriteID));
}

QString THttpObj::GetTeacherTaskList(qint64 teacherID) {
  return Post("Task/GetTeacherTaskList", TBody().Num("teacherID", teacherID));
}

QString THttpObj::GetFirstAllList(const rTaskFirstParam& p) {
  return Post("Task/GetFirstAllList", BodyOf(p, kFirstQuery));
}

QString THttpObj::GetFirstPreparingTask(const rTaskFirstParam& p) {
  // The path differs from the method name here and in the next three methods: preparing tasks come
  // from GetFirstTaskList, packages from GetFirstPageList, favourites from GetFirstFavoriteList
  // and shared packages from GetFirstSharedList. Search by path when following a request.
  return Post("Task/GetFirstTaskList", BodyOf(p, kFirstQuery));
}

QString THttpObj::GetFirstPacks(const rTaskFirstParam& p) {
  return Post("Task/GetFirstPageList", BodyOf(p, kFirstQuery));
}

QString THttpObj::GetFavoritedPacks(const rTaskFirstParam& p) {
  return Post("Task/GetFirstFavoriteList", BodyOf(p, kFirstQuery));
}

QString THttpObj::GetFirstSharedPacks(const rTaskFirstParam& p) {
  return Post("Task/GetFirstSharedList", BodyOf(p, kFirstQuery));
}

QString THttpObj::GetFirstNum(qint64 UserID) {
  // The user's ID travels as "TeacherID", the same name that kFirstQuery uses.
  return Post("Task/GetFirstCountsList", TBody().Num("TeacherID", UserID));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

bool TApi::GetTaskList(rTaskListParam& aParam, rTaskList& data, QString& exceptionstr) {
  // Only the rows and the paging: the share and favourites lists of data keep what they held.
  return s::Read(Http().GetTaskList(aParam), exceptionstr, [&](const Json& r) {
    // The check comes before any write, so a reply turned down here leaves data as it was, paging
    // included.
    if (!s::IsList(r, "TaskList")) return false;
    ReadFields(r, data, {&kPaging});
    // The three tables are applied together to the same rows, so one rTask gets its common,
    // package and state members from one JSON object.
    ReadList(r, "TaskList", data.List, {&m::Common, &m::Package, &kTaskState});
    return true;
  });
}

bool TApi::GetPacksList(rPacksListParam& aParam, rTaskList& data, QString& exceptionstr) {
  return s::Read(Http().GetPacksList(aParam), exceptionstr, [&](const Json& r) {
    // All three lists must pass before anything is stored. If "TaskList" passes but "SharedList"
    // does not, the whole page is refused and data keeps its previous rows and paging.
    if (!s::IsList(r, "TaskList") || !s::IsList(r, "SharedList") || !s::IsList(r, "FavoritesList"))
      return false;
    ReadFields(r, data, {&kPaging});
    ReadList(r, "TaskList", data.List, {&m::Common, &m::Package, &kDeptName, &m::Statistics});
    // Shares and favourites stay separate lists beside the packages; nothing here joins them to
    // the rows. A share record holds its package's ID in PID.
    ReadList(r, "SharedList", data.SharedList, {&kPackShare});
    ReadList(r, "FavoritesList", data.FavoritesList, {&kPackFavourite});
    return true;
  });
}

bool TApi::GetTaskListByFavoriteID(qint64 favoriteID, lTask& data, QString& exceptionstr) {
  // The rows are rTask records, but no table for names, state or statistics is given, so callers
  // should rely on ID alone.
  return s::ReadListOf(Http().GetTaskListByFavoriteID(favoriteID), exceptionstr, "TaskList", data,
                       {&kIdOnly});
}

bool TApi::GetTeacherTaskList(qint64 teacherID, lTeacherJoinInfo& data, QString& exceptionstr) {
  // The member is "taskList" with a small t, unlike "TaskList" in the paged lists and the
  // favourites folder.
  return s::ReadListOf(Http().GetTeacherTaskList(teacherID), exceptionstr, "taskList", data, {&kJoinInfo});
}

bool TApi::GetFirstAllList(const rTaskFirstParam& TaskFirstParam, rFirstHomeParam& vFirstHomeParam,
                           QString& exceptionstr) {
  return s::Read(Http().GetFirstAllList(TaskFirstParam), exceptionstr, [&](const Json& r) {
    // Checking the five names first keeps the home page consistent. If the first four pass and
    // "CountsList" fails, the lambda returns false before any ReadList runs, and HomeTaskList
    // still holds its earlier cards. Reading inside this loop would lose that and could mix new
    // lists with old ones.
    for (const char* key : {"TaskList", "PackList", "FavoriteList", "SharedList", "CountsList"})
      if (!s::IsList(r, key)) return false;
    // The reply names and the struct names differ by the "Home" prefix. A sixth list would need
    // its name in the loop above as well as a read here.
    ReadList(r, "TaskList", vFirstHomeParam.HomeTaskList, {&kCard});
    ReadList(r, "PackList", vFirstHomeParam.HomePackList, {&kCard});
    ReadList(r, "FavoriteList", vFirstHomeParam.HomeFavoriteList, {&kCard});
    ReadList(r, "SharedList", vFirstHomeParam.HomeSharedList, {&kCard});
    ReadList(r, "CountsList", vFirstHomeParam.HomeCountsList, {&kCounts});
    return true;
  });
}

bool TApi::GetFirstPreparingTaskList(const rTaskFirstParam& TaskFirstParam, lTaskList& vTaskList,
                                     QString& exceptionstr) {
  // Each of the four single-list requests answers under "FirstList", whatever it contains. The
  // request method chosen here decides which cards arrive, so swapping two of them would still
  // read without complaint.
  return s::ReadListOf(Http().GetFirstPreparingTask(TaskFirstParam), exceptionstr, "FirstList", vTaskList,
                       {&kCard});
}

bool TApi::GetFirstFinishedPacksList(const rTaskFirstParam& TaskFirstParam, lPackList& vPackList,
                                     QString& exceptionstr) {
  return s::ReadListOf(Http().GetFirstPacks(TaskFirstParam), exceptionstr, "FirstList", vPackList, {&kCard});
}

bool TApi::GetFirstFavoritedPacksList(const rTaskFirstParam& TaskFirstParam, lFavoriteList& vFavoriteList,
                                      QString& exceptionstr) {
  // The method names do not match one to one: the favourites come from
  // THttpObj::GetFavoritedPacks, and the finished packages above from GetFirstPacks.
  return s::ReadListOf(Http().GetFavoritedPacks(TaskFirstParam), exceptionstr, "FirstList", vFavoriteList,
                       {&kCard});
}

bool TApi::GetFirstSharedPacksList(const rTaskFirstParam& TaskFirstParam, lSharedList& vSharedList,
                                   QString& exceptionstr) {
  return s::ReadListOf(Http().GetFirstSharedPacks(TaskFirstParam), exceptionstr, "FirstList", vSharedList,
                       {&kCard});
}

bool TApi::GetFirstNum(qint64 UserID, lCountsList& vCountsList, QString& exceptionstr) {
  // Same member name and table as the counters in GetFirstAllList, so they can be refreshed
  // without loading the cards again.
  return s::ReadListOf(Http().GetFirstNum(UserID), exceptionstr, "CountsList", vCountsList, {&kCounts});
}

}  // namespace UApiIntf_Ruv
