// The dictionaries every window uses (publishers, subjects, grades), the catalogue tree that
// administrators edit, and the subject/grade pairs that teachers teach and reviewers audit.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::TBody;
using apifields::TFields;
using qjson::Json;

// Publishers, subjects, grades and catalogue entries all arrive as the same kind of row, so this
// one table reads four lists. A change here affects all of them.
const TFields<rCatalog> kCatalog = {
    {"entry_id", &rCatalog::entry_id},
    {"entry_name", &rCatalog::entry_name},
    {"parent_entry_id", &rCatalog::parent_entry_id},
    {"entry_desc", &rCatalog::entry_desc},
    {"entry_type", &rCatalog::entry_type},
    {"entry_no", &rCatalog::entry_no},
};

// Reads both the teaching pairs and the audit pairs. PairArray writes the same three names by
// hand, so a renamed member must be changed there too.
const TFields<rTeacherList> kPair = {
    {"TeacherID", &rTeacherList::TeacherID},
    {"SubjectID", &rTeacherList::SubjectID},
    {"GradeID", &rTeacherList::GradeID},
};

// These two post a bare JSON array, one object per pair, not an object around it.
template <class R>
QByteArray PairArray(const QList<R>& pairs) {
  // Starting from an explicit array matters for an empty list: the body is then an empty array,
  // not a JSON null.
  Json arr = Json::array();
  // The template needs no more from R than the three ID members, which is why teaching and audit
  // pairs can share it. Order and duplicates pass through as given: pairs (12, 3, 7) and (12, 3,
  // 8) become two objects, both carrying "TeacherID" 12.
  for (const R& p : pairs) {
    Json e = Json::object();
    e["TeacherID"] = p.TeacherID;
    e["SubjectID"] = p.SubjectID;
    e["GradeID"] = p.GradeID;
    // The object is rebuilt on the next turn of the loop, so it can be moved into the array
    // instead of copied.
    arr.push_back(std::move(e));
  }
  return qjson::Dump(arr);
}

}  // namespace

