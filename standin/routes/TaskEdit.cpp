// Task editing: new tasks (blank, from a package template, a copy of a package), their nodes,
// changes, state and deletion, the excellent mark and package scores. Only the teacher in charge
// changes or deletes a task; only its participants change its content.
#include "LessonRest.h"
#include "StoreResources.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

const QString kTaskNotOpen = QStringLiteral("备课任务不在进行中，不能修改内容。");
const QString kNoParent = QStringLiteral("上级节点不存在。");
const QString kNoNode = QStringLiteral("节点不存在。");

// The package members a request may set; the server owns the rest (IDs, people, times, state).
const char* const kPackMembers[] = {"PreparingName", "PreparingComm", "UsingPhase", "Subject",
                                    "Grade",         "Chapters",      "PackType",   "ClassHour",
                                    "PreparClass",   "ClassTypes",    "CurrencyID", "ResourceCost"};

// The node members the platform reads as text; every other member it stores is an integer, read
// strictly so that the value stored is the value checked.
bool IsTextMember(const char* key) {
  for (const char* k : {"PreparingName", "PreparingComm", "PreparClass", "RefURL"})
    if (qstrcmp(k, key) == 0) return true;
  return false;
}

QVariant Member(const Json& b, const char* key) {
  if (IsTextMember(key)) return qjson::Text(b, key);
  return IntMember(b, key);
}

