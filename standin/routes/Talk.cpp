// Discussion entries of a preparation node (its task's people write them, whoever may open the
// task reads them), comments on packages (whoever may see the package), and the messages of a
// teacher with their read marks. Authors alone change or delete what they wrote; each teacher
// reads and marks only its own messages.
#include "LessonRest.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

const QString kNotAuthor = QStringLiteral("只能修改或删除自己发表的内容。");
const QString kNoEntry = QStringLiteral("内容不存在。");

Json TalkJson(TStore& s, const TRow& r) {
  Json e = Json::object();
  const TRow node = Node(s, r.value("PID").toLongLong());
  const TRow root = Root(s, node.value("TaskID").toLongLong());
  e["ID"] = r.value("ID").toLongLong();
  e["PID"] = r.value("PID").toLongLong();
  e["TaskName"] = qjson::Str(root.value("PreparingName").toString());
  e["TeacherID"] = r.value("TeacherID").toLongLong();
  e["TeacherName"] = qjson::Str(RealName(s, r.value("TeacherID").toLongLong()));
  e["TalkTime"] = qjson::Str(r.value("TalkTime").toString());
  e["TalkTitel"] = qjson::Str(r.value("TalkTitel").toString());
  e["Content"] = qjson::Str(r.value("Content").toString());
  return e;
}

const QString kNoTalkReadRight = QStringLiteral("您无权查看此备课任务的讨论。");

// A node's discussion is read by whoever may open its task or package in the detail window (its
// own people, a reviewer over its school, anyone in the region of a finished package's share
// scope) and by whoever sees the finished package where it is shared; writing stays its people's.
std::optional<Json> RequireTalkReader(TStore& s, qint64 user, qint64 nodeId) {
  const TRow node = Node(s, nodeId);
  if (node.isEmpty()) return RuvFail(QStringLiteral("节点不存在。"));
  const TRow root = Root(s, node.value("TaskID").toLongLong());
  if (CanReadTask(s, user, root)) return std::nullopt;
  if (root.value("TaskState").toInt() == kFinished && CanSeePackage(s, user, root)) return std::nullopt;
  return RuvFail(kNoTalkReadRight, QStringLiteral("Forbidden"));
}

Json TalkList(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 node = IntMember(call.body, "TaskID");
  if (auto refused = RequireTalkReader(s, call.userId, node)) return *refused;
  Json list = Json::array();
  for (const TRow& r :
       s.Query(QStringLiteral("SELECT * FROM Talk WHERE PID = ? ORDER BY TalkTime, ID"), {node}))
    list.push_back(TalkJson(s, r));
  Json reply = RuvOk();
  reply["talkList"] = list;
  return reply;
}

Json TalkSave(TCall& call, bool create) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  if (IntMember(b, "TeacherID") != call.userId) return RuvFail(kNotYours, QStringLiteral("Forbidden"));
  if (qjson::Text(b, "Content").trimmed().isEmpty()) return RuvFail(QStringLiteral("请输入讨论内容。"));
  if (create) {
    const qint64 node = IntMember(b, "PID");
    const TRow n = Node(s, node);
    if (n.isEmpty()) return RuvFail(QStringLiteral("节点不存在。"));
    if (!IsParticipant(s, call.userId, Root(s, n.value("TaskID").toLongLong())))
      return RuvFail(kNotParticipant, QStringLiteral("Forbidden"));
    qint64 id = 0;
    if (!s.Exec(QStringLiteral(
                    "INSERT INTO Talk (PID, TeacherID, TalkTime, TalkTitel, Content) VALUES (?,?,?,?,?)"),
                {node, call.userId, Now(), qjson::Text(b, "TalkTitel"), qjson::Text(b, "Content")}, &id))
      return RuvFail(s.LastError());
    return IdReply("ID", id);
  }
  const QVariant author =
      s.Scalar(QStringLiteral("SELECT TeacherID FROM Talk WHERE ID = ?"), {IntMember(b, "ID")});
  if (!author.isValid()) return RuvFail(kNoEntry);
  if (author.toLongLong() != call.userId) return RuvFail(kNotAuthor, QStringLiteral("Forbidden"));
  return Result("updateResult",
                s.Exec(QStringLiteral("UPDATE Talk SET TalkTitel = ?, Content = ? WHERE ID = ?"),
                       {qjson::Text(b, "TalkTitel"), qjson::Text(b, "Content"), IntMember(b, "ID")}));
}

