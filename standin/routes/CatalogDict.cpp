// The dictionaries (publishers, subjects, grades), the catalogue tree that administrators edit,
// and the teaching and audit pairs of teachers.
#include <QSet>

#include "LessonBase.h"

namespace {

using namespace standin;
using namespace standin::lessonbase;

void Schema(TStore& store) {
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS RuvDictionary (Dict TEXT NOT NULL, entry_id INTEGER NOT NULL, entry_name "
      "TEXT NOT "
      "NULL, parent_entry_id INTEGER NOT NULL DEFAULT 0, entry_desc TEXT NOT NULL DEFAULT '', entry_type "
      "INTEGER NOT "
      "NULL DEFAULT 0, entry_no INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (Dict, entry_id));"
      "CREATE TABLE IF NOT EXISTS RuvCatalog (entry_id INTEGER PRIMARY KEY, entry_name TEXT NOT NULL,"
      " parent_entry_id INTEGER NOT NULL DEFAULT 0, entry_desc TEXT NOT NULL DEFAULT '',"
      " entry_type INTEGER NOT NULL DEFAULT 0, entry_no INTEGER NOT NULL DEFAULT 0);"));
}

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  auto dict = [&](const char* name, const QStringList& entries, int type) {
    for (int i = 0; i < entries.size(); ++i)
      s.Exec(QStringLiteral(
                 "INSERT INTO RuvDictionary (Dict, entry_id, entry_name, entry_desc, entry_type, entry_no) "
                 "VALUES (?,?,?,?,?,?)"),
             {QLatin1String(name), i + 1, entries[i], entries[i], type, i + 1});
  };
  dict("press", {"人民教育出版社", "北京师范大学出版社", "外语教学与研究出版社", "江苏凤凰教育出版社"}, 1);
  dict("subject", {"语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理", "道德与法治", "科学"}, 2);
  dict("grade",
       {"一年级", "二年级", "三年级", "四年级", "五年级", "六年级", "七年级", "八年级", "九年级", "高一",
        "高二", "高三"},
       3);
  struct C {
    qint64 id, parent;
    const char* name;
    int type, no;
  };
  const C catalog[] = {
      {1, 0, "小学", 1, 1},      {2, 0, "初中", 1, 2},      {3, 0, "高中", 1, 3},
      {21, 2, "初中语文", 2, 1}, {22, 2, "初中数学", 2, 2}, {23, 2, "初中英语", 2, 3},
      {221, 22, "代数", 3, 1},   {222, 22, "几何", 3, 2},   {11, 1, "小学语文", 2, 1},
      {12, 1, "小学数学", 2, 2}, {31, 3, "高中数学", 2, 1},
  };
  for (const C& c : catalog)
    s.Exec(QStringLiteral(
               "INSERT INTO RuvCatalog (entry_id, entry_name, parent_entry_id, entry_desc, entry_type, "
               "entry_no) VALUES (?,?,?,?,?,?)"),
           {c.id, QString::fromUtf8(c.name), c.parent, QString(), c.type, c.no});
}

