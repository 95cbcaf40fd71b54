/*
 * Keeps the base data of the program in global lists and answers ID and name questions from them.
 * LoadBaseData first builds the fixed lists in code, then fills the dictionary, book, chapter,
 * teaching-pair and organisation lists from the local database; lesson types and system parameters
 * come from separate API calls, so their lookups find nothing until those loaders have succeeded.
 * The lookups are linear scans through Find, and each wrapper chooses the value that stands for
 * "not found". Loader failures end in RuvErrorBox, whose target can be replaced at run time.
 */
#include "UBaseData.h"

#include <algorithm>

#include "UApiIntf_Ruv.h"
#include "uDataModule.h"
#include "uVars.h"

bool LoginCancelFlag = false;
// LoadBaseData reads UserID from here and replaces TeacherList, so the user must be set before
// that call for the teaching pairs to be the right ones.
rUser CurRuvUser;
lCatalog PressList;
lCatalog SubjectList;
lCatalog GradeList;
lCatalog CatalogList;
lBooks BooksList;
lChapter ChapterList;
lCityAndCounty OrgList;
lTaskState TaskStateList;
lPackType PackTypeList;
lPackSelectType PackSelectTypeList;
lPackShareType PackShareTypeList;
lSharedScope SharedScopeList;
lMessageType MessageTypeList;
lAuditState AuditStateList;
lVerifyState VerifyStateList;
lVerifyKind VerifyKindList;
lMsgState MsgStateList;
lUpdateHistory UpdateTimeList;
lChangeID SelChangeIDList;
lPackageID SelPackageIDList;
lSubjectIDList SelSubjectIDList;
lGradeIDList SelGradeIDList;
// Filled by LoadLessonTypeList, not by LoadBaseData.
lLessonType LessonTypeList;
lSystemParam SystemParamList;
bool TemplatePickMode = false;
bool OpenFavoritePacks = false;

namespace {

std::function<void(const QString&)>& ErrorBox() {
  // A function-local static is constructed on first use, so a box can be installed or read at any
  // point of start-up, whatever the initialisation order of other globals.
  static std::function<void(const QString&)> box;
  return box;
}

// Callers name R explicitly because the compiler can't deduce it from nested braces.
template <class R>
QList<R> Rows(std::initializer_list<R> rows) {
  return QList<R>(rows);
}

// The first row of list that pred accepts, or nullptr.
template <class L, class P>
auto Find(const L& list, P pred) -> decltype(&*list.begin()) {
  // The list is const, so the result is a pointer to a const row inside it, not a copy. It stays
  // usable only while that list is neither changed nor destroyed, which is why the lookups copy
  // the wanted field out at once.
  auto it = std::find_if(list.begin(), list.end(), pred);
  return it == list.end() ? nullptr : &*it;
}

// Works for any record with members ID and Name. Catalog entries and lesson types name their
// fields differently and therefore have their own searches.
template <class L>
int IDByName(const L& list, const QString& name, int none) {
  const auto* r = Find(list, [&](const auto& e) { return e.Name == name; });
  return r ? r->ID : none;
}

// A row that exists with an empty name returns that empty name; the fallback is used only when no
// row has the ID.
template <class L>
QString NameByID(const L& list, int ID, const QString& none) {
  const auto* r = Find(list, [&](const auto& e) { return e.ID == ID; });
  return r ? r->Name : none;
}

// Kept apart from IDByName for the entry_ field names and because entry IDs are 64 bits wide.
qint64 EntryIDByName(const lCatalog& list, const QString& name) {
  const rCatalog* r = Find(list, [&](const rCatalog& e) { return e.entry_name == name; });
  return r ? r->entry_id : -1;
}

QString EntryNameByID(const lCatalog& list, qint64 ID) {
  const rCatalog* r = Find(list, [&](const rCatalog& e) { return e.entry_id == ID; });
  return r ? r->entry_name : QString();
}

// The verify kinds each review level may take; -1 ("全部") belongs to every level.
bool LevelAccepts(const QString& level, int kind) {
  // A level other than these three accepts nothing, not even -1. An empty level is therefore
  // handled by VerifyKindIDByName before it calls here.
  if (kind == -1)
    return level == QLatin1String("3") || level == QLatin1String("4") || level == QLatin1String("5");
  // The accepted sets don't overlap: kind 7 passes for "3" only, and 17 for "4" although it lies
  // outside 9 to 13. Kinds 0 to 3 pass for no level. A new kind in VerifyKindList needs a place
  // here, or lookups with a level will never return it.
  if (level == QLatin1String("3")) return kind >= 4 && kind <= 8;
  if (level == QLatin1String("4")) return (kind >= 9 && kind <= 13) || kind == 17;
  if (level == QLatin1String("5")) return (kind >= 14 && kind <= 16) || kind == 18;
  return false;
}

void ReadCatalogRows(TQuery& q, lCatalog& out) {
  // Rows are collected locally and assigned at the end, so an exception while reading leaves the
  // caller's list as it was.
  lCatalog list;
  for (; !q.Eof(); q.Next()) {
    // Reading starts at the query's current row and runs to the end, so the query must just have
    // been opened.
    rCatalog c;
    c.entry_id = q.FieldByName("entry_id").AsLargeInt();
    c.entry_name = q.FieldByName("entry_name").AsString();
    c.parent_entry_id = q.FieldByName("parent_entry_id").AsLargeInt();
    c.entry_desc = q.FieldByName("entry_desc").AsString();
    c.entry_type = q.FieldByName("entry_type").AsInteger();
    c.entry_no = q.FieldByName("entry_no").AsInteger();
    list.append(c);
  }
  out = list;
}

}  // namespace

