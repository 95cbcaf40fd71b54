// Task participants and invitations: the teacher in charge invites, removes and renews; each
// invited teacher answers or quits for itself only. Every change leaves a message.
#include "InviteScope.h"
#include "LessonRest.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

const QString kNoInvitation = QStringLiteral("没有可以回应的邀请。");

std::optional<Json> RequireMaster(TStore& s, qint64 user, qint64 taskId, TRow* root = nullptr) {
  const TRow r = Root(s, taskId);
  if (r.isEmpty() || r.value("TaskState").toInt() == kFinished) return RuvFail(kNoTask);
  if (!IsMaster(user, r)) return RuvFail(kNotMaster, QStringLiteral("Forbidden"));
  if (root) *root = r;
  return std::nullopt;
}

Json Invite(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 taskId = IntMember(call.body, "TaskID");
  TRow root;
  if (auto refused = RequireMaster(s, call.userId, taskId, &root)) return *refused;
  const auto teachers = IdArray(call.body, "TeacherList");
  if (!teachers) return RuvFail(kBadIdList);
  if (IntMember(call.body, "State") != kInvited) return RuvFail(QStringLiteral("邀请状态不正确。"));
  for (qint64 t : *teachers)
    if (!UserExists(s, t) || t == call.userId) return RuvFail(QStringLiteral("被邀请的教师不存在。"));
  const QList<qint64> offered = invitescope::InviteCandidates(s, call.userId, taskId, 0, QString());
  for (qint64 t : *teachers)
    if (!offered.contains(t)) return RuvFail(QStringLiteral("被邀请的教师不在可邀请的范围内。"));
  const QString text = qjson::Text(call.body, "Message");
  const bool ok = s.Transaction([&] {
    for (qint64 t : *teachers) {
      if (TeacherState(s, taskId, t) == kAccepted) continue;  // already taking part
      if (!s.Exec(QStringLiteral(
                      "INSERT OR REPLACE INTO TaskTeacher (TaskID, TeacherID, Inviter, State, Message, "
                      "InviteTime) VALUES (?,?,?,?,?,?)"),
                  {taskId, t, call.userId, kInvited, text, Now()}))
        return false;
      SendMessage(s, call.userId, t, taskId, text, 1);
    }
    return true;
  });
  return Result("InviterResult", ok);
}

// A restarted task invites its former participants again.
Json ReInvite(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 taskId = IntMember(call.body, "TaskID");
  if (auto refused = RequireMaster(s, call.userId, taskId)) return *refused;
  const QString text = qjson::Text(call.body, "Message");
  const bool ok = s.Transaction([&] {
    for (const TRow& r :
         s.Query(QStringLiteral("SELECT TeacherID FROM TaskTeacher WHERE TaskID = ? AND State IN (?,?)"),
                 {taskId, kAccepted, kInvited})) {
      const qint64 t = r.value("TeacherID").toLongLong();
      if (!s.Exec(
              QStringLiteral("UPDATE TaskTeacher SET State = ?, Inviter = ?, Message = ?, InviteTime = ?, "
                             "AnswerTime = '' WHERE TaskID = ? AND TeacherID = ?"),
              {kInvited, call.userId, text, Now(), taskId, t}))
        return false;
      SendMessage(s, call.userId, t, taskId, text, 1);
    }
    return true;
  });
  return Result("InviterResult", ok);
}

// The invited teacher accepts (2) or refuses (3); a participant quits (5).
Json Answer(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 taskId = IntMember(call.body, "TaskID");
  if (IntMember(call.body, "TeacherID") != call.userId)
    return RuvFail(kNotYours, QStringLiteral("Forbidden"));
  const TRow root = Root(s, taskId);
  if (root.isEmpty()) return RuvFail(kNoTask);
  const int now = TeacherState(s, taskId, call.userId);
  const int to = int(IntMember(call.body, "State"));
  QString column;
  if ((to == kAccepted || to == kRefused) && now == kInvited)
    column = QStringLiteral("AnswerTime");
  else if (to == kQuit && now == kAccepted)
    column = QStringLiteral("QuitTime");
  else
    return RuvFail(kNoInvitation);
  const QString text = qjson::Text(call.body, "message");
  const bool ok = s.Transaction([&] {
    if (!s.Exec(QStringLiteral("UPDATE TaskTeacher SET State = ?, %1 = ? WHERE TaskID = ? AND TeacherID = ?")
                    .arg(column),
                {to, Now(), taskId, call.userId}))
      return false;
    SendMessage(s, call.userId, root.value("Master").toLongLong(), taskId, text, to == kQuit ? 5 : to);
    return true;
  });
  return Result("InviterResult", ok);
}