namespace UApiHttp_Ruv {

QString THttpObj::GetPressList() {
  return Post("TirvCatalog/GetPressList", TBody::Empty());
}
QString THttpObj::GetSubjectList() {
  return Post("TirvCatalog/GetSubjectList", TBody::Empty());
}
QString THttpObj::GetGradeList() {
  return Post("TirvCatalog/GetGradeList", TBody::Empty());
}

QString THttpObj::GetCatalogList(qint64 catalogPID) {
  // The parent is passed as "catalogPID", although the rows that come back name their own parent
  // "parent_entry_id".
  return Post("TirvCatalog/GetCatalogList", TBody().Num("catalogPID", catalogPID));
}

QString THttpObj::AddCatalog(const rCatalog& c) {
  // entry_id is left out, because the ID of a new entry comes from the reply; see
  // TApi::AddCatalog.
  return Post("TirvCatalog/AddCatalog", TBody()
                                            .Str("entry_name", c.entry_name)
                                            .Num("parent_entry_id", c.parent_entry_id)
                                            .Str("entry_desc", c.entry_desc)
                                            .Num("entry_type", c.entry_type)
                                            .Num("entry_no", c.entry_no));
}

QString THttpObj::UpdateCatalog(const rCatalog& c) {
  // All six fields are handed over with no test for what changed, so the caller should start from
  // the entry as it was read and alter that.
  return Post("TirvCatalog/UpdateCatalog", TBody()
                                               .Num("entry_id", c.entry_id)
                                               .Str("entry_name", c.entry_name)
                                               .Num("parent_entry_id", c.parent_entry_id)
                                               .Str("entry_desc", c.entry_desc)
                                               .Num("entry_type", c.entry_type)
                                               .Num("entry_no", c.entry_no));
}

QString THttpObj::DeleteCatalog(qint64 catalogID) {
  return Post("TirvCatalog/DeleteCatalog", TBody().Num("catalogID", catalogID));
}

QString THttpObj::GetTeacherInfoList(qint64 teacherID) {
  return Post("Teacher/GetTeacherInfoList", TBody().Num("teacherID", teacherID));
}

QString THttpObj::GetTeacherAuditInfoList(qint64 teacherID) {
  return Post("Teacher/GetTeacherAuditInfoList", TBody().Num("teacherID", teacherID));
}

QString THttpObj::UpdateTeacherInfo(const lTeacherInfo& alTeacherInfo) {
  // Post takes a TBody, which is built from named members, so the bare array goes through
  // SendRequest and the full address has to be put together here. The teacher is named inside the
  // pairs alone: an empty list produces a body with no teacher in it, whereas EmptyTeacherInfo
  // carries the teachers separately.
  return SendRequest(RuvApiUrl + QStringLiteral("Teacher/UpdateTeacherInfo"), PairArray(alTeacherInfo));
}

QString THttpObj::UpdateTeacherAuditInfo(const lAuditInfoList& aAuditInfoList) {
  return SendRequest(RuvApiUrl + QStringLiteral("Teacher/UpdateTeacherAuditInfo"), PairArray(aAuditInfoList));
}

// The ID list travels as the caller's text, under "TeacherID".
QString THttpObj::EmptyTeacherInfo(const rTeacherEmptyParam& p) {
  return Post("Teacher/EmptyTeacherInfo",
              TBody().Str("TeacherID", p.TeacherIDList).Num("EmptyType", p.EmptyType));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

using namespace strict;

bool TApi::GetPressList(lCatalog& data, QString& exceptionstr) {
  // The reply member is "catalogList" for the three dictionaries and for the catalogue tree alike;
  // what tells them apart is the request path.
  return ReadListOf(Http().GetPressList(), exceptionstr, "catalogList", data, {&kCatalog});
}

bool TApi::GetSubjectList(lCatalog& data, QString& exceptionstr) {
  return ReadListOf(Http().GetSubjectList(), exceptionstr, "catalogList", data, {&kCatalog});
}

bool TApi::GetGradeList(lCatalog& data, QString& exceptionstr) {
  return ReadListOf(Http().GetGradeList(), exceptionstr, "catalogList", data, {&kCatalog});
}

bool TApi::GetCatalogList(qint64 catalogPID, lCatalog& data, QString& exceptionstr) {
  return ReadListOf(Http().GetCatalogList(catalogPID), exceptionstr, "catalogList", data, {&kCatalog});
}

qint64 TApi::AddCatalog(rCatalog& newCatalog, QString& exceptionstr) {
  // Returns the ID found under "catalogID". newCatalog is not modified, so its entry_id still has
  // to be set by the caller if it is needed later.
  return strict::Creation(Http().AddCatalog(newCatalog), exceptionstr, "catalogID");
}

bool TApi::UpdateCatalog(rCatalog& editCatalog, QString& exceptionstr) {
  return strict::Action(Http().UpdateCatalog(editCatalog), exceptionstr, "updateResult");
}

bool TApi::DeleteCatalog(qint64 catalogID, QString& exceptionstr) {
  // Catalogue changes report under "updateResult" with a small u, the teacher calls below under
  // "UpdateResult". Keep each spelling with its own calls.
  return strict::Action(Http().DeleteCatalog(catalogID), exceptionstr, "updateResult");
}

bool TApi::GetTeacherInfoList(qint64 teacherID, lTeacherList& data, QString& exceptionstr) {
  return ReadListOf(Http().GetTeacherInfoList(teacherID), exceptionstr, "teacherInfoList", data, {&kPair});
}

// The audit pairs come under the same member as the teaching pairs.
bool TApi::GetTeacherAuditInfoList(qint64 teacherID, lAuditInfoList& data, QString& exceptionstr) {
  return ReadListOf(Http().GetTeacherAuditInfoList(teacherID), exceptionstr, "teacherInfoList", data,
                    {&kPair});
}

bool TApi::UpdateTeacherInfo(lTeacherInfo& alTeacherInfo, QString& exceptionstr) {
  return strict::Action(Http().UpdateTeacherInfo(alTeacherInfo), exceptionstr, "UpdateResult");
}

bool TApi::UpdateTeacherAuditInfo(lAuditInfoList& aAuditInfoList, QString& exceptionstr) {
  return strict::Action(Http().UpdateTeacherAuditInfo(aAuditInfoList), exceptionstr, "UpdateResult");
}

bool TApi::EmptyTeacherInfo(rTeacherEmptyParam& aEmptyParam, bool& bDel, QString& exceptionstr) {
  // The outcome is given twice, in bDel and as the return value, and the two are equal on every
  // path. bDel is overwritten on failure as well, so it holds no leftover from an earlier call.
  bDel = strict::Action(Http().EmptyTeacherInfo(aEmptyParam), exceptionstr, "UpdateResult");
  return bDel;
}

}  // namespace UApiIntf_Ruv
