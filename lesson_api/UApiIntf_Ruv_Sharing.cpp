// Sharing and review: share requests at school, county and city scope, their withdrawal, the
// reviewers' decisions (pass, refuse, stop, push on, demote, withdraw a push) and the reads of
// share records and decisions. The numbers of each step come from the caller's record.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::ReadFields;
using apifields::ReadList;
using apifields::TBody;
using apifields::TFields;
using qjson::Json;
namespace m = taskmembers;
namespace s = UApiIntf_Ruv::strict;

// The share record as the share controller writes it (the package list writes another set).
const TFields<rAuditPackage> kShareRecord = {
    {"ChangeID", &rAuditPackage::ChangeID},
    {"PID", &rAuditPackage::PID},
    {"PackageName", &rAuditPackage::PackageName},
    {"SubmitUser", &rAuditPackage::SubmitUser},
    {"SubmitUserName", &rAuditPackage::SubmitUserName},
    {"DeptID", &rAuditPackage::DeptID},
    {"DeptName", &rAuditPackage::DeptName},
    {"SubmitDesc", &rAuditPackage::SubmitDesc},
    {"SubmitTime", &rAuditPackage::SubmitTime},
    {"VerifyKind", &rAuditPackage::VerifyKind},
    {"SharedScope", &rAuditPackage::SharedScope},
    {"CurrencyID", &rAuditPackage::CurrencyID},
    {"ResourceCost", &rAuditPackage::ResourceCost},
    {"VerifyState", &rAuditPackage::VerifyState},
    {"AuditLevel", &rAuditPackage::AuditLevel},
    {"Subject", &rAuditPackage::Subject},
    {"Grade", &rAuditPackage::Grade},
    {"Chapters", &rAuditPackage::Chapters},
    {"PackType", &rAuditPackage::PackType},
};

// Used for the decisions that come along with a share list and for those GetAuditList fetches for
// a single change.
const TFields<rAuditInfo> kDecision = {
    {"AuditID", &rAuditInfo::AuditID},
    {"ChangeID", &rAuditInfo::ChangeID},
    {"VerifyState", &rAuditInfo::VerifyState},
    {"VerifyUser", &rAuditInfo::VerifyUser},
    {"VerifyUserName", &rAuditInfo::VerifyUserName},
    {"VerifyTime", &rAuditInfo::VerifyTime},
    {"VerifyView", &rAuditInfo::VerifyView},
    {"PackageID", &rAuditInfo::PackageID},
};

// These members stand at the top level of the reply beside the lists, not in a record of their
// own.
const TFields<rPageInfo> kPaging = {
    {"PageIndex", &rPageInfo::PageIndex},
    {"PageCount", &rPageInfo::PageCount},
    {"PageSize", &rPageInfo::PageSize},
    {"RecordCounts", &rPageInfo::RecordCounts},
};

// The query of both GetSharedList and GetAuditPackageList, so a filter added here reaches both. No
// value is checked or corrected: a zero filter, an empty Key or a PageSize of 0 is handed to the
// body as the caller set it.
TBody ShareListQuery(const rSharedPackageList& p) {
  return TBody()
      .Num("DeptID", p.DeptID)
      .Num("VerifyUser", p.VerifyUser)
      .Num("VerifyState", p.VerifyState)
      .Num("AuditLevel", p.AuditLevel)
      .Num("Subject", p.Subject)
      .Num("Grade", p.Grade)
      .Num("PackType", p.PackType)
      .Str("Key", p.Key)
      .Num("PageSize", p.PageSize)
      .Num("PageIndex", p.PageIndex);
}

