#include "uDataModule.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

#include "Associations.h"
#include "CommonIntf.h"
#include "QovKeys.h"
#include "TempFolder.h"
#include "uVars.h"

TDataModuleMain* DataModuleMain = nullptr;

namespace {

std::function<void(const QString&)>& Reporter() {
  static std::function<void(const QString&)> reporter;
  return reporter;
}

// Statements kept prepared between calls; the tree readers and the cache writers repeat a handful.
constexpr int kStatementCacheSize = 64;

}  // namespace

EDatabaseError::EDatabaseError(int code, const QString& message)
    : std::runtime_error(message.toStdString()), code_(code), message_(message) {}

// ---------------------------------------------------------------------------------------------
// TField

bool TField::IsNull() const {
  return sqlite3_column_type(stmt_, index_) == SQLITE_NULL;
}

QString TField::AsString() const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index_));
  if (!text) return QString();
  return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index_));
}

int TField::AsInteger() const {
  return static_cast<int>(sqlite3_column_int64(stmt_, index_));
}

qint64 TField::AsLargeInt() const {
  return sqlite3_column_int64(stmt_, index_);
}

double TField::AsFloat() const {
  return sqlite3_column_double(stmt_, index_);
}

bool TField::AsBoolean() const {
  if (sqlite3_column_type(stmt_, index_) == SQLITE_TEXT) {
    const QString text = AsString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    return text.toDouble() != 0;
  }
  return sqlite3_column_double(stmt_, index_) != 0;
}

QDateTime TField::AsDateTime() const {
  const QString text = AsString().trimmed();
  if (text.isEmpty()) return QDateTime();
  QDateTime dt = QDateTime::fromString(text, kDbTimeFormat);
  if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
  if (!dt.isValid()) dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (!dt.isValid()) {
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
  }
  return dt;
}

QVariant TField::Value() const {
  switch (sqlite3_column_type(stmt_, index_)) {
    case SQLITE_INTEGER:
      return QVariant::fromValue<qint64>(AsLargeInt());
    case SQLITE_FLOAT:
      return AsFloat();
    case SQLITE_BLOB:
      return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, index_)),
                        sqlite3_column_bytes(stmt_, index_));
    case SQLITE_NULL:
      return QVariant();
    default:
      return AsString();
  }
}

// ---------------------------------------------------------------------------------------------
// TQuery

TQuery::~TQuery() {
  Release();
}

void TQuery::Release() {
  if (stmt_ && db_) db_->ReleaseStatement(sql_, stmt_);
  stmt_ = nullptr;
  active_ = false;
  eof_ = true;
  rowsRead_ = 0;
  columns_.clear();
}

void TQuery::Prepare(TDataModuleMain* db, const QString& sql) {
  Release();
  values_.clear();
  bound_.clear();
  dirty_.clear();
  utf8_.clear();
  paramIndex_.clear();
  if (!db) throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("数据库未连接"));
  db_ = db;
  sql_ = sql;
  stmt_ = db->AcquireStatement(sql);
  const int count = sqlite3_bind_parameter_count(stmt_);
  values_.resize(count + 1);
  bound_.assign(count + 1, false);
  dirty_.assign(count + 1, true);
  utf8_.assign(count + 1, false);
  for (int i = 1; i <= count; ++i) {
    const char* raw = sqlite3_bind_parameter_name(stmt_, i);
    if (!raw || raw[0] != ':') {
      Release();
      throw EDatabaseError(SQLITE_RANGE, QStringLiteral("只支持命名参数：") + sql);
    }
    paramIndex_.insert(QString::fromUtf8(raw + 1), i);
  }
}

int TQuery::ParamIndex(const QString& name) const {
  if (!stmt_) throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("查询未准备"));
  auto it = paramIndex_.constFind(name);
  if (it == paramIndex_.cend() && name.startsWith(QLatin1Char(':'))) it = paramIndex_.constFind(name.mid(1));
  if (it == paramIndex_.cend()) throw EDatabaseError(SQLITE_RANGE, QStringLiteral("参数不存在：") + name);
  return it.value();
}

