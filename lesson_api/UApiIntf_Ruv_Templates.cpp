// Lesson-plan and package templates: entries, applicability ranges and sharing. The entries
// travel as JSON text inside a string, and so do the ranges of each listed template; the paths
// keep the server's two spellings of the controller ("template/" and "Template/").
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::ReadFields;
using apifields::ReadList;
using apifields::RecordArray;
using apifields::TBody;
using apifields::TFields;
using qjson::Json;
namespace s = UApiIntf_Ruv::strict;

// Serves both directions: TemplateBody writes ranges with it and the reading methods fill them
// from it, so a change here alters requests and replies together.
const TFields<rTemplateRange> kRange = {
    {"ID", &rTemplateRange::ID},
    {"GradeID", &rTemplateRange::GradeID},
    {"SubjectID", &rTemplateRange::SubjectID},
    {"LessonID", &rTemplateRange::LessonID},
};

// Also used both for writing and for reading, here for the entries that travel as text.
const TFields<rTemplateContent> kEntry = {
    {"Topic", &rTemplateContent::Topic},
    {"TemplateID", &rTemplateContent::TemplateID},
};

// Used for reading only; TemplateBody names its members one by one. A new field that has to be
// saved as well needs a line in both places. The nested entries and ranges are missing here
// because ReadTemplate handles them apart.
const TFields<rTemplate> kTemplate = {
    {"ID", &rTemplate::ID},
    {"TeacherID", &rTemplate::TeacherID},
    {"TemplateType", &rTemplate::TemplateType},
    {"ShareRange", &rTemplate::ShareRange},
    {"ShareDeptID", &rTemplate::ShareDeptID},
    {"UserName", &rTemplate::UserName},
    {"Name", &rTemplate::Name},
    {"CreateTime", &rTemplate::CreateTime},
    {"LastTime", &rTemplate::LastTime},
    {"ShareDeptName", &rTemplate::ShareDeptName},
};

// Builds the body for creation and update, which differ only in the leading "ID". "ShareDeptID" is
// not part of it; that value is saved through UpdateTemplateShareRange.
TBody TemplateBody(const rTemplate& t, bool withId) {
  TBody body;
  if (withId) body.Num("ID", t.ID);
  body.Num("TeacherID", t.TeacherID)
      .Str("UserName", t.UserName)
      .Str("Name", t.Name)
      .Num("TemplateType", t.TemplateType);
  // The entries are turned into text first, while the ranges below go as a real array. With both
  // lists empty, "TemplateContent" is the two-character string [] and "RangeList" is an empty JSON
  // array.
  body.Str("TemplateContent", qjson::DumpText(RecordArray(t.TemplateContent, {&kEntry})));
  body.Num("ShareRange", t.ShareRange);
  body.Value("RangeList", RecordArray(t.RangeList, {&kRange}));
  return body;
}

// A JSON array held as text inside a string member; nullopt when the text is no array. A null
// member or an empty text is an empty array.
std::optional<Json> NestedArray(const Json& v) {
  // Must come before the string test: a null is not a string and would otherwise count as broken.
  if (v.is_null() || qjson::IsEmptyText(v)) return Json::array();
  // An array sent directly, not wrapped in a string, is refused here as well.
  if (!v.is_string()) return std::nullopt;
  const std::string text = v.get<std::string>();
  // The last argument turns exceptions off, so malformed text comes back as a discarded value.
  // Well-formed text can still be wrong: {"a":1} parses, but is an object and gives nullopt.
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  return parsed;
}

// One template object; false (rec untouched) when a nested text is no JSON array.
bool ReadTemplate(const Json& obj, rTemplate& rec, bool withRanges) {
  // Both nested texts are parsed before the first write to rec; moving ReadFields above the check
  // would leave a half-filled record on failure.
  const auto entries = NestedArray(qjson::Member(obj, "TemplateContent"));
  std::optional<Json> ranges;
  if (withRanges) ranges = NestedArray(qjson::Member(obj, "RangeList"));
  // Without withRanges the empty optional only means that the ranges were not asked for, so it
  // counts as an error only when they were.
  if (!entries || (withRanges && !ranges)) return false;
  ReadFields(obj, rec, {&kTemplate});
  // ReadList takes its array from a named member of an object, so the parsed arrays are hung into
  // a temporary object under the names "e" and "r".
  Json holder = Json::object();
  holder["e"] = *entries;
  ReadList(holder, "e", rec.TemplateContent, {&kEntry});
  // When ranges are not wanted, rec.RangeList keeps what it held before.
  if (withRanges) {
    holder["r"] = *ranges;
    ReadList(holder, "r", rec.RangeList, {&kRange});
  }
  return true;
}

}  // namespace