Json Entries(const TRows& rows) {
  Json list = Json::array();
  for (const TRow& r : rows) {
    Json e = Json::object();
    e["entry_id"] = r.value("entry_id").toLongLong();
    e["entry_name"] = qjson::Str(r.value("entry_name").toString());
    e["parent_entry_id"] = r.value("parent_entry_id").toLongLong();
    e["entry_desc"] = qjson::Str(r.value("entry_desc").toString());
    e["entry_type"] = r.value("entry_type").toLongLong();
    e["entry_no"] = r.value("entry_no").toLongLong();
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["catalogList"] = list;
  return reply;
}

THandler Dictionary(const char* dict) {
  return [dict](TCall& call) {
    return Entries(call.ctx->store.Query(
        QStringLiteral("SELECT * FROM RuvDictionary WHERE Dict = ? ORDER BY entry_no, entry_id"),
        {QLatin1String(dict)}));
  };
}

// 0 or less: the whole tree; otherwise the entries right below the parent.
Json GetCatalogList(TCall& call) {
  const qint64 pid = IntMember(call.body, "catalogPID");
  TStore& s = call.ctx->store;
  return Entries(
      pid > 0
          ? s.Query(QStringLiteral("SELECT * FROM RuvCatalog WHERE parent_entry_id = ? ORDER BY "
                                   "entry_no, entry_id"),
                    {pid})
          : s.Query(QStringLiteral("SELECT * FROM RuvCatalog ORDER BY parent_entry_id, entry_no, entry_id")));
}

QList<qint64> CatalogSubtree(TStore& s, qint64 root) {
  QList<qint64> ids;
  if (s.Scalar(QStringLiteral("SELECT entry_id FROM RuvCatalog WHERE entry_id = ?"), {root}).isValid())
    ids << root;
  for (qsizetype i = 0; i < ids.size(); ++i)
    for (const TRow& r :
         s.Query(QStringLiteral("SELECT entry_id FROM RuvCatalog WHERE parent_entry_id = ?"), {ids[i]}))
      ids << r.value("entry_id").toLongLong();
  return ids;
}

// The name is needed; the parent is 0 or an entry that is not the entry itself or below it.
std::optional<Json> BadEntry(TStore& s, const Json& e, qint64 self) {
  if (qjson::Text(e, "entry_name").trimmed().isEmpty()) return RuvFail(QStringLiteral("编目名称不能为空。"));
  const qint64 parent = IntMember(e, "parent_entry_id");
  if (parent == 0) return std::nullopt;
  if (!s.Scalar(QStringLiteral("SELECT entry_id FROM RuvCatalog WHERE entry_id = ?"), {parent}).isValid() ||
      (self > 0 && CatalogSubtree(s, self).contains(parent)))
    return RuvFail(QStringLiteral("上级编目无效。"));
  return std::nullopt;
}

QVariantList EntryValues(const Json& e) {
  return {qjson::Text(e, "entry_name"), IntMember(e, "parent_entry_id"), qjson::Text(e, "entry_desc"),
          IntMember(e, "entry_type"), IntMember(e, "entry_no")};
}

Json AddCatalog(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  if (auto bad = BadEntry(s, call.body, 0)) return *bad;
  qint64 id = 0;
  s.Exec(
      QStringLiteral("INSERT INTO RuvCatalog (entry_name, parent_entry_id, entry_desc, entry_type, entry_no) "
                     "VALUES (?,?,?,?,?)"),
      EntryValues(call.body), &id);
  TouchUpdateTime(s, "ta_ruv_catalog");
  Json reply = RuvOk();
  reply["catalogID"] = id;
  return reply;
}

Json UpdateCatalog(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, "entry_id");
  if (auto bad = BadEntry(s, call.body, id)) return *bad;
  QVariantList v = EntryValues(call.body);
  v << id;
  const bool ok =
      ExecChanged(s,
                  QStringLiteral("UPDATE RuvCatalog SET entry_name = ?, parent_entry_id = ?, "
                                 "entry_desc = ?, entry_type = ?, entry_no = ? WHERE entry_id = ?"),
                  v);
  if (ok) TouchUpdateTime(s, "ta_ruv_catalog");
  return Result("updateResult", ok);
}

// An entry with entries below it stays: they go first.
Json DeleteCatalog(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, "catalogID");
  if (s.Scalar(QStringLiteral("SELECT entry_id FROM RuvCatalog WHERE parent_entry_id = ? LIMIT 1"), {id})
          .isValid())
    return RuvFail(QStringLiteral("当前条目下面存在下级条目，不允许删除。"));
  const bool ok = ExecChanged(s, QStringLiteral("DELETE FROM RuvCatalog WHERE entry_id = ?"), {id});
  if (ok) TouchUpdateTime(s, "ta_ruv_catalog");
  return Result("updateResult", ok);
}

THandler PairList(int kind) {
  return [kind](TCall& call) {
    Json list = Json::array();
    for (const TRow& r :
         call.ctx->store.Query(QStringLiteral("SELECT TeacherID, SubjectID, GradeID FROM RuvTeacherPair "
                                              "WHERE TeacherID = ? AND Kind = ? ORDER BY GradeID, "
                                              "SubjectID"),
                               {IntMember(call.body, "teacherID"), kind})) {
      Json e = Json::object();
      e["TeacherID"] = r.value("TeacherID").toLongLong();
      e["SubjectID"] = r.value("SubjectID").toLongLong();
      e["GradeID"] = r.value("GradeID").toLongLong();
      list.push_back(std::move(e));
    }
    Json reply = RuvOk();
    reply["teacherInfoList"] = list;
    return reply;
  };
}

