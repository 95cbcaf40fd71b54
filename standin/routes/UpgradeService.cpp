/*
 * Answers a launcher's upgrade query and download requests from a table of published files, and
 * streams the files themselves over HTTP. ServePlainUpgrade picks out the JSON requests: the query
 * lists one application's files, the download call turns a FileID into a path text, and ServeFile
 * then streams the bytes kept under that number. Control fills the tables behind them: it
 * registers applications, publishes files with an optional transfer fault, withdraws them and sets
 * the delay the query waits for. An application has to be registered before its query is accepted,
 * and a file has to have its row before it can be fetched.
 */
#include "UpgradeService.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>

#include "AnsiCodec.h"
#include "QuorinCryptUit.h"
#include "Standin.h"

namespace standin {
namespace {

const QString kQueryPath = QStringLiteral("/UserPortal/Upgrade/QueryAppUpgradeInfo");
const QString kDownloadPath = QStringLiteral("/UserPortal/Upgrade/DownloadUpgradeFile");

// Written by the control route and read by request threads, hence atomic. The value holds for the
// whole process until another "delay" replaces it.
std::atomic<int> g_queryDelayMs{0};

// The size is passed along, so a zero byte inside the array does not cut the text short.
std::string Std(const QByteArray& b) {
  return std::string(b.constData(), size_t(b.size()));
}

// The demo skin the launcher installs on its first start.
const char kDemoSkin[] =
    "/* Orvanta demo skin, installed by the launcher */\n"
    "QWidget { font-size: 13px; }\n"
    "QPushButton { background: #2a6fc0; color: white; border-radius: 3px; padding: 3px 10px; }\n";

// A file's bytes are either in the file named by Stored or, as Base64, in Inline; a non-empty
// Stored wins. Size and MD5Value are what the query announces, while ServeFile measures the real
// bytes, so the two can differ on purpose.
void Schema(TStore& s) {
  s.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS UpgradeApp (Name TEXT PRIMARY KEY, Salt TEXT NOT NULL, Hash TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS UpgradePublished ("
      " FileID INTEGER PRIMARY KEY, ApplyName TEXT NOT NULL, FileName TEXT NOT NULL, Version TEXT NOT NULL,"
      " Size INTEGER NOT NULL, MD5Value TEXT NOT NULL, FilePath TEXT NOT NULL, RegistFile INTEGER NOT NULL,"
      " PublishTime TEXT NOT NULL, Stored TEXT NOT NULL DEFAULT '', Inline TEXT NOT NULL DEFAULT '',"
      " Fault TEXT NOT NULL DEFAULT '', DropAfter INTEGER NOT NULL DEFAULT 0);"));
}

// Upper-case hex, the same form the publish command builds for a copied file.
QString Md5Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// The skin is kept in Inline and Stored stays at its empty default, so this file is served without
// anything on disk.
void Demo(TContext& ctx) {
  const QByteArray skin(kDemoSkin);
  // No version: the digest alone tells the launcher whether its copy is current.
  ctx.store.Exec(
      "INSERT INTO UpgradePublished (ApplyName, FileName, Version, Size, MD5Value, FilePath, RegistFile, "
      "PublishTime, Inline) VALUES (?,?,?,?,?,?,?,?,?)",
      {QStringLiteral("Teaching"), QStringLiteral("Demo.asz"), QString(), qint64(skin.size()), Md5Hex(skin),
       QStringLiteral("<qov_relativepath>Skins"), 0, QStringLiteral("2026-09-01 08:00:00"),
       QString::fromLatin1(skin.toBase64())});
}

// The routes slot stays null, unlike in Users.cpp: AddUpgradeService puts the routes on the HTTP
// server directly.
const bool kRegistered = RegisterFamily({"UpgradeService", 90, &Schema, &Demo, nullptr});

Json Refuse(const QString& code, const QString& message) {
  Json j = Json::object();
  j["ErrorCode"] = qjson::Str(code);
  j["Message"] = qjson::Str(message);
  return j;
}

// Success has the same shape as a refusal with both texts empty; callers add their own members to
// it.
Json Ok() {
  return Refuse(QString(), QString());
}

// Hashes the given password with the stored salt and compares hex texts. Control stores the hash
// through toHex as well, so both sides are lower case. An unknown name gives false, and the caller
// answers it just like a wrong password.
bool AppAccepted(TStore& s, const QString& name, const QString& password) {
  const TRows rows = s.Query("SELECT Salt, Hash FROM UpgradeApp WHERE Name = ?", {name});
  if (rows.isEmpty()) return false;
  const QByteArray salt = QByteArray::fromHex(rows[0].value("Salt").toString().toLatin1());
  const QByteArray hash = PasswordHash(password, salt);
  return hash.toHex() == rows[0].value("Hash").toString().toLatin1();
}

// ApplyName both signs in and selects the rows, so an application sees only its own files. An
// accepted application without files gets an empty array, not a refusal.
Json QueryPlain(TContext& ctx, const Json& body) {
  const QString name = qjson::Text(body, "ApplyName");
  if (!AppAccepted(ctx.store, name, qjson::Text(body, "ApplyPasswd")))
    return Refuse(QStringLiteral("AppRefused"), QStringLiteral("应用名称或密码错误。"));
  Json list = Json::array();
  for (const TRow& r :
       ctx.store.Query("SELECT * FROM UpgradePublished WHERE ApplyName = ? ORDER BY FileID", {name})) {
    Json f = Json::object();
    f["FileID"] = r.value("FileID").toLongLong();
    f["FileName"] = qjson::Str(r.value("FileName").toString());
    f["Version"] = qjson::Str(r.value("Version").toString());
    f["Size"] = r.value("Size").toLongLong();
    f["MD5Value"] = qjson::Str(r.value("MD5Value").toString());
    f["FilePath"] = qjson::Str(r.value("FilePath").toString());
    f["RegistFile"] = r.value("RegistFile").toLongLong() != 0;
    f["PublishTime"] = qjson::Str(r.value("PublishTime").toString());
    list.push_back(f);
  }
  Json reply = Ok();
  reply["UpgradeFileInfos"] = list;
  return reply;
}

Json DownloadPlain(TContext& ctx, const Json& body) {
  // The file's number as a JSON integer only: any other spelling names no file.
  const qint64 id = qjson::ExactInt(qjson::Member(body, "FileID")).value_or(0);
  // A missing or non-integer FileID has become 0 by now and is refused before the store is asked.
  if (id <= 0 || !ctx.store.Scalar("SELECT 1 FROM UpgradePublished WHERE FileID = ?", {id}).isValid())
    return Refuse(QStringLiteral("NoSuchFile"), QStringLiteral("升级文件不存在。"));
  Json reply = Ok();
  // For FileID 7 this is "7", the number the /UpgradeFiles route takes as its last part.
  reply["FilePath"] = qjson::Str(QString::number(id));
  return reply;
}

// Testing the prefix lets "application/json; charset=utf-8" pass. A request without the header
// gives an empty text and so false.
bool IsPlainJson(const httplib::Request& req) {
  const std::string type = req.get_header_value("Content-Type");
  return type.rfind("application/json", 0) == 0;
}

// A snapshot of one row, taken before streaming starts, so a later control command cannot change
// the size or the fault halfway through a transfer.
struct TServed {
  bool found = false;
  QString stored;
  QByteArray inlineBytes;
  qint64 size = 0;
  QString fault;
  qint64 dropAfter = 0;
};

TServed FindServed(TContext& ctx, qint64 id) {
  TServed f;
  const TRows rows = ctx.store.Query(
      "SELECT Stored, Inline, Size, Fault, DropAfter FROM UpgradePublished WHERE FileID = ?", {id});
  if (rows.isEmpty()) return f;
  f.found = true;
  f.stored = rows[0].value("Stored").toString();
  f.inlineBytes = QByteArray::fromBase64(rows[0].value("Inline").toString().toLatin1());
  // Measured from the bytes themselves, not from the Size column; a stored file that is gone
  // counts as 0.
  f.size = f.stored.isEmpty() ? f.inlineBytes.size() : QFileInfo(f.stored).size();
  f.fault = rows[0].value("Fault").toString();
  f.dropAfter = rows[0].value("DropAfter").toLongLong();
  return f;
}

void ServeFile(TContext& ctx, const httplib::Request& req, httplib::Response& res) {
  // The route admits digits only. A number too long for 64 bits becomes 0, which no generated
  // FileID has, and ends in the 404 below.
  const qint64 id = QString::fromStdString(req.matches[1]).toLongLong();
  const TServed f = FindServed(ctx, id);
  if (!f.found) {
    res.status = 404;
    return;
  }
  const bool head = req.method == "HEAD";
  // Only the size request fails; a GET for the same file is served normally.
  if (head && f.fault == QLatin1String("headfail")) {
    res.status = 500;
    return;
  }
  // "extra": the body runs past what the size request announced.
  const qint64 extra = !head && f.fault == QLatin1String("extra") ? 4096 : 0;
  // With "extra" and 10000 real bytes, HEAD announces 10000 and GET 14096.
  const qint64 total = f.size + extra;
  // The provider runs after this function has returned, so it shares ownership of the snapshot
  // instead of referring to the local one.
  auto shared = std::make_shared<TServed>(f);
  // Called repeatedly with the position reached and the length still to come; returning false
  // breaks the transfer off.
  auto provider = [shared, extra](size_t offset, size_t length, httplib::DataSink& sink) {
    const TServed& s = *shared;
    if (s.fault == QLatin1String("drop") && qint64(offset) >= s.dropAfter) return false;
    // "stall": nothing comes for DropAfter milliseconds, then the connection drops, as from a
    // server that has hung (the client's read time-out ends its wait first).
    if (s.fault == QLatin1String("stall")) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.dropAfter);
      // Sleeping in steps of 50 ms lets the loop notice a client that has gone. is_writable may be
      // unset, so it is tested before it is called.
      while (std::chrono::steady_clock::now() < until && (!sink.is_writable || sink.is_writable()))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return false;
    }
    QByteArray chunk;
    // At most 1 MiB per call, so a large file is never held in memory whole.
    const qint64 want = qMin<qint64>(qint64(length), 1 << 20);
    // Past the real bytes only the filler of "extra" is left.
    if (qint64(offset) >= s.size) {
      chunk = QByteArray(int(qMin<qint64>(want, s.size + extra - qint64(offset))), 'x');
    } else if (s.stored.isEmpty()) {
      chunk = s.inlineBytes.mid(qsizetype(offset), qsizetype(want));
    } else {
      // Opened anew for each chunk, so no handle stays open between calls. If the file is
      // withdrawn meanwhile, the next open fails and the transfer ends.
      QFile file(s.stored);
      if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(offset))) return false;
      chunk = file.read(want);
    }
    // Cuts the chunk that crosses the limit: with DropAfter 1200 and a first chunk of 5000 bytes,
    // 1200 are sent, and the next call, at offset 1200, returns false at the top.
    if (s.fault == QLatin1String("drop") && qint64(offset) + chunk.size() > s.dropAfter)
      chunk.truncate(qsizetype(s.dropAfter - qint64(offset)));
    // Changes one bit in the middle of the first chunk: the length stays right while the digest no
    // longer matches.
    if (s.fault == QLatin1String("flip") && offset == 0 && !chunk.isEmpty())
      chunk[chunk.size() / 2] = char(chunk[chunk.size() / 2] ^ 0x01);
    // An empty chunk would not move the offset, and the provider would be called again for the
    // same place.
    if (chunk.isEmpty()) return false;
    return sink.write(chunk.constData(), size_t(chunk.size()));
  };
  if (f.fault == QLatin1String("nolength")) {
    // Chunked transfer announces no length, so the count of bytes sent is kept here, shared
    // between the calls.
    auto sent = std::make_shared<size_t>(0);
    res.set_chunked_content_provider("application/octet-stream",
                                     [provider, sent, total](size_t, httplib::DataSink& sink) {
                                       if (qint64(*sent) >= total) {
                                         sink.done();
                                         return true;
                                       }
                                       const size_t before = *sent;
                                       auto counting = [&](const char* d, size_t n) {
                                         *sent += n;
                                         return sink.write(d, n);
                                       };
                                       // The inner sink counts what passes through it, so the same
                                       // provider serves both kinds of transfer. is_writable is
                                       // handed on because "stall" asks it.
                                       httplib::DataSink inner;
                                       inner.write = counting;
                                       inner.is_writable = sink.is_writable;
                                       return provider(before, size_t(total) - before, inner);
                                     });
    return;
  }
  res.set_content_provider(size_t(total), "application/octet-stream", provider);
}

