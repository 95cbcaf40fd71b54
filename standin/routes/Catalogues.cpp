// Catalogues: the resource catalogue (sorts at the top: subjects 100, grades 200, media types 400,
// textbooks 500, resource kinds 600), the grade and subject catalogues, what resources are filed under, and
// the small queries of the same bases (departments, system settings, focus, space usage, statistics).
#include "StoreResources.h"

namespace {

using namespace standin;

const QString kCatalogTime = QStringLiteral("2026-09-01 08:00:00");

void Schema(TStore& store) {
  res::CreateSchema(store);
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS Focus ("
      " UserID INTEGER NOT NULL, Kind TEXT NOT NULL, ID INTEGER NOT NULL, Seq INTEGER NOT NULL);"));
}

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  struct E {
    qint64 id;
    qint64 parent;
    const char* name;
  };
  // The catalogues by their numbers: 100 subjects, 200 grades, 400 media types, 500 textbooks,
  // 600 resource kinds. An entry's own number says nothing of its catalogue. A kind beyond 32 bits
  // keeps catalogue IDs honest.
  const E entries[] = {
      {100, 0, "学科"},
      {201, 100, "语文"},
      {202, 100, "数学"},
      {203, 100, "英语"},
      {204, 100, "物理"},
      {200, 0, "年级"},
      {101, 200, "七年级"},
      {102, 200, "八年级"},
      {1021, 102, "上册"},
      {10211, 1021, "第一单元"},
      {103, 200, "九年级"},
      {400, 0, "媒体类型"},
      {401, 400, "文本"},
      {402, 400, "图片"},
      {403, 400, "音频"},
      {404, 400, "视频"},
      {405, 400, "动画"},
      {406, 400, "演示文稿"},
      {407, 400, "文档"},
      {500, 0, "教材"},
      {510, 500, "人教版数学七年级上册"},
      {511, 500, "人教版语文七年级上册"},
      {512, 500, "人教版英语八年级上册"},
      {513, 500, "人教版物理八年级上册"},
      {514, 500, "人教版语文九年级全一册"},
      {515, 500, "人教版数学八年级上册"},
      {600, 0, "资源类型"},
      {501, 600, "教案"},
      {502, 600, "课件"},
      {503, 600, "习题"},
      {504, 600, "素材"},
      {5000000001LL, 600, "微课"},
  };
  int seq = 0;
  for (const E& e : entries)
    s.Exec(
        QStringLiteral("INSERT INTO CatalogEntry (EntryID, ParentID, EntryName, EntryDesc, EntryType, Seq) "
                       "VALUES (?,?,?,?,?,?)"),
        {e.id, e.parent, QString::fromUtf8(e.name), QString::fromUtf8(e.name), e.parent == 0 ? 0 : 1, ++seq});
}

Json QueryCatalogInfo(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 catalog = IntMember(call.body, "Catalog");
  const bool recursive = qjson::Bool(call.body, "Recursive");
  Json reply = PlatformOk();
  reply["CatalogEntryInfos"] = res::CatalogChildren(s, catalog > 0 ? catalog : 0, recursive);
  return reply;
}

Json QueryCatalogLastUpdateTime(TCall&) {
  Json reply = PlatformOk();
  reply["LastUpdateTime"] = qjson::Str(kCatalogTime);
  return reply;
}

Json Subtree(TCall& call, qint64 root) {
  Json reply = PlatformOk();
  Json list = Json::array();
  const Json e = res::CatalogEntry(call.ctx->store, root);
  if (e.is_object()) list.push_back(e);
  reply["CatalogEntryInfos"] = list;
  return reply;
}

Json QueryGradeCatalogInfo(TCall& call) {
  return Subtree(call, 200);
}
Json QuerySubjectCatalogInfo(TCall& call) {
  return Subtree(call, 100);
}

// Filing a resource under entries (or taking it out) is the owner's business.
Json ChangeResourceCatalog(TCall& call, bool add) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  const qint64 resource = IntMember(call.body, "Resource");
  if (!res::IdList(call.body, "Catalogs", ids)) return PlatformFail(QStringLiteral("目录列表无法识别。"));
  if (!res::Owns(call.userId, res::Resource(s, resource)))
    return PlatformFail(QStringLiteral("只能修改自己资源的目录。"));
  const bool ok = s.Transaction([&] {
    for (qint64 id : ids) {
      if (add && !s.Scalar("SELECT 1 FROM CatalogEntry WHERE EntryID = ?", {id}).isValid()) return false;
      const bool done =
          add ? s.Exec("INSERT OR IGNORE INTO ResourceCatalog (ResourceID, EntryID) VALUES (?,?)",
                       {resource, id})
              : s.Exec("DELETE FROM ResourceCatalog WHERE ResourceID = ? AND EntryID = ?", {resource, id});
      if (!done) return false;
    }
    return true;
  });
  Json reply = PlatformOk();
  reply["Result"] = ok;
  return reply;
}

