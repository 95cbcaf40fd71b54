// The portal's figures for one region: totals, excellent, popular and newly shared packages, the
// sub-regions' counts and the rankings of schools and teachers.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::TBody;
using apifields::TFields;
using qjson::Json;

// Each entry pairs the name of a reply member with the struct member that receives it. The table
// is handed to ReadFields by address, so it has to stay alive through the call, which a constant
// at namespace scope does.
const TFields<rSiteBaseInfo> kBaseInfo = {
    {"UserCount", &rSiteBaseInfo::UserCount},
    {"SchoolCount", &rSiteBaseInfo::SchoolCount},
    {"SharedPacksCount", &rSiteBaseInfo::SharedPacksCount},
    {"ChoicePacksCount", &rSiteBaseInfo::ChoicePacksCount},
    {"AllPacksCount", &rSiteBaseInfo::AllPacksCount},
    {"ShareLevel_flt", &rSiteBaseInfo::ShareLevel_flt},
    {"DeptID_flt", &rSiteBaseInfo::DeptID_flt},
    {"UpdateTime", &rSiteBaseInfo::UpdateTime},
};

// Which members each package list carries: the popular list has no share time, the newly shared
// list neither grade, subject nor index; the fields they lack keep what the caller's rows held.
const TFields<rPackListResult> kPackCommon = {
    {"PackID", &rPackListResult::PackID},
    {"PackName", &rPackListResult::PackName},
    {"ShareLevel_flt", &rPackListResult::ShareLevel_flt},
    {"DeptID_flt", &rPackListResult::DeptID_flt},
    {"UpdateTime", &rPackListResult::UpdateTime},
};
// Kept apart from kPackCommon because only the choice and the hot list name this group. Moved into
// the common table, the two entries would also be looked up in the newly shared rows.
const TFields<rPackListResult> kPackSubject = {
    {"GradeID", &rPackListResult::GradeID},
    {"SubjectID", &rPackListResult::SubjectID},
};
// A group of one entry, named by the choice and the newly shared list but not by the hot list.
const TFields<rPackListResult> kPackShared = {{"SharedTime", &rPackListResult::SharedTime}};
// Read for the choice and the hot list. Of the two requests only the hot one sends an "Index" of
// its own.
const TFields<rPackListResult> kPackIndex = {
    {"Index_flt", &rPackListResult::Index_flt},
    {"IndexValue", &rPackListResult::IndexValue},
};

// Serves both rankings. No entry tells a school from a teacher, so what ID and Name refer to
// depends on which call filled the list.
const TFields<rRankListResult> kRank = {
    {"Rank", &rRankListResult::Rank},
    {"ID", &rRankListResult::ID},
    {"Name", &rRankListResult::Name},
    {"SharedPacksCount", &rRankListResult::SharedPacksCount},
    {"ShareLevel_flt", &rRankListResult::ShareLevel_flt},
    {"DeptID_flt", &rRankListResult::DeptID_flt},
    {"UpdateTime", &rRankListResult::UpdateTime},
};

// "DeptID" and "DeptID_flt" are two separate reply members with a struct member each; keep the
// pairs straight when editing.
const TFields<rRegionalPacksInfo> kRegional = {
    {"DeptID", &rRegionalPacksInfo::DeptID},
    {"DeptName", &rRegionalPacksInfo::DeptName},
    {"OrderID", &rRegionalPacksInfo::OrderID},
    {"AllPacksCount", &rRegionalPacksInfo::AllPacksCount},
    {"SharedPacksCount", &rRegionalPacksInfo::SharedPacksCount},
    {"ShareLevel_flt", &rRegionalPacksInfo::ShareLevel_flt},
    {"DeptID_flt", &rRegionalPacksInfo::DeptID_flt},
    {"UpdateTime", &rRegionalPacksInfo::UpdateTime},
};

// The start of every request body here; callers chain further numbers onto the returned body. With
// ShareLevel 2, DeptID 15 and TopCount 10, GetSiteBaseInfo sends only the first two, while
// GetChoicePacksList sends all three.
TBody Region(const rSiteParam& p) {
  return TBody().Num("ShareLevel", p.ShareLevel).Num("DeptID", p.DeptID);
}

}  // namespace

