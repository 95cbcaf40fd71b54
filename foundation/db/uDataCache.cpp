/*
 * Keeps and reads back account data in the local database, behind the single cache object that
 * DataCache points to. A cache method hands its work as a lambda to Read or Write, which passes in
 * the database module; the lambda then runs SQL with bound parameters. Ahead of these methods
 * stand helpers that take values out of JSON whose fields may be missing or of another type, and
 * one that brings stored times into one form.
 */
#include "uDataCache.h"

#include <QDateTime>

#include "QovKeys.h"
#include "QuorinCryptUit.h"
#include "uDataCacheImpl.h"

namespace {
TIDataCache g_dataCache;
}

// Points at an object with static storage, so it is never null and must never be deleted.
TIDataCache* const DataCache = &g_dataCache;

namespace dc {

// Throws when there is no database module, so callers can use the reference without a null test.
TDataModuleMain& Db() {
  if (!DataModuleMain) throw EDatabaseError(21, QStringLiteral("数据库未连接"));
  return *DataModuleMain;
}

// Takes whatever type the field arrives in: 3.9 gives 3, true gives 1, " 12 " as a string gives
// 12. A missing field, null or text that is no whole number gives 0, so a caller cannot tell these
// from a real zero.
qint64 JInt(const json& node, const char* key) {
  if (!node.is_object()) return 0;
  const auto it = node.find(key);
  if (it == node.end()) return 0;
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_number_unsigned()) return static_cast<qint64>(it->get<quint64>());
  if (it->is_number_float()) return static_cast<qint64>(it->get<double>());
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed().toLongLong();
  return 0;
}

// Like JInt, but a fraction is kept in numbers and in strings, and a boolean counts as 0.
double JFloat(const json& node, const char* key) {
  if (!node.is_object()) return 0;
  const auto it = node.find(key);
  if (it == node.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed().toDouble();
  return 0;
}

// Absent and null both give an empty string. Other values that are not strings come back as their
// JSON text: 5 as "5", true as "true", a list as "[1,2]".
QString JStr(const json& node, const char* key) {
  if (!node.is_object()) return QString();
  const auto it = node.find(key);
  if (it == node.end() || it->is_null()) return QString();
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// Follows the rules of JStr but keeps the UTF-8 bytes, which spares a conversion to UTF-16 and
// back.
QByteArray JUtf8(const json& node, const char* key) {
  if (!node.is_object()) return QByteArray();
  const auto it = node.find(key);
  if (it == node.end() || it->is_null()) return QByteArray();
  if (it->is_string()) {
    // Taken by reference to avoid a second copy; the QByteArray then makes its own, so the result
    // may outlive node.
    const std::string& text = it->get_ref<const std::string&>();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  }
  return QByteArray::fromStdString(it->dump());
}

// An empty array gives null just as a missing one does, so one test tells the caller whether there
// is anything to walk. The pointer leads into node and is good only while node lives unchanged.
const json* JList(const json& node, const char* key) {
  if (!node.is_object()) return nullptr;
  const auto it = node.find(key);
  if (it == node.end() || !it->is_array() || it->empty()) return nullptr;
  return &*it;
}

QString Dump(const json& value) {
  // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw on
  // it.
  return QString::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// "yyyy-MM-dd HH:mm:ss" naming a real day and time. Checked by its digits: parsing a local date
// and time asks the system for its time zone every time, which dominated reading many rows.
static bool IsDbTime(const QString& t) {
  // The length is tested first because the fixed positions that follow would otherwise lie outside
  // a shorter text.
  if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
    return false;
  auto num = [&](int at, int len) {
    int v = 0;
    for (int i = at; i < at + len; ++i) {
      const char16_t c = t[i].unicode();
      if (c < u'0' || c > u'9') return -1;
      v = v * 10 + (c - u'0');
    }
    return v;
  };
  return QDate(num(0, 4), num(5, 2), num(8, 2)).isValid() &&
         QTime::isValid(num(11, 2), num(14, 2), num(17, 2));
}

// Text already in the stored form returns early, without the slower parsing below. An ISO text
// such as "2024-03-05T08:09:10" is rewritten in kDbTimeFormat, and text that no parser accepts
// comes back trimmed but otherwise as stored.
QString TimeText(const QString& stored, bool zeroAsDash) {
  const QString text = stored.trimmed();
  // Only callers that ask for it get the dashes; for others a blank stays blank and an 1899 date
  // is shown as a date.
  if (zeroAsDash && (text.isEmpty() || text.startsWith(QLatin1String("1899")))) return QStringLiteral("---");
  if (IsDbTime(text)) return text;
  QDateTime dt = QDateTime::fromString(text, kDbTimeFormat);
  if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
  return dt.isValid() ? dt.toString(kDbTimeFormat) : text;
}

}  // namespace dc

using namespace dc;

// ---- signed-in user ----------------------------------------------------------------------------

bool TIDataCache::DC_QueryUserInfo(const QString& sUserName, TUserInfo& userinfo) {
  return Read("DC_QueryUserInfo", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select * from UserInfo where user_name=:user_name"),
                {{QStringLiteral("user_name"), sUserName}});
    // An unknown user gives false before any field of userinfo has been touched.
    if (q.Eof()) return false;
    userinfo.Name = q.FieldByName(QStringLiteral("user_name")).AsString();
    userinfo.RealName = q.FieldByName(QStringLiteral("user_real_name")).AsString();
    userinfo.Mobile = q.FieldByName(QStringLiteral("mobile")).AsString();
    userinfo.WorkingPhone = q.FieldByName(QStringLiteral("working_phone")).AsString();
    userinfo.HomePhone = q.FieldByName(QStringLiteral("home_phone")).AsString();
    userinfo.Mail = q.FieldByName(QStringLiteral("mail")).AsString();
    userinfo.QQ = q.FieldByName(QStringLiteral("QQ")).AsString();
    userinfo.Icon = q.FieldByName(QStringLiteral("icon")).AsString();
    return true;
  });
}