// One request may hold several commands. They run in the order register, publish, withdraw, delay,
// whatever their order in the JSON, and a failing one returns at once while the earlier ones stay
// done.
void Control(TContext& ctx, const QString& dataDir, const httplib::Request& req, httplib::Response& res) {
  Json j;
  if (!qjson::ParseObject(QByteArray::fromStdString(req.body), j)) {
    res.status = 400;
    return;
  }
  Json reply = Json::object();
  TStore& s = ctx.store;
  if (qjson::Has(j, "register")) {
    const QString name = qjson::Text(j, "register");
    const QString password = qjson::Text(j, "password");
    // Each registration draws a new salt, and registering a known name again replaces its
    // password.
    const QByteArray salt = NewSalt();
    if (name.isEmpty() || password.isEmpty() ||
        !s.Exec("INSERT OR REPLACE INTO UpgradeApp (Name, Salt, Hash) VALUES (?,?,?)",
                {name, QString::fromLatin1(salt.toHex()),
                 QString::fromLatin1(PasswordHash(password, salt).toHex())})) {
      res.status = 400;
      return;
    }
    reply["APPPwd"] = qjson::Str(EncryptStr(password, ctx.keys.DefaultKey));
  }
  if (qjson::Has(j, "publish")) {
    const Json& p = qjson::Member(j, "publish");
    QByteArray bytes = QByteArray::fromBase64(qjson::Text(p, "Base64").toLatin1());
    const QString source = qjson::Text(p, "SourcePath");
    const QString folder = dataDir + QStringLiteral("/upgrade");
    QDir().mkpath(folder);
    qint64 id = 0;
    // The row goes in first, with size 0 and no digest, because the file is named after the FileID
    // this insert yields; the UPDATE further down completes it.
    if (!s.Exec("INSERT INTO UpgradePublished (ApplyName, FileName, Version, Size, MD5Value, FilePath, "
                "RegistFile,"
                " PublishTime, Fault, DropAfter) VALUES (?,?,?,0,'',?,?,?,?,?)",
                {qjson::Text(p, "ApplyName"), qjson::Text(p, "FileName"), qjson::Text(p, "Version"),
                 qjson::Text(p, "FilePath"), qjson::Bool(p, "RegistFile") ? 1 : 0,
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 qjson::Text(p, "Fault"), qjson::Int(p, "DropAfter")},
                &id)) {
      res.status = 400;
      return;
    }
    const QString stored = folder + QStringLiteral("/%1.bin").arg(id);
    // QFile::copy does not overwrite, so a file left under this number would make the copy fail.
    QFile::remove(stored);
    QString md5;
    qint64 size = 0;
    if (!source.isEmpty()) {
      if (!QFile::copy(source, stored)) {
        res.status = 400;
        return;
      }
      QFile f(stored);
      QCryptographicHash hash(QCryptographicHash::Md5);
      // Hashing from the open file avoids loading all of it.
      if (f.open(QIODevice::ReadOnly)) hash.addData(&f);
      md5 = QString::fromLatin1(hash.result().toHex().toUpper());
      size = f.size();
    } else {
      QFile f(stored);
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        res.status = 500;
        return;
      }
      md5 = Md5Hex(bytes);
      size = bytes.size();
    }
    // A test may publish a wrong digest, or none.
    if (qjson::Has(p, "MD5Value")) md5 = qjson::Text(p, "MD5Value");
    s.Exec("UPDATE UpgradePublished SET Size = ?, MD5Value = ?, Stored = ? WHERE FileID = ?",
           {size, md5, stored, id});
    reply["FileID"] = id;
    reply["MD5Value"] = qjson::Str(md5);
  }
  if (qjson::Has(j, "withdraw")) {
    const QString name = qjson::Text(j, "withdraw");
    // The files go before the rows, which hold their paths. A row with inline bytes has no file to
    // remove.
    for (const TRow& r : s.Query("SELECT Stored FROM UpgradePublished WHERE ApplyName = ?", {name}))
      if (!r.value("Stored").toString().isEmpty()) QFile::remove(r.value("Stored").toString());
    s.Exec("DELETE FROM UpgradePublished WHERE ApplyName = ?", {name});
  }
  if (qjson::Has(j, "delay")) g_queryDelayMs = int(qMax<qint64>(0, qjson::Int(j, "delay")));
  res.set_content(Std(qjson::Dump(reply)), "application/json");
}

}  // namespace