qint64 InsertNode(TStore& s, QVariantMap row) {
  QStringList cols, marks;
  QVariantList values;
  for (auto it = row.begin(); it != row.end(); ++it) {
    cols << it.key();
    marks << QStringLiteral("?");
    values << it.value();
  }
  qint64 id = 0;
  if (!s.Exec(QStringLiteral("INSERT INTO TaskNode (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')),
              values, &id))
    return 0;
  return id;
}

// The names the task lists and the detail window show beside the subject, grade and chapter IDs:
// the request carries only the IDs, so the server looks the names up.
void NameBaseData(TStore& s, QVariantMap& row) {
  const auto entry = [&s](const char* dict, const QVariant& id) {
    return s
        .Scalar(QStringLiteral("SELECT entry_name FROM RuvDictionary WHERE Dict = ? AND entry_id = ?"),
                {QLatin1String(dict), id.toLongLong()})
        .toString();
  };
  row["SubjectName"] = entry("subject", row.value("Subject"));
  row["GradeName"] = entry("grade", row.value("Grade"));
  row["ChaptersName"] = s.Scalar(QStringLiteral("SELECT Name FROM RuvChapter WHERE ID = ?"),
                                 {row.value("Chapters").toLongLong()})
                            .toString();
}

QVariantMap NewRoot(TStore& s, const Json& b, qint64 user) {
  QVariantMap row;
  for (const char* k : kPackMembers) row[k] = Member(b, k);
  NameBaseData(s, row);
  row["TaskID"] = 0;
  row["ParentID"] = 0;
  row["ResourceKind"] = 1;
  row["LevelSeq"] = 1;
  row["Creater"] = user;
  row["CreaterName"] = RealName(s, user);
  row["Master"] = user;
  row["MasterName"] = RealName(s, user);
  row["DeptName"] = DeptName(s, UserDept(s, user));
  row["CreateTime"] = Now();
  row["TaskState"] = kInProgress;
  row["SharedScope"] = kTaskScope;
  row["VerifyState"] = 1;
  return row;
}

qint64 FinishRoot(TStore& s, qint64 id) {
  s.Exec(QStringLiteral("UPDATE TaskNode SET TaskID = ? WHERE ID = ?"), {id, id});
  return id;
}

Json CreateTaskPackage(TCall& call) {
  TStore& s = call.ctx->store;
  if (qjson::Text(call.body, "PreparingName").trimmed().isEmpty())
    return RuvFail(QStringLiteral("请输入备课任务名称。"));
  qint64 id = 0;
  s.Transaction([&] {
    id = InsertNode(s, NewRoot(s, call.body, call.userId));
    return id > 0 && FinishRoot(s, id) > 0;
  });
  return id > 0 ? IdReply("ID", id) : RuvFail(s.LastError());
}

// A package template's entries become the new task's folders; its "教案" entry becomes a lesson
// plan built from the lesson-plan template it names.
Json CreateTaskByTemplate(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 templateId = IntMember(call.body, "TemplateID");
  const TRows tpl =
      s.Query(QStringLiteral("SELECT * FROM RuvTemplate WHERE ID = ? AND TemplateType = 2"), {templateId});
  if (tpl.isEmpty() || !MayUseTemplate(s, call.userId, templateId))
    return RuvFail(QStringLiteral("备课包模板不存在。"));
  const Json entries =
      Json::parse(tpl.first().value("TemplateContent").toString().toStdString(), nullptr, false);
  qint64 id = 0;
  s.Transaction([&] {
    QVariantMap root = NewRoot(s, call.body, call.userId);
    root["TemplateID"] = templateId;
    id = InsertNode(s, root);
    if (id <= 0) return false;
    FinishRoot(s, id);
    int seq = 0;
    if (entries.is_array())
      for (const Json& e : entries) {
        const QString topic = qjson::Text(e, "Topic");
        const bool plan = topic == QStringLiteral("教案");
        QVariantMap node = {{"TaskID", id},
                            {"ParentID", id},
                            {"ResourceKind", plan ? 10 : 2},
                            {"LevelSeq", ++seq},
                            {"PreparingName", topic},
                            {"Creater", call.userId},
                            {"CreaterName", RealName(s, call.userId)},
                            {"Master", call.userId},
                            {"MasterName", RealName(s, call.userId)},
                            {"CreateTime", Now()}};
        if (plan) {
          // Never saved: the node names the package template twice, from which the editor
          // outlines the plan.
          node["CreateMethod"] = 1;
          node["TemplateID"] = templateId;
          node["SOURCEID"] = templateId;
        }
        if (InsertNode(s, node) <= 0) return false;
      }
    return true;
  });
  return id > 0 ? IdReply("ID", id) : RuvFail(s.LastError());
}

// A copy of a package the user may see, as a new task of the user's own.
Json CreateTaskByPackageID(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 pkg = IntMember(call.body, "packageID");
  if (IntMember(call.body, "userID") != call.userId) return RuvFail(kNotYours);
  const TRow root = Root(s, pkg);
  if (root.isEmpty() || root.value("TaskState").toInt() != kFinished) return RuvFail(kNoPackage);
  if (!CanSeePackage(s, call.userId, root)) return RuvFail(QStringLiteral("您无权使用此备课包。"));
  qint64 id = 0;
  s.Transaction([&] {
    QHash<qint64, qint64> ids;
    const TRows nodes =
        s.Query(QStringLiteral("SELECT * FROM TaskNode WHERE TaskID = ? ORDER BY ParentID, ID"), {pkg});
    // Parents before children: repeat until every node found its parent's copy.
    QList<TRow> pending = nodes;
    for (int round = 0; round < 64 && !pending.isEmpty(); ++round) {
      QList<TRow> later;
      for (TRow n : pending) {
        const qint64 old = n.value("ID").toLongLong(), parent = n.value("ParentID").toLongLong();
        const bool isRoot = old == pkg;
        if (!isRoot && !ids.contains(parent)) {
          later << n;
          continue;
        }
        n.remove("ID");
        n["TaskID"] = id;
        n["ParentID"] = isRoot ? 0 : ids.value(parent);
        n["Creater"] = call.userId;
        n["CreaterName"] = RealName(s, call.userId);
        n["Master"] = call.userId;
        n["MasterName"] = RealName(s, call.userId);
        n["CreateTime"] = Now();
        if (isRoot) {
          n["TaskState"] = kInProgress;
          n["SharedScope"] = kTaskScope;
          n["VerifyState"] = 1;
          n["IsChoiced"] = 0;
          n["CommitTime"] = QStringLiteral("2012-01-01 00:00:00");
          for (const char* c : {"Pageviews", "Comments", "Collections", "Score"}) n[c] = 0;
        }
        const qint64 copy = InsertNode(s, n);
        if (copy <= 0) return false;
        if (isRoot) id = FinishRoot(s, copy);
        ids.insert(old, copy);
      }
      if (later.size() == pending.size()) break;  // orphans stay behind
      pending = later;
    }
    return id > 0;
  });
  return id > 0 ? IdReply("ID", id) : RuvFail(s.LastError());
}

const QString kCannotName = QStringLiteral("资源不存在或无权使用。");

// A node names only what the acting user may read: its own or a shared resource, or one that a
// task or package it may read names already. A lesson plan that was never saved names nothing, or
// its template (which no reader takes for a resource), and then only a template the user may use.
bool MayName(TStore& s, qint64 user, int kind, qint64 source, qint64 templateId) {
  if (source <= 0) return true;
  if (kind == 10 && source == templateId) return MayUseTemplate(s, user, templateId);
  const TRow r = res::Resource(s, source);
  return !r.isEmpty() && (res::CanRead(s, user, r) || ReadableThroughNode(s, user, source));
}

// The task of a node that the user may change: a participant's task in progress.
std::optional<Json> CheckContent(TStore& s, qint64 user, qint64 taskId) {
  const TRow root = Root(s, taskId);
  if (root.isEmpty()) return RuvFail(kNoTask);
  if (!IsParticipant(s, user, root)) return RuvFail(kNotParticipant, QStringLiteral("Forbidden"));
  if (root.value("TaskState").toInt() != kInProgress) return RuvFail(kTaskNotOpen);
  return std::nullopt;
}

Json CreateChild(TCall& call, std::initializer_list<int> kinds, std::initializer_list<const char*> extras) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  const int kind = int(IntMember(b, "ResourceKind"));
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
    return RuvFail(QStringLiteral("节点类型不正确。"));
  const TRow parent = Node(s, IntMember(b, "ParentID"));
  if (parent.isEmpty() || parent.value("ResourceKind").toInt() > 2) return RuvFail(kNoParent);
  const qint64 taskId = parent.value("TaskID").toLongLong();
  if (auto refused = CheckContent(s, call.userId, taskId)) return *refused;
  QVariantMap row = {{"TaskID", taskId},
                     {"ParentID", parent.value("ID")},
                     {"ResourceKind", kind},
                     {"PreparingName", qjson::Text(b, "PreparingName")},
                     {"PreparingComm", qjson::Text(b, "PreparingComm")},
                     {"UsingPhase", IntMember(b, "UsingPhase")},
                     {"LevelSeq", IntMember(b, "LevelSeq")},
                     {"Creater", call.userId},
                     {"CreaterName", RealName(s, call.userId)},
                     {"Master", parent.value("Master")},
                     {"MasterName", parent.value("MasterName")},
                     {"CreateTime", Now()}};
  for (const char* k : extras) row[k] = Member(b, k);
  const qint64 id = InsertNode(s, row);
  return id > 0 ? IdReply("ID", id) : RuvFail(s.LastError());
}