// Turns one reply into two out-values: data receives the three lists, vPageInfo the paging
// numbers. Both share-list reads end here, so they accept and refuse the same replies.
bool ReadShareList(const QString& reply, rAuditList& data, rPageInfo& vPageInfo, QString& exceptionstr) {
  // An empty reply leaves the error text as it was: the review pages show their own words.
  return s::Read(
      reply, exceptionstr,
      [&](const Json& r) {
        // All three lists are checked before the first write. A reply with "sharedList" and
        // "AuditList" but no "TaskList" therefore fails as a whole and leaves data and vPageInfo
        // untouched, rather than filling two lists out of three. A list given as null counts as
        // present.
        if (!s::IsList(r, "sharedList") || !s::IsList(r, "AuditList") || !s::IsList(r, "TaskList"))
          return false;
        ReadList(r, "sharedList", data.List, {&kShareRecord});
        // The paging members are not part of the check above, so a reply without them still
        // succeeds. Callers should not take a true result as proof that vPageInfo was filled.
        ReadFields(r, vPageInfo, {&kPaging});
        // The decisions go into a list of their own and are not joined to the share records here.
        // Both kinds of row carry a ChangeID, by which a caller can match them. The name has a
        // capital A here, whereas GetAuditList reads "auditList".
        ReadList(r, "AuditList", data.AuditInfoList, {&kDecision});
        ReadList(r, "TaskList", data.TaskList, {&m::Common, &m::Package});
        return true;
      },
      UApiIntf_Ruv::TEmptyReply::Silent);
}

}  // namespace

