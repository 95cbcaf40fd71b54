// Users and departments: the signed-in user's lesson-preparation record and settings text, user
// administration (lists, enrolment, roles, passwords, deletion, account names) and the
// organisation trees.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::TBody;
using apifields::TFields;
using qjson::Json;

// For reading pairs only. The requests build theirs with RangeArray, which leaves "TeacherID" out.
const TFields<rTeacherList> kPair = {
    {"TeacherID", &rTeacherList::TeacherID},
    {"SubjectID", &rTeacherList::SubjectID},
    {"GradeID", &rTeacherList::GradeID},
};

// Builds one table for two record types that share these field names but are not the same type. A
// field added to the common part must exist in both rUser and rUserSubjectGrade, or one of the two
// tables below will not compile.
template <class R>
TFields<R> UserInfoFields(bool withDeptNames) {
  TFields<R> f = {
      {"UserID", &R::UserID},           {"TrueName", &R::TrueName},         {"UserName", &R::UserName},
      {"Password", &R::Password},       {"UserPower", &R::UserPower},       {"AuditLevel", &R::AuditLevel},
      {"CreateID", &R::CreateID},       {"CreateName", &R::CreateName},     {"CreateTime", &R::CreateTime},
      {"AuditDeptID", &R::AuditDeptID}, {"ManageDeptID", &R::ManageDeptID},
  };
  // Compiled only for a record type that has AuditDeptName, so a type without the department names
  // can still use this template. The test looks at that one field, and a type that has it must
  // have ManageDeptName too.
  if constexpr (requires(R r) { r.AuditDeptName; }) {
    if (withDeptNames) {
      f.push_back({"AuditDeptName", &R::AuditDeptName});
      f.push_back({"ManageDeptName", &R::ManageDeptName});
    }
  }
  return f;
}

// Fills rUser records both for the signed-in user and for the elements of the paged list in
// GetRuvUserList.
const TFields<rUser> kUserInfo = UserInfoFields<rUser>(true);
// Passing false keeps the two department names out of this table whether or not the record type
// has them.
const TFields<rUserSubjectGrade> kUserSubjectGrade = UserInfoFields<rUserSubjectGrade>(false);

// One element of "UserList" of the administration list: several members are named otherwise
// than the fields they fill.
const TFields<rRuvUser> kRuvUser = {
    {"UserID", &rRuvUser::UserID},
    {"TrueName", &rRuvUser::TrueName},
    {"UserName", &rRuvUser::UserName},
    {"DeptID", &rRuvUser::DeptID},
    {"DeptName", &rRuvUser::DeptName},
    {"UserPower", &rRuvUser::UserPower},
    {"AuditLevel", &rRuvUser::AuditLevel},
    {"CreateID", &rRuvUser::CreateID},
    {"CreateUserName", &rRuvUser::CreateName},
    {"CreateTime", &rRuvUser::CreateTime},
    {"AuditDeptID", &rRuvUser::AuditDeptID},
    {"AuditDeptName", &rRuvUser::AuditDeptName},
    {"ManageDeptID", &rRuvUser::ManageDeptID},
    {"ManageDeptName", &rRuvUser::ManageDeptName},
    {"UserCode", &rRuvUser::UserCode},
    {"UserSex", &rRuvUser::UserSex},
    {"UserType", &rRuvUser::UserType},
    {"IdentityCode", &rRuvUser::IdentityCode},
    {"MobilePhone", &rRuvUser::Mobile},
    {"WorkPhone", &rRuvUser::WorkingPhone},
    {"HomePhone", &rRuvUser::HomePhone},
    {"Email", &rRuvUser::Mail},
    {"QQ", &rRuvUser::QQ},
    {"UserTitle", &rRuvUser::UserTitle},
    {"DefaultState", &rRuvUser::DefaultState},
    {"UpdateUser", &rRuvUser::UpdateUser},
    {"UpdateTime", &rRuvUser::UpdateTime},
};

const TFields<rNotRuvUser> kNotRuvUser = {
    {"UserID", &rNotRuvUser::UserID},
    {"DeptID", &rNotRuvUser::DeptID},
    {"UserName", &rNotRuvUser::UserName},
    {"TrueName", &rNotRuvUser::TrueName},
};