Json UpdateNode(TCall& call, std::initializer_list<int> kinds, std::initializer_list<const char*> extras) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  const TRow node = Node(s, IntMember(b, "ID"));
  if (node.isEmpty() ||
      std::find(kinds.begin(), kinds.end(), node.value("ResourceKind").toInt()) == kinds.end())
    return RuvFail(kNoNode);
  if (auto refused = CheckContent(s, call.userId, node.value("TaskID").toLongLong())) return *refused;
  QStringList sets = {"PreparingName = ?", "PreparingComm = ?", "UsingPhase = ?", "LevelSeq = ?",
                      "Enabled = ?"};
  QVariantList values = {qjson::Text(b, "PreparingName"), qjson::Text(b, "PreparingComm"),
                         IntMember(b, "UsingPhase"), IntMember(b, "LevelSeq"), IntMember(b, "Enabled")};
  for (const char* k : extras) {
    sets << QStringLiteral("%1 = ?").arg(QLatin1String(k));
    values << Member(b, k);
  }
  values << node.value("ID");
  const bool ok = s.Exec(QStringLiteral("UPDATE TaskNode SET %1 WHERE ID = ?").arg(sets.join(',')), values);
  return Result("updateResult", ok);
}

Json UpdateTaskPackage(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow root = Root(s, IntMember(call.body, "ID"));
  if (root.isEmpty()) return RuvFail(kNoTask);
  if (!IsMaster(call.userId, root)) return RuvFail(kNotMaster, QStringLiteral("Forbidden"));
  QVariantMap row;
  for (const char* k : kPackMembers) row[k] = Member(call.body, k);
  NameBaseData(s, row);
  QStringList sets;
  QVariantList values;
  for (auto it = row.cbegin(); it != row.cend(); ++it) {
    sets << QStringLiteral("%1 = ?").arg(it.key());
    values << it.value();
  }
  values << root.value("ID");
  return Result("updateResult",
                s.Exec(QStringLiteral("UPDATE TaskNode SET %1 WHERE ID = ?").arg(sets.join(',')), values));
}

