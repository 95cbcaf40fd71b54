// Creates the local database file of an installation from the schema text, enciphered under the
// database password of the installation's key file:
//   RuvDBMake --keys Qov_Keys.ini --schema RuvDB.sql --out RuvDB.abs
// A file that already opens with that password and carries the digest of the same schema is left
// alone, so the build runs this at every pass without losing what a test run stored.
#include <sqlite3.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>

#include "QovKeys.h"

namespace {

int SchemaDigest(const QByteArray& schema) {
  const QByteArray hash = QCryptographicHash::hash(schema, QCryptographicHash::Sha256);
  quint32 v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(hash[i]);
  return static_cast<int>(v & 0x7fffffff);
}

sqlite3* OpenKeyed(const QString& path, const QByteArray& key, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK ||
      sqlite3_key(db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  return db;
}

bool IsCurrent(const QString& path, const QByteArray& key, int digest) {
  if (!QFileInfo(path).isFile()) return false;
  sqlite3* db = OpenKeyed(path, key, SQLITE_OPEN_READONLY);
  if (!db) return false;
  sqlite3_stmt* stmt = nullptr;
  bool current = false;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    current = sqlite3_column_int(stmt, 0) == digest;
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
  return current;
}

int Fail(const QString& text) {
  std::fprintf(stderr, "RuvDBMake: %s\n", text.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QString keysPath, schemaPath, outPath;
  for (int i = 1; i + 1 < argc; i += 2) {
    const QString value = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--keys") == 0)
      keysPath = value;
    else if (std::strcmp(argv[i], "--schema") == 0)
      schemaPath = value;
    else if (std::strcmp(argv[i], "--out") == 0)
      outPath = value;
    else
      return Fail(QStringLiteral("unknown argument ") + QString::fromLocal8Bit(argv[i]));
  }
  if (keysPath.isEmpty() || schemaPath.isEmpty() || outPath.isEmpty())
    return Fail(QStringLiteral("usage: RuvDBMake --keys FILE --schema FILE --out FILE"));

  TQovKeys keys;
  QString error;
  if (!LoadKeyFile(keysPath, keys, error)) return Fail(error);
  QFile schemaFile(schemaPath);
  if (!schemaFile.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read ") + schemaPath);
  const QByteArray schema = schemaFile.readAll();
  const int digest = SchemaDigest(schema);
  const QByteArray key = keys.DbPassword.toUtf8();

  if (IsCurrent(outPath, key, digest)) return 0;

  // Built beside the target and renamed over it, so an interrupted build never leaves half a file.
  const QString temp = outPath + QStringLiteral(".new");
  QFile::remove(temp);
  sqlite3* db = OpenKeyed(temp, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return Fail(QStringLiteral("cannot create ") + temp);
  char* message = nullptr;
  const QByteArray script =
      "BEGIN;\n" + schema + "\nPRAGMA user_version=" + QByteArray::number(digest) + ";\nCOMMIT;\n";
  if (sqlite3_exec(db, script.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
    const QString text = QString::fromUtf8(message ? message : "schema failed");
    sqlite3_free(message);
    sqlite3_close_v2(db);
    QFile::remove(temp);
    return Fail(text);
  }
  sqlite3_close_v2(db);
  QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(outPath).constData()) != 0) {
    QFile::remove(temp);
    return Fail(QStringLiteral("cannot write ") + outPath);
  }
  std::printf("RuvDBMake: %s created\n", QFile::encodeName(outPath).constData());
  return 0;
}
