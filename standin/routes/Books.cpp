// Textbooks with their chapter trees, and the lesson (course) types. Every change of a textbook or
// chapter moves the table's update time, which the sign-in compares with its local copy.
#include "LessonBase.h"

namespace {

using namespace standin;
using namespace standin::lessonbase;

// Keeps textbooks, chapters and lesson types in SQL tables and answers the requests that read or
// edit them. The registration at the end hands Schema, Demo and Routes to the program, which runs
// Schema at each start, hence IF NOT EXISTS, and Demo only for a new store. A reading handler
// turns rows straight into JSON. An editing handler first asks RequireSystemAdmin, then checks its
// input where it has rules, writes, and records the update time in RuvUpdateHistory. No foreign
// keys tie the tables together, so the handlers themselves keep chapters, parents and textbooks
// consistent.
void Schema(TStore& store) {
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS RuvBooks (ID INTEGER PRIMARY KEY, BookName TEXT NOT NULL, Publish TEXT NOT "
      "NULL "
      "DEFAULT '', Subject TEXT NOT NULL DEFAULT '', Grade TEXT NOT NULL DEFAULT '', Part TEXT NOT NULL "
      "DEFAULT '');"
      "CREATE TABLE IF NOT EXISTS RuvChapter (ID INTEGER PRIMARY KEY, BooksID INTEGER NOT NULL, Name TEXT "
      "NOT NULL,"
      " PID INTEGER NOT NULL DEFAULT 0, SortID INTEGER NOT NULL DEFAULT 0, ChapterType INTEGER NOT NULL "
      "DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS RuvChapterByBook ON RuvChapter (BooksID);"
      "CREATE TABLE IF NOT EXISTS RuvLessonType (ID INTEGER PRIMARY KEY, LessonType TEXT NOT NULL,"
      " Type INTEGER NOT NULL DEFAULT 0, StartTime TEXT NOT NULL DEFAULT '', EndTime TEXT NOT NULL DEFAULT "
      "'',"
      " StartShareScope INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS RuvUpdateHistory (TableName TEXT PRIMARY KEY, LastTime TEXT NOT NULL);"));
}

// TableName is the primary key, so the first call for a name inserts its row and later calls
// overwrite it: one time per name. The names are keys such as "ta_ruv_books", not the SQL table
// names used in this code.
void Touch(TStore& s, const char* table) {
  s.Exec(QStringLiteral("INSERT OR REPLACE INTO RuvUpdateHistory (TableName, LastTime) VALUES (?, ?)"),
         {QLatin1String(table), Now()});
}