void TQuery::SetParam(int index, const QVariant& value) {
  if (index <= 0 || index >= static_cast<int>(values_.size()))
    throw EDatabaseError(SQLITE_RANGE, QStringLiteral("参数位置无效"));
  values_[index] = value;
  bound_[index] = true;
  dirty_[index] = true;
  utf8_[index] = false;
}

void TQuery::SetParamUtf8(int index, const QByteArray& utf8) {
  SetParam(index, QVariant(utf8));
  utf8_[index] = true;
}

void TQuery::SetParam(const QString& name, const QVariant& value) {
  SetParam(ParamIndex(name), value);
}

void TQuery::SetParams(const TSqlParams& params) {
  for (auto it = params.cbegin(); it != params.cend(); ++it) SetParam(it.key(), it.value());
}

void TQuery::BindAll() {
  sqlite3_reset(stmt_);
  const int count = static_cast<int>(values_.size()) - 1;
  scratch_.resize(values_.size());
  for (int i = 1; i <= count; ++i) {
    if (!dirty_[i]) continue;
    if (!bound_[i]) {
      const char* raw = sqlite3_bind_parameter_name(stmt_, i);
      throw EDatabaseError(SQLITE_RANGE, QStringLiteral("参数未赋值：") + QString::fromUtf8(raw ? raw : ""));
    }
    const QVariant& v = values_[i];
    int rc = SQLITE_OK;
    if (utf8_[i]) {
      // The QVariant keeps the bytes alive until the value is set again.
      const QByteArray& text = *static_cast<const QByteArray*>(v.constData());
      rc = sqlite3_bind_text64(stmt_, i, text.constData(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    } else if (!v.isValid() || v.isNull()) {
      rc = sqlite3_bind_null(stmt_, i);
    } else {
      switch (v.typeId()) {
        case QMetaType::Bool:
          rc = sqlite3_bind_int64(stmt_, i, v.toBool() ? 1 : 0);
          break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
          rc = sqlite3_bind_int64(stmt_, i, v.toLongLong());
          break;
        case QMetaType::Double:
        case QMetaType::Float:
          rc = sqlite3_bind_double(stmt_, i, v.toDouble());
          break;
        case QMetaType::QByteArray:
          scratch_[i] = v.toByteArray();
          rc = sqlite3_bind_blob64(stmt_, i, scratch_[i].constData(), scratch_[i].size(), SQLITE_STATIC);
          break;
        case QMetaType::QDateTime:
          scratch_[i] = v.toDateTime().toString(kDbTimeFormat).toUtf8();
          rc = sqlite3_bind_text64(stmt_, i, scratch_[i].constData(), scratch_[i].size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
          break;
        case QMetaType::QString:
          scratch_[i] = v.toString().toUtf8();
          rc = sqlite3_bind_text64(stmt_, i, scratch_[i].constData(), scratch_[i].size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
          break;
        default:
          scratch_[i] = v.toString().toUtf8();
          rc = sqlite3_bind_text64(stmt_, i, scratch_[i].constData(), scratch_[i].size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
          break;
      }
    }
    if (rc != SQLITE_OK) db_->ThrowEngine(rc);
    dirty_[i] = false;
  }
}

int TQuery::ExecSQL() {
  if (!stmt_) throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("查询未准备"));
  active_ = false;
  BindAll();
  int rc;
  while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    sqlite3_reset(stmt_);
    db_->ThrowEngine(rc);
  }
  sqlite3_reset(stmt_);
  return sqlite3_changes(db_->db_);
}

void TQuery::Open() {
  if (!stmt_) throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("查询未准备"));
  BindAll();
  active_ = true;
  eof_ = false;
  rowsRead_ = 0;
  Step();
}

void TQuery::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return;
  eof_ = true;
  if (rc != SQLITE_DONE) {
    active_ = false;
    sqlite3_reset(stmt_);
    db_->ThrowEngine(rc);
  }
}

void TQuery::Next() {
  if (!active_ || eof_) return;
  ++rowsRead_;
  Step();
}

void TQuery::Close() {
  Release();
}

int TQuery::RecordCount() {
  if (!active_) return 0;
  TQuery counter;
  counter.Prepare(db_, sql_);
  counter.values_ = values_;
  counter.bound_ = bound_;
  counter.utf8_ = utf8_;
  counter.Open();
  int n = 0;
  while (!counter.Eof()) {
    ++n;
    counter.Next();
  }
  return n;
}

int TQuery::FieldCount() const {
  return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

int TQuery::FieldIndex(const QString& name) const {
  if (!stmt_) return -1;
  if (columns_.isEmpty()) {
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
      const QString col = QString::fromUtf8(sqlite3_column_name(stmt_, i)).toLower();
      if (!columns_.contains(col)) columns_.insert(col, i);
    }
  }
  return columns_.value(name.toLower(), -1);
}

TField TQuery::FieldByName(const QString& name) const {
  const int index = FieldIndex(name);
  if (index < 0 || !active_ || eof_)
    throw EDatabaseError(SQLITE_RANGE, QStringLiteral("字段不存在：") + name);
  return TField(stmt_, index);
}

// ---------------------------------------------------------------------------------------------
// TDataModuleMain

struct TDataModuleMain::Lock {
  std::mutex mutex;
};

TDataModuleMain::TDataModuleMain(QObject* parent, bool runCreateHandler)
    : QObject(parent), lock_(std::make_unique<Lock>()) {
  setObjectName(QStringLiteral("DataModuleMain"));
  AppDir = AppPath.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : AppPath;
  if (!AppDir.endsWith(QLatin1Char('/')) && !AppDir.endsWith(QLatin1Char('\\'))) AppDir += QLatin1Char('/');
  if (runCreateHandler) DataModuleCreate(this);
}

TDataModuleMain::~TDataModuleMain() {
  Disconnect();
  if (DataModuleMain == this) DataModuleMain = nullptr;
}

void TDataModuleMain::SetErrorReporter(std::function<void(const QString&)> reporter) {
  Reporter() = std::move(reporter);
}

void TDataModuleMain::ReportError(const QString& message) {
  if (Reporter()) {
    Reporter()(message);
  } else {
    WriteLog(QStringLiteral("DataModuleMain"), message);
  }
}

QString TDataModuleMain::MissingFileMessage(const QString& path) {
  return QStringLiteral("未找到数据文件") + path + QStringLiteral("！");
}

QString TDataModuleMain::OpenFailedMessage(const QString& engineMessage) {
  return QStringLiteral("数据文件RuvDB.abs无法打开！\r\r错误信息：") + engineMessage;
}

void TDataModuleMain::Disconnect() {
  if (inTrans_) RollbackTrans();
  FinalizeCache();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool TDataModuleMain::ConnectDataBase() {
  const QString path = AppDir + DatabaseFile;
  if (!QFileInfo(path).isFile()) {
    ReportError(MissingFileMessage(QDir::toNativeSeparators(path)));
    return false;
  }
  Disconnect();
  QString engineMessage;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    const QByteArray key = (Password.isEmpty() ? QovKeys().DbPassword : Password).toUtf8();
    rc = sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
  }
  if (rc == SQLITE_OK) {
    // A wrong key or a file that is no database shows only at the first read.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    db_ = db;
    return true;
  }
  engineMessage = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  if (db) sqlite3_close_v2(db);
  ReportError(OpenFailedMessage(engineMessage));
  return false;
}

void TDataModuleMain::DataModuleCreate(QObject* /*sender*/) {
  ConnectDataBase();
  const QString root = QovTempRoot();
  if (!root.isEmpty()) {
    const QString work = root + QStringLiteral("/Qov");
    if (QFileInfo(work).isDir()) EmptyFolder(work);
  }
  RegisterFileType(QStringLiteral("QovPacks"), QStringLiteral("备课包"),
                   AppDir + QStringLiteral("Images/QovPacks.ico"), AppDir + QStringLiteral("Tessaly"));
  ClearFileExtChoice(QStringLiteral("QovPacks"));
  RegisterFileType(QStringLiteral("rvf"), QStringLiteral("Rvf文档"),
                   AppDir + QStringLiteral("Images/QovRvfFile.ico"), AppDir + QStringLiteral("Quillon"));
  ClearFileExtChoice(QStringLiteral("rvf"));
}

void TDataModuleMain::ThrowEngine(int code) const {
  QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(code));
  if (message.isEmpty() || message == QLatin1String("not an error"))
    message = QString::fromUtf8(sqlite3_errstr(code));
  throw EDatabaseError(code, message);
}

