#pragma once
// The stand-in's store: one SQLCipher file without a key in the data folder, used from the HTTP
// threads and the file server's thread alike (one connection behind a lock). Every value goes
// in as a bound parameter.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <mutex>

struct sqlite3;

namespace standin {

using TRow = QVariantMap;
using TRows = QList<TRow>;

class TStore {
 public:
  TStore() = default;
  ~TStore();
  TStore(const TStore&) = delete;
  TStore& operator=(const TStore&) = delete;

  // Opens (creating) the file; *created tells whether it was new.
  bool Open(const QString& path, bool* created, QString* error);

  // One statement; QVariant types: integers, doubles, texts, null. lastId receives the rowid.
  bool Exec(const QString& sql, const QVariantList& params = {}, qint64* lastId = nullptr);
  TRows Query(const QString& sql, const QVariantList& params = {});
  // The first column of the first row, or an invalid QVariant.
  QVariant Scalar(const QString& sql, const QVariantList& params = {});
  // A statement list without parameters (schema).
  bool ExecScript(const QString& sql);
  // Runs work in one transaction; rolled back when it returns false or throws (the exception
  // goes on). Inside another transaction it is a savepoint of that one: its own work is undone
  // alone, and the outer transaction decides about the rest.
  bool Transaction(const std::function<bool()>& work);

  QString LastError() const { return lastError_; }

 private:
  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  QString lastError_;
  int depth_ = 0;  // open transactions of the thread that holds the lock
};

}  // namespace standin