// ISRuv is not in the table because the reply is not read for it; GetQovUserList sets it after
// reading.
const TFields<rPlatformUser> kPlatformUser = {
    {"ID", &rPlatformUser::ID},
    {"DeptID", &rPlatformUser::DeptID},
    {"Name", &rPlatformUser::Name},
    {"UserCode", &rPlatformUser::UserCode},
    {"RealName", &rPlatformUser::RealName},
    {"UserSex", &rPlatformUser::UserSex},
    {"UserType", &rPlatformUser::UserType},
    {"IdentityCode", &rPlatformUser::IdentityCode},
    {"Mobile", &rPlatformUser::Mobile},
    {"WorkingPhone", &rPlatformUser::WorkingPhone},
    {"HomePhone", &rPlatformUser::HomePhone},
    {"Mail", &rPlatformUser::Mail},
    {"QQ", &rPlatformUser::QQ},
    {"UserState", &rPlatformUser::UserState},
    {"UserTitle", &rPlatformUser::UserTitle},
    {"DefaultState", &rPlatformUser::DefaultState},
    {"UpdateUser", &rPlatformUser::UpdateUser},
    {"UpdateTime", &rPlatformUser::UpdateTime},
    {"UserPasswd", &rPlatformUser::UserPasswd},
    {"DeptName", &rPlatformUser::DeptName},
};

// Shared by GetDeptList and GetInviterDeptList. The parent is spelt "ParentId" here, with a small
// d, unlike the "ParentID" of tasks.
const TFields<rDept> kDept = {
    {"DeptID", &rDept::DeptID},
    {"ParentId", &rDept::ParentId},
    {"DeptName", &rDept::DeptName},
};

const TFields<rInviterTeacher> kInviterTeacher = {
    {"UserID", &rInviterTeacher::UserID},     {"DeptID", &rInviterTeacher::DeptID},
    {"DeptName", &rInviterTeacher::DeptName}, {"UserName", &rInviterTeacher::UserName},
    {"TrueName", &rInviterTeacher::TrueName},
};

const TFields<rUserDepts> kUserDepts = {
    {"UserID", &rUserDepts::UserID},         {"SchoolID", &rUserDepts::SchoolID},
    {"SchoolName", &rUserDepts::SchoolName}, {"CountyID", &rUserDepts::CountyID},
    {"CountyName", &rUserDepts::CountyName}, {"CityID", &rUserDepts::CityID},
    {"CityName", &rUserDepts::CityName},
};

// Has no "ParentId", so records read through GetCityAndCountyList do not get their parent from the
// reply.
const TFields<rCityAndCounty> kCityAndCounty = {
    {"DeptID", &rCityAndCounty::DeptID},
    {"DeptName", &rCityAndCounty::DeptName},
    {"ShareLevel", &rCityAndCounty::ShareLevel},
};

// Fills the same record type as the table above, but with the parent, which is needed to arrange
// the entries as a tree.
const TFields<rCityAndCounty> kCityCountySchool = {
    {"DeptID", &rCityAndCounty::DeptID},
    {"DeptName", &rCityAndCounty::DeptName},
    {"ParentId", &rCityAndCounty::ParentId},
    {"ShareLevel", &rCityAndCounty::ShareLevel},
};

// [{"SubjectID":..,"GradeID":..}, ...] of a teaching or audit range.
Json RangeArray(const lTeacherList& pairs) {
  // Made an array explicitly: a default Json value is null, and an empty range would then go out
  // as null and not as [].
  Json arr = Json::array();
  for (const rTeacherList& p : pairs) {
    Json e = Json::object();
    e["SubjectID"] = p.SubjectID;
    e["GradeID"] = p.GradeID;
    // e is not used again in this round, so its content is moved and not copied.
    arr.push_back(std::move(e));
  }
  return arr;
}