// Replaces the user's row by deleting and inserting, so it works the same whether or not a row was
// there. Both statements belong to one Write call.
bool TIDataCache::DC_UpdateUserInfo(const TUserInfo& userinfo) {
  static const QString kDelete = QStringLiteral("delete from UserInfo where user_name=:user_name");
  static const QString kInsert = QStringLiteral(
      "insert into UserInfo(user_name,user_real_name,mobile,working_phone,home_phone,mail,icon,QQ,"
      "Department,UserSex,IdentityCode) values (:user_name,:user_real_name,:mobile,:working_phone,"
      ":home_phone,:mail,:icon,:QQ,:Department,:UserSex,:IdentityCode)");
  // Holds the statement being run, so the log can tell a failed delete from a failed insert. Still
  // empty after a failure, it means that the lambda never got as far as a statement, and the error
  // text is logged instead.
  QString running;
  QString error;
  const bool ok = Write(
      [&](TDataModuleMain& db) {
        running = kDelete;
        db.ExecuteSQL(kDelete, {{QStringLiteral("user_name"), userinfo.Name}});
        running = kInsert;
        db.ExecuteSQL(kInsert, {{QStringLiteral("user_name"), userinfo.Name},
                                {QStringLiteral("user_real_name"), userinfo.RealName},
                                {QStringLiteral("mobile"), userinfo.Mobile},
                                {QStringLiteral("working_phone"), userinfo.WorkingPhone},
                                {QStringLiteral("home_phone"), userinfo.HomePhone},
                                {QStringLiteral("mail"), userinfo.Mail},
                                {QStringLiteral("icon"), userinfo.Icon},
                                {QStringLiteral("QQ"), userinfo.QQ},
                                {QStringLiteral("Department"), userinfo.Department.Name},
                                {QStringLiteral("UserSex"), userinfo.UserSex},
                                {QStringLiteral("IdentityCode"), userinfo.IdentityCode}});
      },
      &error);
  // The statement text carries only parameter markers, never the values.
  if (!ok) WriteLog(QStringLiteral("DC_UpdateUserInfo"), (running.isEmpty() ? error : running));
  return ok;
}

