// Security questions (answers kept as salted hashes, checked here and never sent back), the
// password reset that needs a fresh answer check, point and currency accounts, announcements and
// the program upgrade list.
#include <QDateTime>
#include <QHash>
#include <mutex>

#include "AnswerChecks.h"
#include "QuorinCryptUit.h"
#include "StoreResources.h"

namespace {

using namespace standin;

// UserAnswer is keyed by user and Seq, so each account numbers its own answers. The question's
// text is stored with the answer and not looked up in QuestionBank. Attachments holds file names
// joined by '|', which therefore cannot occur inside a name.
void Schema(TStore& store) {
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS QuestionBank (ID INTEGER PRIMARY KEY, Question TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS UserAnswer ("
      " UserID INTEGER NOT NULL, Seq INTEGER NOT NULL, QuestionID INTEGER NOT NULL, Question TEXT NOT NULL,"
      " Salt BLOB NOT NULL, Hash BLOB NOT NULL, PRIMARY KEY (UserID, Seq));"
      "CREATE TABLE IF NOT EXISTS CashAccount ("
      " ID INTEGER PRIMARY KEY, UserID INTEGER NOT NULL, Name TEXT NOT NULL, Balance INTEGER NOT NULL "
      "DEFAULT 0,"
      " Unit TEXT NOT NULL DEFAULT '', Title TEXT NOT NULL DEFAULT '', TitleIcon TEXT NOT NULL DEFAULT '',"
      " CurrencyIcon TEXT NOT NULL DEFAULT '');"
      "CREATE TABLE IF NOT EXISTS Announcement ("
      " AnnID INTEGER PRIMARY KEY, PublisherName TEXT NOT NULL, AnnTitle TEXT NOT NULL, AnnContent TEXT NOT "
      "NULL,"
      " PublishDate TEXT NOT NULL, Attachments TEXT NOT NULL DEFAULT '', Valid INTEGER NOT NULL DEFAULT 1);"
      "CREATE TABLE IF NOT EXISTS UpgradeFile ("
      " FileID INTEGER PRIMARY KEY, ApplyName TEXT NOT NULL, FileName TEXT NOT NULL, Version TEXT NOT NULL,"
      " Size INTEGER NOT NULL, PublishTime TEXT NOT NULL);"));
}

// Answers are compared without surrounding blanks.
QByteArray AnswerHash(const QString& answer, const QByteArray& salt) {
  // Storing and checking both come through here, so " 滨江 " and "滨江" match under the same salt;
  // blanks inside the answer still count. Trimming on one side only would make stored answers
  // unmatchable.
  return PasswordHash(answer.trimmed(), salt);
}

// Replaces an account's whole set. Delete and inserts share one transaction, so that a failed
// insert does not cost the account its earlier answers. An empty list would simply clear them; the
// caller has to rule that out.
bool SetAnswers(TStore& s, qint64 user, const QList<std::tuple<qint64, QString, QString>>& items) {
  return s.Transaction([&] {
    if (!s.Exec("DELETE FROM UserAnswer WHERE UserID = ?", {user})) return false;
    int seq = 0;
    for (const auto& [id, q, a] : items) {
      // Each answer has its own salt, kept in its row, because the check must hash the given
      // answer with that same salt.
      const QByteArray salt = NewSalt();
      if (!s.Exec(
              "INSERT INTO UserAnswer (UserID, Seq, QuestionID, Question, Salt, Hash) VALUES (?,?,?,?,?,?)",
              {user, ++seq, id, q, salt, AnswerHash(a, salt)}))
        return false;
    }
    return true;
  });
}

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  const char* bank[] = {"您母亲的姓名是？", "您父亲的姓名是？",   "您的出生地是？",
                        "您小学的校名是？", "您最喜欢的老师是？", "您的第一个宠物叫什么？",
                        "您最喜欢的书是？", "您的配偶的生日是？"};
  // Question IDs are the array position plus one. The answers seeded below rely on it: question 3
  // is bank[2].
  for (int i = 0; i < int(sizeof(bank) / sizeof(bank[0])); ++i)
    s.Exec("INSERT INTO QuestionBank (ID, Question) VALUES (?, ?)", {i + 1, QString::fromUtf8(bank[i])});
  // teacher01 has answered three; teacher02 none yet.
  s.Exec("DELETE FROM UserAnswer WHERE UserID = 101");
  // Seq runs from 1 to 3, giving teacher01 exactly the three rows that the answer check asks for.
  int seq = 0;
  for (const auto& [id, q, a] : QList<std::tuple<qint64, QString, QString>>{
           {1, QString::fromUtf8(bank[0]), QStringLiteral("张兰")},
           {3, QString::fromUtf8(bank[2]), QStringLiteral("滨江")},
           {5, QString::fromUtf8(bank[4]), QStringLiteral("刘老师")}}) {
    const QByteArray salt = NewSalt();
    s.Exec("INSERT INTO UserAnswer (UserID, Seq, QuestionID, Question, Salt, Hash) VALUES (?,?,?,?,?,?)",
           {101, ++seq, id, q, salt, AnswerHash(a, salt)});
  }
  struct A {
    qint64 user;
    const char* name;
    int balance;
    const char* unit;
    const char* title;
  };
  // The pictures travel as Base64 PNG, as the client shows them: a badge and a coin, 16 px.
  const QString kTitlePicture = QStringLiteral(
      "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAQklEQVR42mNgGJTgprX2f2yYJM3/"
      "r3uhYKIMwaWZaEOoYgAuzciGDGIvUBwLICAfv+I/"
      "rnQAkiPKABjGJzZqAAIAAHWFFrw8FcQfAAAAAElFTkSuQmCC");
  const QString kCurrencyPicture = QStringLiteral(
      "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/"
      "9hAAAAPElEQVR42mNgoAXY0cb9HxumSDNRhsAUfTqohxXjNYSQZryGEKsZpyGjBlDBAIqjkSoJiSpJ"
      "mSqZiVQAADw/mDAwRQi7AAAAAElFTkSuQmCC");
  // The default currency stands second: the client puts it first itself.
  const A accounts[] = {{101, "积分", 120, "分", "活跃教师"},
                        {101, "默认币种", 500, "元", "资源币"},
                        {101, "金币", 30, "枚", "贡献者"},
                        {102, "默认币种", 80, "元", "资源币"},
                        {102, "积分", 45, "分", "新手教师"}};
  // No ID is given, so SQLite assigns rising ones in array order. AccountList sorts by ID, hence
  // the order of this array is the order the client receives.
  for (const A& a : accounts)
    s.Exec(
        "INSERT INTO CashAccount (UserID, Name, Balance, Unit, Title, TitleIcon, CurrencyIcon) VALUES "
        "(?,?,?,?,?,?,?)",
        {a.user, QString::fromUtf8(a.name), a.balance, QString::fromUtf8(a.unit), QString::fromUtf8(a.title),
         kTitlePicture, kCurrencyPicture});
  // Two attachments in one column. Their positions, 0 and 1, become the last part of the download
  // paths.
  s.Exec(
      "INSERT INTO Announcement (AnnID, PublisherName, AnnTitle, AnnContent, PublishDate, Attachments) "
      "VALUES "
      "(1, '系统管理员', '新学期资源征集', '欢迎上传优秀课件。', '2026-09-01 08:00:00', "
      "'征集办法.doc|报名表.xls')");
  // Attachments keeps its default here, which shows the case of an empty attachment list.
  s.Exec(
      "INSERT INTO Announcement (AnnID, PublisherName, AnnTitle, AnnContent, PublishDate) VALUES "
      "(2, '系统管理员', '平台维护通知', '本周六凌晨维护两小时。', '2026-09-05 08:00:00')");
  // Valid = 0 keeps this one out of both the list and the attachment download.
  s.Exec(
      "INSERT INTO Announcement (AnnID, PublisherName, AnnTitle, AnnContent, PublishDate, Valid) VALUES "
      "(3, '系统管理员', '已过期的通知', '旧内容。', '2025-01-01 08:00:00', 0)");
  s.Exec(
      "INSERT INTO UpgradeFile (FileID, ApplyName, FileName, Version, Size, PublishTime) VALUES "
      "(1, 'Teaching', 'Teaching', '2.1.0', 4096, '2026-09-01 08:00:00')");
  // FileName may contain a folder, as here; the download path is built from FileID and does not
  // use it.
  s.Exec(
      "INSERT INTO UpgradeFile (FileID, ApplyName, FileName, Version, Size, PublishTime) VALUES "
      "(2, 'Teaching', 'Skins/Default.asz', '2.1.0', 512, '2026-09-01 08:00:00')");
}