namespace UApiHttp_Ruv {

QString THttpObj::CreateTemplate(const rTemplate& t) {
  return Post("template/CreateTemplate", TemplateBody(t, false));
}

QString THttpObj::UpdateTemplate(const rTemplate& t) {
  return Post("template/UpdateTemplate", TemplateBody(t, true));
}

QString THttpObj::DeleteTemplateByID(qint64 templateID) {
  return Post("template/DeleteTemplateByID", TBody().Num("templateID", templateID));
}

// The ids go as one ready-made text, not as a list of numbers; the caller has to put them into the
// form the server expects.
QString THttpObj::DeleteTemplateList(const rTemplateList& l) {
  return Post("template/DeleteTemplateList", TBody().Str("IDList", l.IDList));
}

// Sends the department only. A changed ShareRange goes out with UpdateTemplate instead.
QString THttpObj::UpdateTemplateShareRange(const rTemplate& t) {
  return Post("Template/UpdateTemplateShareRange", TBody().Num("ID", t.ID).Num("ShareDeptID", t.ShareDeptID));
}

QString THttpObj::GetTemplateList(const rTemplateType& p) {
  return Post("Template/GetTemplateList", TBody()
                                              .Num("TemplateType", p.TemplateType)
                                              .Num("TeacherID", p.TeacherID)
                                              .Num("DeptID", p.DeptID)
                                              .Num("Range", p.Range)
                                              .Num("GradeID", p.GradeID)
                                              .Num("SubjectID", p.SubjectID)
                                              .Num("LessonID", p.LessonID));
}

QString THttpObj::GetTemplateDetail(qint64 templateID) {
  return Post("Template/GetTemplateDetail", TBody().Num("templateID", templateID));
}

QString THttpObj::GetTemplateRangeList(qint64 TemplateID) {
  return Post("Template/GetTemplateRangeList", TBody().Num("TemplateID", TemplateID));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

// The new id is looked for under "templateID", not under "ID" as in the task creations.
qint64 TApi::CreateTemplate(rTemplate& newTemplate, QString& exceptionstr) {
  return s::Creation(Http().CreateTemplate(newTemplate), exceptionstr, "templateID");
}

bool TApi::UpdateTemplate(rTemplate& editTemplate, QString& exceptionstr) {
  return s::Action(Http().UpdateTemplate(editTemplate), exceptionstr, "updateResult");
}

// Both template deletions report under "updateResult", unlike the task deletions with their
// "deleteResult".
bool TApi::DeleteTemplateByID(qint64 templateID, QString& exceptionstr) {
  return s::Action(Http().DeleteTemplateByID(templateID), exceptionstr, "updateResult");
}

bool TApi::DeleteTemplateList(const rTemplateList& ltemplate, QString& exceptionstr) {
  return s::Action(Http().DeleteTemplateList(ltemplate), exceptionstr, "updateResult");
}

bool TApi::UpdateTemplateShareRange(rTemplate& editTemplate, QString& exceptionstr) {
  return s::Action(Http().UpdateTemplateShareRange(editTemplate), exceptionstr, "updateResult");
}

bool TApi::ReadTemplateList(const Json& r, rTempList& data) {
  if (!s::IsList(r, "TemplateList") || !s::IsList(r, "RangeList")) return false;
  // Read into a copy: a broken nested text fails the whole reply and leaves data as it was.
  const Json& arr = qjson::Member(r, "TemplateList");
  rTempList out = data;
  // A "TemplateList" that passed the check above without being an array counts as zero templates,
  // which empties the list.
  const qsizetype n = arr.is_array() ? qsizetype(arr.size()) : 0;
  // Sized first so that each index in the loop has a record to fill: five old templates and a
  // reply with three leave three.
  out.List.resize(n);
  for (qsizetype i = 0; i < n; ++i)
    if (!ReadTemplate(arr[size_t(i)], out.List[i], true)) return false;
  // These are the ranges beside the list, sent as a real array. They are separate from the ranges
  // inside a template, which arrive as text.
  ReadList(r, "RangeList", out.TemplateRange, {&kRange});
  // The only write to data, reached once all templates have been read.
  data = out;
  return true;
}

bool TApi::GetTemplateList(const rTemplateType& TemplateListParam, rTempList& data, QString& exceptionstr) {
  return s::Read(Http().GetTemplateList(TemplateListParam), exceptionstr,
                 [&](const Json& r) { return ReadTemplateList(r, data); });
}

// True does not prove that a template was found, since a null detail also gives true. A missing
// member, a detail that is no object or a broken nested text counts as failure. In all these cases
// data stays as it was.
bool TApi::GetTemplateDetail(qint64 templateID, rTemplate& data, QString& exceptionstr) {
  return s::Read(Http().GetTemplateDetail(templateID), exceptionstr, [&](const Json& r) {
    if (!qjson::Has(r, "TemplateDetail")) return false;
    const Json& detail = qjson::Member(r, "TemplateDetail");
    if (detail.is_null()) return true;  // no such template: data as it was
    if (!detail.is_object()) return false;
    rTemplate out = data;
    // Ranges are not read from this reply, so data.RangeList keeps its old content;
    // GetTemplateRangeList fetches them separately.
    if (!ReadTemplate(detail, out, false)) return false;
    data = out;
    return true;
  });
}

bool TApi::GetTemplateRangeList(qint64 TemplateID, lTemplateRange& data, QString& exceptionstr) {
  return s::ReadListOf(Http().GetTemplateRangeList(TemplateID), exceptionstr, "RangeList", data, {&kRange});
}

}  // namespace UApiIntf_Ruv