QString TDataModuleMain::LastEngineMessage() const {
  return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("数据库未连接");
}

sqlite3_stmt* TDataModuleMain::AcquireStatement(const QString& sql) {
  if (!db_) throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("数据库未连接"));
  // A statement in use by an open query is taken out of the cache, so that a nested query with the
  // same text (the recursive tree readers) prepares its own.
  if (sqlite3_stmt* cached = cache_.take(sql)) return cached;
  sqlite3_stmt* stmt = nullptr;
  const QByteArray text = sql.toUtf8();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, &tail);
  if (rc != SQLITE_OK) ThrowEngine(rc);
  if (!stmt) throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("空语句"));
  if (tail && QByteArray(tail).trimmed().size() > 0) {
    sqlite3_finalize(stmt);
    throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("一次只能执行一条语句"));
  }
  return stmt;
}

void TDataModuleMain::ReleaseStatement(const QString& sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (!db_ || cache_.contains(sql) || cache_.size() >= kStatementCacheSize) {
    sqlite3_finalize(stmt);
    return;
  }
  cache_.insert(sql, stmt);
}

void TDataModuleMain::FinalizeCache() {
  for (sqlite3_stmt* stmt : std::as_const(cache_)) sqlite3_finalize(stmt);
  cache_.clear();
}

