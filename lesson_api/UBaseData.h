#pragma once
// Base data of the lesson-preparation side: the fixed enumeration lists, the dictionaries copied
// from the server into the local database and back into memory, the loaders of lesson types,
// system parameters and the user's organisations, the role text and the ID/name lookups. The
// globals they fill are declared with the records (CommonIntf_Ruv.h).
//
// Everything here runs on the user-interface thread. Failures are reported through the error box
// that the shell installs (SetRuvErrorBox); without one they go to the daily log.
#include <QString>
#include <functional>

#include "CommonIntf_Ruv.h"

// ---- Messages ----

inline const QString kRuvErrorSeparator = QStringLiteral("\r\r错误信息：");
inline const QString kLoadBaseDataFailed = QStringLiteral("加载基础数据失败！");
inline const QString kLoadLessonTypeFailed = QStringLiteral("获取课程类型列表失败！");
inline const QString kLoadSystemParamFailed = QStringLiteral("获取系统参数列表失败！");
inline const QString kLoadUserDeptsFailed = QStringLiteral("获取用户所属组织失败！\r");
inline const QString kNoLocalDatabase = QStringLiteral("本地数据库未连接。");

// The error box (MsgError of the widget layer); an empty function puts the messages into the log.
void SetRuvErrorBox(std::function<void(const QString&)> box);
void RuvErrorBox(const QString& text);
// The error box now installed (empty when the messages go to the log).
std::function<void(const QString&)> CurrentRuvErrorBox();

// ---- Loaders and role text ----

// Rebuilds the fixed lists, then reads the dictionaries, textbooks, chapters, the signed-in user's
// teaching pairs and the organisations from the local database.
void LoadBaseData();
bool LoadLessonTypeList(const QString& Time);
bool LoadSystemParamList();
bool LoadUserDepts(qint64 UserID, rUserDepts& data);

// "普通教师/区县级审核员/系统管理员" for "1101" at level 4.
QString UserPowerText(const QString& UserPower, int AuditLevel);
QString SystemParamValue(const QString& Param);
// True only for a value of exactly "1".
bool SystemParamEnabled(const QString& Param);

// Builds the fixed enumeration lists alone (the first step of LoadBaseData).
void BuildFixedLists();

// ---- Lookups: exact, case-sensitive, first matching row ----

int PackTypeIDByName(const lPackType& list, const QString& name);    // -1
QString PackTypeNameByID(const lPackType& list, int ID);             // ""
QString MessageTypeNameByID(const lMessageType& list, int ID);       // ""
qint64 SubjectIDByName(const lCatalog& list, const QString& name);   // -1
QString SubjectNameByID(const lCatalog& list, qint64 ID, bool all);  // "全学科" for 0 with all
qint64 GradeIDByName(const lCatalog& list, const QString& name);     // -1
QString GradeNameByID(const lCatalog& list, qint64 ID, bool all);    // "全年级" for 0 with all
QString PublishByChapterID(const lChapter& chapters, const lBooks& books, qint64 chapterID);  // ""
int PackSelectTypeIDByName(const lPackSelectType& list, const QString& name);                 // -1
int SharedScopeIDByName(const lSharedScope& list, const QString& name);                       // -1
int TaskStateIDByName(const lTaskState& list, const QString& name);                           // -1
QString VerifyStateNameByID(int ID);                                                          // "未提交"
QString VerifyKindNameByID(int ID);                                                           // ""
int VerifyStateIDByName(const lVerifyState& list, const QString& name);                       // -1
// Only kinds that the review level ("3", "4", "5"; empty: any) may take.
int VerifyKindIDByName(const lVerifyKind& list, const QString& name, const QString& level);  // -1
int MsgStateIDByName(const lMsgState& list, const QString& name);                            // 0
QString SharedScopeNameByID(int ID);                                                         // "未定义"
QString MsgStateNameByID(int ID);                                                            // "未定义"
QString LessonTypeNameByID(qint64 ID, bool all);  // "全部课程类型" for 0 with all
qint64 LessonTypeIDByName(const QString& name);   // 0

// ---- Dictionary downloads into the local database ----
//
// Each fetches its list into the array, and with store replaces the matching local rows in one
// transaction: a cancel (LoginCancelFlag), a database error or a failed fetch keeps the old rows.
// The multi-row downloads let the event queue run once per row so that the login window's cancel
// button is heard.

bool DownloadPressList(lCatalog& data, bool store);
bool DownloadSubjectList(lCatalog& data, bool store);
bool DownloadGradeList(lCatalog& data, bool store);
bool DownloadCatalogList(qint64 parentID, lCatalog& data, bool store);
bool DownloadBooksList(lBooks& data, bool store);
bool DownloadChapterList(qint64 booksID, lChapter& data, bool store);
bool DownloadTeacherInfoList(qint64 teacherID, lTeacherList& data, bool store);
bool DownloadCityCountySchoolList(qint64 deptID, lCityAndCounty& data, bool store);

// The store step of DownloadChapterList alone: what it does with a list it fetched.
bool StoreChapterList(qint64 booksID, const lChapter& data);
