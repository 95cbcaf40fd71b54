/*
 * Wraps one SQLite connection for use from several threads. Each call takes the recursive lock,
 * prepares its statement, binds, steps and finalizes it before the lock is released. Transaction
 * keeps the lock while work runs, and work calls back into Exec, Query or a nested Transaction on
 * the same thread. Open must come first: without a connection the other calls return false or an
 * empty result.
 */
#include "StandinStore.h"

#include <sqlite3.h>
#include <QFileInfo>

namespace standin {
namespace {

bool Bind(sqlite3_stmt* st, const QVariantList& params) {
  // SQLite counts parameters from 1, the list from 0. A value without a placeholder fails the
  // bind; a placeholder without a value stays NULL.
  for (int i = 0; i < params.size(); ++i) {
    const QVariant& v = params[i];
    int rc;
    switch (v.typeId()) {
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
        break;
      case QMetaType::Double:
        rc = sqlite3_bind_double(st, i + 1, v.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as b is gone before the statement is
        // stepped.
        rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
      }
      default:
        if (v.isNull() || !v.isValid()) {
          rc = sqlite3_bind_null(st, i + 1);
        } else {
          const QByteArray t = v.toString().toUtf8();
          rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    if (rc != SQLITE_OK) return false;
  }
  return true;
}

QVariant Column(sqlite3_stmt* st, int c) {
  // Goes by the type of the stored value, not the declared column type. Texts and blobs are
  // copied, since SQLite's buffers last only until the next step; NULL becomes an invalid
  // QVariant.
  switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
      return QVariant(qint64(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT:
      return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                        sqlite3_column_bytes(st, c)));
    case SQLITE_BLOB:
      return QVariant(
          QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    default:
      return QVariant();
  }
}

}  // namespace

TStore::~TStore() {
  if (db_) sqlite3_close(db_);
}

bool TStore::Open(const QString& path, bool* created, QString* error) {
  std::lock_guard lock(mutex_);
  // Must be asked before the open, which creates the file.
  if (created) *created = !QFileInfo::exists(path);
  const QByteArray p = path.toUtf8();
  if (sqlite3_open_v2(p.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (error) *error = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "cannot open the store");
    // A failed open can still leave a handle; it carries the error text and has to be closed.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  // No key: the plain store. The first read proves the file is a database.
  if (!ExecScript(QStringLiteral("PRAGMA foreign_keys=ON; SELECT count(*) FROM sqlite_master;"))) {
    if (error) *error = lastError_;
    return false;
  }
  return true;
}

bool TStore::Exec(const QString& sql, const QVariantList& params, qint64* lastId) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  sqlite3_stmt* st = nullptr;
  const QByteArray s = sql.toUtf8();
  if (sqlite3_prepare_v2(db_, s.constData(), int(s.size()), &st, nullptr) != SQLITE_OK) {
    lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    return false;
  }
  bool ok = Bind(st, params);
  int rc = SQLITE_ROW;
  // Rows are stepped over, so a statement that yields some still runs to its end; only SQLITE_DONE
  // counts as success.
  while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  ok = ok && rc == SQLITE_DONE;
  if (!ok) lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
  sqlite3_finalize(st);
  // The rowid belongs to the connection; the lock held here keeps another thread's insert from
  // changing it first.
  if (ok && lastId) *lastId = sqlite3_last_insert_rowid(db_);
  return ok;
}

TRows TStore::Query(const QString& sql, const QVariantList& params) {
  std::lock_guard lock(mutex_);
  TRows rows;
  if (!db_) return rows;
  sqlite3_stmt* st = nullptr;
  const QByteArray s = sql.toUtf8();
  if (sqlite3_prepare_v2(db_, s.constData(), int(s.size()), &st, nullptr) != SQLITE_OK) {
    lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    return rows;
  }
  if (Bind(st, params)) {
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      TRow row;
      // Rows are keyed by column name, so of two columns with the same name only the later one
      // remains; give them aliases in a join.
      for (int c = 0; c < n; ++c) row.insert(QString::fromUtf8(sqlite3_column_name(st, c)), Column(st, c));
      rows.append(std::move(row));
    }
  }
  sqlite3_finalize(st);
  return rows;
}

QVariant TStore::Scalar(const QString& sql, const QVariantList& params) {
  std::lock_guard lock(mutex_);
  if (!db_) return {};
  sqlite3_stmt* st = nullptr;
  const QByteArray s = sql.toUtf8();
  if (sqlite3_prepare_v2(db_, s.constData(), int(s.size()), &st, nullptr) != SQLITE_OK) return {};
  QVariant v;
  // No row, a NULL value and a failed step all give the same invalid QVariant.
  if (Bind(st, params) && sqlite3_step(st) == SQLITE_ROW) v = Column(st, 0);
  sqlite3_finalize(st);
  return v;
}

bool TStore::ExecScript(const QString& sql) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  char* msg = nullptr;
  const QByteArray s = sql.toUtf8();
  // Stops at the first statement that fails; those before it stay in effect unless a transaction
  // is rolled back around them.
  if (sqlite3_exec(db_, s.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
    lastError_ = QString::fromUtf8(msg ? msg : "statement failed");
    sqlite3_free(msg);
    return false;
  }
  return true;
}

bool TStore::Transaction(const std::function<bool()>& work) {
  // Held until the end, so depth_ counts the nesting of one thread only, and other threads wait
  // for the whole of work.
  std::lock_guard lock(mutex_);
  // The depth makes savepoint names distinct: the outermost call uses BEGIN, the next level work1,
  // the one inside it work2.
  const QString point = QStringLiteral("work%1").arg(depth_);
  const bool outer = depth_ == 0;
  if (!ExecScript(outer ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + point))
    return false;
  const auto undo = [&] {
    if (outer) {
      ExecScript(QStringLiteral("ROLLBACK"));
    } else {
      // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE then removes it.
      ExecScript(QStringLiteral("ROLLBACK TO ") + point);
      ExecScript(QStringLiteral("RELEASE ") + point);
    }
  };
  ++depth_;
  bool done = false;
  try {
    done = work();
  } catch (...) {
    // Lowered on the throwing path too, or the next outermost call would take itself for a nested
    // one.
    --depth_;
    undo();
    throw;
  }
  --depth_;
  if (!done) {
    undo();
    return false;
  }
  if (outer) return ExecScript(QStringLiteral("COMMIT"));
  // Releasing a savepoint only merges its work into the enclosing transaction, which can still
  // undo it.
  return ExecScript(QStringLiteral("RELEASE ") + point);
}

}  // namespace standin