Json UpdateTaskState(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow root = Root(s, IntMember(call.body, "taskID"));
  if (root.isEmpty()) return RuvFail(kNoTask);
  if (!IsMaster(call.userId, root)) return RuvFail(kNotMaster, QStringLiteral("Forbidden"));
  const int now = root.value("TaskState").toInt();
  const qint64 id = root.value("ID").toLongLong();
  bool ok = false;
  switch (IntMember(call.body, "state")) {
    case 1:  // finish: the task becomes a package, not yet shared
      if (now != kInProgress) return RuvFail(QStringLiteral("只有进行中的备课任务才能完成。"));
      ok = s.Exec(QStringLiteral(
                      "UPDATE TaskNode SET TaskState = ?, CommitTime = ?, SharedScope = ?, VerifyState = 1 "
                      "WHERE ID = ?"),
                  {kFinished, Now(), kUnshared, id});
      break;
    case 2:
      if (now != kInProgress) return RuvFail(QStringLiteral("只有进行中的备课任务才能中止。"));
      ok = s.Exec(QStringLiteral("UPDATE TaskNode SET TaskState = ? WHERE ID = ?"), {kStopped, id});
      break;
    case 3:
      if (now != kStopped) return RuvFail(QStringLiteral("只有中止的备课任务才能重新开始。"));
      ok = s.Exec(QStringLiteral("UPDATE TaskNode SET TaskState = ? WHERE ID = ?"), {kInProgress, id});
      break;
    default:
      return RuvFail(QStringLiteral("任务状态不正确。"));
  }
  return Result("updateResult", ok);
}

Json UpdateResourceID(TCall& call) {
  TStore& s = call.ctx->store;
  TRow node = Node(s, IntMember(call.body, "ID"));
  // A task's ID stands for the task's lesson plan.
  if (node.value("ResourceKind").toInt() == 1) {
    const QVariant plan =
        s.Scalar(QStringLiteral("SELECT ID FROM TaskNode WHERE TaskID = ? AND ResourceKind = 10"
                                " ORDER BY ParentID, LevelSeq, ID LIMIT 1"),
                 {node.value("ID")});
    node = plan.isValid() ? Node(s, plan.toLongLong()) : TRow();
  }
  if (node.isEmpty() || node.value("ResourceKind").toInt() <= 2 || node.value("ResourceKind").toInt() == 50)
    return RuvFail(kNoNode);
  if (auto refused = CheckContent(s, call.userId, node.value("TaskID").toLongLong())) return *refused;
  const qint64 source = IntMember(call.body, "SOURCEID");
  if (!MayName(s, call.userId, node.value("ResourceKind").toInt(), source,
               node.value("TemplateID").toLongLong()))
    return RuvFail(kCannotName, QStringLiteral("Forbidden"));
  return Result("updateResult", s.Exec(QStringLiteral("UPDATE TaskNode SET SOURCEID = ? WHERE ID = ?"),
                                       {source, node.value("ID")}));
}

// A node and everything below it.
QList<qint64> Subtree(TStore& s, qint64 id) {
  QList<qint64> out = {id};
  for (qsizetype i = 0; i < out.size() && out.size() < 100000; ++i)
    for (const TRow& r :
         s.Query(QStringLiteral("SELECT ID FROM TaskNode WHERE ParentID = ? AND ID <> ?"), {out[i], out[i]}))
      if (!out.contains(r.value("ID").toLongLong())) out << r.value("ID").toLongLong();
  return out;
}

bool DeleteIds(TStore& s, const QList<qint64>& ids) {
  for (qint64 id : ids)
    if (!s.Exec(QStringLiteral("DELETE FROM TaskNode WHERE ID = ?"), {id})) return false;
  return true;
}

bool DeleteWholeTask(TStore& s, qint64 user, qint64 id) {
  const TRows people = s.Query(
      QStringLiteral("SELECT TeacherID FROM TaskTeacher WHERE TaskID = ? AND State = ?"), {id, kAccepted});
  const QString name = Root(s, id).value("PreparingName").toString();
  for (const char* sql :
       {"DELETE FROM TaskNode WHERE TaskID = ?", "DELETE FROM TaskTeacher WHERE TaskID = ?",
        "DELETE FROM FavoritePack WHERE PackageID = ?", "DELETE FROM PackageScore WHERE PackageID = ?",
        "DELETE FROM Introspection WHERE PackageID = ?"})
    if (!s.Exec(QLatin1String(sql), {id})) return false;
  for (const TRow& p : people)
    SendMessage(s, user, p.value("TeacherID").toLongLong(), id,
                QStringLiteral("您参与的备课【%1】已被删除。").arg(name), 20);
  return true;
}