Json AddResourceCatalogInfo(TCall& call) {
  return ChangeResourceCatalog(call, true);
}
Json DeleteResourceCatalogInfo(TCall& call) {
  return ChangeResourceCatalog(call, false);
}

// Per resource, the catalogues it is filed under, each with the entries down to its filings: the
// client reads a group per catalogue (100 subject, 200 grade, 500 textbook) and shows the first
// entry below it.
Json QueryResourceCatalogInfo(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Resources", ids)) return PlatformFail(QStringLiteral("资源列表无法识别。"));
  Json list = Json::array();
  for (qint64 id : ids) {
    if (!res::CanRead(s, call.userId, res::Resource(s, id))) continue;
    Json m = Json::object();
    m["Resource"] = id;
    m["CatalogInfos"] = res::FiledCatalogues(s, id);
    list.push_back(m);
  }
  Json reply = PlatformOk();
  reply["ResourceCatalogInfos"] = list;
  return reply;
}

// The department and its parents, top first.
Json QueryDeptHierarchyInfo(TCall& call) {
  TStore& s = call.ctx->store;
  qint64 id = IntMember(call.body, "DeptID");
  Json chain = Json::array();
  for (int depth = 0; depth < 32 && id > 0; ++depth) {
    const TRows rows = s.Query("SELECT ID, ParentID, Name FROM Dept WHERE ID = ?", {id});
    if (rows.isEmpty()) break;
    Json d = Json::object();
    d["ID"] = id;
    d["Name"] = qjson::Str(rows.first().value("Name").toString());
    chain.insert(chain.begin(), d);
    id = rows.first().value("ParentID").toLongLong();
  }
  Json reply = PlatformOk();
  reply["HierarchyDepts"] = chain;
  return reply;
}

Json QuerySystemConfigInfo(TCall&) {
  Json reply = PlatformOk();
  reply["Name"] = qjson::Str(QStringLiteral("Orvanta资源平台"));
  reply["Copyright"] = qjson::Str(QStringLiteral("© 2026 滨江市教育局"));
  reply["RemarkStatus"] = 1;
  reply["RemarkAuditingConfig"] = 0;
  reply["ResourceAuditingConfig"] = 1;
  return reply;
}

Json SetFocusSubjectAndGrade(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> subjects, grades;
  if (!res::IdList(call.body, "Subjects", subjects) || !res::IdList(call.body, "Grades", grades))
    return PlatformFail(QStringLiteral("关注列表无法识别。"));
  const bool ok = s.Transaction([&] {
    if (!s.Exec("DELETE FROM Focus WHERE UserID = ?", {call.userId})) return false;
    int seq = 0;
    for (qint64 id : subjects)
      if (!s.Exec("INSERT INTO Focus (UserID, Kind, ID, Seq) VALUES (?, 'subject', ?, ?)",
                  {call.userId, id, ++seq}))
        return false;
    for (qint64 id : grades)
      if (!s.Exec("INSERT INTO Focus (UserID, Kind, ID, Seq) VALUES (?, 'grade', ?, ?)",
                  {call.userId, id, ++seq}))
        return false;
    return true;
  });
  return ok ? PlatformOk() : PlatformFail(QStringLiteral("保存关注失败。"));
}

Json QueryFocusSubjectAndGrade(TCall& call) {
  Json reply = PlatformOk();
  for (const char* kind : {"subject", "grade"}) {
    Json list = Json::array();
    const TRows rows =
        call.ctx->store.Query("SELECT ID FROM Focus WHERE UserID = ? AND Kind = ? ORDER BY Seq",
                              {call.userId, QLatin1String(kind)});
    for (const TRow& r : rows) {
      Json o = Json::object();
      o["ID"] = r.value("ID").toLongLong();
      list.push_back(o);
    }
    reply[QLatin1String(kind) == QLatin1String("subject") ? "Subjects" : "Grades"] = list;
  }
  return reply;
}

