// The store of the task families beside the task tree: participants, share changes and review
// decisions, scores, favourites folders, templates, discussion, comments and messages; and the
// demo data that fills the lesson-preparation windows:
//   tasks     1001 teacher01's, teacher02 taking part; 2001 teacher02's, teacher01 invited and
//             not answering; 2003 teacher01's, stopped, teacher02 taking part
//   packages  3001-3010 teacher01's and 3011-3015 teacher02's, one in each share state 1-15 with
//             the changes and decisions that led there (3007 and 3009 excellent)
//             and 3016 of teacher05 (a school of county 12) waiting for its county's review
//   people    school01 (school 111), county01 (county 11), city01 (city 1) review
//   favourites, templates 1-3 (two lesson-plan templates, one package template shared with school
//             111), discussion on node 1003, a comment on 3009, and teacher01's messages: one
//             unread, one read, one overdue
#include "LessonRest.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

// Each statement says IF NOT EXISTS, so running the script on a filled store keeps its rows, but a
// column added here does not reach a table that already exists. The composite keys carry rules: a
// teacher stands once per task in TaskTeacher, a user grades a package once in PackageScore, and a
// package lies once per folder in FavoritePack but may lie in several folders.
void Schema(TStore& store) {
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS TaskTeacher ("
      " TaskID INTEGER NOT NULL, TeacherID INTEGER NOT NULL, Inviter INTEGER NOT NULL DEFAULT 0,"
      " State INTEGER NOT NULL, Message TEXT NOT NULL DEFAULT '', InviteTime TEXT NOT NULL DEFAULT '',"
      " AnswerTime TEXT NOT NULL DEFAULT '', QuitTime TEXT NOT NULL DEFAULT '', PRIMARY KEY (TaskID, "
      "TeacherID));"
      "CREATE TABLE IF NOT EXISTS SharedChange ("
      " ChangeID INTEGER PRIMARY KEY, PID INTEGER NOT NULL, SubmitUser INTEGER NOT NULL DEFAULT 0,"
      " SubmitUserName TEXT NOT NULL DEFAULT '', DeptID INTEGER NOT NULL DEFAULT 0, SubmitDesc TEXT NOT NULL "
      "DEFAULT '',"
      " SubmitTime TEXT NOT NULL DEFAULT '', VerifyKind INTEGER NOT NULL, SharedScope INTEGER NOT NULL "
      "DEFAULT 0,"
      " CurrencyID INTEGER NOT NULL DEFAULT 0, ResourceCost INTEGER NOT NULL DEFAULT 0,"
      " VerifyState INTEGER NOT NULL, AuditLevel INTEGER NOT NULL DEFAULT 0, Subject INTEGER NOT NULL "
      "DEFAULT 0,"
      " Grade INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS SharedChangeByPackage ON SharedChange (PID);"
      "CREATE TABLE IF NOT EXISTS AuditRecord ("
      " AuditID INTEGER PRIMARY KEY, ChangeID INTEGER NOT NULL, VerifyState INTEGER NOT NULL,"
      " VerifyUser INTEGER NOT NULL, VerifyUserName TEXT NOT NULL DEFAULT '', VerifyTime TEXT NOT NULL "
      "DEFAULT '',"
      " VerifyView TEXT NOT NULL DEFAULT '', PackageID INTEGER NOT NULL, AuditLevel INTEGER NOT NULL DEFAULT "
      "0);"
      "CREATE TABLE IF NOT EXISTS PackageScore ("
      " PackageID INTEGER NOT NULL, UserID INTEGER NOT NULL, Grade INTEGER NOT NULL, PRIMARY KEY (PackageID, "
      "UserID));"
      "CREATE TABLE IF NOT EXISTS FavoriteFolder ("
      " FavoriteID INTEGER PRIMARY KEY, PID INTEGER NOT NULL DEFAULT 0, FavoriteName TEXT NOT NULL,"
      " TeacherID INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS FavoritePack ("
      " FavoriteID INTEGER NOT NULL, PackageID INTEGER NOT NULL, TeacherID INTEGER NOT NULL,"
      " SharedScope INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (FavoriteID, PackageID));"
      "CREATE TABLE IF NOT EXISTS RuvTemplate ("
      " ID INTEGER PRIMARY KEY, TeacherID INTEGER NOT NULL, UserName TEXT NOT NULL DEFAULT '', Name TEXT NOT "
      "NULL,"
      " TemplateType INTEGER NOT NULL, CreateTime TEXT NOT NULL DEFAULT '', LastTime TEXT NOT NULL DEFAULT "
      "'',"
      " TemplateContent TEXT NOT NULL DEFAULT '[]', ShareRange INTEGER NOT NULL DEFAULT 0,"
      " ShareDeptID INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS RuvTemplateRange ("
      " ID INTEGER PRIMARY KEY, TemplateID INTEGER NOT NULL, GradeID INTEGER NOT NULL DEFAULT 0,"
      " SubjectID INTEGER NOT NULL DEFAULT 0, LessonID INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS Talk ("
      " ID INTEGER PRIMARY KEY, PID INTEGER NOT NULL, TeacherID INTEGER NOT NULL, TalkTime TEXT NOT NULL,"
      " TalkTitel TEXT NOT NULL DEFAULT '', Content TEXT NOT NULL DEFAULT '');"
      "CREATE TABLE IF NOT EXISTS Introspection ("
      " ID INTEGER PRIMARY KEY, PackageID INTEGER NOT NULL, Titel TEXT NOT NULL DEFAULT '',"
      " Content TEXT NOT NULL DEFAULT '', IsEvaluation INTEGER NOT NULL DEFAULT 0, ThinkingTime TEXT NOT "
      "NULL,"
      " TeacherID INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS RuvMessage ("
      " ID INTEGER PRIMARY KEY, TeacherID INTEGER NOT NULL, ToTeacherID INTEGER NOT NULL,"
      " TaskID INTEGER NOT NULL DEFAULT 0, Message TEXT NOT NULL DEFAULT '', MessageType INTEGER NOT NULL,"
      " IsRead INTEGER NOT NULL DEFAULT 0, CreateTime TEXT NOT NULL, ReadTime TEXT NOT NULL DEFAULT '');"));
}