namespace UApiHttp_Ruv {

// Shares one package, with a single Subject and Grade and an AuditLevel. The list form below takes
// lists for the first three and sends no AuditLevel.
QString THttpObj::CreateSharedPackage(const rShared& a) {
  return Post("Shared/CreateSharedPackage", TBody()
                                                .Num("PID", a.PID)
                                                .Num("SubmitUser", a.SubmitUser)
                                                .Str("SubmitUserName", a.SubmitUserName)
                                                .Num("DeptID", a.DeptID)
                                                .Str("SubmitDesc", a.SubmitDesc)
                                                .Num("VerifyKind", a.VerifyKind)
                                                .Num("SharedScope", a.SharedScope)
                                                .Num("CurrencyID", a.CurrencyID)
                                                .Num("ResourceCost", a.ResourceCost)
                                                .Num("VerifyState", a.VerifyState)
                                                .Num("AuditLevel", a.AuditLevel)
                                                .Num("Subject", a.Subject)
                                                .Num("Grade", a.Grade));
}

// The three ID lists go out as separate arrays and their lengths are not compared: packages 11 and
// 12 with the single subject 3 are sent as two IDs and one. The scope, cost and state are single
// values that cover the whole request. ChangeIDList is not sent, even if the caller filled it.
QString THttpObj::CreateSharedPackageList(const rSharedNew& a) {
  return Post("Shared/CreateSharedPackageList", TBody()
                                                    .NumList("PackageIDList", a.PackageIDList)
                                                    .NumList("SubjectIDList", a.SubjectIDList)
                                                    .NumList("GradeIDList", a.GradeIDList)
                                                    .Num("SubmitUser", a.SubmitUser)
                                                    .Str("SubmitUserName", a.SubmitUserName)
                                                    .Str("SubmitDesc", a.SubmitDesc)
                                                    .Num("VerifyKind", a.VerifyKind)
                                                    .Num("VerifyState", a.VerifyState)
                                                    .Num("DeptID", a.DeptID)
                                                    .Num("SharedScope", a.SharedScope)
                                                    .Num("CurrencyID", a.CurrencyID)
                                                    .Num("ResourceCost", a.ResourceCost));
}

// Uses only a small part of rSharedNew: the packages, the submitter with a description, and
// VerifyKind. ChangeIDList, VerifyState and SharedScope are not sent, so setting them has no
// effect on this request.
QString THttpObj::CancelSharedPackageList(const rSharedNew& a) {
  return Post("Shared/CancelSharedPackageList", TBody()
                                                    .NumList("PackageIDList", a.PackageIDList)
                                                    .Num("SubmitUser", a.SubmitUser)
                                                    .Str("SubmitUserName", a.SubmitUserName)
                                                    .Str("SubmitDesc", a.SubmitDesc)
                                                    .Num("VerifyKind", a.VerifyKind));
}

// Names the packages and also the share changes concerned, so the caller must fill both
// PackageIDList and ChangeIDList. SharedScope and VerifyState are taken as given; nothing here
// works out the next lower scope.
QString THttpObj::ReduceSharedPackageList(const rSharedNew& a) {
  return Post("Shared/ReduceSharedPackageList", TBody()
                                                    .NumList("PackageIDList", a.PackageIDList)
                                                    .NumList("ChangeIDList", a.ChangeIDList)
                                                    .Num("SubmitUser", a.SubmitUser)
                                                    .Str("SubmitUserName", a.SubmitUserName)
                                                    .Str("SubmitDesc", a.SubmitDesc)
                                                    .Num("SharedScope", a.SharedScope)
                                                    .Num("VerifyKind", a.VerifyKind)
                                                    .Num("VerifyState", a.VerifyState));
}

// The same body as ReduceSharedPackageList but without SharedScope. A scope set in the record does
// not reach the server through this call.
QString THttpObj::StopSharedPackageList(const rSharedNew& a) {
  return Post("Shared/StopSharedPackageList", TBody()
                                                  .NumList("PackageIDList", a.PackageIDList)
                                                  .NumList("ChangeIDList", a.ChangeIDList)
                                                  .Num("SubmitUser", a.SubmitUser)
                                                  .Str("SubmitUserName", a.SubmitUserName)
                                                  .Str("SubmitDesc", a.SubmitDesc)
                                                  .Num("VerifyKind", a.VerifyKind)
                                                  .Num("VerifyState", a.VerifyState));
}

// "IsPush" is the one JSON Boolean of the whole API; "IsChoiced" beside it stays a number.
QString THttpObj::AuditSharedPackageList(const rSharedNew& a) {
  // The reviewer travels as VerifyUser, VerifyUserName and VerifyView. Of the submitter's members
  // only SubmitDesc is sent; SubmitUser and SubmitUserName stay behind, as do SharedScope,
  // CurrencyID and ResourceCost. One VerifyState covers all the listed packages, so passing some
  // and refusing others takes two calls.
  return Post("Shared/AuditSharedPackageList", TBody()
                                                   .NumList("PackageIDList", a.PackageIDList)
                                                   .NumList("ChangeIDList", a.ChangeIDList)
                                                   .NumList("SubjectIDList", a.SubjectIDList)
                                                   .NumList("GradeIDList", a.GradeIDList)
                                                   .Num("VerifyState", a.VerifyState)
                                                   .Num("VerifyUser", a.VerifyUser)
                                                   .Str("VerifyUserName", a.VerifyUserName)
                                                   .Str("VerifyView", a.VerifyView)
                                                   .Num("VerifyKind", a.VerifyKind)
                                                   .Num("DeptID", a.DeptID)
                                                   .Bool("IsPush", a.IsPush)
                                                   .Num("IsChoiced", a.IsChoiced)
                                                   .Str("SubmitDesc", a.SubmitDesc));
}

// Decides on one change. Takes the same struct that kDecision fills, but AuditID, VerifyUserName
// and VerifyTime are not sent, so editing them in a record that was read earlier has no effect
// here.
QString THttpObj::AuditPackage(const rAuditInfo& a) {
  return Post("Shared/AuditPackage", TBody()
                                         .Num("ChangeID", a.ChangeID)
                                         .Num("VerifyState", a.VerifyState)
                                         .Num("VerifyUser", a.VerifyUser)
                                         .Num("PackageID", a.PackageID)
                                         .Str("VerifyView", a.VerifyView));
}

// One state and one opinion for every change in ChangeIDList. Unlike the single form it sends the
// reviewer's name and VerifyUserDeptID, and it names no packages.
QString THttpObj::AuditPackageList(const rAuditInfoLst& a) {
  return Post("Shared/AuditPackageList", TBody()
                                             .NumList("ChangeIDList", a.ChangeIDList)
                                             .Num("VerifyState", a.VerifyState)
                                             .Num("VerifyUser", a.VerifyUser)
                                             .Str("VerifyUserName", a.VerifyUserName)
                                             .Str("VerifyView", a.VerifyView)
                                             .Num("VerifyUserDeptID", a.VerifyUserDeptID));
}

// Takes the struct that GetSharedInfoByPackageID fills, so a record can be read, altered and
// handed back. Only eleven of its members are sent: changes to Subject, Grade, Chapters, PackType
// or the name members do not go out. Since the others all go out together, fill the whole record
// and not just the member to be changed.
QString THttpObj::SetPackageSharedState(const rAuditPackage& a) {
  return Post("Shared/SetPackageSharedState", TBody()
                                                  .Num("ChangeID", a.ChangeID)
                                                  .Num("PID", a.PID)
                                                  .Num("SubmitUser", a.SubmitUser)
                                                  .Num("DeptID", a.DeptID)
                                                  .Str("SubmitDesc", a.SubmitDesc)
                                                  .Num("VerifyKind", a.VerifyKind)
                                                  .Num("SharedScope", a.SharedScope)
                                                  .Num("CurrencyID", a.CurrencyID)
                                                  .Num("ResourceCost", a.ResourceCost)
                                                  .Num("VerifyState", a.VerifyState)
                                                  .Num("AuditLevel", a.AuditLevel));
}

// Puts the same values on all listed packages. There is no ChangeID in this body; the packages are
// named by PackageIDList alone.
QString THttpObj::SetPackageSharedStateList(const rAuditPackageList& a) {
  return Post("Shared/SetPackageSharedStateList", TBody()
                                                      .NumList("PackageIDList", a.PackageIDList)
                                                      .Num("SubmitUser", a.SubmitUser)
                                                      .Num("DeptID", a.DeptID)
                                                      .Str("SubmitDesc", a.SubmitDesc)
                                                      .Num("VerifyKind", a.VerifyKind)
                                                      .Num("SharedScope", a.SharedScope)
                                                      .Num("CurrencyID", a.CurrencyID)
                                                      .Num("ResourceCost", a.ResourceCost)
                                                      .Num("VerifyState", a.VerifyState)
                                                      .Num("AuditLevel", a.AuditLevel));
}

// The number goes out under "SharedID", a name found in neither kShareRecord nor kDecision. It is
// not checked here, so a 0 is sent like any other value.
QString THttpObj::DeleteSharedPackage(qint64 SharedID) {
  return Post("Shared/DeleteSharedPackage", TBody().Num("SharedID", SharedID));
}

// Asks by "PackageID", while the record that comes back is read with "PID" and "ChangeID" instead.
QString THttpObj::GetSharedInfoByPackageID(qint64 PackageId) {
  return Post("Shared/GetSharedInfoByPackageID", TBody().Num("PackageID", PackageId));
}

// Differs from GetAuditPackageList only in the path; the body and the reading of the reply are the
// same.
QString THttpObj::GetSharedList(const rSharedPackageList& p) {
  return Post("Shared/GetSharedList", ShareListQuery(p));
}

QString THttpObj::GetAuditPackageList(const rSharedPackageList& p) {
  return Post("Shared/GetAuditPackageList", ShareListQuery(p));
}

// "changeID" with a lower-case c, alone in this controller.
QString THttpObj::GetAuditList(qint64 aChangeID) {
  return Post("Shared/GetAuditList", TBody().Num("changeID", aChangeID));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

// Returns the new ID, or 0 for failure. An "ID" of 57 gives 57. An "ID" of 0 or -5 gives 0 as
// well, but as the reply had the right shape, kBadReplyMessage is not set then. Callers should
// test the number and not the error text.
qint64 TApi::CreateSharedPackage(const rShared& aShared, QString& exceptionstr) {
  return s::Creation(Http().CreateSharedPackage(aShared), exceptionstr, "ID");
}

// False has two meanings here and in the other calls that read "updateResult": the reply was
// refused, or the server answered false. Only a missing or null "updateResult" sets
// kBadReplyMessage, so a plain false may come without a text that explains it.
bool TApi::CreateSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr) {
  return s::Action(Http().CreateSharedPackageList(aSharedNew), exceptionstr, "updateResult");
}

// The answer is one Boolean for the whole list. It does not tell which package was refused, so
// read the share records again if that matters.
bool TApi::CancelSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr) {
  return s::Action(Http().CancelSharedPackageList(aSharedNew), exceptionstr, "updateResult");
}

