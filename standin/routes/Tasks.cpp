// Task trees: the nodes of tasks and packages (root, folders, lesson plans, resources, links)
// and the reads of a task's content, its record and one resource node.
#include "LessonRest.h"
#include "Standin.h"

namespace {

using namespace standin;

// The columns of a node, named as the wire's members.
const char* const kNodeColumns[] = {
    "ID",           "ParentID",   "PreparingName", "PreparingComm",  "Creater",     "CreaterName",
    "Master",       "MasterName", "DeptName",      "ResourceKind",   "UsingPhase",  "CreateTime",
    "CommitTime",   "LevelSeq",   "Enabled",       "Subject",        "SubjectName", "Grade",
    "GradeName",    "Chapters",   "ChaptersName",  "PackType",       "ClassHour",   "SharedScope",
    "PreparClass",  "ClassTypes", "CurrencyID",    "ResourceCost",   "VerifyState", "TemplateID",
    "CreateMethod", "SOURCEID",   "RefURL",        "TaskState",      "Pageviews",   "Comments",
    "Collections",  "Score",      "IsChoiced",     "StartShareScope"};

// TaskID is repeated on every node of a tree, so one indexed lookup fetches a whole task without
// walking the parents. Apart from ID, only TaskID and ResourceKind lack a default, which lets an
// insert name few columns. Since an existing table is left as it is, a column added here does not
// reach a store that already has the table.
void Schema(TStore& store) {
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS TaskNode ("
      " ID INTEGER PRIMARY KEY, TaskID INTEGER NOT NULL, ParentID INTEGER NOT NULL DEFAULT 0,"
      " PreparingName TEXT NOT NULL DEFAULT '', PreparingComm TEXT NOT NULL DEFAULT '',"
      " Creater INTEGER NOT NULL DEFAULT 0, CreaterName TEXT NOT NULL DEFAULT '',"
      " Master INTEGER NOT NULL DEFAULT 0, MasterName TEXT NOT NULL DEFAULT '', DeptName TEXT NOT NULL "
      "DEFAULT '',"
      " ResourceKind INTEGER NOT NULL, UsingPhase INTEGER NOT NULL DEFAULT 0,"
      " CreateTime TEXT NOT NULL DEFAULT '', CommitTime TEXT NOT NULL DEFAULT '2012-01-01 00:00:00',"
      " LevelSeq INTEGER NOT NULL DEFAULT 1, Enabled INTEGER NOT NULL DEFAULT 1,"
      " Subject INTEGER NOT NULL DEFAULT 0, SubjectName TEXT NOT NULL DEFAULT '',"
      " Grade INTEGER NOT NULL DEFAULT 0, GradeName TEXT NOT NULL DEFAULT '',"
      " Chapters INTEGER NOT NULL DEFAULT 0, ChaptersName TEXT NOT NULL DEFAULT '',"
      " PackType INTEGER NOT NULL DEFAULT 0, ClassHour INTEGER NOT NULL DEFAULT 0,"
      " SharedScope INTEGER NOT NULL DEFAULT 0, PreparClass TEXT NOT NULL DEFAULT '',"
      " ClassTypes INTEGER NOT NULL DEFAULT 0, CurrencyID INTEGER NOT NULL DEFAULT 0,"
      " ResourceCost INTEGER NOT NULL DEFAULT 0, VerifyState INTEGER NOT NULL DEFAULT 0,"
      " TemplateID INTEGER NOT NULL DEFAULT 0, CreateMethod INTEGER NOT NULL DEFAULT 0,"
      " SOURCEID INTEGER NOT NULL DEFAULT 0, RefURL TEXT NOT NULL DEFAULT '',"
      " TaskState INTEGER NOT NULL DEFAULT 0, Pageviews INTEGER NOT NULL DEFAULT 0,"
      " Comments INTEGER NOT NULL DEFAULT 0, Collections INTEGER NOT NULL DEFAULT 0,"
      " Score REAL NOT NULL DEFAULT 0, IsChoiced INTEGER NOT NULL DEFAULT 0,"
      " StartShareScope INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS TaskNodeByTask ON TaskNode (TaskID);"));
}