// One row of the packs table in Demo, filled by position, so the order of the fields must match
// the order of the values there.
struct TDemoPack {
  qint64 id;
  qint64 master;
  const char* name;
  int taskState;
  int verifyState;
  bool choiced;
  int pageviews;
  double score;
};

// Builds one INSERT from a map of column names to values. Table and column names go straight into
// the SQL text and must come from code, while the values are bound. A column left out takes its
// schema default. The map needs at least one entry, because an empty column list is not valid SQL.
void Insert(TStore& s, const QString& table, const QVariantMap& row) {
  QStringList cols, marks;
  QVariantList values;
  // Columns, marks and values grow in the same pass, so each mark meets its own value whatever
  // order the map yields. For PID 1003 and TeacherID 101 the text ends in (PID,TeacherID) VALUES
  // (?,?).
  for (auto it = row.begin(); it != row.end(); ++it) {
    cols << it.key();
    marks << QStringLiteral("?");
    values << it.value();
  }
  s.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), marks.join(',')),
         values);
}

// Inserts one TaskNode row. A root has parent 0 and carries its own ID as task ID; the nodes below
// it repeat the root's ID as taskId. Further columns come through more, but the arguments win over
// equal keys in it because they are written after the copy.
void AddNode(TStore& s, qint64 taskId, qint64 id, qint64 parent, int kind, int seq, const QString& name,
             qint64 master, const QVariantMap& more = {}) {
  QVariantMap row = more;
  row["ID"] = id;
  row["TaskID"] = taskId;
  row["ParentID"] = parent;
  row["ResourceKind"] = kind;
  row["LevelSeq"] = seq;
  row["PreparingName"] = name;
  row["Creater"] = master;
  row["CreaterName"] = RealName(s, master);
  row["Master"] = master;
  row["MasterName"] = RealName(s, master);
  // Only the creation time gives way to the caller: a value in more is kept, otherwise the fixed
  // demo date is set.
  if (!row.contains("CreateTime")) row["CreateTime"] = QStringLiteral("2026-09-10 08:00:00");
  Insert(s, "TaskNode", row);
}