// Four textbooks; the first has the chapter tree that the demo task's chapter 3101 belongs to.
void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  struct B {
    qint64 id;
    const char *name, *publish, *subject, *grade, *part;
  };
  // The IDs are fixed because the chapters below refer to them by number.
  const B books[] = {
      {1, "义务教育教科书·数学 七年级上册", "人民教育出版社", "数学", "七年级", "上册"},
      {2, "义务教育教科书·数学 七年级下册", "人民教育出版社", "数学", "七年级", "下册"},
      {3, "义务教育教科书·语文 八年级上册", "人民教育出版社", "语文", "八年级", "上册"},
      {4, "义务教育教科书·英语 九年级全一册", "外语教学与研究出版社", "英语", "九年级", "全一册"},
  };
  for (const B& b : books)
    s.Exec(QStringLiteral(
               "INSERT INTO RuvBooks (ID, BookName, Publish, Subject, Grade, Part) VALUES (?,?,?,?,?,?)"),
           {b.id, QString::fromUtf8(b.name), QString::fromUtf8(b.publish), QString::fromUtf8(b.subject),
            QString::fromUtf8(b.grade), QString::fromUtf8(b.part)});
  struct C {
    qint64 id, book;
    const char* name;
    qint64 pid;
    int sort, type;
  };
  // Each row gives ID, textbook, name, parent, position among its siblings and level. 3121 has the
  // parent 3101, which has the parent 3100, whose parent 0 marks a top chapter; their levels are
  // 3, 2 and 1. The position, not the ID, sets the order: under 3100 it runs 3111, 3112, 3101,
  // 3113.
  const C chapters[] = {
      {3100, 1, "第一章 有理数", 0, 1, 1},
      {3111, 1, "1.1 正数和负数", 3100, 1, 2},
      {3112, 1, "1.2 有理数", 3100, 2, 2},
      {3101, 1, "1.3 有理数的加减法", 3100, 3, 2},
      {3121, 1, "1.3.1 有理数的加法", 3101, 1, 3},
      {3122, 1, "1.3.2 有理数的减法", 3101, 2, 3},
      {3113, 1, "1.4 有理数的乘除法", 3100, 4, 2},
      {3200, 1, "第二章 整式的加减", 0, 2, 1},
      {3211, 1, "2.1 整式", 3200, 1, 2},
      {3212, 1, "2.2 整式的加减", 3200, 2, 2},
      {3500, 2, "第五章 相交线与平行线", 0, 1, 1},
      {3511, 2, "5.1 相交线", 3500, 1, 2},
      {3512, 2, "5.2 平行线及其判定", 3500, 2, 2},
      {4100, 3, "第一单元 新闻", 0, 1, 1},
      {4111, 3, "1 消息二则", 4100, 1, 2},
      {4112, 3, "2 首届诺贝尔奖颁发", 4100, 2, 2},
      {5100, 4, "Module 1 Wonders of the world", 0, 1, 1},
      {5111, 4, "Unit 1 It's more than 2,000 years old.", 5100, 1, 2},
  };
  for (const C& c : chapters)
    s.Exec(QStringLiteral(
               "INSERT INTO RuvChapter (ID, BooksID, Name, PID, SortID, ChapterType) VALUES (?,?,?,?,?,?)"),
           {c.id, c.book, QString::fromUtf8(c.name), c.pid, c.sort, c.type});
  // Kinds and starting scopes as the course-type editor writes them: 0 regular, 1 competition;
  // 3 school, 4 county, 5 city.
  struct L {
    qint64 id;
    const char* name;
    int type;
    const char *start, *end;
    int scope;
  };
  // The first three are open until the end of 2030. The fourth ended on 2025-06-30, so after that
  // day GetLessonTypeList still lists it, with Able false.
  const L types[] = {
      {1, "新授课", 0, "2026-01-01 00:00:00", "2030-12-31 23:59:59", 3},
      {2, "复习课", 0, "2026-01-01 00:00:00", "2030-12-31 23:59:59", 3},
      {3, "实验课", 0, "2026-01-01 00:00:00", "2030-12-31 23:59:59", 4},
      {4, "2025年优质课评比", 1, "2025-03-01 00:00:00", "2025-06-30 23:59:59", 5},
  };
  // Names hold Chinese text and need fromUtf8; the times are plain ASCII, for which QLatin1String
  // is enough.
  for (const L& t : types)
    s.Exec(QStringLiteral(
               "INSERT INTO RuvLessonType (ID, LessonType, Type, StartTime, EndTime, StartShareScope) "
               "VALUES (?,?,?,?,?,?)"),
           {t.id, QString::fromUtf8(t.name), t.type, QLatin1String(t.start), QLatin1String(t.end), t.scope});
  // Fixed times instead of Touch, so each new demo store starts with the same ones. The first edit
  // of a textbook or chapter replaces them with the current time.
  s.Exec("INSERT INTO RuvUpdateHistory (TableName, LastTime) VALUES ('ta_ruv_books', '2026-09-01 08:00:00')");
  s.Exec(
      "INSERT INTO RuvUpdateHistory (TableName, LastTime) VALUES ('ta_ruv_chapter', '2026-09-01 08:00:00')");
}