// Accepts a name with or without the four-character prefix: "Ruv:teacher01" and "teacher01" find
// the same account. An unknown name gives 0, which callers have to treat as no account.
qint64 UserByName(TStore& s, QString name) {
  if (name.startsWith(QLatin1String("Ruv:"))) name = name.mid(4);
  return s.Scalar("SELECT ID FROM User WHERE Name = ?", {name}).toLongLong();
}

// Guards the wrong-answer counts. The record of right answers is shared with the lesson-preparation
// reset (AnswerChecks.h), so either reset can use the check.
std::mutex g_verifiedMutex;
// Wrong answers per account: after this many within the window the check refuses until it passes.
struct TFailures {
  int count = 0;
  // Time of the first wrong answer in the current window, not of the latest; invalid until there
  // has been one.
  QDateTime first;
};
// Takes no lock itself: callers must hold g_verifiedMutex for as long as they use the map.
QHash<qint64, TFailures>& Failures() {
  static QHash<qint64, TFailures> f;
  return f;
}
constexpr int kMaxFailures = 5;
constexpr int kFailureWindowSeconds = 600;

// Call with g_verifiedMutex held. value() returns a default for an unknown account without adding
// an entry, and its count of 0 ends the test before the invalid time is used. The window runs from
// the first failure: five wrong answers in the first minute are refused until 600 seconds after
// the first one.
bool Locked(qint64 user) {
  const TFailures f = Failures().value(user);
  return f.count >= kMaxFailures && f.first.secsTo(QDateTime::currentDateTimeUtc()) < kFailureWindowSeconds;
}