// Deletes one row of table that the acting user wrote.
Json DeleteOwn(TCall& call, const char* table, const char* member, const char* counter = nullptr) {
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, member);
  const TRows rows = s.Query(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(QLatin1String(table)), {id});
  if (rows.isEmpty()) return RuvFail(kNoEntry);
  if (rows.first().value("TeacherID").toLongLong() != call.userId)
    return RuvFail(kNotAuthor, QStringLiteral("Forbidden"));
  return Result("updateResult", s.Transaction([&] {
    if (!s.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(QLatin1String(table)), {id})) return false;
    return !counter ||
           s.Exec(QStringLiteral("UPDATE TaskNode SET Comments = max(0, Comments - 1) WHERE ID = ?"),
                  {rows.first().value("PackageID")});
  }));
}

Json IntrospectionJson(TStore& s, const TRow& r) {
  Json e = Json::object();
  for (const char* k : {"ID", "PackageID", "Titel", "Content", "IsEvaluation", "ThinkingTime", "TeacherID"})
    e[k] = ColumnValue(r.value(QLatin1String(k)));
  e["TeacherName"] = qjson::Str(RealName(s, r.value("TeacherID").toLongLong()));
  return e;
}

std::optional<Json> RequireVisiblePackage(TStore& s, qint64 user, qint64 pkg) {
  const TRow root = Root(s, pkg);
  if (root.isEmpty() || root.value("TaskState").toInt() != kFinished || !CanSeePackage(s, user, root))
    return RuvFail(kNoPackage);
  return std::nullopt;
}

Json IntrospectionList(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 pkg = IntMember(call.body, "PackageID");
  if (auto refused = RequireVisiblePackage(s, call.userId, pkg)) return *refused;
  Json list = Json::array();
  for (const TRow& r :
       s.Query(QStringLiteral("SELECT * FROM Introspection WHERE PackageID = ? ORDER BY ThinkingTime, ID"),
               {pkg}))
    list.push_back(IntrospectionJson(s, r));
  Json reply = RuvOk();
  reply["IntrospectionList"] = list;
  return reply;
}

Json IntrospectionSave(TCall& call, bool create) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  if (IntMember(b, "TeacherID") != call.userId) return RuvFail(kNotYours, QStringLiteral("Forbidden"));
  if (qjson::Text(b, "Content").trimmed().isEmpty()) return RuvFail(QStringLiteral("请输入评论内容。"));
  if (create) {
    const qint64 pkg = IntMember(b, "PackageID");
    if (auto refused = RequireVisiblePackage(s, call.userId, pkg)) return *refused;
    qint64 id = 0;
    const bool ok = s.Transaction([&] {
      return s.Exec(QStringLiteral(
                        "INSERT INTO Introspection (PackageID, Titel, Content, IsEvaluation, ThinkingTime, "
                        "TeacherID) VALUES (?,?,?,?,?,?)"),
                    {pkg, qjson::Text(b, "Titel"), qjson::Text(b, "Content"), IntMember(b, "IsEvaluation"),
                     Now(), call.userId},
                    &id) &&
             s.Exec(QStringLiteral("UPDATE TaskNode SET Comments = Comments + 1 WHERE ID = ?"), {pkg});
    });
    return ok ? IdReply("introspectionID", id) : RuvFail(s.LastError());
  }
  const QVariant author =
      s.Scalar(QStringLiteral("SELECT TeacherID FROM Introspection WHERE ID = ?"), {IntMember(b, "ID")});
  if (!author.isValid()) return RuvFail(kNoEntry);
  if (author.toLongLong() != call.userId) return RuvFail(kNotAuthor, QStringLiteral("Forbidden"));
  return Result(
      "updateResult",
      s.Exec(QStringLiteral("UPDATE Introspection SET Titel = ?, Content = ?, IsEvaluation = ? WHERE ID = ?"),
             {qjson::Text(b, "Titel"), qjson::Text(b, "Content"), IntMember(b, "IsEvaluation"),
              IntMember(b, "ID")}));
}

Json MessageJson(TStore& s, const TRow& r) {
  Json e = Json::object();
  for (const char* k : {"ID", "TeacherID", "ToTeacherID", "TaskID", "Message", "MessageType", "IsRead",
                        "CreateTime", "ReadTime"})
    e[k] = ColumnValue(r.value(QLatin1String(k)));
  e["TeacherName"] = qjson::Str(RealName(s, r.value("TeacherID").toLongLong()));
  e["ToName"] = qjson::Str(RealName(s, r.value("ToTeacherID").toLongLong()));
  e["TaskName"] = qjson::Str(Root(s, r.value("TaskID").toLongLong()).value("PreparingName").toString());
  return e;
}

enum class TWhich { All, Unread, Read, Overdue };

