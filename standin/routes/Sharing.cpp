// Sharing and review: each step is one share change of a package (request, withdrawal, pass,
// refusal, stop, push, demotion), allowed from the package's current state to the state that
// step leads to. Teachers move only packages they lead; reviewers only at their own level and
// inside their own department.
#include "LessonRest.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

// One kind of share change: who makes it (the teacher in charge, or a reviewer of a level),
// the states it starts from and the state it leads to, and the message it leaves.
struct TStep {
  int kind;
  int level;  // 0: the teacher in charge
  QList<int> from;
  int to;
  int scope;    // the scope the change record names
  int message;  // message type to the teacher in charge; 0 none
};

// The reviewers' moves follow the review pages' tables: what each level may push, demote, stop
// and withdraw from which state.
const TStep kSteps[] = {
    {2, 0, {1, 4, 5}, 2, 3, 0},
    {7, 0, {3, 8, 9, 14}, 6, 4, 0},
    {12, 0, {7, 12, 13, 15}, 10, 5, 0},
    // An unshared package whose course type starts sharing it higher asks there at once.
    {7, 0, {1, 4, 5}, 6, 4, 0},
    {12, 0, {1, 4, 5}, 10, 5, 0},
    {7, 3, {3, 8, 14}, 6, 4, 8},
    {12, 4, {7, 12, 15}, 10, 5, 9},
    {8, 3, {6}, 3, 3, 0},
    {13, 4, {10}, 7, 4, 0},
    {4, 3, {2}, 3, 3, 6},
    {5, 3, {2}, 4, 3, 7},
    {6, 3, {2, 3, 6, 8, 14}, 5, 3, 10},
    {9, 4, {6}, 7, 4, 14},
    {10, 4, {6}, 8, 4, 15},
    {11, 4, {6, 7, 10, 12, 15}, 9, 4, 11},
    {14, 5, {10}, 11, 5, 14},
    {15, 5, {10}, 12, 5, 15},
    {16, 5, {10, 11}, 13, 5, 12},
    {17, 4, {7, 10, 12, 15}, 14, 3, 18},
    {18, 5, {11}, 15, 4, 19},
};

// A pass or a refusal answers the request that is pending now; every other step may name an
// earlier change of the package (the push it undoes).
bool IsDecision(int kind) {
  return kind == 4 || kind == 5 || kind == 9 || kind == 10 || kind == 14 || kind == 15;
}

// A teacher's withdrawal goes back one level from whichever request is pending.
int WithdrawTarget(int state) {
  switch (state) {
    case 2:
      return 1;
    case 6:
      return 3;
    case 10:
      return 7;
    default:
      return 0;
  }
}

struct TRequest {
  int kind = 0;
  int state = 0;  // the state the caller says it leads to; 0 = not sent
  int scope = 0;  // 0 = not sent
  QString desc;
  qint64 changeId = 0;  // the change being decided; 0 = the package's latest
  QString view;
  int currency = 0, cost = 0;
  qint64 subject = -1, grade = -1;
};

TRow LatestChange(TStore& s, qint64 pkg) {
  const TRows rows = s.Query(
      QStringLiteral("SELECT * FROM SharedChange WHERE PID = ? ORDER BY ChangeID DESC LIMIT 1"), {pkg});
  return rows.isEmpty() ? TRow() : rows.first();
}