// Call with g_verifiedMutex held. A first failure, or one at least 600 seconds after the window
// began, starts a new window: failures at 0 and 700 seconds leave a count of 1, not 2. The limit
// is the same as in Locked, so once the refusal ends the next failure counts from 1 again.
void CountFailure(qint64 user) {
  TFailures& f = Failures()[user];
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (!f.first.isValid() || f.first.secsTo(now) >= kFailureWindowSeconds) f = TFailures{0, now};
  ++f.count;
}

// The platform status stays ok whatever the outcome; the caller has to read Result. Refusals that
// carry a message go through PlatformFail instead.
Json ResultReply(bool ok) {
  Json reply = PlatformOk();
  reply["Result"] = ok;
  return reply;
}

// Needs no sign-in, so it is keyed by the name in the request. An unknown name gives user 0 and,
// in the demo data, the same empty list as teacher02, who has set no questions.
Json QueryUserConfirmingQuestion(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 user = UserByName(s, qjson::Text(call.body, "name"));
  Json list = Json::array();
  for (const TRow& r :
       s.Query("SELECT QuestionID, Question FROM UserAnswer WHERE UserID = ? ORDER BY Seq", {user})) {
    Json q = Json::object();
    q["ID"] = r.value("QuestionID").toLongLong();
    q["Question"] = qjson::Str(r.value("Question").toString());
    q["Answer"] = "";  // never sent
    list.push_back(q);
  }
  Json reply = PlatformOk();
  reply["ConfirmingQuestions"] = list;
  return reply;
}

// All three stored questions must be answered right, each under its own ID.
Json VerifyUserConfirmingQuestion(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 user = UserByName(s, qjson::Text(call.body, "Name"));
  const Json& given = qjson::Member(call.body, "ConfirmingQuestions");
  const TRows stored = s.Query("SELECT QuestionID, Salt, Hash FROM UserAnswer WHERE UserID = ?", {user});
  // Both sides must have exactly three entries. An unknown account or a wrong number of answers
  // fails here, before any hash is computed.
  bool ok = user > 0 && given.is_array() && given.size() == 3 && stored.size() == 3;
  // Keeps a question from counting twice: with one right answer sent three times, the second copy
  // finds its ID already seen, right stays false and the check fails.
  QSet<qint64> seen;
  if (ok) {
    for (const Json& g : given) {
      // This request spells the member "id", while the update and add calls read "ID".
      const qint64 id = IntMember(g, "id");
      bool right = false;
      for (const TRow& r : stored)
        if (r.value("QuestionID").toLongLong() == id && !seen.contains(id))
          right = AnswerHash(qjson::Text(g, "Answer"), r.value("Salt").toByteArray()) ==
                  r.value("Hash").toByteArray();
      seen.insert(id);
      ok = ok && right;
    }
  }
  // The hashes are worked out before the lock is taken, so that one slow check does not hold up
  // the others. From here on, testing the limit and changing the count must stay under the same
  // lock.
  std::lock_guard lock(g_verifiedMutex);
  // Comes before the result is used: during a refusal even right answers get false, are not
  // recorded for the reset, and do not clear the count.
  if (Locked(user)) return ResultReply(false);
  // A pass leaves the record that ResetUserPassword asks for and wipes the earlier failures.
  // Failures count only for a known account, so made-up names add no entries to the map.
  if (ok) {
    RecordAnswerCheck(user);
    Failures().remove(user);
  } else if (user > 0) {
    CountFailure(user);
  }
  return ResultReply(ok);
}