// The body is a bare array of pairs. The pairs of every teacher named in it are replaced; an
// empty array clears the caller's own. Teaching pairs are the teacher's own to set (or an
// administrator's); audit pairs only an administrator's, and never its own. An administrator sets
// them only for users of the departments it manages, and a system administrator's only when it is
// one.
THandler UpdatePairs(int kind) {
  return [kind](TCall& call) -> Json {
    TStore& s = call.ctx->store;
    if (!call.body.is_array())
      return RuvFail(QStringLiteral("请求数据无法识别。"), QStringLiteral("BadRequest"));
    const bool admin = IsAdmin(s, call.userId);
    if (kind == 1 && !admin) return RuvFail(kNotAdmin, QStringLiteral("Forbidden"));
    QSet<qint64> teachers;
    for (const Json& p : call.body) teachers.insert(IntMember(p, "TeacherID"));
    if (teachers.isEmpty()) teachers.insert(call.userId);
    if (!admin && (teachers.size() != 1 || !teachers.contains(call.userId)))
      return RuvFail(QStringLiteral("只能修改自己的授课年级学科。"), QStringLiteral("Forbidden"));
    if (admin) {
      const QList<qint64> scope = AdminScope(s, call.userId);
      for (qint64 t : teachers)
        if (kind == 1 || t != call.userId)
          if (auto refused = RefuseActOn(s, call.userId, scope, t)) return *refused;
      // The pairs an administrator reviews are part of its rights, which it never changes itself.
      if (kind == 1 && teachers.contains(call.userId) &&
          AskedPairs(call.body, call.userId) != HeldPairs(s, call.userId, 1))
        return RuvFail(kOwnRights, QStringLiteral("Forbidden"));
    }
    const bool ok = s.Transaction([&] {
      for (qint64 t : teachers)
        if (!s.Exec(QStringLiteral("DELETE FROM RuvTeacherPair WHERE TeacherID = ? AND Kind = ?"), {t, kind}))
          return false;
      for (const Json& p : call.body)
        if (!s.Exec(
                QStringLiteral("INSERT OR IGNORE INTO RuvTeacherPair (TeacherID, SubjectID, GradeID, Kind) "
                               "VALUES (?,?,?,?)"),
                {IntMember(p, "TeacherID"), IntMember(p, "SubjectID"), IntMember(p, "GradeID"), kind}))
          return false;
      return true;
    });
    return Result("UpdateResult", ok);
  };
}

// The teachers of an emptying: IDs joined by "," as the caller lists them ("101,102"), or the same
// in parentheses as the bulk operations send theirs ("(101,102)"); integers only.
std::optional<QList<qint64>> TeacherIds(const QString& text) {
  const QString t = text.trimmed();
  return ParseIdList(t.startsWith(QLatin1Char('(')) ? t : QLatin1Char('(') + t + QLatin1Char(')'));
}

// EmptyType 1: the teaching pairs, 2: the audit pairs, anything else: both.
Json EmptyTeacherInfo(TCall& call) {
  if (auto denied = RequireAdmin(call)) return *denied;
  const auto ids = TeacherIds(qjson::Text(call.body, "TeacherID"));
  if (!ids || ids->isEmpty())
    return RuvFail(QStringLiteral("教师编号列表无效。"), QStringLiteral("BadRequest"));
  TStore& s = call.ctx->store;
  const QList<qint64> scope = AdminScope(s, call.userId);
  for (qint64 t : *ids)
    if (auto refused = RefuseActOn(s, call.userId, scope, t)) return *refused;
  const int type = int(IntMember(call.body, "EmptyType"));
  // Its own review range is part of an administrator's rights.
  if (type != 1 && ids->contains(call.userId) && !HeldPairs(s, call.userId, 1).isEmpty())
    return RuvFail(kOwnRights, QStringLiteral("Forbidden"));
  QString sql =
      QStringLiteral("DELETE FROM RuvTeacherPair WHERE TeacherID IN (%1)").arg(Placeholders(ids->size()));
  QVariantList params = Variants(*ids);
  if (type == 1 || type == 2) {
    sql += QStringLiteral(" AND Kind = ?");
    params << (type == 1 ? 0 : 1);
  }
  return Result("UpdateResult", s.Exec(sql, params));
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  const auto add = [&](const char* path, THandler h) {
    r.Add(QLatin1String(kRuvBase) + QLatin1String(path), TAccess::SignedIn, std::move(h));
  };
  // signed in: dictionary everyone reads
  add("TirvCatalog/GetPressList", Dictionary("press"));
  // signed in: dictionary everyone reads
  add("TirvCatalog/GetSubjectList", Dictionary("subject"));
  // signed in: dictionary everyone reads
  add("TirvCatalog/GetGradeList", Dictionary("grade"));
  // signed in: reference data everyone reads
  add("TirvCatalog/GetCatalogList", GetCatalogList);
  // system administrator only
  add("TirvCatalog/AddCatalog", AddCatalog);
  // system administrator only
  add("TirvCatalog/UpdateCatalog", UpdateCatalog);
  // system administrator only
  add("TirvCatalog/DeleteCatalog", DeleteCatalog);
  // signed in: any teacher's pairs (the participant and picker lists show them too)
  add("Teacher/GetTeacherInfoList", PairList(0));
  // signed in: any reviewer's range, as the teaching pairs
  add("Teacher/GetTeacherAuditInfoList", PairList(1));
  // the teacher its own; an administrator those it may act on
  add("Teacher/UpdateTeacherInfo", UpdatePairs(0));
  // an administrator, for users it may act on (its subtree; no system administrator unless one), not
  // for its own review range
  add("Teacher/UpdateTeacherAuditInfo", UpdatePairs(1));
  // an administrator, for users it may act on (its subtree; no system administrator unless one), not
  // for its own review range
  add("Teacher/EmptyTeacherInfo", EmptyTeacherInfo);
}

const bool kRegistered = RegisterFamily({"CatalogDict", 24, &Schema, &Demo, &Routes});

}  // namespace