// The record under "userInfo" and the two pair lists. A record given as the empty text (or null)
// means the server holds none for that user: the previous user's record is cleared so that no
// roles outlive the user they belonged to.
template <class R>
bool ReadUserInfo(const Json& r, R& data, const TFields<R>& fields) {
  using namespace UApiIntf_Ruv::strict;
  // All three members are checked before data is written, so a reply of the wrong shape leaves the
  // previous record and both lists whole.
  if (!IsRecord(r, "userInfo") || !IsList(r, "InfoList") || !IsList(r, "AuditInfoList")) return false;
  const Json& info = qjson::Member(r, "userInfo");
  if (info.is_object()) {
    ReadFields(info, data, {&fields});
  } else {
    // A default-made record supplies the cleared values, so fields go back to the defaults of
    // their type and not to constants repeated here.
    const R blank;
    // The fields have different types, so the member pointer is held in a variant and the generic
    // lambda is compiled once for each type. Only fields named in the table are cleared: a new one
    // is covered as soon as it is listed, while one outside the table keeps its old value.
    for (const auto& f : fields) std::visit([&](auto m) { data.*m = blank.*m; }, f.member);
  }
  // Runs for an empty record too, so that the pair lists also come from this reply and not from
  // the previous user.
  ReadList(r, "InfoList", data.TeacherList, {&kPair});
  ReadList(r, "AuditInfoList", data.AuditInfoList, {&kPair});
  return true;
}

}  // namespace