// The handlers keep a reference to ctx, which therefore has to outlive the server; dataDir is
// copied where it is needed.
void AddUpgradeService(httplib::Server& server, TContext& ctx, const QString& dataDir) {
  (void)kRegistered;
  // The pattern takes several slashes before the number, as in /UpgradeFiles//7. The library
  // passes HEAD requests to Get handlers too, which is why ServeFile looks at the method.
  server.Get(R"(/UpgradeFiles/+(\d+))",
             [&ctx](const httplib::Request& req, httplib::Response& res) { ServeFile(ctx, req, res); });
  server.Post("/__standin/upgrade", [&ctx, dataDir](const httplib::Request& req, httplib::Response& res) {
    Control(ctx, dataDir, req, res);
  });
}

bool ServePlainUpgrade(const httplib::Request& req, httplib::Response& res, TContext& ctx) {
  // The plain service answers only requests sent as JSON; the main program's enciphered requests
  // to the same paths go on to the envelope routes.
  const QString path = QString::fromStdString(req.path);
  if (!IsPlainJson(req) || (path != kQueryPath && path != kDownloadPath)) return false;
  Json body;
  Json reply;
  // Converted from the code page before parsing; the control route parses its body as it comes.
  if (!qjson::ParseObject(Ansi::ToUnicode(QByteArray::fromStdString(req.body)), body)) {
    reply = Refuse(QStringLiteral("BadRequest"), QStringLiteral("请求数据无法识别。"));
  } else if (path == kQueryPath) {
    // Only the query waits, and it reads the table after the wait, so a file published meanwhile
    // is still listed.
    if (const int ms = g_queryDelayMs.load(); ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    reply = QueryPlain(ctx, body);
  } else {
    reply = DownloadPlain(ctx, body);
  }
  res.set_content(Std(qjson::Dump(reply)), "application/json");
  // True also for a refusal: the reply is complete and no other route may answer.
  return true;
}

}  // namespace standin
