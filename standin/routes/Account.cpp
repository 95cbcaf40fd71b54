// Accounts of both APIs: organisations, users with salted password hashes, sign-in and
// sign-out, the user record and its update.
#include <QDateTime>

#include "QuorinCryptUit.h"
#include "Standin.h"
#include "StartupParam.h"

namespace {

using namespace standin;

void Schema(TStore& store) {
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS Dept ("
      " ID INTEGER PRIMARY KEY, ParentID INTEGER NOT NULL DEFAULT 0, Name TEXT NOT NULL,"
      " DeptType INTEGER NOT NULL DEFAULT 0, DeptAddr TEXT NOT NULL DEFAULT '', DeptAcronym TEXT NOT NULL "
      "DEFAULT '');"
      "CREATE TABLE IF NOT EXISTS User ("
      " ID INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE, RealName TEXT NOT NULL DEFAULT '',"
      " DeptID INTEGER NOT NULL DEFAULT 0, UserSex TEXT NOT NULL DEFAULT '', Mobile TEXT NOT NULL DEFAULT '',"
      " WorkingPhone TEXT NOT NULL DEFAULT '', HomePhone TEXT NOT NULL DEFAULT '', Mail TEXT NOT NULL "
      "DEFAULT '',"
      " QQ TEXT NOT NULL DEFAULT '', IdentityCode TEXT NOT NULL DEFAULT '', Icon TEXT NOT NULL DEFAULT '',"
      " Role TEXT NOT NULL DEFAULT 'teacher', AuditLevel INTEGER NOT NULL DEFAULT 0,"
      " Salt BLOB NOT NULL, Hash BLOB NOT NULL);"));
}

// Demo organisations: one city, one county in it, one school in the county.
void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  s.Exec(
      "INSERT INTO Dept (ID, ParentID, Name, DeptType, DeptAcronym) VALUES (1, 0, '滨江市教育局', 5, 'BJS')");
  s.Exec(
      "INSERT INTO Dept (ID, ParentID, Name, DeptType, DeptAcronym) VALUES (11, 1, '青山区教育局', 4, "
      "'QSQ')");
  s.Exec(
      "INSERT INTO Dept (ID, ParentID, Name, DeptType, DeptAcronym) VALUES (111, 11, '青山区实验中学', 3, "
      "'SYZX')");
  struct U {
    qint64 id;
    const char* name;
    const char* real;
    qint64 dept;
    const char* sex;  // as the platform stores it: "1" male, "2" female
    const char* role;
    int level;
  };
  // teacher02's name holds a quote and markup characters: the servers write them as \u escapes.
  const U users[] = {
      {101, "teacher01", "王老师", 111, "2", "teacher", 0},
      {102, "teacher02", "李\"小\"明<初二>", 111, "1", "teacher", 0},
      {201, "school01", "张校长", 111, "1", "reviewer", 3},
      {301, "county01", "赵主任", 11, "2", "reviewer", 4},
      {401, "city01", "钱科长", 1, "1", "reviewer", 5},
      {901, "admin01", "系统管理员", 1, "1", "admin", 0},
  };
  for (const U& u : users) {
    const QByteArray salt = NewSalt();
    s.Exec(QStringLiteral(
               "INSERT INTO User (ID, Name, RealName, DeptID, UserSex, Mobile, Mail, Role, AuditLevel, "
               "Salt, Hash) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
           {u.id, QString::fromUtf8(u.name), QString::fromUtf8(u.real), u.dept, QString::fromUtf8(u.sex),
            QStringLiteral("1380000%1").arg(u.id, 4, 10, QLatin1Char('0')),
            QString::fromUtf8(u.name) + QStringLiteral("@school.example"), QString::fromUtf8(u.role), u.level,
            salt, PasswordHash(ctx.keys.InitialPassword, salt)});
  }
}

Json UserInfo(TStore& store, qint64 id, bool withIdentityCode) {
  const TRows rows = store.Query(
      QStringLiteral(
          "SELECT u.*, d.Name AS DeptName FROM User u LEFT JOIN Dept d ON d.ID = u.DeptID WHERE u.ID = ?"),
      {id});
  if (rows.isEmpty()) return Json::object();
  const TRow& r = rows.first();
  Json u = Json::object();
  u["ID"] = r.value("ID").toLongLong();
  u["Name"] = qjson::Str(r.value("Name").toString());
  u["RealName"] = qjson::Str(r.value("RealName").toString());
  if (r.value("DeptID").toLongLong() > 0) {
    Json d = Json::object();
    d["Name"] = qjson::Str(r.value("DeptName").toString());
    d["ID"] = r.value("DeptID").toLongLong();
    u["DeptInfo"] = d;
  } else {
    u["DeptInfo"] = "";
  }
  for (const char* f : {"UserSex", "Mobile", "WorkingPhone", "HomePhone", "Mail", "QQ"})
    u[f] = qjson::Str(r.value(QLatin1String(f)).toString());
  if (withIdentityCode) u["IdentityCode"] = qjson::Str(r.value("IdentityCode").toString());
  u["Icon"] = qjson::Str(r.value("Icon").toString());
  return u;
}