// Every account holds 1 GiB; the used part is the sum of its resources (KiB).
constexpr qint64 kCapacityKB = 1048576;

qint64 SpaceUsed(TStore& s, qint64 userId) {
  return s
      .Scalar("SELECT COALESCE(SUM(ResourceSize), 0) FROM Resource WHERE OwnerID = ? AND Status <> ?",
              {userId, res::kStatusDeleted})
      .toLongLong();
}

Json QueryUserSpaceUsageInfo(TCall& call) {
  Json reply = PlatformOk();
  reply["Capacity"] = kCapacityKB;
  reply["SpaceUsed"] = SpaceUsed(call.ctx->store, call.userId);
  return reply;
}

Json QueryFreeSpace(TCall& call) {
  Json reply = PlatformOk();
  reply["FreeSpaceSize"] = kCapacityKB - SpaceUsed(call.ctx->store, call.userId);
  return reply;
}

Json QueryMyResourceStatInfo(TCall& call) {
  TStore& s = call.ctx->store;
  auto count = [&](const QString& where, const QVariantList& extra) {
    QVariantList p = {call.userId, res::kStatusDeleted};
    p += extra;
    return s.Scalar("SELECT COUNT(*) FROM Resource WHERE OwnerID = ? AND Status <> ?" + where, p)
        .toLongLong();
  };
  Json reply = PlatformOk();
  reply["TotalResources"] = count(QString(), {});
  reply["SharedResources"] = count(QStringLiteral(" AND SharingStatus = ?"), {res::kPublic});
  reply["AuditingResources"] = count(QStringLiteral(" AND SharingStatus = ?"), {res::kAuditing});
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  const QString api = QLatin1String(kResApiBase);
  const QString user = QLatin1String(kUserBase);
  // signed in: the catalogue everyone reads
  r.Add(api + "RCCatManage/QueryCatalogInfo", TAccess::SignedIn, QueryCatalogInfo);
  // signed in: everyone
  r.Add(api + "RCCatManage/QueryCatalogLastUpdateTime", TAccess::SignedIn, QueryCatalogLastUpdateTime);
  // signed in: the catalogue everyone reads
  r.Add(api + "RcCatManage/QueryGradeCatalogInfo", TAccess::SignedIn, QueryGradeCatalogInfo);
  // signed in: the catalogue everyone reads
  r.Add(api + "RcCatManage/QuerySubjectCatalogInfo", TAccess::SignedIn, QuerySubjectCatalogInfo);
  // the resource's owner only
  r.Add(api + "RCCatManage/AddResourceCatalogInfo", TAccess::SignedIn, AddResourceCatalogInfo);
  // the resource's owner only
  r.Add(api + "RCCatManage/DeleteResourceCatalogInfo", TAccess::SignedIn, DeleteResourceCatalogInfo);
  // signed in: only resources the caller may read
  r.Add(api + "RCCatManage/QueryResourceCatalogInfo", TAccess::SignedIn, QueryResourceCatalogInfo);
  // signed in: the organisation tree is public
  r.Add(user + "Dept/QueryDeptHierarchyInfo", TAccess::SignedIn, QueryDeptHierarchyInfo);
  // signed in: everyone
  r.Add(api + "UserSpace/QuerySystemConfigInfo", TAccess::SignedIn, QuerySystemConfigInfo);
  // signed in: its own focus only
  r.Add(api + "UserSpace/SetFocusSubjectAndGrade", TAccess::SignedIn, SetFocusSubjectAndGrade);
  // signed in: its own focus only
  r.Add(api + "UserSpace/QueryFocusSubjectAndGrade", TAccess::SignedIn, QueryFocusSubjectAndGrade);
  // signed in: its own space only
  r.Add(api + "UserSpace/QueryUserSpaceUsageInfo", TAccess::SignedIn, QueryUserSpaceUsageInfo);
  // signed in: its own space only
  r.Add(user + "UserSpace/QueryFreeSpace", TAccess::SignedIn, QueryFreeSpace);
  // signed in: its own resources only
  r.Add(api + "RcManage/QueryMyResourceStatInfo", TAccess::SignedIn, QueryMyResourceStatInfo);
}

const bool kRegistered = RegisterFamily({"Catalogues", 20, &Schema, &Demo, &Routes});

}  // namespace