// The share changes that lead a package to its state: each level's request, then its decision.
void AddHistory(TStore& s, qint64 pid, qint64 master, int finalState) {
  // One change of the share state. A reviewer of 0 means that the package's master makes the step;
  // a positive value is the user who decides, and only such a step also writes an AuditRecord.
  struct Step {
    int kind, scope, state, level;
    qint64 reviewer;
  };
  // The path to each state, as the reviewers of the demo organisation walk it.
  QList<Step> path;
  // Steps used by several paths, in the field order of Step. schoolPass, for example, is kind 4 at
  // scope 3, leads to state 3, belongs to level 3 and is made by user 201.
  const Step schoolAsk{2, 3, 2, 3, 0}, schoolPass{4, 3, 3, 3, 201}, countyAsk{7, 4, 6, 4, 0},
      countyPass{9, 4, 7, 4, 301}, cityAsk{12, 5, 10, 5, 0}, cityPass{14, 5, 11, 5, 401};
  // The last step of each path must end in the state named by its case, since AddDemoPackage
  // writes the same number into the root node. Case 9, for instance, runs through the states 2, 3,
  // 6, 7 and 9. State 1 has no case and leaves the path empty, so no history is written.
  switch (finalState) {
    case 2:
      path = {schoolAsk};
      break;
    case 3:
      path = {schoolAsk, schoolPass};
      break;
    case 4:
      path = {schoolAsk, {5, 3, 4, 3, 201}};
      break;
    // The last step follows a pass and not a request, so its AuditRecord points at the change
    // written by schoolPass.
    case 5:
      path = {schoolAsk, schoolPass, {6, 3, 5, 3, 201}};
      break;
    case 6:
      path = {schoolAsk, schoolPass, countyAsk};
      break;
    case 7:
      path = {schoolAsk, schoolPass, countyAsk, countyPass};
      break;
    case 8:
      path = {schoolAsk, schoolPass, countyAsk, {10, 4, 8, 4, 301}};
      break;
    case 9:
      path = {schoolAsk, schoolPass, countyAsk, countyPass, {11, 4, 9, 4, 301}};
      break;
    // The last step stays at level 4 while its scope drops to 3. Case 15 does the same one level
    // higher, with scope 4 at level 5; in the other steps scope and level are equal.
    case 14:
      path = {schoolAsk, schoolPass, countyAsk, countyPass, {17, 3, 14, 4, 301}};
      break;
    case 10:
      path = {schoolAsk, schoolPass, countyAsk, countyPass, cityAsk};
      break;
    case 11:
      path = {schoolAsk, schoolPass, countyAsk, countyPass, cityAsk, cityPass};
      break;
    case 12:
      path = {schoolAsk, schoolPass, countyAsk, countyPass, cityAsk, {15, 5, 12, 5, 401}};
      break;
    case 13:
      path = {schoolAsk, schoolPass, countyAsk, countyPass, cityAsk, cityPass, {16, 5, 13, 5, 401}};
      break;
    case 15:
      path = {schoolAsk, schoolPass, countyAsk, countyPass, cityAsk, cityPass, {18, 4, 15, 5, 401}};
      break;
    default:
      break;
  }
  // One step a day from the 11th. The longest paths have seven steps and end on the 17th, so the
  // day has two digits without padding and the times sort correctly as text.
  int day = 11;
  qint64 previous = 0;
  for (const Step& st : path) {
    const QString time = QStringLiteral("2026-09-%1 10:00:00").arg(day++);
    const qint64 submitter = st.reviewer > 0 ? st.reviewer : master;
    qint64 changeId = 0;
    // Subject 2 and grade 7 are written into the SQL and must agree with the root node that
    // AddDemoPackage builds. Exec hands the new row's ID back through changeId.
    s.Exec(QStringLiteral(
               "INSERT INTO SharedChange (PID, SubmitUser, SubmitUserName, DeptID, SubmitDesc, SubmitTime, "
               "VerifyKind, SharedScope, VerifyState, AuditLevel, Subject, Grade) "
               "VALUES (?,?,?,?,?,?,?,?,?,?,2,7)"),
           {pid, submitter, RealName(s, submitter), UserDept(s, submitter), QStringLiteral("请审核"), time,
            st.kind, st.scope, st.state, st.level},
           &changeId);
    // A reviewer's step decides the change before it.
    if (st.reviewer > 0 && previous > 0)
      s.Exec(QStringLiteral(
                 "INSERT INTO AuditRecord (ChangeID, VerifyState, VerifyUser, VerifyUserName, VerifyTime, "
                 "VerifyView, PackageID, AuditLevel) VALUES (?,?,?,?,?,?,?,?)"),
             {previous, st.state, st.reviewer, RealName(s, st.reviewer), time, QStringLiteral("审核意见"),
              pid, st.level});
    // Kept for the next step: if that one is a reviewer's, its record names this change. For state
    // 7 the four changes give two records, one on schoolAsk and one on countyAsk.
    previous = changeId;
  }
}

}  // namespace