// Applies one step to one package inside the caller's transaction; the refusal text, or
// nothing. newChange receives the change ID that the step recorded.
std::optional<QString> Apply(TStore& s, qint64 user, qint64 pkg, const TRequest& rq,
                             qint64* newChange = nullptr) {
  const TRow root = Root(s, pkg);
  if (root.isEmpty() || root.value("TaskState").toInt() != kFinished) return kNoPackage;
  const int now = root.value("VerifyState").toInt() <= 0 ? 1 : root.value("VerifyState").toInt();
  const TReviewer rv = Reviewer(s, user);
  const bool master = IsMaster(user, root);
  const TStep* step = nullptr;
  int to = 0;
  // A package asking from where nothing was shared yet stays unshared until a review passes it.
  const bool neverShared = root.value("SharedScope").toInt() == kUnshared;
  bool firstAsk = false;
  if (rq.kind == 3) {
    if (!master) return kNotMaster;
    to = neverShared && (now == 2 || now == 6 || now == 10) ? 1 : WithdrawTarget(now);
    if (to == 0) return kBadState;
  } else {
    for (const TStep& st : kSteps) {
      if (st.kind != rq.kind) continue;
      const bool mine =
          st.level == 0 ? master : rv.level == st.level && DeptWithin(s, PackageDept(s, root), rv.dept);
      if (!mine) continue;
      step = &st;
      if (st.from.contains(now)) break;
    }
    if (!step)
      return rq.kind == 2 || (rv.level == 0 && (rq.kind == 7 || rq.kind == 12)) ? kNotMaster : kNotReviewer;
    if (!step->from.contains(now)) return kBadState;
    // The leader's first request names the package's starting scope.
    if (step->level == 0 && (now == 1 || now == 4 || now == 5)) {
      const int start = root.value("StartShareScope").toInt();
      if (rq.kind != (start == kCounty ? 7 : start == kCity ? 12 : 2))
        return QStringLiteral("共享申请须从备课包的起始共享范围开始。");
      firstAsk = true;
    }
    to = step->to;
  }
  if (rq.state != 0 && rq.state != to) return QStringLiteral("共享状态与审核操作不一致。");
  const int scope = step ? step->scope : ScopeOfState(to);
  if (rq.scope != 0 && rq.scope != scope) return QStringLiteral("共享范围与审核操作不一致。");
  // A demotion keeps a package at least where its course type started sharing it.
  if ((rq.kind == 17 || rq.kind == 18) &&
      root.value("StartShareScope").toInt() >= root.value("SharedScope").toInt())
    return QStringLiteral("该备课包的起始共享范围不允许降级。");
  const TRow latest = LatestChange(s, pkg);
  TRow answered;
  if (rq.changeId != 0) {
    const TRows named = s.Query(QStringLiteral("SELECT * FROM SharedChange WHERE ChangeID = ? AND PID = ?"),
                                {rq.changeId, pkg});
    if (named.isEmpty() || (IsDecision(rq.kind) && latest.value("ChangeID").toLongLong() != rq.changeId))
      return QStringLiteral("该共享申请已发生变化，请刷新后再试。");
    answered = named.first();
  } else if (step && step->level > 0) {
    // No change named: the package's latest change at the reviewer's level.
    const TRows atLevel = s.Query(
        QStringLiteral(
            "SELECT * FROM SharedChange WHERE PID = ? AND AuditLevel = ? ORDER BY ChangeID DESC LIMIT 1"),
        {pkg, step->level});
    answered = atLevel.isEmpty() ? latest : atLevel.first();
  }
  const qint64 dept = UserDept(s, user);
  qint64 change = 0;
  if (!s.Exec(
          QStringLiteral(
              "INSERT INTO SharedChange (PID, SubmitUser, SubmitUserName, DeptID, SubmitDesc, SubmitTime, "
              "VerifyKind, SharedScope, CurrencyID, ResourceCost, VerifyState, AuditLevel, Subject, Grade) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
          {pkg, user, RealName(s, user), dept, rq.desc, Now(), rq.kind, scope, rq.currency, rq.cost, to,
           step && step->level ? step->level
                               : (to == 2    ? 3
                                  : to == 6  ? 4
                                  : to == 10 ? 5
                                             : 0),
           rq.subject >= 0 ? rq.subject : root.value("Subject").toLongLong(),
           rq.grade >= 0 ? rq.grade : root.value("Grade").toLongLong()},
          &change))
    return s.LastError();
  // A reviewer's step is the decision on the change it answers.
  if (step && step->level > 0 && !answered.isEmpty())
    s.Exec(QStringLiteral(
               "INSERT INTO AuditRecord (ChangeID, VerifyState, VerifyUser, VerifyUserName, VerifyTime, "
               "VerifyView, PackageID, AuditLevel) VALUES (?,?,?,?,?,?,?,?)"),
           {answered.value("ChangeID"), to, user, RealName(s, user), Now(),
            rq.view.isEmpty() ? rq.desc : rq.view, pkg, step->level});
  if (!s.Exec(QStringLiteral("UPDATE TaskNode SET VerifyState = ?, SharedScope = ? WHERE ID = ?"),
              {to, to == 1 || firstAsk ? kUnshared : ScopeOfState(to), pkg}))
    return s.LastError();
  if (step && step->message > 0)
    SendMessage(s, user, root.value("Master").toLongLong(), pkg,
                QStringLiteral("备课包【%1】：%2")
                    .arg(root.value("PreparingName").toString(), rq.view.isEmpty() ? rq.desc : rq.view),
                step->message);
  if (newChange) *newChange = change;
  return std::nullopt;
}

Json Many(TCall& call, std::initializer_list<int> kinds, const std::function<TRequest(int)>& request,
          bool audit = false) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  const auto pkgs = IdArray(b, "PackageIDList");
  if (!pkgs) return RuvFail(kBadIdList);
  QList<qint64> changes, subjects, grades;
  for (auto [key, out] : {std::pair{"ChangeIDList", &changes}, std::pair{"SubjectIDList", &subjects},
                          std::pair{"GradeIDList", &grades}}) {
    if (!qjson::Has(b, key)) continue;
    const auto ids = IdArray(b, key);
    if (!ids || (!ids->isEmpty() && ids->size() != pkgs->size())) return RuvFail(kBadIdList);
    *out = *ids;
  }
  const int kind = int(IntMember(b, "VerifyKind"));
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
    return RuvFail(QStringLiteral("审核操作不正确。"));
  const bool push =
      audit && qjson::Member(b, "IsPush").is_boolean() && qjson::Member(b, "IsPush").get<bool>();
  const bool choice = audit && IntMember(b, "IsChoiced") == 1;
  if (audit && push && kind != 4 && kind != 9) return RuvFail(QStringLiteral("只有通过的备课包才能推送。"));
  QString refusal;
  const bool ok = s.Transaction([&] {
    for (qsizetype i = 0; i < pkgs->size(); ++i) {
      TRequest rq = request(kind);
      rq.kind = kind;
      if (!changes.isEmpty()) rq.changeId = changes[i];
      if (!subjects.isEmpty()) rq.subject = subjects[i];
      if (!grades.isEmpty()) rq.grade = grades[i];
      if (auto why = Apply(s, call.userId, pkgs->at(i), rq)) {
        refusal = *why;
        return false;
      }
      if (push) {
        TRequest next;
        next.kind = kind == 4 ? 7 : 12;
        next.desc = qjson::Text(b, "SubmitDesc");
        if (auto why = Apply(s, call.userId, pkgs->at(i), next)) {
          refusal = *why;
          return false;
        }
      }
      if (choice && (kind == 4 || kind == 9 || kind == 14))
        s.Exec(QStringLiteral("UPDATE TaskNode SET IsChoiced = 1 WHERE ID = ?"), {pkgs->at(i)});
    }
    return true;
  });
  if (!ok) return RuvFail(refusal.isEmpty() ? s.LastError() : refusal, QStringLiteral("Forbidden"));
  return Result("updateResult", true);
}