bool TApi::ReduceSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr) {
  return s::Action(Http().ReduceSharedPackageList(aSharedNew), exceptionstr, "updateResult");
}

bool TApi::StopSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr) {
  return s::Action(Http().StopSharedPackageList(aSharedNew), exceptionstr, "updateResult");
}

// Pushing on is part of this same call, through IsPush in the record, and has no method of its own
// here.
bool TApi::AuditSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr) {
  return s::Action(Http().AuditSharedPackageList(aSharedNew), exceptionstr, "updateResult");
}

bool TApi::AuditPackage(const rAuditInfo& aAuditInfo, QString& exceptionstr) {
  return s::Action(Http().AuditPackage(aAuditInfo), exceptionstr, "updateResult");
}

// As with the package lists, one Boolean stands for all the changes named; a false does not say
// how many of them were decided.
bool TApi::AuditPackageList(const rAuditInfoLst& aAuditInfoList, QString& exceptionstr) {
  return s::Action(Http().AuditPackageList(aAuditInfoList), exceptionstr, "updateResult");
}

bool TApi::SetPackageSharedState(const rAuditPackage& aAuditInfo, QString& exceptionstr) {
  return s::Action(Http().SetPackageSharedState(aAuditInfo), exceptionstr, "updateResult");
}

bool TApi::SetPackageSharedStateList(const rAuditPackageList& aAuditInfoList, QString& exceptionstr) {
  return s::Action(Http().SetPackageSharedStateList(aAuditInfoList), exceptionstr, "updateResult");
}