Json DeleteTaskContent(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow node = Node(s, IntMember(call.body, "ID"));
  const int kind = int(IntMember(call.body, "ResourceKind"));
  if (node.isEmpty() || node.value("ResourceKind").toInt() != kind) return RuvFail(kNoNode);
  const qint64 taskId = node.value("TaskID").toLongLong();
  if (kind == 1) {
    if (!IsMaster(call.userId, node)) return RuvFail(kNotMaster, QStringLiteral("Forbidden"));
    // A finished package goes only while it is neither shared nor waiting for review.
    const int state = node.value("VerifyState").toInt();
    if (node.value("TaskState").toInt() == kFinished &&
        (node.value("SharedScope").toInt() != kUnshared || state == 2 || state == 6 || state == 10))
      return RuvFail(QStringLiteral("只允许删除未共享且未等待共享审核的备课包。"),
                     QStringLiteral("Forbidden"));
    return Result("deleteResult", s.Transaction([&] { return DeleteWholeTask(s, call.userId, taskId); }));
  }
  if (auto refused = CheckContent(s, call.userId, taskId)) return *refused;
  return Result("deleteResult",
                s.Transaction([&] { return DeleteIds(s, Subtree(s, node.value("ID").toLongLong())); }));
}

Json DeleteTaskListContent(TCall& call) {
  TStore& s = call.ctx->store;
  const auto folders = IdArray(call.body, "FolderList"), resources = IdArray(call.body, "ResourceList");
  if (!folders || !resources) return RuvFail(kBadIdList);
  QList<qint64> doomed;
  for (const auto& [ids, isFolder] : {std::pair{*folders, true}, std::pair{*resources, false}})
    for (qint64 id : ids) {
      const TRow node = Node(s, id);
      const int kind = node.value("ResourceKind").toInt();
      if (node.isEmpty() || kind == 1 || (kind == 2) != isFolder) return RuvFail(kNoNode);
      if (auto refused = CheckContent(s, call.userId, node.value("TaskID").toLongLong())) return *refused;
      for (qint64 d : Subtree(s, id))
        if (!doomed.contains(d)) doomed << d;
    }
  return Result("deleteResult", s.Transaction([&] { return DeleteIds(s, doomed); }));
}

// Only a reviewer whose department holds the package marks it.
Json PackageChoiceStatusChange(TCall& call) {
  TStore& s = call.ctx->store;
  const auto ids = IdArray(call.body, "PackageList");
  const qint64 choice = IntMember(call.body, "IsChoice");
  if (!ids || (choice != 0 && choice != 1)) return RuvFail(kBadIdList);
  const TReviewer rv = Reviewer(s, call.userId);
  if (rv.level == 0) return RuvFail(kNotReviewer, QStringLiteral("Forbidden"));
  for (qint64 id : *ids) {
    const TRow root = Root(s, id);
    if (root.isEmpty() || root.value("TaskState").toInt() != kFinished) return RuvFail(kNoPackage);
    if (!DeptWithin(s, PackageDept(s, root), rv.dept))
      return RuvFail(kNotReviewer, QStringLiteral("Forbidden"));
    // Each level marks the packages that stand at its own level.
    const QList<int> states = rv.level == 3   ? QList<int>{3, 6, 8, 14}
                              : rv.level == 4 ? QList<int>{7, 10, 12, 15}
                                              : QList<int>{11};
    if (!states.contains(root.value("VerifyState").toInt())) return RuvFail(kBadState);
  }
  const bool ok = s.Transaction([&] {
    for (qint64 id : *ids)
      if (!s.Exec(QStringLiteral("UPDATE TaskNode SET IsChoiced = ? WHERE ID = ?"), {choice, id}))
        return false;
    return true;
  });
  return ok ? RuvOk() : RuvFail(s.LastError());
}