// Runs a query and builds one JSON object per row, in the query's order; no rows give an empty
// array. Only the named columns are copied, so a column added to a table stays out of the replies,
// even with SELECT *, until its list names it too.
Json Rows(TStore& s, const QString& sql, const QVariantList& params, const QStringList& columns) {
  Json list = Json::array();
  for (const TRow& r : s.Query(sql, params)) {
    Json e = Json::object();
    for (const QString& c : columns) e[c.toStdString()] = ColumnValue(r.value(c));
    list.push_back(std::move(e));
  }
  return list;
}

// Each name serves both as the SQL column and as the JSON key, so renaming a column here also
// changes what clients receive.
const QStringList kBookColumns = {"ID", "BookName", "Publish", "Subject", "Grade", "Part"};
const QStringList kChapterColumns = {"ID", "BooksID", "Name", "PID", "SortID", "ChapterType"};

Json GetBooksList(TCall& call) {
  Json reply = RuvOk();
  reply["booksList"] =
      Rows(call.ctx->store, QStringLiteral("SELECT * FROM RuvBooks ORDER BY ID"), {}, kBookColumns);
  return reply;
}

// The order must match the placeholders of both the INSERT in CreateBooks and the UPDATE in
// UpdateBooks; a value put in the wrong place would land in another text column without an error.
QVariantList BookValues(const Json& b) {
  return {qjson::Text(b, "BookName"), qjson::Text(b, "Publish"), qjson::Text(b, "Subject"),
          qjson::Text(b, "Grade"), qjson::Text(b, "Part")};
}

const QString kNoBookName = QStringLiteral("教材名称不能为空。");

// The INSERT leaves out ID, so SQLite assigns the next one, 5 after the four demo textbooks, and
// Exec passes it back through id for the reply.
Json CreateBooks(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  // Trimming serves the test alone: a name of spaces is refused, while an accepted name is stored
  // as it was sent.
  if (qjson::Text(call.body, "BookName").trimmed().isEmpty()) return RuvFail(kNoBookName);
  TStore& s = call.ctx->store;
  qint64 id = 0;
  s.Exec(QStringLiteral("INSERT INTO RuvBooks (BookName, Publish, Subject, Grade, Part) VALUES (?,?,?,?,?)"),
         BookValues(call.body), &id);
  Touch(s, "ta_ruv_books");
  Json reply = RuvOk();
  reply["booksID"] = id;
  return reply;
}

// Replaces all five text columns of one textbook, so the request has to carry the full record and
// not just the changed fields.
Json UpdateBooks(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  if (qjson::Text(call.body, "BookName").trimmed().isEmpty()) return RuvFail(kNoBookName);
  TStore& s = call.ctx->store;
  QVariantList v = BookValues(call.body);
  // The ID goes last because the WHERE placeholder is the sixth, after the five of BookValues.
  v << IntMember(call.body, "ID");
  const bool ok = ExecChanged(
      s,
      QStringLiteral(
          "UPDATE RuvBooks SET BookName = ?, Publish = ?, Subject = ?, Grade = ?, Part = ? WHERE ID = ?"),
      v);
  // A request that changed nothing leaves the update time alone, so clients are not told of a
  // change that did not happen.
  if (ok) Touch(s, "ta_ruv_books");
  return Result("booksResult", ok);
}

// Removes a textbook together with its chapters, which would otherwise stay behind with a BooksID
// that leads nowhere. Deleting demo textbook 1 takes its ten chapters along.
Json DeleteBooks(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, "booksID");
  bool ok = false;
  s.Transaction([&] {
    // The order matters: changes() reports the rows of the latest DELETE, so the textbook has to
    // go last. With the two swapped, a textbook without chapters would count as not found. For an
    // unknown ID the count is 0 and ok becomes false.
    ok = s.Exec(QStringLiteral("DELETE FROM RuvChapter WHERE BooksID = ?"), {id}) &&
         s.Exec(QStringLiteral("DELETE FROM RuvBooks WHERE ID = ?"), {id}) &&
         s.Scalar(QStringLiteral("SELECT changes()")).toInt() > 0;
    return ok;
  });
  // Both times move, since the chapter rows went as well.
  if (ok) {
    Touch(s, "ta_ruv_books");
    Touch(s, "ta_ruv_chapter");
  }
  return Result("booksResult", ok);
}