void SetRuvErrorBox(std::function<void(const QString&)> box) {
  ErrorBox() = std::move(box);
}

std::function<void(const QString&)> CurrentRuvErrorBox() { return ErrorBox(); }

void RuvErrorBox(const QString& text) {
  // Calling an empty std::function would throw, hence the test before the call.
  if (ErrorBox())
    ErrorBox()(text);
  else
    WriteLog(QStringLiteral("RuvBaseData"), text);
}

// Each list is assigned as a whole, so calling this again rebuilds the lists without duplicating
// rows.
void BuildFixedLists() {
  TaskStateList = Rows<rTaskState>({{0, "全部"}, {1, "进行中"}, {2, "中止"}});
  // Here 0 is a real type, so "全部" takes -1; in TaskStateList and PackSelectTypeList "全部" is 0.
  PackTypeList = Rows<rPackType>({{-1, "全部"}, {0, "课时"}, {1, "单元"}, {2, "学期"}});
  PackSelectTypeList = Rows<rPackSelectType>(
      {{0, "全部"}, {1, "我负责的"}, {2, "我参与的"}, {3, "我收藏的"}, {4, "系统共享"}});
  PackShareTypeList = Rows<rPackShareType>({{5, "已共享"}, {6, "已冻结"}, {7, "已解冻"}});
  // ID 0 has a row with an empty name, so SharedScopeNameByID(0) gives "", while an ID without a
  // row, such as 6, gives "未定义".
  SharedScopeList = Rows<rSharedScope>({{-1, "全部", true},
                                        {0, "", false},
                                        {1, "任务态", false},
                                        {2, "未共享", true},
                                        {3, "校共享", true},
                                        {4, "区县共享", true},
                                        {5, "市共享", true},
                                        {9, "已冻结", false}});
  MessageTypeList = Rows<rMessageType>({{1, "邀请教师加入集体备课"},
                                        {2, "同意加入"},
                                        {3, "拒绝加入"},
                                        {4, "从集体备课中删除教师"},
                                        {5, "教师主动退出集体备课"},
                                        {6, "校级审核通过"},
                                        {7, "校级审核拒绝"},
                                        {8, "推送至区县共享"},
                                        {9, "推送至市共享"},
                                        {10, "校审核员终止共享"},
                                        {11, "区县审核员终止共享"},
                                        {12, "市审核员终止共享"},
                                        {13, "缺少审核员"},
                                        {14, "推送备课包审核通过"},
                                        {15, "推送备课包审核拒绝"},
                                        {16, "终止共享移除收藏夹"},
                                        {17, "降级共享移除收藏夹"},
                                        {18, "降级到校共享"},
                                        {19, "降级到区县共享"},
                                        {20, "参与的备课被删除"}});
  // The IDs are not ascending: the two demotions were added after the rest.
  VerifyStateList = Rows<rVerifyState>({{-1, "全部"},
                                        {0, ""},
                                        {1, "未提交"},
                                        {2, "校共享待审"},
                                        {3, "校共享通过"},
                                        {4, "校共享拒绝"},
                                        {5, "校共享终止"},
                                        {6, "区县共享待审"},
                                        {7, "区县共享通过"},
                                        {8, "区县共享拒绝"},
                                        {9, "区县共享终止"},
                                        {14, "区县共享降级"},
                                        {10, "市共享待审"},
                                        {11, "市共享通过"},
                                        {12, "市共享拒绝"},
                                        {13, "市共享终止"},
                                        {15, "市共享降级"}});
  // The last text of a row repeats between review levels: "通过" stands at 4, 9 and 14. The middle
  // text names the exact step, apart from the empty rows 0 and 1.
  VerifyKindList = Rows<rVerifyKind>({{-1, "全部", "全部"},
                                      {0, "", ""},
                                      {1, "", ""},
                                      {2, "校共享待审", "请求校共享"},
                                      {3, "撤销，回未共享", "撤销"},
                                      {4, "校共享通过", "通过"},
                                      {5, "校共享拒绝", "拒绝"},
                                      {6, "校共享终止", "终止"},
                                      {7, "区县共享待审", "推送"},
                                      {8, "撤销，回校共享", "撤销"},
                                      {9, "区县共享通过", "通过"},
                                      {10, "区县共享拒绝", "拒绝"},
                                      {11, "区县共享终止", "终止"},
                                      {12, "市共享待审", "推送"},
                                      {13, "撤销，回区县共享", "撤销"},
                                      {14, "市共享通过", "通过"},
                                      {15, "市共享拒绝", "拒绝"},
                                      {16, "市共享终止", "终止"},
                                      {17, "降级，回校共享", "降级"},
                                      {18, "降级，回区县共享", "降级"}});
  MsgStateList = Rows<rMsgState>({{0, ""}, {1, "邀请"}, {2, "同意"}, {3, "拒绝"}, {4, "删除"}, {5, "退出"}});
  AuditStateList = Rows<rAuditState>({{0, "未审"}, {1, "通过"}, {2, "拒绝"}});
}