Json Messages(TCall& call, TWhich which) {
  TStore& s = call.ctx->store;
  if (IntMember(call.body, "TeacherID") != call.userId)
    return RuvFail(kNotYours, QStringLiteral("Forbidden"));
  const QString overdue = OverdueBefore();
  QString where = QStringLiteral("ToTeacherID = ?");
  QVariantList params = {call.userId};
  switch (which) {
    case TWhich::All:
      break;
    case TWhich::Unread:
      where += QStringLiteral(" AND IsRead = 0 AND CreateTime >= ?");
      params << overdue;
      break;
    case TWhich::Read:
      where += QStringLiteral(" AND IsRead > 0");
      break;
    case TWhich::Overdue:
      where += QStringLiteral(" AND IsRead = 0 AND CreateTime < ?");
      params << overdue;
      break;
  }
  Json list = Json::array();
  for (const TRow& r : s.Query(
           QStringLiteral("SELECT * FROM RuvMessage WHERE %1 ORDER BY CreateTime DESC, ID DESC").arg(where),
           params))
    list.push_back(MessageJson(s, r));
  Json reply = RuvOk();
  reply["messageList"] = list;
  return reply;
}

// Every message named must be the acting teacher's, or nothing changes.
Json MarkOrDelete(TCall& call, const QList<qint64>& ids, bool remove) {
  TStore& s = call.ctx->store;
  for (qint64 id : ids)
    if (s.Scalar(QStringLiteral("SELECT ToTeacherID FROM RuvMessage WHERE ID = ?"), {id}).toLongLong() !=
        call.userId)
      return RuvFail(QStringLiteral("消息不存在。"));
  return Result("updateResult", s.Transaction([&] {
    for (qint64 id : ids)
      if (!(remove ? s.Exec(QStringLiteral("DELETE FROM RuvMessage WHERE ID = ?"), {id})
                   : s.Exec(QStringLiteral("UPDATE RuvMessage SET IsRead = 1, ReadTime = CASE WHEN "
                                           "IsRead = 0 THEN ? ELSE ReadTime END WHERE ID = ?"),
                            {Now(), id})))
        return false;
    return true;
  }));
}

Json MarkOrDeleteList(TCall& call, bool remove) {
  const auto ids = ParseIdList(qjson::Text(call.body, "IDList"));
  return ids ? MarkOrDelete(call, *ids, remove) : RuvFail(kBadIdList);
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  const auto add = [&](const char* path, THandler h) {
    r.Add(QStringLiteral("/RuvAPI/") + QLatin1String(path), TAccess::SignedIn, std::move(h));
  };
  // the task's participants, or whoever may see the finished package
  add("Talk/GetTalkList", TalkList);
  // a participant of the node's task, as itself
  add("Talk/CreateTalk", [](TCall& c) { return TalkSave(c, true); });
  // the entry's author only
  add("Talk/UpdateTalk", [](TCall& c) { return TalkSave(c, false); });
  // the entry's author only
  add("Talk/DeleteTalkByID", [](TCall& c) { return DeleteOwn(c, "Talk", "talkID"); });
  // whoever may see the package
  add("Introspection/GetIntrospectionList", IntrospectionList);
  // as itself, on a package it may see
  add("Introspection/CreateIntrospection", [](TCall& c) { return IntrospectionSave(c, true); });
  // the comment's author only
  add("Introspection/UpdateIntrospection", [](TCall& c) { return IntrospectionSave(c, false); });
  // the comment's author only
  add("Introspection/DeleteIntrospectionByID",
      [](TCall& c) { return DeleteOwn(c, "Introspection", "introspectionID", "Comments"); });
  // signed in: its own messages only
  add("Message/GetMessageList", [](TCall& c) { return Messages(c, TWhich::All); });
  // signed in: its own messages only
  add("Message/GetNoReadList", [](TCall& c) { return Messages(c, TWhich::Unread); });
  // signed in: its own messages only
  add("Message/GetReadMessageList", [](TCall& c) { return Messages(c, TWhich::Read); });
  // signed in: its own messages only
  add("Message/GetOverdueMessageList", [](TCall& c) { return Messages(c, TWhich::Overdue); });
  // signed in: its own messages only
  add("Message/ReadMessage",
      [](TCall& c) { return MarkOrDelete(c, {IntMember(c.body, "messageID")}, false); });
  // signed in: its own messages only
  add("Message/ReadMessageList", [](TCall& c) { return MarkOrDeleteList(c, false); });
  // signed in: its own messages only
  add("Message/DeleteMessageByID",
      [](TCall& c) { return MarkOrDelete(c, {IntMember(c.body, "messageID")}, true); });
  // signed in: its own messages only
  add("Message/DeleteMessageList", [](TCall& c) { return MarkOrDeleteList(c, true); });
}

const bool kRegistered = RegisterFamily({"Talk", 52, nullptr, nullptr, &Routes});

}  // namespace