// Only the server's "updateResult" decides the outcome; a share ID that does not exist is not
// caught on this side.
bool TApi::DeleteSharedPackage(qint64 SharedID, QString& exceptionstr) {
  return s::Action(Http().DeleteSharedPackage(SharedID), exceptionstr, "updateResult");
}

bool TApi::GetSharedInfoByPackageID(qint64 PackageId, rAuditPackage& data, QString& exceptionstr) {
  // A package that was never shared answers null: success, data as it was.
  return s::Read(Http().GetSharedInfoByPackageID(PackageId), exceptionstr, [&](const Json& r) {
    // Null and the empty text both pass, while a missing member or an array fails with
    // kBadReplyMessage. As a package without a share also returns true, a caller who must tell the
    // cases apart can set data.ChangeID to 0 before the call and look at it afterwards.
    if (!s::IsRecord(r, "sharedInfo")) return false;
    ReadFields(qjson::Member(r, "sharedInfo"), data, {&kShareRecord});
    return true;
  });
}

// The server applies the filters and the paging; the reply's rows are taken as they come, with no
// second filter on this side.
bool TApi::GetSharedList(const rSharedPackageList& aParam, rAuditList& data, rPageInfo& vPageInfo,
                         QString& exceptionstr) {
  return ReadShareList(Http().GetSharedList(aParam), data, vPageInfo, exceptionstr);
}

// Fills the same out-types as GetSharedList, so a result does not show which of the two calls it
// came from.
bool TApi::GetAuditPackageList(const rSharedPackageList& aParam, rAuditList& data, rPageInfo& vPageInfo,
                               QString& exceptionstr) {
  return ReadShareList(Http().GetAuditPackageList(aParam), data, vPageInfo, exceptionstr);
}

// Fetches the decisions on one change, without the paging or package rows of the share lists. With
// Silent, an empty reply leaves exceptionstr as it was, so a text from an earlier call would still
// be there; clear it first. A reply that has content but lacks "auditList" still sets
// kBadReplyMessage.
bool TApi::GetAuditList(qint64 aChangeID, lAuditInfo& vAuditInfo, QString& exceptionstr) {
  return s::ReadListOf(Http().GetAuditList(aChangeID), exceptionstr, "auditList", vAuditInfo, {&kDecision},
                       TEmptyReply::Silent);
}

}  // namespace UApiIntf_Ruv