// Anything but an array gives an empty list, which Complete turns down, so callers need no test of
// their own. idName is the spelling of the ID member in the request.
QList<std::tuple<qint64, QString, QString>> QuestionItems(const Json& list, const char* idName) {
  QList<std::tuple<qint64, QString, QString>> items;
  if (!list.is_array()) return items;
  for (const Json& q : list)
    items.append({IntMember(q, idName), qjson::Text(q, "Question"), qjson::Text(q, "Answer")});
  return items;
}

bool Complete(const QList<std::tuple<qint64, QString, QString>>& items) {
  for (const auto& [id, q, a] : items)
    if (q.trimmed().isEmpty() || a.trimmed().isEmpty()) return false;
  // The loop alone would accept an empty list, so emptiness is tested here.
  return !items.isEmpty();
}

// Insists on three complete items because the check passes only with three stored. They are tested
// before SetAnswers runs, since that begins by deleting the old ones. The account is the signed-in
// one; no name is read from the request.
Json UpdateUserConfirmingQuestion(TCall& call) {
  const auto items = QuestionItems(qjson::Member(call.body, "ConfirmingQuestions"), "ID");
  if (items.size() != 3 || !Complete(items)) return ResultReply(false);
  return ResultReply(SetAnswers(call.ctx->store, call.userId, items));
}

// Adds to the stored answers instead of replacing them. Blank input is reported through
// HasException and Exception, in a reply that is otherwise ok and has no Result member.
Json AddConfirmingQuestion(TCall& call) {
  TStore& s = call.ctx->store;
  const auto items = QuestionItems(qjson::Member(call.body, "ConfirmingQuestions"), "ID");
  Json reply = PlatformOk();
  reply["HasException"] = false;
  reply["Exception"] = "";
  if (!Complete(items)) {
    reply["HasException"] = true;
    reply["Exception"] = qjson::Str(QStringLiteral("问题和答案不能为空。"));
    return reply;
  }
  // All items are stored or none. Numbering goes on from the highest Seq, since user and Seq form
  // the key: after 1 to 3 the next is 4, and COALESCE makes it start at 1 for an account without
  // answers.
  const bool ok = s.Transaction([&] {
    int seq =
        s.Scalar("SELECT COALESCE(MAX(Seq), 0) FROM UserAnswer WHERE UserID = ?", {call.userId}).toInt();
    for (const auto& [id, q, a] : items) {
      const QByteArray salt = NewSalt();
      if (!s.Exec(
              "INSERT INTO UserAnswer (UserID, Seq, QuestionID, Question, Salt, Hash) VALUES (?,?,?,?,?,?)",
              {call.userId, ++seq, id, q, salt, AnswerHash(a, salt)}))
        return false;
    }
    return true;
  });
  reply["Result"] = ok;
  return reply;
}

Json QueryAllConfirmingQuestion(TCall& call) {
  Json list = Json::array();
  for (const TRow& r : call.ctx->store.Query("SELECT ID, Question FROM QuestionBank ORDER BY ID")) {
    Json q = Json::object();
    q["ID"] = r.value("ID").toLongLong();
    q["Question"] = qjson::Str(r.value("Question").toString());
    list.push_back(q);
  }
  Json reply = PlatformOk();
  reply["ConfirmingQuestions"] = list;
  return reply;
}