int TDataModuleMain::ExecuteSQL(const QString& sql, const TSqlParams& params) {
  TQuery query;
  query.Prepare(this, sql);
  query.SetParams(params);
  return query.ExecSQL();
}

void TDataModuleMain::QuerySQL(TQuery& query, const QString& sql, const TSqlParams& params) {
  query.Prepare(this, sql);
  query.SetParams(params);
  query.Open();
}

bool TDataModuleMain::TableExists(const QString& table) {
  if (!db_) return false;
  try {
    TQuery q;
    QuerySQL(
        q, QStringLiteral("select count(*) from sqlite_master where type='table' and name=:n collate nocase"),
        {{QStringLiteral("n"), table}});
    return !q.Eof() && q.Fields(0).AsInteger() > 0;
  } catch (const EDatabaseError&) {
    return false;
  }
}

void TDataModuleMain::BeginTrans() {
  if (!db_) throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("数据库未连接"));
  if (inTrans_ && lockOwner_ == std::this_thread::get_id())
    throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("事务已在进行中"));
  lock_->mutex.lock();
  const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    lock_->mutex.unlock();
    ThrowEngine(rc);
  }
  inTrans_ = true;
  lockOwner_ = std::this_thread::get_id();
}

void TDataModuleMain::CommitTrans() {
  if (!inTrans_) throw EDatabaseError(SQLITE_MISUSE, QStringLiteral("没有进行中的事务"));
  const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowEngine(rc);
  inTrans_ = false;
  lockOwner_ = std::thread::id();
  lock_->mutex.unlock();
}

void TDataModuleMain::RollbackTrans() {
  if (!inTrans_) return;
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  inTrans_ = false;
  lockOwner_ = std::thread::id();
  lock_->mutex.unlock();
}

QString DbNow() {
  return QDateTime::currentDateTime().toString(kDbTimeFormat);
}

QString LikeContains(const QString& words) {
  QString escaped;
  escaped.reserve(words.size() + 4);
  for (const QChar c : words) {
    if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
      escaped += QLatin1Char('\\');
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}