Json Remove(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 taskId = IntMember(call.body, "TaskID");
  if (auto refused = RequireMaster(s, call.userId, taskId)) return *refused;
  const Json& list = qjson::Member(call.body, "TeacherList");
  if (!list.is_array()) return RuvFail(kBadIdList);
  QList<qint64> ids;
  for (const Json& e : list) {
    const Json& id = qjson::Member(e, "TeacherID");
    const auto n = qjson::ExactInt(id);
    if (!n) return RuvFail(kBadIdList);
    ids << *n;
  }
  const bool ok = s.Transaction([&] {
    for (qint64 t : ids) {
      if (TeacherState(s, taskId, t) == 0) return false;
      if (!s.Exec(QStringLiteral("UPDATE TaskTeacher SET State = ? WHERE TaskID = ? AND TeacherID = ?"),
                  {kRemoved, taskId, t}))
        return false;
      SendMessage(s, call.userId, t, taskId, QStringLiteral("您已被移出备课任务。"), 4);
    }
    return true;
  });
  return ok ? Result("InviterResult", true) : RuvFail(QStringLiteral("该教师不在此备课任务中。"));
}

Json DropInvitations(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 taskId = IntMember(call.body, "taskID");
  if (auto refused = RequireMaster(s, call.userId, taskId)) return *refused;
  return Result("updateResult", s.Exec(QStringLiteral("DELETE FROM TaskTeacher WHERE TaskID = ?"), {taskId}));
}

// Who takes part in a task is read by whoever may read the task or see the package, and by the
// teachers invited to it (an invitation waiting, refused or left), who were told of it anyway.
std::optional<Json> RequireReader(TStore& s, qint64 user, qint64 taskId) {
  const TRow root = Root(s, taskId);
  if (root.isEmpty()) return RuvFail(kNoTask);
  const int invitation = TeacherState(s, taskId, user);
  if (!CanReadTask(s, user, root) && !CanSeePackage(s, user, root) &&
      (invitation <= 0 || invitation == kRemoved))
    return RuvFail(kNoReadRight, QStringLiteral("Forbidden"));
  return std::nullopt;
}

Json Count(TCall& call) {
  TStore& s = call.ctx->store;
  if (auto refused = RequireReader(s, call.userId, IntMember(call.body, "taskID"))) return *refused;
  Json reply = RuvOk();
  reply["Counts"] =
      s.Scalar(QStringLiteral("SELECT count(*) FROM TaskTeacher WHERE TaskID = ? AND State IN (?,?)"),
               {IntMember(call.body, "taskID"), kInvited, kAccepted})
          .toInt();
  return reply;
}

Json Teachers(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 taskId = IntMember(call.body, "taskID");
  if (auto refused = RequireReader(s, call.userId, taskId)) return *refused;
  Json list = Json::array();
  for (const TRow& r :
       s.Query(QStringLiteral("SELECT TeacherID, State FROM TaskTeacher WHERE TaskID = ? AND State <> ? "
                              "ORDER BY InviteTime, TeacherID"),
               {taskId, kRemoved})) {
    const qint64 t = r.value("TeacherID").toLongLong();
    const qint64 school = UserDept(s, t);
    Json e = Json::object();
    e["TeacherID"] = t;
    e["TeacherName"] = qjson::Str(RealName(s, t));
    e["SchoolID"] = school;
    e["SchoolName"] = qjson::Str(DeptName(s, school));
    e["State"] = r.value("State").toInt();
    // What the teacher teaches, where the user records say it.
    Json pairs = Json::array();
    for (const TRow& p :
         s.Query(QStringLiteral("SELECT SubjectID, GradeID FROM RuvTeacherPair WHERE TeacherID = ? "
                                "AND Kind = 0 ORDER BY GradeID, SubjectID"),
                 {t})) {
      Json pe = Json::object();
      pe["SubjectID"] = p.value("SubjectID").toLongLong();
      pe["GradeID"] = p.value("GradeID").toLongLong();
      pairs.push_back(std::move(pe));
    }
    e["SubjectGradeList"] = pairs;
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["teacherList"] = list;
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // the teacher in charge, inviting only teachers its invitation scope offers
  r.Add(QStringLiteral("/RuvAPI/Task/InviterTeacherList"), TAccess::SignedIn, Invite);
  // the teacher in charge only
  r.Add(QStringLiteral("/RuvAPI/Task/ReInviterTeacher"), TAccess::SignedIn, ReInvite);
  // the invited teacher, for its own invitation only
  r.Add(QStringLiteral("/RuvAPI/Task/UpdateStateTaskTeacher"), TAccess::SignedIn, Answer);
  // the teacher in charge only
  r.Add(QStringLiteral("/RuvAPI/Task/DeleteTeacherFromTask"), TAccess::SignedIn, Remove);
  // the teacher in charge only
  r.Add(QStringLiteral("/RuvAPI/Task/DeleteInviterTeacher"), TAccess::SignedIn, DropInvitations);
  // whoever may read the task or see the package, and the teachers invited to it
  r.Add(QStringLiteral("/RuvAPI/Task/GetTaskTeacherCount"), TAccess::SignedIn, Count);
  // whoever may read the task or see the package, and the teachers invited to it
  r.Add(QStringLiteral("/RuvAPI/Task/GetTaskTeacherList"), TAccess::SignedIn, Teachers);
}

const bool kRegistered = RegisterFamily({"Participants", 48, nullptr, nullptr, &Routes});

}  // namespace