// Builds a finished package from a root, a folder and a node inside the folder, then its history.
// The root's ID doubles as the task ID, and the nodes below take id * 10 + 1 and id * 10 + 2:
// package 3001 also uses 30011 and 30012, and those numbers have to be free in TaskNode.
void standin::lessonrest::AddDemoPackage(TStore& s, qint64 id, qint64 master, const QString& name,
                                         int verifyState, bool choiced, int pageviews, double score,
                                         int startShareScope) {
  QVariantMap root = {{"Subject", 2},    {"SubjectName", QStringLiteral("数学")},
                      {"Grade", 7},      {"GradeName", QStringLiteral("七年级")},
                      {"ClassTypes", 1}, {"ClassHour", 1},
                      {"PackType", 0}};
  root["TaskState"] = kFinished;
  root["VerifyState"] = verifyState;
  root["SharedScope"] = verifyState == 1 ? kUnshared : ScopeOfState(verifyState);
  root["IsChoiced"] = choiced ? 1 : 0;
  root["Pageviews"] = pageviews;
  root["Score"] = score;
  root["StartShareScope"] = startShareScope;
  root["DeptName"] = DeptName(s, UserDept(s, master));
  root["CommitTime"] = QStringLiteral("2026-09-10 17:00:00");
  // Spreads the packages over the chapters 3101 to 3103: 3001 gets 3101, 3003 gets 3103 and 3004
  // starts again at 3101. qAbs keeps the remainder from going negative for an ID below 3001.
  root["Chapters"] = 3101 + qAbs(id - 3001) % 3;
  AddNode(s, id, id, 0, 1, 1, name, master, root);
  AddNode(s, id, id * 10 + 1, id, 2, 1, QStringLiteral("课堂教学"), master);
  AddNode(s, id, id * 10 + 2, id * 10 + 1, 10, 1, name + QStringLiteral("教案"), master,
          {{"CreateMethod", 1}, {"SOURCEID", 5001}});
  // Takes the same state as the root node, so that the newest change in the history and the
  // package's VerifyState agree.
  AddHistory(s, id, master, verifyState);
}

