// Lesson-plan and package templates: entries as JSON text inside a string, applicability ranges,
// sharing with a department. The rights are the ones the template windows check, so that a client
// that skips its checks gets no further: changing needs the creator (and an administrator once the
// template is shared), sharing an administrator, stopping a share the creator who is an
// administrator, deleting a shared template its creator and an unshared one its creator or an
// administrator. An administrator's extra sight, sharing and deleting reach only the templates
// whose creator lies in the departments it manages; a share once set is changed only from the
// department it was shared with or above.
#include "LessonRest.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

const QString kNoTemplate = QStringLiteral("模板不存在。");
const QString kBadContent = QStringLiteral("模板内容格式不正确。");

// The entries text strictly: an array of objects with a text "Topic" and a numeric "TemplateID".
std::optional<QString> Entries(const Json& body) {
  const Json& v = qjson::Member(body, "TemplateContent");
  if (!v.is_string()) return std::nullopt;
  const Json parsed = Json::parse(v.get<std::string>(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  for (const Json& e : parsed)
    if (!qjson::Member(e, "Topic").is_string() || !qjson::ExactInt(qjson::Member(e, "TemplateID")))
      return std::nullopt;
  return QString::fromStdString(parsed.dump());
}

struct TRange {
  qint64 grade, subject, lesson;
};

std::optional<QList<TRange>> Ranges(const Json& body) {
  const Json& v = qjson::Member(body, "RangeList");
  if (!v.is_array()) return std::nullopt;
  QList<TRange> out;
  for (const Json& e : v) {
    for (const char* k : {"GradeID", "SubjectID", "LessonID"})
      if (!qjson::ExactInt(qjson::Member(e, k))) return std::nullopt;
    out << TRange{IntMember(e, "GradeID"), IntMember(e, "SubjectID"), IntMember(e, "LessonID")};
  }
  return out;
}

bool WriteRanges(TStore& s, qint64 id, const QList<TRange>& ranges) {
  if (!s.Exec(QStringLiteral("DELETE FROM RuvTemplateRange WHERE TemplateID = ?"), {id})) return false;
  for (const TRange& r : ranges)
    if (!s.Exec(
            QStringLiteral(
                "INSERT INTO RuvTemplateRange (TemplateID, GradeID, SubjectID, LessonID) VALUES (?,?,?,?)"),
            {id, r.grade, r.subject, r.lesson}))
      return false;
  return true;
}

const QString kNeedAdmin = QStringLiteral("此操作需要管理员权限。");
const QString kOwnDeptOnly = QStringLiteral("只能共享到本单位。");

// The administrator of the template windows: the third character of the role text is "1".
bool TemplateAdmin(TStore& s, qint64 userId) {
  const QString power =
      s.Scalar(QStringLiteral("SELECT UserPower FROM RuvUser WHERE UserID = ?"), {userId}).toString();
  return power.size() >= 3 && power.at(2) == QLatin1Char('1');
}

bool IsCreator(const TRow& t, qint64 userId) {
  return t.value("TeacherID").toLongLong() == userId;
}

// The creator's own template, or one whose creator lies in the departments the user manages.
bool InReach(TStore& s, qint64 userId, const TRow& t) {
  return IsCreator(t, userId) || ManagesCreatorOf(s, userId, t);
}

bool IsShared(const TRow& t) {
  return t.value("ShareDeptID").toLongLong() > 0;
}

Json Save(TCall& call, bool create) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  const auto entries = Entries(b);
  const auto ranges = Ranges(b);
  if (!entries || !ranges) return RuvFail(kBadContent);
  const int type = int(IntMember(b, "TemplateType"));
  if (type != 1 && type != 2) return RuvFail(QStringLiteral("模板类型不正确。"));
  if (qjson::Text(b, "Name").trimmed().isEmpty()) return RuvFail(QStringLiteral("请输入模板名称。"));
  qint64 id = IntMember(b, "ID");
  if (!create) {
    const TRow t = TemplateRow(s, id);
    if (t.isEmpty()) return RuvFail(kNoTemplate);
    if (!IsCreator(t, call.userId)) return RuvFail(kNotCreator, QStringLiteral("Forbidden"));
    if (IsShared(t) && !TemplateAdmin(s, call.userId))
      return RuvFail(kNeedAdmin, QStringLiteral("Forbidden"));
  }
  const bool ok = s.Transaction([&] {
    if (create) {
      if (!s.Exec(
              QStringLiteral(
                  "INSERT INTO RuvTemplate (TeacherID, UserName, Name, TemplateType, CreateTime, LastTime, "
                  "TemplateContent, ShareRange) VALUES (?,?,?,?,?,?,?,?)"),
              {call.userId, RealName(s, call.userId), qjson::Text(b, "Name"), type, Now(), Now(), *entries,
               IntMember(b, "ShareRange")},
              &id))
        return false;
    } else if (!s.Exec(QStringLiteral("UPDATE RuvTemplate SET Name = ?, TemplateType = ?, LastTime = ?, "
                                      "TemplateContent = ?, "
                                      "ShareRange = ? WHERE ID = ?"),
                       {qjson::Text(b, "Name"), type, Now(), *entries, IntMember(b, "ShareRange"), id})) {
      return false;
    }
    return WriteRanges(s, id, *ranges);
  });
  if (!ok) return RuvFail(s.LastError());
  return create ? IdReply("templateID", id) : Result("updateResult", true);
}

bool DeleteOne(TStore& s, qint64 id) {
  return s.Exec(QStringLiteral("DELETE FROM RuvTemplateRange WHERE TemplateID = ?"), {id}) &&
         s.Exec(QStringLiteral("DELETE FROM RuvTemplate WHERE ID = ?"), {id});
}

Json Delete(TCall& call, const QList<qint64>& ids) {
  TStore& s = call.ctx->store;
  const bool admin = TemplateAdmin(s, call.userId);
  for (qint64 id : ids) {
    const TRow t = TemplateRow(s, id);
    if (t.isEmpty()) return RuvFail(kNoTemplate);
    if (IsCreator(t, call.userId)) continue;
    if (IsShared(t) || !admin || !InReach(s, call.userId, t))
      return RuvFail(kNotCreator, QStringLiteral("Forbidden"));
  }
  return Result("updateResult", s.Transaction([&] {
    for (qint64 id : ids)
      if (!DeleteOne(s, id)) return false;
    return true;
  }));
}

const QString kShareSetAbove = QStringLiteral("该模板的共享由您管理范围以外的单位设定，不能更改。");

// Why the user may not set the template's share to dept (0 withdraws it), or nothing. An unshared
// template is shared by an administrator that has it in reach, with its own department; a share
// is withdrawn by its creator as an administrator. Once shared, the share belongs to the
// department it was shared with: only an administrator whose managed departments hold that
// department changes it, so that nobody below takes a template from the other schools a county
// or a city administrator shared it with. Every route that changes a template's share asks here.
std::optional<Json> ShareChangeRefusal(TStore& s, qint64 userId, const TRow& t, qint64 dept) {
  const bool admin = TemplateAdmin(s, userId);
  if (dept > 0) {
    // Sight through a share from above is no reach: only the administrator's own templates and
    // those of the departments it manages are its to share.
    if (!admin || !InReach(s, userId, t)) return RuvFail(kNeedAdmin, QStringLiteral("Forbidden"));
  } else {
    if (!IsCreator(t, userId)) return RuvFail(kNotCreator, QStringLiteral("Forbidden"));
    if (!admin) return RuvFail(kNeedAdmin, QStringLiteral("Forbidden"));
  }
  if (IsShared(t) && !DeptWithin(s, t.value("ShareDeptID").toLongLong(), ManagedDept(s, userId)))
    return RuvFail(kShareSetAbove, QStringLiteral("Forbidden"));
  if (dept > 0 && dept != UserDept(s, userId)) return RuvFail(kOwnDeptOnly, QStringLiteral("Forbidden"));
  return std::nullopt;
}

Json UpdateShareRange(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow t = TemplateRow(s, IntMember(call.body, "ID"));
  if (t.isEmpty()) return RuvFail(kNoTemplate);
  const qint64 dept = IntMember(call.body, "ShareDeptID");
  if (dept < 0 || (dept > 0 && DeptName(s, dept).isEmpty()))
    return RuvFail(QStringLiteral("共享的单位不存在。"));
  if (auto refused = ShareChangeRefusal(s, call.userId, t, dept)) return *refused;
  return Result("updateResult",
                s.Exec(QStringLiteral("UPDATE RuvTemplate SET ShareDeptID = ?, LastTime = ? WHERE ID = ?"),
                       {dept, Now(), t.value("ID")}));
}

// A range names its template in "ID", which is how the list's ranges find their templates.
Json RangeJson(const TRow& r) {
  Json e = Json::object();
  e["ID"] = r.value("TemplateID").toLongLong();
  for (const char* k : {"GradeID", "SubjectID", "LessonID"}) e[k] = r.value(QLatin1String(k)).toLongLong();
  return e;
}

TRows RangesOf(TStore& s, qint64 id) {
  return s.Query(QStringLiteral("SELECT * FROM RuvTemplateRange WHERE TemplateID = ? ORDER BY ID"), {id});
}

Json TemplateJson(TStore& s, const TRow& t) {
  Json e = Json::object();
  for (const char* k : {"ID", "TeacherID", "UserName", "Name", "TemplateType", "CreateTime", "LastTime",
                        "TemplateContent", "ShareRange", "ShareDeptID"})
    e[k] = ColumnValue(t.value(QLatin1String(k)));
  e["ShareDeptName"] = qjson::Str(DeptName(s, t.value("ShareDeptID").toLongLong()));
  return e;
}

bool Fits(qint64 asked, qint64 has) {
  return asked <= 0 || has == 0 || has == asked;
}

Json List(TCall& call) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  if (IntMember(b, "TeacherID") != call.userId) return RuvFail(kNotYours);
  const bool asAdmin = IntMember(b, "Range") == 2 && IsAnyAdmin(s, call.userId);
  const int type = int(IntMember(b, "TemplateType"));
  const qint64 grade = IntMember(b, "GradeID"), subject = IntMember(b, "SubjectID"),
               lesson = IntMember(b, "LessonID");
  Json list = Json::array(), all = Json::array();
  for (const TRow& t :
       s.Query(QStringLiteral("SELECT * FROM RuvTemplate WHERE TemplateType = ? ORDER BY ID"), {type})) {
    if (!CanSeeTemplate(s, call.userId, t, asAdmin)) continue;
    const TRows ranges = RangesOf(s, t.value("ID").toLongLong());
    // A template without ranges fits everything; otherwise one of its ranges must.
    const bool fits = ranges.isEmpty() || std::any_of(ranges.begin(), ranges.end(), [&](const TRow& r) {
                        return Fits(grade, r.value("GradeID").toLongLong()) &&
                               Fits(subject, r.value("SubjectID").toLongLong()) &&
                               Fits(lesson, r.value("LessonID").toLongLong());
                      });
    if (!fits) continue;
    Json e = TemplateJson(s, t);
    Json own = Json::array();
    for (const TRow& r : ranges) {
      own.push_back(RangeJson(r));
      all.push_back(RangeJson(r));
    }
    // The servers write a template without ranges with an empty text in place of the array.
    e["RangeList"] = ranges.isEmpty() ? Json("") : Json(own.dump());
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["TemplateList"] = list;
  reply["RangeList"] = all;
  return reply;
}

Json Detail(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow t = TemplateRow(s, IntMember(call.body, "templateID"));
  Json reply = RuvOk();
  reply["TemplateDetail"] =
      CanSeeTemplate(s, call.userId, t, IsAnyAdmin(s, call.userId)) ? TemplateJson(s, t) : Json();
  return reply;
}

Json RangeList(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow t = TemplateRow(s, IntMember(call.body, "TemplateID"));
  if (!CanSeeTemplate(s, call.userId, t, IsAnyAdmin(s, call.userId))) return RuvFail(kNoTemplate);
  Json list = Json::array();
  for (const TRow& r : RangesOf(s, t.value("ID").toLongLong())) list.push_back(RangeJson(r));
  Json reply = RuvOk();
  reply["RangeList"] = list;
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // The server's two spellings of the controller, each for its own operations.
  r.Add(QStringLiteral("/RuvAPI/template/CreateTemplate"), TAccess::SignedIn,
        [](TCall& c) { return Save(c, true); });
  // its creator (and an administrator once it is shared)
  r.Add(QStringLiteral("/RuvAPI/template/UpdateTemplate"), TAccess::SignedIn,
        [](TCall& c) { return Save(c, false); });
  // shared: its creator; unshared: its creator or an administrator
  r.Add(QStringLiteral("/RuvAPI/template/DeleteTemplateByID"), TAccess::SignedIn,
        [](TCall& c) { return Delete(c, {IntMember(c.body, "templateID")}); });
  // shared: its creator; unshared: its creator or an administrator
  r.Add(QStringLiteral("/RuvAPI/template/DeleteTemplateList"), TAccess::SignedIn, [](TCall& c) {
    const auto ids = ParseIdList(qjson::Text(c.body, "IDList"));
    return ids ? Delete(c, *ids) : RuvFail(kBadIdList);
  });
  // sharing: an administrator, with its own department; stopping: the creator; once shared, only
  // an administrator whose managed departments hold the department it is shared with
  r.Add(QStringLiteral("/RuvAPI/Template/UpdateTemplateShareRange"), TAccess::SignedIn, UpdateShareRange);
  // signed in: the templates it may see
  r.Add(QStringLiteral("/RuvAPI/Template/GetTemplateList"), TAccess::SignedIn, List);
  // signed in: a template it may see
  r.Add(QStringLiteral("/RuvAPI/Template/GetTemplateDetail"), TAccess::SignedIn, Detail);
  // signed in: a template it may see
  r.Add(QStringLiteral("/RuvAPI/Template/GetTemplateRangeList"), TAccess::SignedIn, RangeList);
}

const bool kRegistered = RegisterFamily({"Templates", 50, nullptr, nullptr, &Routes});

}  // namespace