// "name" is "Ruv:" + the account; "pwd" the password under the string cipher's default key.
Json Login(TCall& call) {
  TStore& store = call.ctx->store;
  QString name = qjson::Text(call.body, "name");
  if (name.startsWith(QLatin1String("Ruv:"))) name = name.mid(4);
  const QString password = DecryptStr(qjson::Text(call.body, "pwd"), call.ctx->keys.DefaultKey);
  Json reply = PlatformOk();
  const TRows rows = store.Query(QStringLiteral("SELECT ID, Salt, Hash FROM User WHERE Name = ?"), {name});
  if (rows.isEmpty()) {
    reply["Identity"] = "";
    reply["UserInfo"] = Json::object();
    return reply;
  }
  const TRow& r = rows.first();
  if (PasswordHash(password, r.value("Salt").toByteArray()) != r.value("Hash").toByteArray()) {
    reply["Identity"] = "00000000-0000-0000-0000-000000000000";
    reply["UserInfo"] = Json::object();
    return reply;
  }
  const qint64 id = r.value("ID").toLongLong();
  reply["Identity"] = qjson::Str(OpenSession(id));
  reply["UserInfo"] = UserInfo(store, id, true);
  return reply;
}

Json Logout(TCall& call) {
  // A user who came in by the stand-in's single sign-on signs out with the "Credential" alone.
  if (SessionUser(call.loginKey) <= 0 && call.userId > 0) EndSsoGrant(call.userId);
  CloseSession(call.loginKey);
  return PlatformOk();
}

Json QueryUserInfo(TCall& call) {
  qint64 id = IntMember(call.body, "UserID");
  if (id <= 0) id = call.userId;
  const QString role = call.ctx->store.Scalar("SELECT Role FROM User WHERE ID = ?", {call.userId}).toString();
  if (id != call.userId && role != QLatin1String("admin"))
    return PlatformFail(QStringLiteral("无权查看该用户的信息。"), QStringLiteral("Forbidden"));
  Json reply = PlatformOk();
  reply["UserInfo"] = UserInfo(call.ctx->store, id, false);
  return reply;
}

// The signed-in user's own record; the account name and the department stay as they are.
Json UpdateUserInfo(TCall& call) {
  const Json& u = qjson::Member(call.body, "UserInfo");
  if (!u.is_object()) return PlatformFail(QStringLiteral("用户信息不完整。"), QStringLiteral("BadRequest"));
  const bool ok = call.ctx->store.Exec(
      QStringLiteral(
          "UPDATE User SET RealName = ?, Mobile = ?, UserSex = ?, IdentityCode = ?, WorkingPhone = ?, "
          "HomePhone = ?, Mail = ?, QQ = ?, Icon = ? WHERE ID = ?"),
      {qjson::Text(u, "RealName"), qjson::Text(u, "Mobile"), qjson::Text(u, "UserSex"),
       qjson::Text(u, "IdentityCode"), qjson::Text(u, "WorkingPhone"), qjson::Text(u, "HomePhone"),
       qjson::Text(u, "Mail"), qjson::Text(u, "QQ"), qjson::Text(u, "Icon"), call.userId});
  Json reply = PlatformOk();
  reply["Result"] = ok;
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // anyone: signs in its own account by name and password
  r.Add(QStringLiteral("/UserPortal/User/Login"), TAccess::Anyone, Login);
  // anyone: ends the session of the key it sends, nothing else
  r.Add(QStringLiteral("/UserPortal/User/Logout"), TAccess::Anyone, Logout);
  // signed in: its own record; another user's only for the platform's administrator
  r.Add(QStringLiteral("/UserPortal/User/QueryUserInfo"), TAccess::SignedIn, QueryUserInfo);
  // signed in: its own record only (name and department stay)
  r.Add(QStringLiteral("/UserPortal/User/UpdateUserInfo"), TAccess::SignedIn, UpdateUserInfo);
}

const bool kRegistered = RegisterFamily({"Account", 10, &Schema, &Demo, &Routes});

}  // namespace