namespace {

// Nodes, folders and templates have fixed IDs because other rows point at them by number; a second
// run on the same store would meet the folder and template keys again. The users must be in the
// store first, since their names are copied into the rows.
void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  const QVariantMap maths = {{"Subject", 2},    {"SubjectName", QStringLiteral("数学")},
                             {"Grade", 7},      {"GradeName", QStringLiteral("七年级")},
                             {"ClassTypes", 1}, {"ClassHour", 1},
                             {"PackType", 0}};
  // Tasks in progress and stopped.
  QVariantMap task = maths;
  task["SharedScope"] = kTaskScope;
  task["VerifyState"] = 1;
  AddNode(s, 2001, 2001, 0, 1, 1, QStringLiteral("七年级数学·整式的加减"), 102, task);
  AddNode(s, 2001, 2002, 2001, 2, 1, QStringLiteral("课堂教学"), 102);
  // The map is reused. Task 2001 was inserted from it before this line, so it has the column's
  // default TaskState, and only 2003 is stopped.
  task["TaskState"] = kStopped;
  AddNode(s, 2003, 2003, 0, 1, 1, QStringLiteral("七年级数学·一元一次方程"), 101, task);
  AddNode(s, 2003, 2004, 2003, 2, 1, QStringLiteral("课前预习"), 101);
  Insert(s, "TaskTeacher",
         {{"TaskID", 1001},
          {"TeacherID", 102},
          {"Inviter", 101},
          {"State", kAccepted},
          {"InviteTime", "2026-09-01 09:00:00"},
          {"AnswerTime", "2026-09-01 10:00:00"}});
  Insert(s, "TaskTeacher",
         {{"TaskID", 2001},
          {"TeacherID", 101},
          {"Inviter", 102},
          {"State", kInvited},
          {"Message", QStringLiteral("李老师邀请您参与【七年级数学·整式的加减】备课任务!")},
          {"InviteTime", "2026-09-12 09:00:00"}});
  Insert(s, "TaskTeacher",
         {{"TaskID", 2003},
          {"TeacherID", 102},
          {"Inviter", 101},
          {"State", kAccepted},
          {"InviteTime", "2026-09-02 09:00:00"},
          {"AnswerTime", "2026-09-02 11:00:00"}});

  // Finished packages in every share state; the excellent ones are marked.
  const TDemoPack packs[] = {
      {3001, 101, "有理数的乘法", kFinished, 1, false, 3, 0},
      {3002, 101, "有理数的除法", kFinished, 2, false, 5, 0},
      {3003, 101, "数轴", kFinished, 3, false, 20, 4.0},
      {3004, 101, "绝对值", kFinished, 4, false, 2, 0},
      {3005, 101, "相反数", kFinished, 5, false, 4, 0},
      {3006, 101, "近似数", kFinished, 6, false, 8, 3.5},
      {3007, 101, "科学记数法", kFinished, 7, true, 40, 4.5},
      {3008, 101, "乘方", kFinished, 10, false, 15, 4.0},
      {3009, 101, "有理数的混合运算", kFinished, 11, true, 90, 5.0},
      {3010, 101, "用字母表示数", kFinished, 14, false, 6, 3.0},
      {3011, 102, "代数式的值", kFinished, 8, false, 3, 0},
      {3012, 102, "合并同类项", kFinished, 9, false, 7, 2.5},
      {3013, 102, "去括号", kFinished, 12, false, 9, 3.0},
      {3014, 102, "整式的加减运算", kFinished, 13, false, 11, 3.5},
      {3015, 102, "一元一次方程的解法", kFinished, 15, false, 30, 4.0},
      // A package of another county's school, waiting there: out of reach of this county's reviewer.
      {3016, 105, "一元一次方程的应用", kFinished, 6, false, 1, 0},
  };
  for (const TDemoPack& p : packs)
    AddDemoPackage(s, p.id, p.master, QString::fromUtf8(p.name), p.verifyState, p.choiced, p.pageviews,
                   p.score);
  // The review pages' demo: an excellent package the school may unmark, and one whose course type
  // started sharing it at the county, so that the county cannot demote it.
  s.Exec(QStringLiteral("UPDATE TaskNode SET IsChoiced = 1 WHERE ID = 3011"));
  // Like the update above, this finds its row by ID and must come after the loop; run earlier, it
  // would match nothing.
  s.Exec(QStringLiteral("UPDATE TaskNode SET StartShareScope = 4 WHERE ID = 3013"));
  // Teachers taking part in, and comments on, the pending packages of each level.
  for (qint64 pkg : {3002, 3006, 3008}) {
    // The three packages are in the states 2, 6 and 10, waiting at school, county and city. All
    // belong to 101, who is therefore the inviter. A package root's task ID equals its own ID,
    // which is why pkg can stand as TaskID.
    Insert(s, "TaskTeacher",
           {{"TaskID", pkg},
            {"TeacherID", 102},
            {"Inviter", 101},
            {"State", kAccepted},
            {"InviteTime", "2026-09-05 09:00:00"},
            {"AnswerTime", "2026-09-05 10:00:00"}});
    Insert(s, "Introspection",
           {{"PackageID", pkg},
            {"Titel", QStringLiteral("评论")},
            {"Content", QStringLiteral("教学设计清楚，练习有梯度。")},
            {"ThinkingTime", "2026-09-21 10:00:00"},
            {"TeacherID", 102}});
  }
  // This single grade of 5 fits the score 5.0 that the packs table gives 3009. The two are written
  // separately here, so changing one means changing the other by hand.
  Insert(s, "PackageScore", {{"PackageID", 3009}, {"UserID", 102}, {"Grade", 5}});

