// The installation's system parameters and the update times of the server's tables (kept by the
// textbook family, which moves them).
#include <QRegularExpression>

#include "LessonBase.h"

namespace {

using namespace standin;
using namespace standin::lessonbase;

// Value has no declared kind, so a number stays a number on the wire, as the servers send it.
void Schema(TStore& store) {
  store.ExecScript(
      QStringLiteral("CREATE TABLE IF NOT EXISTS RuvSystemParam (Param TEXT PRIMARY KEY, Value, Readme "
                     "TEXT NOT NULL DEFAULT '', OrderNo INTEGER NOT NULL DEFAULT 0);"));
}

void Demo(TContext& ctx) {
  struct P {
    const char* name;
    QVariant value;
    const char* readme;
  };
  const P params[] = {
      {"Talk_VisibleInPacks", "1", "备课包中显示讨论区"},
      {"Packs_Grade", "1", "备课包列表按年级过滤"},
      {"Packs_Subject", "1", "备课包列表按学科过滤"},
      {"TempPacks_Grade", "1", "备课包模板按年级过滤"},
      {"TempPacks_Subject", "1", "备课包模板按学科过滤"},
      {"CreateTask_PacksTemp", "1", "发起备课时可选备课包模板"},
      {"Download_Grade", "0", "下载资源按年级限制"},
      {"Download_Subject", "0", "下载资源按学科限制"},
      {"UserSetup_SubjectGrade", "1", "个人中心可设置授课年级学科"},
      {"TempLesson_Grade", "1", "教案模板按年级过滤"},
      {"TempLesson_Subject", "1", "教案模板按学科过滤"},
      {"InviterTeacher_Dept", "1", "邀请教师按组织过滤"},
      {"InviterTeacher_Grade", "0", "邀请教师按年级过滤"},
      {"InviterTeacher_Subject", "0", "邀请教师按学科过滤"},
      {"Site_RefreshTime", 30, "门户统计刷新间隔（分钟）"},
  };
  int order = 0;
  for (const P& p : params)
    ctx.store.Exec(
        QStringLiteral("INSERT INTO RuvSystemParam (Param, Value, Readme, OrderNo) VALUES (?,?,?,?)"),
        {QLatin1String(p.name), p.value, QString::fromUtf8(p.readme), ++order});
}

Json GetSystemParamList(TCall& call) {
  Json list = Json::array();
  for (const TRow& r :
       call.ctx->store.Query(QStringLiteral("SELECT * FROM RuvSystemParam ORDER BY OrderNo, Param"))) {
    Json e = Json::object();
    e["Param"] = qjson::Str(r.value("Param").toString());
    e["Value"] = ColumnValue(r.value("Value"));
    e["Readme"] = qjson::Str(r.value("Readme").toString());
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["ParamList"] = list;
  return reply;
}

// The whole list comes back, in one transaction: only parameters the platform knows, a switch
// only "0" or "1", the portal's refresh time only a whole number of minutes from 0 to 1,440.
std::optional<QString> BadParam(TStore& s, const QString& name, const QString& value) {
  if (name.trimmed().isEmpty()) return QStringLiteral("参数名称不能为空。");
  if (!s.Scalar(QStringLiteral("SELECT Param FROM RuvSystemParam WHERE Param = ?"), {name}).isValid())
    return QStringLiteral("没有找到指定的系统参数：") + name;
  if (name == QLatin1String("Site_RefreshTime")) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!digits.match(value).hasMatch() || value.toInt() > 1440)
      return QStringLiteral("数据刷新间隔必须是0到1440之间的整数。");
  } else if (value != QLatin1String("0") && value != QLatin1String("1")) {
    return QStringLiteral("功能开关的值只能是0或1：") + name;
  }
  return std::nullopt;
}

// The refresh time stays a number on the wire, as the servers send it.
QVariant StoredValue(const QString& name, const QString& value) {
  if (name == QLatin1String("Site_RefreshTime")) return value.toInt();
  return value;
}

Json UpdateSystemParam(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  const Json& list = qjson::Member(call.body, "ParamList");
  if (!list.is_array()) return RuvFail(QStringLiteral("参数列表无效。"), QStringLiteral("BadRequest"));
  TStore& s = call.ctx->store;
  for (const Json& p : list)
    if (auto bad = BadParam(s, qjson::Text(p, "Param"), qjson::Text(p, "Value"))) return RuvFail(*bad);
  const bool ok = s.Transaction([&] {
    for (const Json& p : list)
      if (!s.Exec(QStringLiteral("UPDATE RuvSystemParam SET Value = ?, Readme = ? WHERE Param = ?"),
                  {StoredValue(qjson::Text(p, "Param"), qjson::Text(p, "Value")), qjson::Text(p, "Readme"),
                   qjson::Text(p, "Param")}))
        return false;
    return true;
  });
  if (ok && !list.empty()) TouchUpdateTime(s, "ta_ruv_systemparam");
  return Result("updateResult", ok);
}

Json GetUpdatetime(TCall& call) {
  Json list = Json::array();
  for (const TRow& r :
       call.ctx->store.Query(QStringLiteral("SELECT * FROM RuvUpdateHistory ORDER BY TableName"))) {
    Json e = Json::object();
    e["TableName"] = qjson::Str(r.value("TableName").toString());
    e["LastTime"] = qjson::Str(r.value("LastTime").toString());
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["UpdateTimeList"] = list;
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // signed in: the settings everyone's client reads
  r.Add(QStringLiteral("/RuvAPI/Template/GetSystemParamList"), TAccess::SignedIn, GetSystemParamList);
  // system administrator only
  r.Add(QStringLiteral("/RuvAPI/Template/UpdateSystemParam"), TAccess::SignedIn, UpdateSystemParam);
  // signed in: everyone
  r.Add(QStringLiteral("/RuvAPI/Template/GetUpdatetime"), TAccess::SignedIn, GetUpdatetime);
}

const bool kRegistered = RegisterFamily({"SysParams", 26, &Schema, &Demo, &Routes});

}  // namespace