void LoadBaseData() {
  try {
    // Done before the connection check, so the fixed lists are usable even when the database is
    // not.
    BuildFixedLists();
    // The null test must come first, since Connected() is called through the pointer. Throwing
    // here sends a missing connection through the same message path as a failed query.
    if (!DataModuleMain || !DataModuleMain->Connected()) throw EDatabaseError(0, kNoLocalDatabase);
    TDataModuleMain& db = *DataModuleMain;
    TQuery q;
    // One statement serves three dictionaries that share the BaseData table; only the group bound
    // to :g changes.
    const QString byGroup = QStringLiteral("select * from BaseData where entry_group=:g order by entry_id");
    db.QuerySQL(q, byGroup, {{"g", QStringLiteral("出版社")}});
    ReadCatalogRows(q, PressList);
    db.QuerySQL(q, byGroup, {{"g", QStringLiteral("学科")}});
    ReadCatalogRows(q, SubjectList);
    db.QuerySQL(q, byGroup, {{"g", QStringLiteral("年级")}});
    ReadCatalogRows(q, GradeList);

    db.QuerySQL(q, QStringLiteral("select * from Books order by ID"));
    // As in ReadCatalogRows, the global is replaced only after the last row is read. A failure
    // further down leaves the lists already assigned new and the later ones at their previous
    // contents.
    lBooks books;
    for (; !q.Eof(); q.Next())
      books.append({q.FieldByName("ID").AsLargeInt(), q.FieldByName("BookName").AsString(),
                    q.FieldByName("Publish").AsString(), q.FieldByName("Subject").AsString(),
                    q.FieldByName("Grade").AsString(), q.FieldByName("Part").AsString()});
    BooksList = books;

    // This order keeps the chapters of one book together, and within it the children of one parent
    // in SortID order.
    db.QuerySQL(q, QStringLiteral("select * from Chapters order by BooksID,PID,SortID"));
    lChapter chapters;
    chapters.reserve(q.RecordCount());
    for (; !q.Eof(); q.Next())
      chapters.append({q.FieldByName("ID").AsLargeInt(), q.FieldByName("BooksID").AsLargeInt(),
                       q.FieldByName("Name").AsString(), q.FieldByName("PID").AsLargeInt(),
                       q.FieldByName("SortID").AsInteger(), q.FieldByName("ChapterType").AsInteger()});
    ChapterList = chapters;

    // The pairs are limited to the current user, so they must be loaded again when CurRuvUser
    // changes.
    db.QuerySQL(q, QStringLiteral("select * from TeacherInfo where TeacherID=:id order by GradeID,SubjectID"),
                {{"id", CurRuvUser.UserID}});
    lTeacherList pairs;
    for (; !q.Eof(); q.Next())
      pairs.append({q.FieldByName("TeacherID").AsLargeInt(), q.FieldByName("SubjectID").AsLargeInt(),
                    q.FieldByName("GradeID").AsLargeInt()});
    CurRuvUser.TeacherList = pairs;

    db.QuerySQL(q, QStringLiteral("select * from CityCountySchoolList order by DeptID"));
    lCityAndCounty orgs;
    for (; !q.Eof(); q.Next())
      orgs.append({q.FieldByName("DeptID").AsLargeInt(), q.FieldByName("DeptName").AsString(),
                   q.FieldByName("ParentId").AsLargeInt(), q.FieldByName("ShareLevel").AsInteger()});
    OrgList = orgs;
  } catch (const EDatabaseError& e) {
    // The function returns nothing, so the message is the only sign of failure a caller gets.
    RuvErrorBox(kLoadBaseDataFailed + kRuvErrorSeparator + e.Message());
  } catch (const std::exception& e) {
    // what() returns plain bytes, which are converted from the system's local encoding.
    RuvErrorBox(kLoadBaseDataFailed + kRuvErrorSeparator + QString::fromLocal8Bit(e.what()));
  }
}