  // Favourites of teacher01: a top-level folder and one inside it.
  Insert(s, "FavoriteFolder",
         {{"FavoriteID", 1}, {"PID", 0}, {"FavoriteName", QStringLiteral("我的收藏")}, {"TeacherID", 101}});
  Insert(s, "FavoriteFolder",
         {{"FavoriteID", 2}, {"PID", 1}, {"FavoriteName", QStringLiteral("精品课")}, {"TeacherID", 101}});
  Insert(s, "FavoriteFolder",
         {{"FavoriteID", 3}, {"PID", 0}, {"FavoriteName", QStringLiteral("收藏")}, {"TeacherID", 102}});
  Insert(s, "FavoritePack", {{"FavoriteID", 1}, {"PackageID", 3012}, {"TeacherID", 101}, {"SharedScope", 3}});
  // Scope 5 is that of the cityPass step which ends the history of 3009; the 4 in the next row is
  // likewise that of countyPass for 3007.
  Insert(s, "FavoritePack", {{"FavoriteID", 2}, {"PackageID", 3009}, {"TeacherID", 101}, {"SharedScope", 5}});
  Insert(s, "FavoritePack", {{"FavoriteID", 3}, {"PackageID", 3007}, {"TeacherID", 102}, {"SharedScope", 4}});

  // Templates of both kinds: a lesson-plan template with ranges, a package template that points at
  // it and is shared with the school, and one of teacher02's without ranges.
  Insert(s, "RuvTemplate",
         {{"ID", 1},
          {"TeacherID", 101},
          {"UserName", RealName(s, 101)},
          {"Name", QStringLiteral("新授课教案模板")},
          {"TemplateType", 1},
          {"CreateTime", "2026-08-25 09:00:00"},
          {"LastTime", "2026-08-26 09:00:00"},
          {"TemplateContent",
           QStringLiteral(
               "[{\"Topic\":\"教学目标\",\"TemplateID\":0},{\"Topic\":\"教学重难点\",\"TemplateID\":0},"
               "{\"Topic\":\"教学过程\",\"TemplateID\":0},{\"Topic\":\"板书设计\",\"TemplateID\":0}]")},
          {"ShareRange", 1}});
  // The topic 教案 carries TemplateID 1, the lesson-plan template above, and the other topics carry
  // 0. The link lives inside the JSON text, where no database key guards it, so renumbering
  // template 1 means editing this string too.
  Insert(s, "RuvTemplate",
         {{"ID", 2},
          {"TeacherID", 101},
          {"UserName", RealName(s, 101)},
          {"Name", QStringLiteral("常规备课包模板")},
          {"TemplateType", 2},
          {"CreateTime", "2026-08-25 10:00:00"},
          {"LastTime", "2026-08-25 10:00:00"},
          {"TemplateContent",
           QStringLiteral("[{\"Topic\":\"课前预习\",\"TemplateID\":0},{\"Topic\":\"教案\",\"TemplateID\":1},"
                          "{\"Topic\":\"课后作业\",\"TemplateID\":0}]")},
          {"ShareRange", 1},
          {"ShareDeptID", 111}});
  Insert(s, "RuvTemplate",
         {{"ID", 3},
          {"TeacherID", 102},
          {"UserName", RealName(s, 102)},
          {"Name", QStringLiteral("复习课教案模板")},
          {"TemplateType", 1},
          {"CreateTime", "2026-08-27 10:00:00"},
          {"LastTime", "2026-08-27 10:00:00"},
          {"TemplateContent", QStringLiteral("[{\"Topic\":\"知识梳理\",\"TemplateID\":0}]")},
          {"ShareRange", 1}});
  // One template may have several ranges: template 1 has a row for grade 7 and one for grade 8,
  // both with subject 2.
  Insert(s, "RuvTemplateRange", {{"TemplateID", 1}, {"GradeID", 7}, {"SubjectID", 2}, {"LessonID", 0}});
  Insert(s, "RuvTemplateRange", {{"TemplateID", 1}, {"GradeID", 8}, {"SubjectID", 2}, {"LessonID", 1}});
  Insert(s, "RuvTemplateRange", {{"TemplateID", 2}, {"GradeID", 0}, {"SubjectID", 2}, {"LessonID", 0}});