// Without the old password: only the account itself, or right after its answers were checked.
Json ResetUserPassword(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 user = UserByName(s, qjson::Text(call.body, "Name"));
  // The new password arrives encrypted under DefaultKey. An empty result is refused before the
  // answer check is asked for, so such a request never reaches TakeAnswerCheck.
  const QString password = DecryptStr(qjson::Text(call.body, "pwd"), call.ctx->keys.DefaultKey);
  if (user <= 0 || password.isEmpty()) return ResultReply(false);
  // The order matters: for the signed-in owner the left side is true and TakeAnswerCheck is not
  // called. Anyone else depends on the record left by VerifyUserConfirmingQuestion or by the other
  // reset.
  const bool allowed = call.userId == user || TakeAnswerCheck(user);
  if (!allowed) return PlatformFail(QStringLiteral("请先回答密保问题。"));
  // Salt and hash are replaced in one UPDATE; a new hash beside the old salt would lock the
  // account out.
  const QByteArray salt = NewSalt();
  return ResultReply(
      s.Exec("UPDATE User SET Salt = ?, Hash = ? WHERE ID = ?", {salt, PasswordHash(password, salt), user}));
}

// Serves the caller's own accounts and those of other users alike, so a column added here shows up
// in both replies.
Json AccountList(TStore& s, qint64 user) {
  Json list = Json::array();
  for (const TRow& r : s.Query("SELECT * FROM CashAccount WHERE UserID = ? ORDER BY ID", {user})) {
    Json a = Json::object();
    for (const char* c : {"Name", "Balance", "Unit", "Title", "TitleIcon", "CurrencyIcon"})
      a[c] = ColumnValue(r.value(QLatin1String(c)));
    list.push_back(a);
  }
  return list;
}

// The accounts; asked with "PointInfos" it also answers the point records under that member.
Json QueryUserPointInfo(TCall& call) {
  TStore& s = call.ctx->store;
  Json reply = PlatformOk();
  reply["HasException"] = false;
  reply["Exception"] = "";
  reply["AccountInfos"] = AccountList(s, call.userId);
  // Only the presence of the member counts, not its value. The point records come from the same
  // CashAccount rows, but carry the row ID that AccountInfos leaves out.
  if (qjson::Has(call.body, "PointInfos")) {
    Json points = Json::array();
    for (const TRow& r :
         s.Query("SELECT ID, Balance, Title FROM CashAccount WHERE UserID = ? ORDER BY ID", {call.userId})) {
      Json p = Json::object();
      p["ID"] = r.value("ID").toLongLong();
      p["Balance"] = r.value("Balance").toLongLong();
      p["Title"] = qjson::Str(r.value("Title").toString());
      points.push_back(p);
    }
    reply["PointInfos"] = points;
  }
  return reply;
}

// Here the account comes from the request's UserID and not from the sign-in, unlike in
// QueryUserPointInfo.
Json QueryOtherUserPointInfo(TCall& call) {
  Json reply = PlatformOk();
  reply["AccountInfos"] = AccountList(call.ctx->store, IntMember(call.body, "UserID"));
  return reply;
}

// PublishDate is text, and sorting it gives newest first only because year, month and day come in
// that order with fixed widths. The demo yields announcement 2, then 1.
Json QueryAllValidAnnouncement(TCall& call) {
  Json list = Json::array();
  for (const TRow& r :
       call.ctx->store.Query("SELECT * FROM Announcement WHERE Valid = 1 ORDER BY PublishDate DESC")) {
    Json a = Json::object();
    a["AnnID"] = r.value("AnnID").toLongLong();
    for (const char* c : {"PublisherName", "AnnTitle", "AnnContent", "PublishDate"})
      a[c] = qjson::Str(r.value(QLatin1String(c)).toString());
    Json files = Json::array();
    // SkipEmptyParts matters for an empty column: a plain split would give one empty name instead
    // of none.
    for (const QString& f : r.value("Attachments").toString().split(QLatin1Char('|'), Qt::SkipEmptyParts))
      files.push_back(qjson::Str(f));
    a["AttachmentsName"] = files;
    list.push_back(a);
  }
  Json reply = PlatformOk();
  reply["Announcements"] = list;
  return reply;
}