// Inserts one demo node. The task and the teacher are fixed, so it serves only the tree of task
// 1001; whatever differs from the table's defaults comes in through more.
void Node(TStore& s, qint64 id, qint64 parent, int kind, int seq, const QString& name,
          const QVariantMap& more = {}) {
  // This list and the values below are matched by position, so a column added to one needs its
  // value at the same place in the other.
  QStringList cols = {"ID",      "TaskID",      "ParentID", "ResourceKind", "LevelSeq",  "PreparingName",
                      "Creater", "CreaterName", "Master",   "MasterName",   "CreateTime"};
  QVariantList values = {id,
                         1001,
                         parent,
                         kind,
                         seq,
                         name,
                         101,
                         QStringLiteral("王老师"),
                         101,
                         QStringLiteral("王老师"),
                         QStringLiteral("2026-09-01 08:00:00")};
  // The keys become part of the SQL text and must be real column names; the values are bound as
  // parameters.
  for (auto it = more.begin(); it != more.end(); ++it) {
    cols << it.key();
    values << it.value();
  }
  // One mark for each column: 11 fixed ones and 2 from more give 13.
  QStringList marks;
  for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
  s.Exec(QStringLiteral("INSERT INTO TaskNode (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')),
         values);
}

// One task of teacher01 with its folders, a lesson plan, two resources and a link; in progress
// and not shared. Its commit time is the servers' "unset" date.
void Demo(TContext& ctx) {
  // The root's ID equals the TaskID of all its nodes, and its parent is 0. GetTaskContent and
  // GetResourceDetailByTaskID depend on this when they use a task's ID for both.
  TStore& s = ctx.store;
  Node(s, 1001, 0, 1, 1, QStringLiteral("七年级数学·有理数的加法"),
       {{"PreparingComm", QStringLiteral("集体备课：有理数加法法则及其应用")},
        {"DeptName", QStringLiteral("青山区实验中学")},
        {"Subject", 2},
        {"SubjectName", QStringLiteral("数学")},
        {"Grade", 7},
        {"GradeName", QStringLiteral("七年级")},
        {"Chapters", 3101},
        {"ChaptersName", QStringLiteral("1.3 有理数的加减法")},
        {"PackType", 0},
        {"ClassHour", 2},
        {"SharedScope", 2},
        {"PreparClass", QStringLiteral("七(1)班、七(2)班")},
        {"ClassTypes", 1},
        {"Pageviews", 12},
        {"Comments", 2},
        {"Collections", 3},
        {"Score", 4.5},
        {"StartShareScope", 3}});
  // Kind 2 nodes are the folders. LevelSeq numbers the children of one parent, so it starts again
  // at 1 inside each folder.
  Node(s, 1002, 1001, 2, 1, QStringLiteral("课前预习"));
  Node(s, 1003, 1001, 2, 2, QStringLiteral("课堂教学"));
  Node(s, 1004, 1001, 2, 3, QStringLiteral("课后作业"));
  // Kind 10 is a lesson plan, the kind GetResourceDetailByTaskID falls back to when it is given a
  // task's ID.
  Node(s, 1005, 1003, 10, 1, QStringLiteral("有理数加法教案"), {{"CreateMethod", 1}, {"SOURCEID", 5001}});
  Node(s, 1006, 1003, 40, 2, QStringLiteral("数轴演示.pdf"), {{"CreateMethod", 3}, {"SOURCEID", 5002}});
  Node(s, 1007, 1004, 40, 1, QStringLiteral("课堂练习.docx"), {{"CreateMethod", 4}, {"SOURCEID", 5003}});
  // Kind 50 is a link: it carries its target in RefURL and is sent in ReferencesList, apart from
  // the resources.
  Node(s, 1008, 1002, 50, 1, QStringLiteral("数轴动画（在线）"),
       {{"RefURL", QStringLiteral("https://www.example.edu/numberline")}});
}

// Sends exactly the columns in kNodeColumns, so a new table column stays off the wire until it is
// listed there; TaskID is one that is not sent. The row has to come from a query that selects all
// node columns.
Json NodeJson(const TRow& r) {
  Json j = Json::object();
  for (const char* c : kNodeColumns) j[c] = ColumnValue(r.value(QLatin1String(c)));
  // The column is an integer but the member is sent as true or false. This must follow the loop,
  // which has just written the raw number.
  j["IsChoiced"] = r.value("IsChoiced").toLongLong() != 0;
  return j;
}

Json GetTaskContent(TCall& call) {
  const qint64 taskID = IntMember(call.body, "taskID");
  // Siblings come out together and in their LevelSeq order, with the ID settling ties. The rows
  // are read before the view is counted below, so the reply shows Pageviews without the present
  // read.
  const TRows rows = call.ctx->store.Query(
      QStringLiteral("SELECT * FROM TaskNode WHERE TaskID = ? ORDER BY ParentID, LevelSeq, ID"), {taskID});
  // An unknown task is answered here, before the check of the reading right, which needs a root to
  // judge.
  if (rows.isEmpty()) return RuvFail(QStringLiteral("备课任务不存在。"));
  const TRow root = lessonrest::Root(call.ctx->store, taskID);
  if (!lessonrest::CanReadTask(call.ctx->store, call.userId, root)) return RuvFail(lessonrest::kNoReadRight);
  // Each read of a finished package's content is one view of it.
  if (root.value("TaskState").toInt() == lessonrest::kFinished)
    call.ctx->store.Exec(QStringLiteral("UPDATE TaskNode SET Pageviews = Pageviews + 1 WHERE ID = ?"),
                         {taskID});
  Json tasks = Json::array(), folders = Json::array(), resources = Json::array(), links = Json::array();
  for (const TRow& r : rows) {
    // Whatever is not a root, folder or link counts as a resource, lesson plans included. The demo
    // task gives 1 task, 3 folders, 3 resources and 1 link.
    switch (r.value("ResourceKind").toInt()) {
      case 1:
        tasks.push_back(NodeJson(r));
        break;
      case 2:
        folders.push_back(NodeJson(r));
        break;
      case 50:
        links.push_back(NodeJson(r));
        break;
      default:
        resources.push_back(NodeJson(r));
    }
  }
  Json reply = RuvOk();
  reply["TaskList"] = tasks;
  reply["PreparingList"] = folders;
  reply["ResourceList"] = resources;
  reply["ReferencesList"] = links;
  return reply;
}

// Finds only roots: the ID of a folder or resource matches nothing. Unlike GetTaskContent, an
// unknown ID still gets a success reply, and reading the record does not count as a view.
Json GetTaskDetail(TCall& call) {
  const TRows rows =
      call.ctx->store.Query(QStringLiteral("SELECT * FROM TaskNode WHERE ID = ? AND ResourceKind = 1"),
                            {IntMember(call.body, "taskID")});
  if (!rows.isEmpty() && !lessonrest::CanReadTask(call.ctx->store, call.userId, rows.first()))
    return RuvFail(lessonrest::kNoReadRight);
  Json reply = RuvOk();
  reply["task"] = rows.isEmpty() ? Json("") : NodeJson(rows.first());
  return reply;
}

// The node itself when it is a lesson plan or resource; for a task, its first lesson plan. Only
// for whoever may read the node's task, as its record and content.
Json GetResourceDetailByTaskID(TCall& call) {
  const qint64 id = IntMember(call.body, "TaskID");
  TStore& s = call.ctx->store;
  // In the demo tree, 1006 is found here as itself. 1001 is a root, so it goes on to the second
  // query and yields lesson plan 1005. Folder 1003 yields nothing in either, because no node has
  // 1003 as its TaskID.
  TRows rows =
      s.Query(QStringLiteral("SELECT * FROM TaskNode WHERE ID = ? AND ResourceKind NOT IN (1, 2, 50)"), {id});
  if (rows.isEmpty())
    rows = s.Query(QStringLiteral("SELECT * FROM TaskNode WHERE TaskID = ? AND ResourceKind = 10 "
                                  "ORDER BY ParentID, LevelSeq, ID LIMIT 1"),
                   {id});
  // Whatever node the ID names (a folder or a link gives no resource), its task decides who reads.
  qint64 taskId = id;
  // A resource that was found names its task directly. Otherwise the node is looked up whatever
  // its kind, so folder 1003 still leads to task 1001 and its reading right.
  if (!rows.isEmpty()) {
    taskId = rows.first().value("TaskID").toLongLong();
  } else if (const TRow named = lessonrest::Node(s, id); !named.isEmpty()) {
    taskId = named.value("TaskID").toLongLong();
  }
  // An ID that belongs to no task has no root, so the right is not tested; no resource was found
  // for it either, and the reply carries none.
  const TRow root = lessonrest::Root(s, taskId);
  if (!root.isEmpty() && !lessonrest::CanReadTask(s, call.userId, root))
    return RuvFail(lessonrest::kNoReadRight);
  Json reply = RuvOk();
  reply["resource"] = rows.isEmpty() ? Json("") : NodeJson(rows.first());
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // whoever may read the task
  r.Add(QStringLiteral("/RuvAPI/Task/GetTaskContent"), TAccess::SignedIn, GetTaskContent);
  // whoever may read the task
  r.Add(QStringLiteral("/RuvAPI/Task/GetTaskDetail"), TAccess::SignedIn, GetTaskDetail);
  // whoever may read the node's task
  r.Add(QStringLiteral("/RuvAPI/Task/GetResourceDetailByTaskID"), TAccess::SignedIn,
        GetResourceDetailByTaskID);
}

// Demo inserts into the table that Schema creates, so the schema has to be in place before the
// demo rows are written.
const bool kRegistered = RegisterFamily({"Tasks", 40, &Schema, &Demo, &Routes});

}  // namespace