// A second score by the same user is refused with a negative score.
Json PublishPackageGrading(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 pkg = IntMember(call.body, "PackageID"), grade = IntMember(call.body, "Grade");
  if (IntMember(call.body, "PublishUserID") != call.userId) return RuvFail(kNotYours);
  const TRow root = Root(s, pkg);
  if (root.isEmpty() || root.value("TaskState").toInt() != kFinished || !CanSeePackage(s, call.userId, root))
    return RuvFail(kNoPackage);
  if (IsMaster(call.userId, root))
    return RuvFail(QStringLiteral("不能给自己的备课包评分。"), QStringLiteral("Forbidden"));
  if (grade < 1 || grade > 5) return RuvFail(QStringLiteral("评分必须在1到5之间。"));
  Json reply = RuvOk();
  bool fresh = false;
  double score = 0;
  s.Transaction([&] {
    if (s.Scalar(QStringLiteral("SELECT 1 FROM PackageScore WHERE PackageID = ? AND UserID = ?"),
                 {pkg, call.userId})
            .isValid())
      return false;
    fresh = s.Exec(QStringLiteral("INSERT INTO PackageScore (PackageID, UserID, Grade) VALUES (?,?,?)"),
                   {pkg, call.userId, grade});
    score =
        s.Scalar(QStringLiteral("SELECT avg(Grade) FROM PackageScore WHERE PackageID = ?"), {pkg}).toDouble();
    return fresh && s.Exec(QStringLiteral("UPDATE TaskNode SET Score = ? WHERE ID = ?"), {score, pkg});
  });
  reply["Score"] = fresh ? score : -1.0;
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  const auto add = [&](const char* action, THandler h) {
    r.Add(QStringLiteral("/RuvAPI/Task/") + QLatin1String(action), TAccess::SignedIn, std::move(h));
  };
  // signed in: a new task of its own
  add("CreateTaskPackage", CreateTaskPackage);
  // signed in: a new task of its own from an existing package template
  add("CreateTaskByTemplate", CreateTaskByTemplate);
  // signed in: a new task of its own from a package it may see
  add("CreateTaskByPackageID", CreateTaskByPackageID);
  // a participant of a task in progress
  add("CreateTaskPreparing", [](TCall& c) { return CreateChild(c, {2}, {}); });
  // a participant of a task in progress
  add("CreateTaskReferences", [](TCall& c) { return CreateChild(c, {50}, {"RefURL"}); });
  // a participant of a task in progress, naming only what it may read
  add("CreateTaskResource", [](TCall& c) {
    // Whatever made the node (an editor, an upload, a citation), it names only what its creator
    // may read.
    if (!MayName(c.ctx->store, c.userId, int(IntMember(c.body, "ResourceKind")),
                 IntMember(c.body, "SOURCEID"), IntMember(c.body, "TemplateID")))
      return RuvFail(kCannotName, QStringLiteral("Forbidden"));
    return CreateChild(c, {10, 30, 40}, {"CreateMethod", "SOURCEID", "TemplateID"});
  });
  // the teacher in charge only
  add("UpdateTaskPackage", UpdateTaskPackage);
  // a participant of a task in progress
  add("UpdateTaskPreparing", [](TCall& c) { return UpdateNode(c, {2}, {}); });
  // a participant of a task in progress
  add("UpdateTaskReferences", [](TCall& c) { return UpdateNode(c, {50}, {"RefURL"}); });
  // a participant of a task in progress, naming only what it may read; the lesson plan only by
  // the teacher in charge, the one the client lets write it
  add("UpdateTaskResource", [](TCall& c) {
    const TRow node = Node(c.ctx->store, IntMember(c.body, "ID"));
    if (node.value("ResourceKind").toInt() == 10 &&
        !IsMaster(c.userId, Root(c.ctx->store, node.value("TaskID").toLongLong())))
      return RuvFail(kNotMaster, QStringLiteral("Forbidden"));
    const qint64 source = IntMember(c.body, "SOURCEID"), templateId = IntMember(c.body, "TemplateID");
    // What the node names already it keeps naming (a never-saved plan renamed).
    const bool unchanged = !node.isEmpty() && node.value("SOURCEID").toLongLong() == source &&
                           node.value("TemplateID").toLongLong() == templateId;
    if (!unchanged &&
        !MayName(c.ctx->store, c.userId, node.value("ResourceKind").toInt(), source, templateId))
      return RuvFail(kCannotName, QStringLiteral("Forbidden"));
    return UpdateNode(c, {10, 30, 40}, {"CreateMethod", "SOURCEID", "TemplateID"});
  });
  // the teacher in charge only
  add("UpdateTaskState", UpdateTaskState);
  // a participant of a task in progress, naming only what it may read
  add("UpdateResourceID", UpdateResourceID);
  // the whole task: its teacher in charge; a node: a participant of a task in progress
  add("DeleteTaskContent", DeleteTaskContent);
  // a participant of each node's task in progress
  add("DeleteTaskListContent", DeleteTaskListContent);
  // a reviewer of the package's level and department only
  add("PackageChoiceStatusChange", PackageChoiceStatusChange);
  // as itself, once, on a package it may see and does not lead
  add("PublishPackageGrading", PublishPackageGrading);
}

const bool kRegistered = RegisterFamily({"TaskEdit", 47, nullptr, nullptr, &Routes});

}  // namespace