namespace UApiHttp_Ruv {

// Returns the raw reply; the TApi method of the same name checks and reads it. TopCount and Index
// in p are not sent.
QString THttpObj::GetSiteBaseInfo(const rSiteParam& p) {
  return Post("Site/GetSiteBaseInfo", Region(p));
}
QString THttpObj::GetChoicePacksList(const rSiteParam& p) {
  return Post("Site/GetChoicePacksList", Region(p).Num("TopCount", p.TopCount));
}
// The one request here that sends p.Index; setting it for the other lists changes nothing in their
// bodies.
QString THttpObj::GetHotPacksList(const rSiteParam& p) {
  return Post("Site/GetHotPacksList", Region(p).Num("Index", p.Index).Num("TopCount", p.TopCount));
}
QString THttpObj::GetNewSharedPacksList(const rSiteParam& p) {
  return Post("Site/GetNewSharedPacksList", Region(p).Num("TopCount", p.TopCount));
}
// Sends no TopCount, so a limit set by the caller does not reach the server.
QString THttpObj::GetRegionalPacksInfo(const rSiteParam& p) {
  return Post("Site/GetRegionalPacksInfo", Region(p));
}
QString THttpObj::GetSchoolRankingList(const rSiteParam& p) {
  return Post("Site/GetSchoolRankingList", Region(p).Num("TopCount", p.TopCount));
}
QString THttpObj::GetTeacherRankingList(const rSiteParam& p) {
  return Post("Site/GetTeacherRankingList", Region(p).Num("TopCount", p.TopCount));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

using namespace strict;

// A null "SiteBaseInfo" leaves the figures as they were.
bool TApi::GetSiteBaseInfo(const rSiteParam& aBaseInfoParam, rSiteBaseInfo& data, QString& exceptionstr) {
  return strict::Read(Http().GetSiteBaseInfo(aBaseInfoParam), exceptionstr, [&](const Json& r) {
    // Checked before anything is written, so a reply with the member missing, or holding a number
    // or an array, returns false with kBadReplyMessage and leaves data alone. An empty text passes
    // the check just as null does.
    if (!IsRecord(r, "SiteBaseInfo")) return false;
    ReadFields(qjson::Member(r, "SiteBaseInfo"), data, {&kBaseInfo});
    return true;
  });
}

// Choice rows are the fullest: all four groups are applied to each element, so one row is put
// together from four tables.
bool TApi::GetChoicePacksList(const rSiteParam& aPackListParam, lPackListResult& data,
                              QString& exceptionstr) {
  return ReadListOf(Http().GetChoicePacksList(aPackListParam), exceptionstr, "PackList", data,
                    {&kPackCommon, &kPackSubject, &kPackShared, &kPackIndex});
}

bool TApi::GetHotPacksList(const rSiteParam& aPackListParam, lPackListResult& data, QString& exceptionstr) {
  return ReadListOf(Http().GetHotPacksList(aPackListParam), exceptionstr, "PackList", data,
                    {&kPackCommon, &kPackSubject, &kPackIndex});
}

// Grade, subject and index are not read here, so code that shows these rows must not rely on them.
bool TApi::GetNewSharedPacksList(const rSiteParam& aPackListParam, lPackListResult& data,
                                 QString& exceptionstr) {
  return ReadListOf(Http().GetNewSharedPacksList(aPackListParam), exceptionstr, "PackList", data,
                    {&kPackCommon, &kPackShared});
}

// The list member has a name of its own, "RegionalPacksInfoList"; under any other name IsList
// fails and the call returns false.
bool TApi::GetRegionalPacksInfo(const rSiteParam& aRegionalParam, lRegionalPacksInfo& data,
                                QString& exceptionstr) {
  return ReadListOf(Http().GetRegionalPacksInfo(aRegionalParam), exceptionstr, "RegionalPacksInfoList", data,
                    {&kRegional});
}

// Both rankings arrive under "RankList" and go through kRank, so a change to that table affects
// schools and teachers alike.
bool TApi::GetSchoolRankingList(const rSiteParam& aRankListParam, lRankListResult& data,
                                QString& exceptionstr) {
  return ReadListOf(Http().GetSchoolRankingList(aRankListParam), exceptionstr, "RankList", data, {&kRank});
}

bool TApi::GetTeacherRankingList(const rSiteParam& aRankListParam, lRankListResult& data,
                                 QString& exceptionstr) {
  return ReadListOf(Http().GetTeacherRankingList(aRankListParam), exceptionstr, "RankList", data, {&kRank});
}

}  // namespace UApiIntf_Ruv