TRequest FromBody(const Json& b) {
  TRequest rq;
  rq.state = int(IntMember(b, "VerifyState"));
  rq.scope = int(IntMember(b, "SharedScope"));
  rq.desc = qjson::Text(b, "SubmitDesc");
  rq.view = qjson::Text(b, "VerifyView");
  rq.currency = int(IntMember(b, "CurrencyID"));
  rq.cost = int(IntMember(b, "ResourceCost"));
  return rq;
}

Json CreateSharedPackage(TCall& call) {
  TStore& s = call.ctx->store;
  TRequest rq = FromBody(call.body);
  rq.kind = int(IntMember(call.body, "VerifyKind"));
  if (rq.kind != 2 && rq.kind != 7 && rq.kind != 12) return RuvFail(QStringLiteral("审核操作不正确。"));
  rq.subject = IntMember(call.body, "Subject");
  rq.grade = IntMember(call.body, "Grade");
  qint64 change = 0;
  std::optional<QString> why;
  s.Transaction([&] {
    why = Apply(s, call.userId, IntMember(call.body, "PID"), rq, &change);
    return !why;
  });
  return why ? RuvFail(*why, QStringLiteral("Forbidden")) : IdReply("ID", change);
}

// A decision named by the state it leads to, at the reviewer's own level.
int KindOfDecision(int level, int state) {
  for (const TStep& st : kSteps)
    if (st.level == level && st.to == state && st.kind != 7 && st.kind != 12 && st.kind != 8 && st.kind != 13)
      return st.kind;
  return 0;
}