bool LoadLessonTypeList(const QString& Time) {
  QString error;
  // The call receives the global list itself, the one that LessonTypeNameByID and
  // LessonTypeIDByName search.
  if (RuvApi.GetLessonTypeList(Time, LessonTypeList, error)) return true;
  RuvErrorBox(kLoadLessonTypeFailed + kRuvErrorSeparator + error);
  return false;
}

bool LoadSystemParamList() {
  QString error;
  if (RuvApi.GetSystemParamList(SystemParamList, error)) return true;
  RuvErrorBox(kLoadSystemParamFailed + kRuvErrorSeparator + error);
  return false;
}

// The result goes into the caller's record; no global is touched.
bool LoadUserDepts(qint64 UserID, rUserDepts& data) {
  QString error;
  if (RuvApi.GetUserDepts(UserID, data, error)) return true;
  // No separator is added because this message already ends with its own line break.
  RuvErrorBox(kLoadUserDeptsFailed + error);
  return false;
}

QString UserPowerText(const QString& UserPower, int AuditLevel) {
  // Positions count from 1. The length test comes before at(), so a short or empty string simply
  // reads as roles not held.
  auto on = [&](int pos) { return UserPower.size() >= pos && UserPower.at(pos - 1) == QLatin1Char('1'); };
  QString text;
  if (on(1)) text += QStringLiteral("普通教师/");
  if (on(2)) {
    // The level only words the reviewer role. With a level not listed here the role adds no text,
    // so "01" at level 1 gives an empty result.
    switch (AuditLevel) {
      case 0:
        text += QStringLiteral("审核员/");
        break;
      case 3:
        text += QStringLiteral("校级审核员/");
        break;
      case 4:
        text += QStringLiteral("区县级审核员/");
        break;
      case 5:
        text += QStringLiteral("市级审核员/");
        break;
      default:
        break;
    }
  }
  if (on(3)) text += QStringLiteral("管理员/");
  if (on(4)) text += QStringLiteral("系统管理员/");
  // Each role ends with a slash, so the last one is cut: "011" at level 3 builds "校级审核员/管理员/" and
  // returns "校级审核员/管理员". The test keeps an empty text untouched.
  if (!text.isEmpty()) text.chop(1);
  return text;
}

QString SystemParamValue(const QString& Param) {
  const rSystemParam* p = Find(SystemParamList, [&](const rSystemParam& e) { return e.Param == Param; });
  // A missing parameter and one with an empty value look the same to the caller.
  return p ? p->Value : QString();
}

bool SystemParamEnabled(const QString& Param) {
  // A parameter that is missing or not yet loaded counts as off, and so does a value such as
  // "true".
  return SystemParamValue(Param) == QLatin1String("1");
}