  // Discussion of the demo task's teaching folder, comments on a shared package.
  Insert(s, "Talk",
         {{"PID", 1003},
          {"TeacherID", 101},
          {"TalkTime", "2026-09-03 15:00:00"},
          {"Content", QStringLiteral("请大家补充数轴的课堂练习。")}});
  Insert(s, "Talk",
         {{"PID", 1003},
          {"TeacherID", 102},
          {"TalkTime", "2026-09-03 16:30:00"},
          {"Content", QStringLiteral("已上传一份练习题。")}});
  Insert(s, "Introspection",
         {{"PackageID", 3009},
          {"Content", QStringLiteral("例题层次分明，适合分层教学。")},
          {"ThinkingTime", "2026-09-20 10:00:00"},
          {"TeacherID", 102}});

  // Messages of teacher01: an unread invitation (as new as the data), a read review result, and
  // an old notice left unread.
  Insert(s, "RuvMessage",
         {{"TeacherID", 102},
          {"ToTeacherID", 101},
          {"TaskID", 2001},
          {"MessageType", 1},
          {"Message", QStringLiteral("李老师邀请您参与【七年级数学·整式的加减】备课任务!")},
          {"IsRead", 0},
          {"CreateTime", Now()}});
  // The time equals that of the schoolPass step AddHistory writes for 3003: the second step, so
  // the 12th at 10:00. TaskID holds the package's ID.
  Insert(s, "RuvMessage",
         {{"TeacherID", 201},
          {"ToTeacherID", 101},
          {"TaskID", 3003},
          {"MessageType", 6},
          {"Message", QStringLiteral("您的备课包【数轴】已通过校级审核。")},
          {"IsRead", 1},
          {"CreateTime", "2026-09-12 10:00:00"},
          {"ReadTime", "2026-09-12 12:00:00"}});
  // Package 3004 is the one in state 4. The date in 2025 lies more than a year before the other
  // fixed dates here, and ReadTime stays empty to fit IsRead 0.
  Insert(s, "RuvMessage",
         {{"TeacherID", 201},
          {"ToTeacherID", 101},
          {"TaskID", 3004},
          {"MessageType", 7},
          {"Message", QStringLiteral("您的备课包【绝对值】未通过校级审核。")},
          {"IsRead", 0},
          {"CreateTime", "2025-01-05 10:00:00"}});
}

// The initialiser of this constant enters the family as the program starts, so no other code has
// to call this file by name. The last place, where a family gives its routes, is null because only
// tables and demo data come from here.
const bool kRegistered = RegisterFamily({"LessonRest", 45, &Schema, &Demo, nullptr});

}  // namespace