// 0 or less: the chapters of every textbook.
Json GetChapterList(TCall& call) {
  const qint64 book = IntMember(call.body, "bookID");
  Json reply = RuvOk();
  // Sorting by PID first keeps siblings together, SortID orders them and ID settles ties. Textbook
  // 1 gives 3100 and 3200, then 3111, 3112, 3101 and 3113, then 3121 and 3122, then 3211 and 3212.
  // This is not reading order: the tree has to be rebuilt from PID.
  reply["chapterList"] =
      book > 0 ? Rows(call.ctx->store,
                      QStringLiteral("SELECT * FROM RuvChapter WHERE BooksID = ? ORDER BY PID, SortID, ID"),
                      {book}, kChapterColumns)
               : Rows(call.ctx->store,
                      QStringLiteral("SELECT * FROM RuvChapter ORDER BY BooksID, PID, SortID, ID"), {},
                      kChapterColumns);
  return reply;
}

// A chapter belongs to an existing textbook, and its parent (when it has one) to the same one.
std::optional<Json> BadChapter(TStore& s, const Json& c, qint64 self) {
  // Returns the finished refusal, or nullopt when the chapter may be stored. self is the ID of the
  // chapter being changed, or 0 for a new one that has no ID yet.
  const qint64 book = IntMember(c, "BooksID"), pid = IntMember(c, "PID");
  if (qjson::Text(c, "Name").trimmed().isEmpty()) return RuvFail(QStringLiteral("章节名称不能为空。"));
  // Scalar gives an invalid value when no row matches, which is how a missing textbook shows.
  if (!s.Scalar(QStringLiteral("SELECT ID FROM RuvBooks WHERE ID = ?"), {book}).isValid())
    return RuvFail(QStringLiteral("教材不存在。"));
  // PID 0 means a top chapter and needs no parent. A parent that does not exist reads as textbook
  // 0 and so fails the same comparison as one from another textbook: with BooksID 2 and PID 3100
  // the parent's textbook is 1, and the request is refused.
  if (pid != 0 &&
      (pid == self ||
       s.Scalar(QStringLiteral("SELECT BooksID FROM RuvChapter WHERE ID = ?"), {pid}).toLongLong() != book))
    return RuvFail(QStringLiteral("上级章节不存在。"));
  return std::nullopt;
}

Json CreateChapter(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  // With 0 as self the own-parent test cannot match, because BadChapter skips it for PID 0.
  if (auto bad = BadChapter(s, call.body, 0)) return *bad;
  qint64 id = 0;
  s.Exec(
      QStringLiteral("INSERT INTO RuvChapter (BooksID, Name, PID, SortID, ChapterType) VALUES (?,?,?,?,?)"),
      {IntMember(call.body, "BooksID"), qjson::Text(call.body, "Name"), IntMember(call.body, "PID"),
       IntMember(call.body, "SortID"), IntMember(call.body, "ChapterType")},
      &id);
  Touch(s, "ta_ruv_chapter");
  Json reply = RuvOk();
  reply["chapterID"] = id;
  return reply;
}

// Rewrites a chapter's whole row, so name, parent, position, level and textbook must all be sent,
// even to change just one.
Json UpdateChapter(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, "ID");
  // Passing the chapter's own ID refuses a request that makes it its own parent, such as ID 3101
  // with PID 3101, which would cut it off from the tree.
  if (auto bad = BadChapter(s, call.body, id)) return *bad;
  const bool ok = ExecChanged(
      s,
      QStringLiteral("UPDATE RuvChapter SET BooksID = ?, Name = ?, PID = ?, SortID = ?, "
                     "ChapterType = ? WHERE ID = ?"),
      {IntMember(call.body, "BooksID"), qjson::Text(call.body, "Name"), IntMember(call.body, "PID"),
       IntMember(call.body, "SortID"), IntMember(call.body, "ChapterType"), id});
  if (ok) Touch(s, "ta_ruv_chapter");
  return Result("chapterResult", ok);
}