Json Decide(TCall& call, const QList<qint64>& changeIds) {
  TStore& s = call.ctx->store;
  const TReviewer rv = Reviewer(s, call.userId);
  if (rv.level == 0) return RuvFail(kNotReviewer, QStringLiteral("Forbidden"));
  TRequest rq;
  rq.kind = KindOfDecision(rv.level, int(IntMember(call.body, "VerifyState")));
  rq.view = qjson::Text(call.body, "VerifyView");
  if (rq.kind == 0) return RuvFail(QStringLiteral("共享状态与审核操作不一致。"));
  QString refusal;
  const bool ok = s.Transaction([&] {
    for (qint64 c : changeIds) {
      const QVariant pkg = s.Scalar(QStringLiteral("SELECT PID FROM SharedChange WHERE ChangeID = ?"), {c});
      if (!pkg.isValid()) {
        refusal = QStringLiteral("共享申请不存在。");
        return false;
      }
      rq.changeId = c;
      if (auto why = Apply(s, call.userId, pkg.toLongLong(), rq)) {
        refusal = *why;
        return false;
      }
    }
    return true;
  });
  return ok ? Result("updateResult", true) : RuvFail(refusal, QStringLiteral("Forbidden"));
}

// An administrator's direct setting of a package's share state.
std::optional<QString> SetState(TStore& s, qint64 user, qint64 pkg, const Json& b) {
  const TRow root = Root(s, pkg);
  if (root.isEmpty()) return kNoPackage;
  const int state = int(IntMember(b, "VerifyState"));
  if (state < 1 || state > 15) return QStringLiteral("共享状态不正确。");
  if (!s.Exec(
          QStringLiteral(
              "INSERT INTO SharedChange (PID, SubmitUser, SubmitUserName, DeptID, SubmitDesc, SubmitTime, "
              "VerifyKind, SharedScope, CurrencyID, ResourceCost, VerifyState, AuditLevel) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
          {pkg, user, RealName(s, user), IntMember(b, "DeptID"), qjson::Text(b, "SubmitDesc"), Now(),
           IntMember(b, "VerifyKind"), IntMember(b, "SharedScope"), IntMember(b, "CurrencyID"),
           IntMember(b, "ResourceCost"), state, IntMember(b, "AuditLevel")}))
    return s.LastError();
  if (!s.Exec(QStringLiteral("UPDATE TaskNode SET VerifyState = ?, SharedScope = ? WHERE ID = ?"),
              {state, state == 1 ? kUnshared : ScopeOfState(state), pkg}))
    return s.LastError();
  return std::nullopt;
}

Json SetShared(TCall& call, bool list) {
  TStore& s = call.ctx->store;
  if (!IsSystemAdmin(s, call.userId))
    return RuvFail(QStringLiteral("没有系统管理员权限，无法执行此操作。"), QStringLiteral("Forbidden"));
  QList<qint64> pkgs;
  if (list) {
    const auto ids = IdArray(call.body, "PackageIDList");
    if (!ids) return RuvFail(kBadIdList);
    pkgs = *ids;
  } else {
    pkgs << IntMember(call.body, "PID");
  }
  std::optional<QString> why;
  s.Transaction([&] {
    for (qint64 p : pkgs)
      if ((why = SetState(s, call.userId, p, call.body))) return false;
    return true;
  });
  return why ? RuvFail(*why) : Result("updateResult", true);
}

const char* const kChangeColumns[] = {"ChangeID",    "PID",        "SubmitUser",   "SubmitUserName",
                                      "DeptID",      "SubmitDesc", "SubmitTime",   "VerifyKind",
                                      "SharedScope", "CurrencyID", "ResourceCost", "VerifyState",
                                      "AuditLevel",  "Subject",    "Grade"};

Json ChangeJson(TStore& s, const TRow& c, const TRow& root) {
  Json e = Json::object();
  for (const char* k : kChangeColumns) e[k] = ColumnValue(c.value(QLatin1String(k)));
  e["PackageName"] = qjson::Str(root.value("PreparingName").toString());
  e["DeptName"] = qjson::Str(DeptName(s, c.value("DeptID").toLongLong()));
  e["Chapters"] = root.value("Chapters").toLongLong();
  e["PackType"] = root.value("PackType").toInt();
  return e;
}

Json DecisionJson(const TRow& a) {
  Json e = Json::object();
  for (const char* k : {"AuditID", "ChangeID", "VerifyState", "VerifyUser", "VerifyUserName", "VerifyTime",
                        "VerifyView", "PackageID"})
    e[k] = ColumnValue(a.value(QLatin1String(k)));
  return e;
}

Json GetSharedInfoByPackageID(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow root = Root(s, IntMember(call.body, "PackageID"));
  const TRow latest = root.isEmpty() ? TRow() : LatestChange(s, root.value("ID").toLongLong());
  Json reply = RuvOk();
  reply["sharedInfo"] =
      latest.isEmpty() || !CanSeePackage(s, call.userId, root) ? Json() : ChangeJson(s, latest, root);
  return reply;
}

// The latest change of each package that the filters keep; the review list keeps only those
// waiting for the acting reviewer.
Json ShareList(TCall& call, bool pending) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  const TReviewer rv = Reviewer(s, call.userId);
  if (pending && rv.level == 0) return RuvFail(kNotReviewer, QStringLiteral("Forbidden"));
  const qint64 dept = IntMember(b, "DeptID"), verifyUser = IntMember(b, "VerifyUser");
  const int state = int(IntMember(b, "VerifyState")), level = int(IntMember(b, "AuditLevel"));
  const qint64 subject = IntMember(b, "Subject"), grade = IntMember(b, "Grade");
  const int packType = int(IntMember(b, "PackType"));
  const QString key = qjson::Text(b, "Key").trimmed();
  QList<QPair<TRow, TRow>> kept;
  for (const TRow& c :
       s.Query(QStringLiteral("SELECT * FROM SharedChange c WHERE ChangeID = (SELECT max(ChangeID) FROM "
                              "SharedChange WHERE PID = c.PID) ORDER BY ChangeID DESC"))) {
    const TRow root = Root(s, c.value("PID").toLongLong());
    if (root.isEmpty() || !CanSeePackage(s, call.userId, root)) continue;
    const int st = c.value("VerifyState").toInt();
    if (pending && (st != (rv.level == 3   ? 2
                           : rv.level == 4 ? 6
                                           : 10) ||
                    !DeptWithin(s, PackageDept(s, root), rv.dept)))
      continue;
    if (dept > 0 && !DeptWithin(s, PackageDept(s, root), dept)) continue;
    if (state > 0 && st != state) continue;
    if (level > 0 && c.value("AuditLevel").toInt() != level) continue;
    if (subject > 0 && root.value("Subject").toLongLong() != subject) continue;
    if (grade > 0 && root.value("Grade").toLongLong() != grade) continue;
    if (packType > 0 && root.value("PackType").toInt() != packType) continue;
    if (!key.isEmpty() && !root.value("PreparingName").toString().contains(key)) continue;
    if (verifyUser > 0 &&
        !s.Scalar(QStringLiteral("SELECT 1 FROM AuditRecord WHERE PackageID = ? AND VerifyUser = ?"),
                  {root.value("ID"), verifyUser})
             .isValid())
      continue;
    kept << qMakePair(c, root);
  }
  const int size = std::max<int>(1, int(IntMember(b, "PageSize")));
  const int index = std::max<int>(1, int(IntMember(b, "PageIndex")));
  Json changes = Json::array(), decisions = Json::array(), tasks = Json::array();
  for (int i = (index - 1) * size; i < std::min<int>(int(kept.size()), index * size); ++i) {
    changes.push_back(ChangeJson(s, kept[i].first, kept[i].second));
    tasks.push_back(NodeJson(kept[i].second));
    for (const TRow& a :
         s.Query(QStringLiteral("SELECT * FROM AuditRecord WHERE PackageID = ? ORDER BY AuditID"),
                 {kept[i].second.value("ID")}))
      decisions.push_back(DecisionJson(a));
  }
  Json reply = RuvOk();
  reply["sharedList"] = changes;
  reply["PageIndex"] = index;
  reply["PageCount"] = (int(kept.size()) + size - 1) / size;
  reply["PageSize"] = size;
  reply["RecordCounts"] = int(kept.size());
  reply["AuditList"] = decisions;
  reply["TaskList"] = tasks;
  return reply;
}

