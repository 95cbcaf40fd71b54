#include "StandinFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUuid>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "QovHttp.h"
#include "TestEnv.h"
#include "ZCryptLoader.h"
#include "uDataModule.h"

namespace qovtest {

Standin::Standin() = default;

Standin::~Standin() {
  Stop();
}

bool Standin::Start(QString* error, const QStringList& extraArgs) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString program = qEnvironmentVariable("QOV_STANDIN");
  if (program.isEmpty()) return fail(QStringLiteral("QOV_STANDIN is not set"));
  const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
  dataDir_ = EnvRoot() + QStringLiteral("/standin-") + tag;
  keyFile_ = EnvRoot() + QStringLiteral("/keys-") + tag + QStringLiteral(".ini");
  QString why;
  if (!WriteFreshKeyFile(keyFile_, why) || !LoadKeyFile(keyFile_, keys_, why)) return fail(why);

  process_ = std::make_unique<QProcess>();
  // The child's error output goes straight to the test's own, which leaves only standard output to
  // search for the ready line.
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_->start(
      program, QStringList{"--data", dataDir_, "--keys", keyFile_, "--http-port", "0", "--file-port", "0"} +
                   extraArgs);
  if (!process_->waitForStarted(10000)) return fail(QStringLiteral("PlatformStandin did not start"));
  // The ready line; the bound only keeps a broken build from hanging the run.
  static const QRegularExpression ready(QStringLiteral("^listening http=(\\d+) file=(\\d+)$"));
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 30000) {
    // Lines already buffered are taken before waiting, since no new data may follow them. A wait
    // that ends empty is repeated while the child runs; once it has ended, the loop stops early
    // instead of using up the 30 seconds.
    if (!process_->canReadLine() && !process_->waitForReadyRead(1000)) {
      if (process_->state() != QProcess::Running) break;
      continue;
    }
    while (process_->canReadLine()) {
      const QString line = QString::fromUtf8(process_->readLine()).trimmed();
      const auto m = ready.match(line);
      // For example, "listening http=40001 file=40002" sets httpPort_ to 40001 and filePort_ to
      // 40002; other lines are skipped.
      if (m.hasMatch()) {
        httpPort_ = quint16(m.captured(1).toUInt());
        filePort_ = quint16(m.captured(2).toUInt());
        return true;
      }
    }
  }
  return fail(QStringLiteral("PlatformStandin gave no ready line"));
}

// Without a process this returns true, so the destructor may follow an explicit Stop. A child that
// had to be killed after 15 seconds counts as unclean.
bool Standin::Stop() {
  if (!process_) return true;
  bool clean = true;
  if (process_->state() != QProcess::NotRunning) {
    process_->terminate();
    if (!process_->waitForFinished(15000)) {
      process_->kill();
      process_->waitForFinished(5000);
      clean = false;
    }
  }
  clean = clean && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
  process_.reset();
  return clean;
}

void Standin::PointClients() const {
  SetQovKeys(keys_);
  QString error;
  zcrypt::LoadForProgram(&error);
  const QString base = HttpBase();
  ResApiUrl = base + QStringLiteral("/TirvAPI/");
  ResUserUrl = base + QStringLiteral("/UserPortal/");
  ResFileUrl = base + QStringLiteral("/");
  RuvApiUrl = base + QStringLiteral("/RuvAPI/");
  UserPortalUrl = base + QStringLiteral("/UserPortal/");
  // The global only borrows the pointer; database_ keeps ownership.
  if (database_) DataModuleMain = database_.get();
}

bool Standin::OpenClientDatabase(QString* error) {
  const QString folder =
      EnvRoot() + QStringLiteral("/client-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  QDir().mkpath(folder);
  const QString dbFile = folder + QStringLiteral("/RuvDB.abs");
  QProcess tool;
  tool.start(QStringLiteral(QOV_FIXTURE_RUVDBMAKE),
             {QStringLiteral("--keys"), keyFile_, QStringLiteral("--schema"),
              QStringLiteral(QOV_FIXTURE_RUVDB_SCHEMA), QStringLiteral("--out"), dbFile});
  if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    if (error)
      *error = QStringLiteral("RuvDBMake failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
    return false;
  }
  // The database file was made with this key file, so its keys are set before ConnectDataBase
  // opens it.
  SetQovKeys(keys_);
  database_ = std::make_unique<TDataModuleMain>(nullptr, false);
  database_->AppDir = folder + QLatin1Char('/');
  if (!database_->ConnectDataBase()) {
    if (error) *error = QStringLiteral("the local database did not open");
    database_.reset();
    return false;
  }
  DataModuleMain = database_.get();
  return true;
}

qjson::Json Standin::Control(const char* what, const qjson::Json& body) {
  qovhttp::TRequest req;
  req.url = HttpBase() + QStringLiteral("/__standin/") + QLatin1String(what);
  req.body = qjson::Dump(body);
  req.contentType = "application/json";
  const qovhttp::TResponse resp = qovhttp::Post(req);
  qjson::Json j;
  // A failed post and a reply that is no JSON object look the same to callers: the fault setters
  // return false for both.
  if (!resp.ok || !qjson::ParseObject(resp.body, j)) return qjson::Json();
  return j;
}

bool Standin::SetFault(const QString& path, const QString& kind, int delayMs, int onCall) {
  qjson::Json j = qjson::Json::object();
  j["path"] = qjson::Str(path);
  j["fault"] = qjson::Str(kind);
  // Zero values are left out, so SetFault(path, "empty") sends only the path and the fault.
  if (delayMs > 0) j["ms"] = delayMs;
  if (onCall > 0) j["call"] = onCall;
  return Control("fault", j).is_object();
}

bool Standin::ClearFaults() {
  qjson::Json j = qjson::Json::object();
  j["clear"] = true;
  j["file"] = "";
  return Control("fault", j).is_object();
}

bool Standin::SetFileFault(const QString& kind) {
  qjson::Json j = qjson::Json::object();
  j["file"] = qjson::Str(kind);
  return Control("fault", j).is_object();
}

qjson::Json Standin::LastRequest(const QString& path) {
  qjson::Json j = qjson::Json::object();
  j["path"] = qjson::Str(path);
  return Control("last", j);
}

Standin* StandinTest::suiteStandin_ = nullptr;

void StandinTest::SetUpTestSuite() {
  suiteStandin_ = new Standin;
  QString error;
  if (!suiteStandin_->Start(&error) || !suiteStandin_->OpenClientDatabase(&error)) {
    // FAIL returns at once, so the instance is deleted first; SetUp checks for the null pointer.
    delete suiteStandin_;
    suiteStandin_ = nullptr;
    FAIL() << "stand-in: " << error.toStdString();
  }
}

void StandinTest::TearDownTestSuite() {
  if (suiteStandin_) {
    // Stop is called here because the destructor would discard its result.
    EXPECT_TRUE(suiteStandin_->Stop()) << "the stand-in did not end cleanly on SIGTERM";
  }
  delete suiteStandin_;
  suiteStandin_ = nullptr;
}

void StandinTest::SetUp() {
  ASSERT_NE(suiteStandin_, nullptr) << "the stand-in did not start";
  suiteStandin_->PointClients();
}

void StandinTest::TearDown() {
  if (suiteStandin_) suiteStandin_->ClearFaults();
}

}  // namespace qovtest
