#pragma once
// A real database file for one test: a fresh key set, a program folder of its own under the test
// root, the file made by the build's own tool from the schema, and a connected data module.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QUuid>

#include <memory>

#include "CommonIntf.h"
#include "QovKeys.h"
#include "TestEnv.h"
#include "uDataModule.h"

namespace dbtest {

inline QString NewProgramFolder() {
  const QString dir =
      qovtest::EnvRoot() + QStringLiteral("/prog-") + QUuid::createUuid().toString(QUuid::Id128);
  QDir().mkpath(dir);
  return dir + QLatin1Char('/');
}

// Runs the build's RuvDBMake; true when it created (or kept) the file.
inline bool MakeDatabase(const QString& keyFile, const QString& out) {
  QProcess tool;
  tool.start(QStringLiteral(QOV_RUVDBMAKE), {QStringLiteral("--keys"), keyFile, QStringLiteral("--schema"),
                                             QStringLiteral(QOV_RUVDB_SCHEMA), QStringLiteral("--out"), out});
  return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

class TestDb {
 public:
  TestDb() {
    folder = NewProgramFolder();
    keys = MakeFreshKeys();
    SetQovKeys(keys);
    QString error;
    WriteKeyFile(folder + QStringLiteral("Qov_Keys.ini"), keys, error);
    created = MakeDatabase(folder + QStringLiteral("Qov_Keys.ini"), folder + TDataModuleMain::DatabaseFile);
    module = std::make_unique<TDataModuleMain>(nullptr, false);
    module->AppDir = folder;
    connected = module->ConnectDataBase();
    DataModuleMain = module.get();
  }
  ~TestDb() {
    if (DataModuleMain == module.get()) DataModuleMain = nullptr;
  }

  int Count(const QString& sql, const TSqlParams& params = {}) {
    TQuery q;
    module->QuerySQL(q, sql, params);
    return q.Eof() ? -1 : q.Fields(0).AsInteger();
  }

  QString folder;
  TQovKeys keys;
  bool created = false;
  bool connected = false;
  std::unique_ptr<TDataModuleMain> module;
};

}  // namespace dbtest