Json GetAuditList(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 change = IntMember(call.body, "changeID");
  const QVariant pkg = s.Scalar(QStringLiteral("SELECT PID FROM SharedChange WHERE ChangeID = ?"), {change});
  if (!pkg.isValid() || !CanSeePackage(s, call.userId, Root(s, pkg.toLongLong())))
    return RuvFail(QStringLiteral("共享申请不存在。"));
  Json list = Json::array();
  for (const TRow& a :
       s.Query(QStringLiteral("SELECT * FROM AuditRecord WHERE ChangeID = ? ORDER BY AuditID"), {change}))
    list.push_back(DecisionJson(a));
  Json reply = RuvOk();
  reply["auditList"] = list;
  return reply;
}

Json DeleteSharedPackage(TCall& call) {
  TStore& s = call.ctx->store;
  if (!IsSystemAdmin(s, call.userId))
    return RuvFail(QStringLiteral("没有系统管理员权限，无法执行此操作。"), QStringLiteral("Forbidden"));
  const qint64 id = IntMember(call.body, "SharedID");
  const bool ok = s.Transaction([&] {
    return s.Exec(QStringLiteral("DELETE FROM AuditRecord WHERE ChangeID = ?"), {id}) &&
           s.Exec(QStringLiteral("DELETE FROM SharedChange WHERE ChangeID = ?"), {id}) &&
           s.Scalar(QStringLiteral("SELECT changes()")).toInt() > 0;
  });
  return ok ? Result("updateResult", true) : RuvFail(QStringLiteral("共享申请不存在。"));
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  const auto add = [&](const char* action, THandler h) {
    r.Add(QStringLiteral("/RuvAPI/Shared/") + QLatin1String(action), TAccess::SignedIn, std::move(h));
  };
  // the teacher in charge asks; a reviewer pushes at its own level and department
  add("CreateSharedPackage", CreateSharedPackage);
  // the teacher in charge asks; a reviewer pushes at its own level and department
  add("CreateSharedPackageList", [](TCall& c) {
    return Many(c, {2, 7, 12}, [&](int) { return FromBody(c.body); });
  });
  // the teacher in charge withdraws; a reviewer withdraws its own push
  add("CancelSharedPackageList", [](TCall& c) {
    return Many(c, {3, 8, 13}, [&](int) {
      TRequest rq = FromBody(c.body);
      rq.state = 0;  // the withdrawal's target follows from where the package stands
      return rq;
    });
  });
  // a reviewer of the package's level and department only
  add("ReduceSharedPackageList", [](TCall& c) {
    return Many(c, {17, 18}, [&](int) { return FromBody(c.body); });
  });
  // a reviewer of the package's level and department only
  add("StopSharedPackageList", [](TCall& c) {
    return Many(c, {6, 11, 16}, [&](int) { return FromBody(c.body); });
  });
  // a reviewer of the package's level and department only
  add("AuditSharedPackageList", [](TCall& c) {
    return Many(
        c, {4, 5, 9, 10, 14, 15},
        [&](int) {
          TRequest rq = FromBody(c.body);
          rq.desc.clear();  // the push comment belongs to the push
          return rq;
        },
        true);
  });
  // a reviewer of the package's level and department only
  add("AuditPackage", [](TCall& c) { return Decide(c, {IntMember(c.body, "ChangeID")}); });
  // a reviewer of the package's level and department only
  add("AuditPackageList", [](TCall& c) {
    const auto ids = IdArray(c.body, "ChangeIDList");
    return ids ? Decide(c, *ids) : RuvFail(kBadIdList);
  });
  // a system administrator only (no caller in the client)
  add("SetPackageSharedState", [](TCall& c) { return SetShared(c, false); });
  // a system administrator only (no caller in the client)
  add("SetPackageSharedStateList", [](TCall& c) { return SetShared(c, true); });
  // a system administrator only (no caller in the client)
  add("DeleteSharedPackage", DeleteSharedPackage);
  // whoever may see the package
  add("GetSharedInfoByPackageID", GetSharedInfoByPackageID);
  // signed in: share records of packages it may see
  add("GetSharedList", [](TCall& c) { return ShareList(c, false); });
  // a reviewer: what waits at its own level and department
  add("GetAuditPackageList", [](TCall& c) { return ShareList(c, true); });
  // whoever may see the change's package
  add("GetAuditList", GetAuditList);
}

const bool kRegistered = RegisterFamily({"Sharing", 49, nullptr, nullptr, &Routes});

}  // namespace