// The path uses the attachment's position and not its name: "报名表.xls" of announcement 1 becomes
// /Announcement/1/1. Reordering the stored names therefore changes the paths.
Json DownloadAnnouncementAttachment(TCall& call) {
  const qint64 id = IntMember(call.body, "AnnouncementID");
  const QString name = qjson::Text(call.body, "AttachmentName");
  const QStringList names =
      call.ctx->store.Scalar("SELECT Attachments FROM Announcement WHERE AnnID = ? AND Valid = 1", {id})
          .toString()
          .split(QLatin1Char('|'), Qt::SkipEmptyParts);
  // Also catches an unknown or no longer valid announcement, since its list of names is empty.
  if (!names.contains(name)) return PlatformFail(QStringLiteral("附件不存在。"));
  Json reply = PlatformOk();
  reply["AttachmentPath"] =
      qjson::Str(QStringLiteral("/Announcement/%1/%2").arg(id).arg(names.indexOf(name)));
  return reply;
}

// Compares no versions: each file stored under the given ApplyName comes back with its version, in
// FileID order.
Json QueryAppUpgradeInfo(TCall& call) {
  Json list = Json::array();
  for (const TRow& r : call.ctx->store.Query("SELECT * FROM UpgradeFile WHERE ApplyName = ? ORDER BY FileID",
                                             {qjson::Text(call.body, "ApplyName")})) {
    Json f = Json::object();
    f["FileID"] = r.value("FileID").toLongLong();
    f["FileName"] = qjson::Str(r.value("FileName").toString());
    f["Version"] = qjson::Str(r.value("Version").toString());
    f["Size"] = r.value("Size").toLongLong();
    f["PublishTime"] = qjson::Str(r.value("PublishTime").toString());
    list.push_back(f);
  }
  Json reply = PlatformOk();
  reply["UpgradeFileInfos"] = list;
  return reply;
}

Json DownloadUpgradeFile(TCall& call) {
  const qint64 id = IntMember(call.body, "FileID");
  // The query selects a constant, so a valid result means that the row exists. FileID 2 then gives
  // /Upgrade/Files/2.
  if (!call.ctx->store.Scalar("SELECT 1 FROM UpgradeFile WHERE FileID = ?", {id}).isValid())
    return PlatformFail(QStringLiteral("升级文件不存在。"));
  Json reply = PlatformOk();
  reply["FilePath"] = qjson::Str(QStringLiteral("/Upgrade/Files/%1").arg(id));
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  const QString user = QLatin1String(kUserBase);
  // anyone: an account's question texts, never an answer
  r.Add(user + "User/QueryUserConfirmingQuestion", TAccess::Anyone, QueryUserConfirmingQuestion);
  // anyone: checks an account's answers, with a bounded number of tries
  r.Add(user + "User/VerifyUserConfirmingQuestion", TAccess::Anyone, VerifyUserConfirmingQuestion);
  // signed in: its own questions only
  r.Add(user + "User/UpdateUserConfirmingQuestion", TAccess::SignedIn, UpdateUserConfirmingQuestion);
  // signed in: its own questions only
  r.Add(user + "User/AddConfirmingQuestion", TAccess::SignedIn, AddConfirmingQuestion);
  // anyone: the fixed list of questions
  r.Add(user + "User/QueryAllConfirmingQuestion", TAccess::Anyone, QueryAllConfirmingQuestion);
  // anyone: its own with the old password, or right after its answers were checked
  r.Add(user + "User/ResetUserPassword", TAccess::Anyone, ResetUserPassword);
  // signed in: its own accounts only
  r.Add(user + "Point/QueryUserPointInfo", TAccess::SignedIn, QueryUserPointInfo);
  // signed in: another user's point accounts, as the platform shows them
  r.Add(user + "Point/QueryOtherUserPointInfo", TAccess::SignedIn, QueryOtherUserPointInfo);
  // signed in: the announcements everyone reads
  r.Add(user + "Announcement/QueryAllValidAnnouncement", TAccess::SignedIn, QueryAllValidAnnouncement);
  // signed in: the announcements everyone reads
  r.Add(user + "Announcement/DownloadAnnouncementAttachment", TAccess::SignedIn,
        DownloadAnnouncementAttachment);
  // anyone: the launcher asks before any sign-in
  r.Add(user + "Upgrade/QueryAppUpgradeInfo", TAccess::Anyone, QueryAppUpgradeInfo);
  // anyone: the launcher asks before any sign-in
  r.Add(user + "Upgrade/DownloadUpgradeFile", TAccess::Anyone, DownloadUpgradeFile);
}

// As in the other route files, this initializer does the registration; the constant itself is not
// read here.
const bool kRegistered = RegisterFamily({"Questions", 24, &Schema, &Demo, &Routes});

}  // namespace