int PackTypeIDByName(const lPackType& list, const QString& name) {
  // In PackTypeList -1 is also the ID of "全部", so the result can't tell that choice from an
  // unknown name.
  return IDByName(list, name, -1);
}
QString PackTypeNameByID(const lPackType& list, int ID) {
  return NameByID(list, ID, QString());
}
QString MessageTypeNameByID(const lMessageType& list, int ID) {
  return NameByID(list, ID, QString());
}
qint64 SubjectIDByName(const lCatalog& list, const QString& name) {
  return EntryIDByName(list, name);
}
qint64 GradeIDByName(const lCatalog& list, const QString& name) {
  return EntryIDByName(list, name);
}

QString SubjectNameByID(const lCatalog& list, qint64 ID, bool all) {
  // Without all, 0 is looked up like any other ID.
  if (ID == 0 && all) return QStringLiteral("全学科");
  return EntryNameByID(list, ID);
}

QString GradeNameByID(const lCatalog& list, qint64 ID, bool all) {
  if (ID == 0 && all) return QStringLiteral("全年级");
  return EntryNameByID(list, ID);
}

QString PublishByChapterID(const lChapter& chapters, const lBooks& books, qint64 chapterID) {
  // Goes from the chapter to its book through BooksID, then to that book's publisher. A missing
  // chapter or a missing book both give an empty string.
  const rChapter* c = Find(chapters, [&](const rChapter& e) { return e.ID == chapterID; });
  if (!c) return QString();
  const rBooks* b = Find(books, [&](const rBooks& e) { return e.ID == c->BooksID; });
  return b ? b->Publish : QString();
}

int PackSelectTypeIDByName(const lPackSelectType& list, const QString& name) {
  return IDByName(list, name, -1);
}
int SharedScopeIDByName(const lSharedScope& list, const QString& name) {
  // As with pack types, -1 is both the ID of "全部" and the answer for an unknown name.
  return IDByName(list, name, -1);
}
int TaskStateIDByName(const lTaskState& list, const QString& name) {
  return IDByName(list, name, -1);
}
QString VerifyStateNameByID(int ID) {
  // An unknown ID reads as "未提交", the same text as state 1, but ID 0 has a row of its own and
  // gives an empty string.
  return NameByID(VerifyStateList, ID, QStringLiteral("未提交"));
}
QString VerifyKindNameByID(int ID) {
  return NameByID(VerifyKindList, ID, QString());
}
int VerifyStateIDByName(const lVerifyState& list, const QString& name) {
  return IDByName(list, name, -1);
}

// With a level, a name match of the wrong level is skipped and the scan goes on, so a name that
// occurs at several levels resolves to the row of the requested one. With an empty level the first
// match wins. In VerifyKindList an empty name gives 0 without a level, but -1 with "4", since
// kinds 0 and 1 belong to no level.
int VerifyKindIDByName(const lVerifyKind& list, const QString& name, const QString& level) {
  for (const rVerifyKind& k : list) {
    if (k.Name != name) continue;
    if (level.isEmpty() || LevelAccepts(level, k.ID)) return k.ID;
  }
  return -1;
}

int MsgStateIDByName(const lMsgState& list, const QString& name) {
  // The fallback 0 is the ID of the row with the empty name, so an unknown name and an empty one
  // give the same result.
  return IDByName(list, name, 0);
}
QString SharedScopeNameByID(int ID) {
  return NameByID(SharedScopeList, ID, QStringLiteral("未定义"));
}
QString MsgStateNameByID(int ID) {
  return NameByID(MsgStateList, ID, QStringLiteral("未定义"));
}

QString LessonTypeNameByID(qint64 ID, bool all) {
  // Answered before the search, so it works even while LessonTypeList is empty.
  if (ID == 0 && all) return QStringLiteral("全部课程类型");
  const rLessonType* t = Find(LessonTypeList, [&](const rLessonType& e) { return e.ID == ID; });
  return t ? t->LessonType : QString();
}

qint64 LessonTypeIDByName(const QString& name) {
  const rLessonType* t = Find(LessonTypeList, [&](const rLessonType& e) { return e.LessonType == name; });
  // Unknown names give 0 here, not -1 as for subjects and grades. LessonTypeNameByID with all set
  // turns that 0 into "全部课程类型", so check for 0 before passing it on.
  return t ? t->ID : 0;
}