namespace UApiHttp_Ruv {

// One request for two readers: GetRuvUserInfo and GetRuvUserGradeSubject both send it and differ
// only in the record they fill.
QString THttpObj::GetRuvUserInfo(qint64 UserID) {
  return Post("RuvUser/GetRuvUserInfo", TBody().Num("UserID", UserID));
}

QString THttpObj::GetRuvUserConfig(qint64 UserID) {
  return Post("RuvUser/GetRuvUserConfig", TBody().Num("UserID", UserID));
}

QString THttpObj::UpdateRuvUserConfig(const rUserConfigParam& p) {
  return Post("RuvUser/UpdateRuvUserConfig", TBody().Num("UserID", p.UserID).Str("Config", p.Config));
}

// The name searched for is taken from TrueName but sent as "userName", so filling a user name
// field of the search has no effect here.
QString THttpObj::GetRuvUserList(const rUserSearch& s) {
  return Post("RuvUser/GetRuvUserList", TBody()
                                            .Str("userName", s.TrueName)
                                            .Num("DeptID", s.DeptID)
                                            .Num("SubjectID", s.SubjectID)
                                            .Num("GradeID", s.GradeID)
                                            .Num("IsSet", s.IsSet)
                                            .Num("PageSize", s.PageSize)
                                            .Num("PageIndex", s.PageIndex));
}

// The path differs from the method name, and the paging members are "Page" and "Rows" where
// GetRuvUserList sends "PageIndex" and "PageSize".
QString THttpObj::GetNewRuvUserList(const rRuvUserSearch& s) {
  return Post("RuvUser/GetRuvUserInfoList", TBody()
                                                .Str("TeacherName", s.TrueName)
                                                .Num("DeptID", s.DeptID)
                                                .Num("Page", s.PageIndex)
                                                .Num("Rows", s.PageSize));
}

// Again TrueName feeds a member called "UserName". There are no paging members, so the request
// cannot ask for a part of the result.
QString THttpObj::GetNotRuvUserList(const rNotRuvUserSearch& s) {
  return Post("RuvUser/GetPlatformUser", TBody().Num("DeptID", s.DeptID).Str("UserName", s.TrueName));
}

QString THttpObj::GetQovUserList(qint64 aDeptID) {
  return Post("RuvUser/GetQovUserList", TBody().Num("DeptID", aDeptID));
}

// Carries neither department ids nor teaching and audit ranges. An account that needs them at
// creation has to go through CreateRuvUserList, which also works with a single user.
QString THttpObj::CreateRuvUser(const rUser& u) {
  return Post("RuvUser/CreateRuvUser", TBody()
                                           .Num("UserID", u.UserID)
                                           .Str("TrueName", u.TrueName)
                                           .Str("UserName", u.UserName)
                                           .Str("Password", u.Password)
                                           .Str("UserPower", u.UserPower)
                                           .Num("AuditLevel", u.AuditLevel)
                                           .Num("CreateID", u.CreateID));
}

// Creates several accounts in one request. What differs between them, the id and the name, goes
// into "UserList"; password, power, level and departments go into "CommonParam", and the two range
// lists stand beside them for the request as a whole.
QString THttpObj::CreateRuvUserList(const lNewUserList& user, const lCommonParamList& CommonParam,
                                    const lTeacherList& aTeacherInfoList,
                                    const lAuditInfoList& aAuditrangeInfoList) {
  Json users = Json::array();
  for (const rUserIDList& u : user) {
    Json e = Json::object();
    e["UserID"] = u.UserID;
    // Texts go through qjson::Str because they are held as QString, while the ids are plain
    // numbers that Json takes directly.
    e["UserName"] = qjson::Str(u.UserName);
    users.push_back(std::move(e));
  }
  // Sent as an array even though the usual content is one set of values; all elements of the
  // caller's list are written, and an empty list gives [].
  Json common = Json::array();
  for (const rCommonParam& c : CommonParam) {
    Json e = Json::object();
    e["Password"] = qjson::Str(c.Password);
    e["UserPower"] = qjson::Str(c.UserPower);
    e["AuditLevel"] = c.AuditLevel;
    e["CreateID"] = c.CreateID;
    e["AuditDeptID"] = c.AuditDeptID;
    e["ManageDeptID"] = c.ManageDeptID;
    common.push_back(std::move(e));
  }
  return Post("RuvUser/CreateRuvUserList", TBody()
                                               .Value("UserList", std::move(users))
                                               .Value("CommonParam", std::move(common))
                                               .Value("TeacherInfoList", RangeArray(aTeacherInfoList))
                                               .Value("AuditrangeInfoList", RangeArray(aAuditrangeInfoList)));
}

// The same values and ranges are sent for all ids in UserIDList. They stand directly in the body,
// without the "CommonParam" array of the creation, and names and passwords are not part of it.
QString THttpObj::UpdateRuvUserList(const rUpdateUser& u, const lTeacherList& aTeacherInfoList,
                                    const lAuditInfoList& aAuditrangeInfoList) {
  return Post("RuvUser/UpdateRuvUserList", TBody()
                                               .NumList("UserIDList", u.UserIDList)
                                               .Str("UserPower", u.UserPower)
                                               .Num("AuditLevel", u.AuditLevel)
                                               .Num("CreateID", u.CreateID)
                                               .Num("AuditDeptID", u.AuditDeptID)
                                               .Num("ManageDeptID", u.ManageDeptID)
                                               .Value("TeacherInfoList", RangeArray(aTeacherInfoList))
                                               .Value("AuditrangeInfoList", RangeArray(aAuditrangeInfoList)));
}

QString THttpObj::RevertPwd(const rUser& u) {
  return Post("RuvUser/RevertPwd", TBody().Str("UserName", u.UserName).Str("Password", u.Password));
}

// Same body as RevertPwd; only the controller in the path differs, so a change to the members has
// to be made in both.
QString THttpObj::RevertPwd_NoAuthr(const rUser& u) {
  return Post("NoAuthr/RevertPwd", TBody().Str("UserName", u.UserName).Str("Password", u.Password));
}

// The member is "userID" with a small u, where most requests for a user send "UserID".
QString THttpObj::DeleteRuvUser(qint64 userID) {
  return Post("RuvUser/DeleteRuvUser", TBody().Num("userID", userID));
}

QString THttpObj::DeleteRuvUserList(const lID& userList) {
  return Post("RuvUser/DeleteRuvUserList", TBody().NumList("userList", userList));
}

// Same body as UpdateUserName below. This one only asks, and the answer arrives as "CheckResult";
// the name is changed by the other call.
QString THttpObj::CheckUserName(const rUserIDList& u) {
  return Post("RuvUser/CheckUserName", TBody().Num("UserID", u.UserID).Str("UserName", u.UserName));
}

QString THttpObj::UpdateUserName(const rUserIDList& u) {
  return Post("RuvUser/UpdateUserName", TBody().Num("UserID", u.UserID).Str("UserName", u.UserName));
}

QString THttpObj::GetDeptList(qint64 DeptID) {
  return Post("RuvUser/GetDeptList", TBody().Num("DeptID", DeptID));
}

QString THttpObj::GetInviterDeptList(qint64 DeptID) {
  return Post("RuvUser/GetInviterDeptList", TBody().Num("DeptID", DeptID));
}

QString THttpObj::GetInviterTeacherList(const rInviterTeacherSearch& s) {
  return Post("RuvUser/GetInviterTeacherList", TBody()
                                                   .Str("TrueName", s.TrueName)
                                                   .Num("DeptID", s.DeptID)
                                                   .Num("PackageID", s.PackageID)
                                                   .Num("SubjectID", s.SubjectID)
                                                   .Num("GradeID", s.GradeID));
}

QString THttpObj::GetUserDepts(qint64 UserID) {
  return Post("RuvUser/GetUserDepts", TBody().Num("UserID", UserID));
}

// The request has no parameters, so the ready-made empty body is sent.
QString THttpObj::GetCityAndCountyList() {
  return Post("RuvUser/GetCityAndCountyList", TBody::Empty());
}

QString THttpObj::GetCityCountySchoolList(qint64 DeptID) {
  return Post("RuvUser/GetCityCountySchoolList", TBody().Num("DeptID", DeptID));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

using namespace strict;

// The strict:: prefix picks the Read whose handler returns a bool and can thereby reject a reply.
// The task methods call a plain Read whose handler returns nothing.
bool TApi::GetRuvUserInfo(qint64 UserID, rUser& data, QString& exceptionstr) {
  return strict::Read(Http().GetRuvUserInfo(UserID), exceptionstr,
                      [&](const Json& r) { return ReadUserInfo(r, data, kUserInfo); });
}

// Sends the same request as GetRuvUserInfo and reads the same three reply members, but leaves the
// department names out.
bool TApi::GetRuvUserGradeSubject(qint64 UserID, rUserSubjectGrade& data, QString& exceptionstr) {
  return strict::Read(Http().GetRuvUserInfo(UserID), exceptionstr,
                      [&](const Json& r) { return ReadUserInfo(r, data, kUserSubjectGrade); });
}

// The text is returned directly, so an empty result is ambiguous by itself. A reply with an empty
// "Config" gives an empty text and *ok true; a reply without the member gives an empty text and
// *ok false.
QString TApi::GetRuvUserConfig(qint64 UserID, QString& exceptionstr, bool* ok) {
  QString config;
  const bool read = strict::Read(Http().GetRuvUserConfig(UserID), exceptionstr, [&](const Json& r) {
    if (!qjson::Has(r, "Config")) return false;
    config = qjson::Text(r, "Config");
    return true;
  });
  // ok is optional: callers that do not need to tell the two cases apart can pass null.
  if (ok) *ok = read;
  return config;
}

bool TApi::UpdateRuvUserConfig(rUserConfigParam& aUserConfigParam, QString& exceptionstr) {
  return strict::Action(Http().UpdateRuvUserConfig(aUserConfigParam), exceptionstr, "updateResult");
}

bool TApi::GetRuvUserList(const rUserSearch& aSearch, rUserList& vUserList, QString& exceptionstr) {
  return strict::Read(
      Http().GetRuvUserList(aSearch), exceptionstr,
      [&](const Json& r) {
        // The list is "userList" with a small u here but "UserList" in GetNewRuvUserList. Checking
        // comes before the paging numbers are stored, so a rejected reply does not leave new page
        // counts beside old users.
        if (!IsList(r, "userList") || !IsList(r, "InfoList") || !IsList(r, "AuditInfoList")) return false;
        vUserList.PageIndex = int(qjson::Int(r, "PageIndex"));
        vUserList.PageCount = int(qjson::Int(r, "PageCount"));
        vUserList.PageSize = int(qjson::Int(r, "PageSize"));
        vUserList.RecordCounts = int(qjson::Int(r, "RecordCounts"));
        ReadList(r, "userList", vUserList.List, {&kUserInfo});
        // The pairs of all users on the page arrive in two flat lists next to the users.
        // GetNewRuvUserList differs: there the pairs sit inside each user's element.
        ReadList(r, "InfoList", vUserList.TeacherList, {&kPair});
        ReadList(r, "AuditInfoList", vUserList.AuditInfoList, {&kPair});
        return true;
      },
      TEmptyReply::Silent);
}

bool TApi::GetNewRuvUserList(const rRuvUserSearch& aSearch, rRuvUserList& vUserList, QString& exceptionstr) {
  return strict::Read(
      Http().GetNewRuvUserList(aSearch), exceptionstr,
      [&](const Json& r) {
        if (!IsList(r, "UserList")) return false;
        // Only the two counts are taken from this reply. PageIndex and PageSize are not set here,
        // so a caller that needs them must use its own search values.
        vUserList.PageCount = int(qjson::Int(r, "PageCount"));
        vUserList.RecordCounts = int(qjson::Int(r, "RecordCounts"));
        ReadList(r, "UserList", vUserList.RuvUserList, {&kRuvUser});
        // A second pass over the same array, because the table covers plain fields and the two
        // pair lists are nested in the elements. It relies on ReadList having made one record per
        // element in the same order, so that index i means the same user in both.
        const Json& arr = qjson::Member(r, "UserList");
        for (qsizetype i = 0; i < vUserList.RuvUserList.size(); ++i) {
          const Json& e = arr[size_t(i)];
          // Has to be a reference: with a copy, the pairs read below would be lost at the end of
          // the round.
          rRuvUser& u = vUserList.RuvUserList[i];
          // A null range is an empty one; it leaves the other users alone.
          ReadList(e, "TeacherInfoList", u.TeacherInfoList, {&kPair});
          // The names differ on purpose of the format: the reply says "AuditrangeInfoList", while
          // the record keeps these pairs in AuditUserInfoList.
          ReadList(e, "AuditrangeInfoList", u.AuditUserInfoList, {&kPair});
        }
        return true;
      },
      TEmptyReply::Silent);
}

bool TApi::GetNotRuvUserList(const rNotRuvUserSearch& aSearch, lNotRuvUser& vNotRuvUserList,
                             QString& exceptionstr) {
  return ReadListOf(Http().GetNotRuvUserList(aSearch), exceptionstr, "userList", vNotRuvUserList,
                    {&kNotRuvUser});
}

// Reads users into the platform record type, then marks them as not being Ruv users, which the
// reply does not state.
bool TApi::GetQovUserList(qint64 aDeptID, lPlatformUser& vUserList, QString& exceptionstr) {
  const bool ok = ReadListOf(Http().GetQovUserList(aDeptID), exceptionstr, "userList", vUserList,
                             {&kPlatformUser}, TEmptyReply::Silent);
  // Done only after a successful read, so that a failed call does not change the marks of whatever
  // the caller's list still holds.
  if (ok)
    for (rPlatformUser& u : vUserList) u.ISRuv = false;
  return ok;
}

// Creation of accounts reports under "updateResult" like the changes do. No new id comes back, and
// the caller passes the UserID itself.
bool TApi::CreateRuvUser(const rUser& user, QString& exceptionstr) {
  return strict::Action(Http().CreateRuvUser(user), exceptionstr, "updateResult");
}

bool TApi::CreateRuvUserList(const lNewUserList& user, const lCommonParamList& CommonParam,
                             const lTeacherList& aTeacherInfoList, const lAuditInfoList& aAuditrangeInfoList,
                             QString& exceptionstr) {
  return strict::Action(Http().CreateRuvUserList(user, CommonParam, aTeacherInfoList, aAuditrangeInfoList),
                        exceptionstr, "updateResult");
}

bool TApi::UpdateRuvUserList(const rUpdateUser& user, const lTeacherList& aTeacherInfoList,
                             const lAuditInfoList& aAuditrangeInfoList, QString& exceptionstr) {
  return strict::Action(Http().UpdateRuvUserList(user, aTeacherInfoList, aAuditrangeInfoList), exceptionstr,
                        "updateResult");
}

bool TApi::RevertPwd(const rUser& user, QString& exceptionstr) {
  return strict::Action(Http().RevertPwd(user), exceptionstr, "updateResult");
}

bool TApi::RevertPwd_NoAuthr(const rUser& user, QString& exceptionstr) {
  return strict::Action(Http().RevertPwd_NoAuthr(user), exceptionstr, "updateResult");
}

// bDel and the return value are the same. bDel is assigned on failure too, so an old true in the
// caller's variable cannot survive a failed deletion.
bool TApi::DeleteRuvUser(qint64 userID, bool& bDel, QString& exceptionstr) {
  bDel = strict::Action(Http().DeleteRuvUser(userID), exceptionstr, "updateResult");
  return bDel;
}

// One outcome covers the whole list; the call does not tell which of the ids were deleted.
bool TApi::DeleteRuvUserList(const lID& userList, bool& bDel, QString& exceptionstr) {
  bDel = strict::Action(Http().DeleteRuvUserList(userList), exceptionstr, "updateResult");
  return bDel;
}

// The return value says whether the check itself worked, and bExists holds the answer. A reply
// with "CheckResult" false gives a return of true and bExists false. When the call fails bExists
// keeps its old value, so look at the return value first.
bool TApi::CheckUserName(const rUserIDList& aUser, bool& bExists, QString& exceptionstr) {
  return strict::Read(Http().CheckUserName(aUser), exceptionstr, [&](const Json& r) {
    if (!IsValue(r, "CheckResult")) return false;
    bExists = qjson::Bool(r, "CheckResult");
    return true;
  });
}

bool TApi::UpdateUserName(const rUserIDList& aUser, QString& exceptionstr) {
  return strict::Action(Http().UpdateUserName(aUser), exceptionstr, "updateResult");
}

// An empty "deptList" empties the tree as well: keeping the previous department's entries would
// show them under the department just asked for.
bool TApi::GetDeptList(qint64 DeptID, lDept& vDept, QString& exceptionstr) {
  return ReadListOf(Http().GetDeptList(DeptID), exceptionstr, "deptList", vDept, {&kDept},
                    TEmptyReply::Silent);
}

// The reply has the same form as that of GetDeptList, the "deptList" member read through kDept, so
// a change to that table affects both trees.
bool TApi::GetInviterDeptList(qint64 DeptID, lDept& vDept, QString& exceptionstr) {
  return ReadListOf(Http().GetInviterDeptList(DeptID), exceptionstr, "deptList", vDept, {&kDept},
                    TEmptyReply::Silent);
}

bool TApi::GetInviterTeacherList(const rInviterTeacherSearch& aSearch, lInviterTeacher& vUserList,
                                 QString& exceptionstr) {
  return ReadListOf(Http().GetInviterTeacherList(aSearch), exceptionstr, "InviterTeacherList", vUserList,
                    {&kInviterTeacher}, TEmptyReply::Silent);
}

bool TApi::GetUserDepts(qint64 UserID, rUserDepts& data, QString& exceptionstr) {
  return strict::Read(Http().GetUserDepts(UserID), exceptionstr, [&](const Json& r) {
    // Checked before reading, so a reply whose "UserDepts" has the wrong shape is reported as a
    // failure and data is not touched.
    if (!IsRecord(r, "UserDepts")) return false;
    apifields::ReadRecord(r, "UserDepts", data, {&kUserDepts});
    return true;
  });
}

bool TApi::GetCityAndCountyList(lCityAndCounty& data, QString& exceptionstr) {
  return ReadListOf(Http().GetCityAndCountyList(), exceptionstr, "CityAndCountyList", data,
                    {&kCityAndCounty});
}

// Fills the same list type as GetCityAndCountyList, but through the table with "ParentId". Code
// that builds a tree from the parents must use the result of this call, not of the other.
bool TApi::GetCityCountySchoolList(qint64 DeptID, lCityAndCounty& data, QString& exceptionstr) {
  return ReadListOf(Http().GetCityCountySchoolList(DeptID), exceptionstr, "CityCountySchoolList", data,
                    {&kCityCountySchool});
}

}  // namespace UApiIntf_Ruv
