#pragma once
// The main program's local single-file database "RuvDB.abs" (SQLCipher, keyed with the installation's
// database password), the statement helpers every part of Teaching uses, and the creation duties of
// the data module (work folder, shell associations).
//
// Every value that comes from data is bound as a named parameter (":name"); nothing is spliced into
// statement text. One statement binds at most MaxBoundParams values: a caller that sends many rows
// in one statement splits them into several statements.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// An engine error: the statement failed, the database is not connected, a parameter is unknown.
class EDatabaseError : public std::runtime_error {
 public:
  EDatabaseError(int code, const QString& message);
  int Code() const { return code_; }
  const QString& Message() const { return message_; }

 private:
  int code_;
  QString message_;
};

// Named parameter values; keys with or without the leading colon.
using TSqlParams = QVariantMap;

class TDataModuleMain;

// One column of the current row of an open query.
class TField {
 public:
  TField(sqlite3_stmt* stmt, int index) : stmt_(stmt), index_(index) {}
  bool IsNull() const;
  QString AsString() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  // True for every non-zero number (the flag columns hold 1 or -1).
  bool AsBoolean() const;
  // Texts in the form "yyyy-MM-dd HH:mm:ss" (or with a "T", or a date alone); invalid otherwise.
  QDateTime AsDateTime() const;
  QVariant Value() const;

 private:
  sqlite3_stmt* stmt_;
  int index_;
};

// A query object owned by its caller. QuerySQL opens it; the caller reads the rows with Eof/Next and
// the fields, then closes it (the destructor closes too). A statement may also be prepared once and
// executed many times with new parameter values (Prepare, ExecSQL).
class TQuery {
 public:
  TQuery() = default;
  ~TQuery();
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  // Prepares sql on the data module's database; throws EDatabaseError.
  void Prepare(TDataModuleMain* db, const QString& sql);
  // Sets one parameter for the next Open or ExecSQL; throws for a name the statement lacks.
  void SetParam(const QString& name, const QVariant& value);
  void SetParams(const TSqlParams& params);
  // For statements run many times: the position of a parameter once (throws when absent), then
  // values by position; text already in UTF-8 is bound as it stands. A value that was not set again
  // keeps its binding for the next run.
  int ParamIndex(const QString& name) const;
  void SetParam(int index, const QVariant& value);
  void SetParamUtf8(int index, const QByteArray& utf8);
  // Runs a statement that returns no rows; the number of rows changed. Parameters stay bound.
  int ExecSQL();
  // Runs the statement and positions on its first row.
  void Open();
  void Close();

  bool Active() const { return active_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return active_ && eof_ && rowsRead_ == 0; }
  void Next();
  // Counts the rows of the whole result (runs the statement again on its own).
  int RecordCount();

  int FieldCount() const;
  // -1 when the result has no column of that name (letter case ignored).
  int FieldIndex(const QString& name) const;
  TField Fields(int index) const { return TField(stmt_, index); }
  // Throws EDatabaseError when the result has no such column.
  TField FieldByName(const QString& name) const;

  const QString& SQL() const { return sql_; }

 private:
  friend class TDataModuleMain;
  void Step();
  void BindAll();
  void Release();

  TDataModuleMain* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  QString sql_;
  // Parameter values by position (index 0 unused), and the positions by name.
  std::vector<QVariant> values_;
  std::vector<bool> bound_;
  std::vector<bool> dirty_;
  std::vector<bool> utf8_;
  std::vector<QByteArray> scratch_;
  QHash<QString, int> paramIndex_;
  mutable QHash<QString, int> columns_;
  bool active_ = false;
  bool eof_ = true;
  int rowsRead_ = 0;
};

class TDataModuleMain : public QObject {
  Q_OBJECT
 public:
  static constexpr int MaxBoundParams = 999;
  static inline const QString DatabaseName = QStringLiteral("RuvDB");
  static inline const QString DatabaseFile = QStringLiteral("RuvDB.abs");

  // Creates the data module; with runCreateHandler the creation duties run at once (DataModuleCreate).
  explicit TDataModuleMain(QObject* parent = nullptr, bool runCreateHandler = true);
  ~TDataModuleMain() override;

  // The program folder with its trailing "/": AppPath when it is set, else the executable's folder.
  // Tests point it elsewhere before connecting.
  QString AppDir;
  // The database password; empty means the installation's DbPassword of the key file.
  QString Password;

  // Connect, empty the work folder, write the two shell associations.
  void DataModuleCreate(QObject* sender = nullptr);
  // Opens AppDir + "RuvDB.abs"; a missing or unopenable file is reported and gives false.
  bool ConnectDataBase();
  bool Connected() const { return db_ != nullptr; }
  void Disconnect();

  // Runs one statement that returns no rows; the rows changed. Throws EDatabaseError.
  int ExecuteSQL(const QString& sql, const TSqlParams& params = {});
  // Points the caller's query at this database, sets the statement and opens it. Throws.
  void QuerySQL(TQuery& query, const QString& sql, const TSqlParams& params = {});
  // Whether a table of that name exists (false when not connected).
  bool TableExists(const QString& table);

  // The write bracket. BeginTrans takes the access lock and starts a transaction (throws when it
  // cannot); CommitTrans commits and releases it (throws when the commit fails: the transaction is
  // still open and the writer rolls back); RollbackTrans rolls back and releases it, never throwing.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return inTrans_; }

  void SetIP() {}

  // The last error text of the engine (for log lines).
  QString LastEngineMessage() const;

  // Messages of the connection, shown by the message-box layer (installed by the widget half).
  static void SetErrorReporter(std::function<void(const QString&)> reporter);
  static void ReportError(const QString& message);

  static QString MissingFileMessage(const QString& path);
  static QString OpenFailedMessage(const QString& engineMessage);

 private:
  friend class TQuery;
  sqlite3_stmt* AcquireStatement(const QString& sql);
  void ReleaseStatement(const QString& sql, sqlite3_stmt* stmt);
  void FinalizeCache();
  [[noreturn]] void ThrowEngine(int code) const;

  sqlite3* db_ = nullptr;
  QHash<QString, sqlite3_stmt*> cache_;
  bool inTrans_ = false;
  std::thread::id lockOwner_;
  struct Lock;
  std::unique_ptr<Lock> lock_;
};

// The one data module of the program (created by the program start-up).
extern TDataModuleMain* DataModuleMain;

// Text form of date-time values in the local tables.
inline const QString kDbTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
QString DbNow();
// Escapes "%", "_" and "\" so that words match literally in `like ... escape '\'`.
QString LikeContains(const QString& words);