bool TIDataCache::DC_ClearUserinfo(const QString& sUserName) {
  return Write([&](TDataModuleMain& db) {
    // A name without a row deletes nothing, which SQL does not treat as an error.
    db.ExecuteSQL(QStringLiteral("delete from UserInfo where user_name=:user_name"),
                  {{QStringLiteral("user_name"), sUserName}});
  });
}

// ---- security questions ------------------------------------------------------------------------

TUserQuestion TIDataCache::QueryAllQuestion() {
  return Read("QueryAllQuestion", TUserQuestion(), [&](TDataModuleMain& db) {
    TUserQuestion list;
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select question_id,question_stem from Question"));
    // Fields are read by position, so the order of columns in the select must stay id, then stem.
    // The query sets no order, so callers should not count on one.
    for (; !q.Eof(); q.Next()) {
      UserQuestion item;
      item.ID = q.Fields(0).AsLargeInt();
      item.Question = q.Fields(1).AsString();
      list.append(item);
    }
    return list;
  });
}

// Adds to the rows already stored and removes none; to replace the list, call
// DC_ClearLocalQuestion first. An empty list succeeds without using the database.
bool TIDataCache::UpdateAllQuestion(const TUserQuestion& UserQuestion) {
  if (UserQuestion.isEmpty()) return true;
  return Write([&](TDataModuleMain& db) {
    TQuery q;
    // Prepared once and run again for each item with new parameter values.
    q.Prepare(&db, QStringLiteral("insert into Question(question_id,question_stem) values (:id,:stem)"));
    // The parameter has the same name as the item type and hides it here, so auto stands in for
    // the type.
    for (const auto& item : UserQuestion) {
      q.SetParam(QStringLiteral("id"), item.ID);
      q.SetParam(QStringLiteral("stem"), item.Question);
      q.ExecSQL();
    }
  });
}

bool TIDataCache::DC_ClearLocalQuestion() {
  // With no database or no such table there is nothing to clear, which counts as success. The
  // pointer has to be tested before TableExists is called on it.
  if (!DataModuleMain || !DataModuleMain->TableExists(QStringLiteral("Question"))) return true;
  return Write([&](TDataModuleMain& db) { db.ExecuteSQL(QStringLiteral("delete from Question")); });
}

// ---- remembered accounts -----------------------------------------------------------------------

bool TIDataCache::DC_UpdateLoginPassword(const QString& /*pUserName*/, const QString& pPassword) {
  if (QovKeys().AccountKey.isEmpty()) return false;
  // LoginList holds account names in enciphered form, so the row is found by enciphering the name
  // again. This relies on EncryptStr giving the same text each time for the same name and key. The
  // name is that of CurUserInfo, not the argument.
  const QString account = EncryptStr(CurUserInfo.Name, QovKeys().AccountKey);
  return Write([&](TDataModuleMain& db) {
    // A row whose KeepPassword is not 1 is left alone, so a password is not stored for an account
    // that does not keep one.
    db.ExecuteSQL(
        QStringLiteral("update LoginList set UserPassword=:password where UserAccount=:account and KeepPassword=1"),
        {{QStringLiteral("password"), pPassword}, {QStringLiteral("account"), account}});
  });
}

bool TIDataCache::DC_UpateLoginList(const QString& /*pUserName*/, const QString& pUserIcon) {
  // Without the account-name key the stored form of the name cannot be made.
  if (QovKeys().AccountKey.isEmpty()) return false;
  const QString account = EncryptStr(CurUserInfo.Name, QovKeys().AccountKey);
  return Write([&](TDataModuleMain& db) {
    // Unlike the password update this has no KeepPassword condition, so the icon is stored for any
    // remembered account.
    db.ExecuteSQL(QStringLiteral("update LoginList set UserIcon=:icon where UserAccount=:account"),
                  {{QStringLiteral("icon"), pUserIcon}, {QStringLiteral("account"), account}});
  });
}