// A chapter with sub-chapters stays: they go first.
Json DeleteChapter(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, "chapterID");
  // One row is enough to know that sub-chapters exist. Demo chapter 3101 is refused while 3121 or
  // 3122 is there; once both are deleted it can go.
  if (s.Scalar(QStringLiteral("SELECT ID FROM RuvChapter WHERE PID = ? LIMIT 1"), {id}).isValid())
    return RuvFail(QStringLiteral("当前章节下面存在子章节，不允许删除。"));
  const bool ok = ExecChanged(s, QStringLiteral("DELETE FROM RuvChapter WHERE ID = ?"), {id});
  if (ok) Touch(s, "ta_ruv_chapter");
  return Result("chapterResult", ok);
}

// A type is usable while now lies in its period (an open end counts as no limit).
Json GetLessonTypeList(TCall& call) {
  // Read once, so that all types in one reply are judged at the same moment.
  const QString now = Now();
  Json list = Json::array();
  for (const TRow& r : call.ctx->store.Query(QStringLiteral("SELECT * FROM RuvLessonType ORDER BY ID"))) {
    Json e = Json::object();
    e["ID"] = r.value("ID").toLongLong();
    e["LessonType"] = qjson::Str(r.value("LessonType").toString());
    e["Type"] = r.value("Type").toLongLong();
    const QString start = r.value("StartTime").toString(), end = r.value("EndTime").toString();
    e["StartTime"] = qjson::Str(start);
    e["EndTime"] = qjson::Str(end);
    e["StartShareScope"] = r.value("StartShareScope").toLongLong();
    // Times are compared as text, which gives the right order only while all of them have the
    // fixed-width form of the demo rows, year first and zeros filled in. Both ends belong to the
    // period: a type ending at "2025-06-30 23:59:59" is still usable in that second and not in the
    // next.
    e["Able"] = (start.isEmpty() || start <= now) && (end.isEmpty() || now <= end);
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["LessonTypeList"] = list;
  return reply;
}

const QString kNoLessonTypeName = QStringLiteral("课程类型名称不能为空。");

// Stores a type with its kind, period and starting scope. The times are kept as the text that was
// sent, so they need the form that GetLessonTypeList compares; an empty one leaves that end open.
Json AddLessonType(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  if (qjson::Text(call.body, "LessonType").trimmed().isEmpty()) return RuvFail(kNoLessonTypeName);
  qint64 id = 0;
  call.ctx->store.Exec(QStringLiteral("INSERT INTO RuvLessonType (LessonType, Type, StartTime, EndTime, "
                                      "StartShareScope) VALUES (?,?,?,?,?)"),
                       {qjson::Text(call.body, "LessonType"), IntMember(call.body, "Type"),
                        qjson::Text(call.body, "StartTime"), qjson::Text(call.body, "EndTime"),
                        IntMember(call.body, "StartShareScope")},
                       &id);
  TouchUpdateTime(call.ctx->store, "ta_ruv_lessontype");
  Json reply = RuvOk();
  reply["LessonTypeID"] = id;
  return reply;
}

// The short way to add a type, from a name alone, which it reads from "LessonTypeName" and not
// from "LessonType". The other columns take their defaults: kind 0, scope 0 and two empty times,
// so the new type is usable at once and without end.
Json CreateLessonType(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  const QString name = qjson::Text(call.body, "LessonTypeName");
  if (name.trimmed().isEmpty()) return RuvFail(kNoLessonTypeName);
  qint64 id = 0;
  call.ctx->store.Exec(QStringLiteral("INSERT INTO RuvLessonType (LessonType) VALUES (?)"), {name}, &id);
  TouchUpdateTime(call.ctx->store, "ta_ruv_lessontype");
  Json reply = RuvOk();
  reply["LessonTypeID"] = id;
  return reply;
}

// Like the textbook update, it overwrites every column of the row. An empty StartTime or EndTime
// therefore removes that limit from an existing type.
Json UpdateLessonType(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  if (qjson::Text(call.body, "LessonType").trimmed().isEmpty()) return RuvFail(kNoLessonTypeName);
  TStore& s = call.ctx->store;
  const bool ok = ExecChanged(
      s,
      QStringLiteral("UPDATE RuvLessonType SET LessonType = ?, Type = ?, StartTime = ?, EndTime = ?, "
                     "StartShareScope = ? WHERE ID = ?"),
      {qjson::Text(call.body, "LessonType"), IntMember(call.body, "Type"),
       qjson::Text(call.body, "StartTime"), qjson::Text(call.body, "EndTime"),
       IntMember(call.body, "StartShareScope"), IntMember(call.body, "ID")});
  if (ok) TouchUpdateTime(s, "ta_ruv_lessontype");
  return Result("UpdateResult", ok);
}

Json DeleteLessonTypeList(TCall& call) {
  if (auto denied = RequireSystemAdmin(call)) return *denied;
  const auto ids = ParseIdList(qjson::Text(call.body, "IDList"));
  // Refuses a list that cannot be read as well as one without IDs, so the statement below has at
  // least one value to match.
  if (!ids || ids->isEmpty())
    return RuvFail(QStringLiteral("课程类型编号列表无效。"), QStringLiteral("BadRequest"));
  // Only placeholders go into the SQL text and the IDs are bound as values, so the number of
  // placeholders must equal the number of bound IDs. One statement removes the whole list.
  const bool ok = call.ctx->store.Exec(
      QStringLiteral("DELETE FROM RuvLessonType WHERE ID IN (%1)").arg(Placeholders(ids->size())),
      Variants(*ids));
  if (ok) TouchUpdateTime(call.ctx->store, "ta_ruv_lessontype");
  return Result("UpdateResult", ok);
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // Puts the common base before each path and registers each route for any signed-in user. The
  // administrator limit is thus not part of the route: it rests on the RequireSystemAdmin call at
  // the top of each editing handler, and a new one without that call would be open to everyone
  // signed in.
  const auto add = [&](const char* path, THandler h) {
    r.Add(QLatin1String(kRuvBase) + QLatin1String(path), TAccess::SignedIn, std::move(h));
  };
  // signed in: reference data everyone reads
  add("Books/GetBooksList", GetBooksList);
  // system administrator only
  add("Books/CreateBooks", CreateBooks);
  // system administrator only
  add("Books/UpdateBooks", UpdateBooks);
  // system administrator only
  add("Books/DeleteBooks", DeleteBooks);
  // signed in: reference data everyone reads
  add("Books/GetChapterList", GetChapterList);
  // system administrator only
  add("Books/CreateChapter", CreateChapter);
  // system administrator only
  add("Books/UpdateChapter", UpdateChapter);
  // system administrator only
  add("Books/DeleteChapter", DeleteChapter);
  // signed in: reference data everyone reads
  add("Books/GetLessonTypeList", GetLessonTypeList);
  // system administrator only
  add("Books/AddLessonType", AddLessonType);
  // system administrator only
  add("Books/CreateLessonType", CreateLessonType);
  // system administrator only
  add("Books/UpdateLessonType", UpdateLessonType);
  // system administrator only
  add("Books/DeleteLessonTypeList", DeleteLessonTypeList);
}

// The initialiser runs before main, so the family is already listed when main goes through
// Families(). The constant itself is not read here; it exists for the call.
const bool kRegistered = RegisterFamily({"Books", 22, &Schema, &Demo, &Routes});

}  // namespace
