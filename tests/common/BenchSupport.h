#pragma once
// What the benchmarks against the real stand-in share: the stand-in started with teacher01 signed
// in, the event loop run until a condition holds, the median of the rounds.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "iniconfig.h"

namespace qovtest {

void SetEnvRoot(const QString& root);

// Runs the event loop until done() holds; false after limitMs (a hang, not a figure).
inline bool RunUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The real stand-in started for a benchmark, the client's settings pointed at it and teacher01
// signed in, in a private root folder; error says what failed.
struct TBenchSignIn {
  QTemporaryDir root{QDir::tempPath() + QStringLiteral("/qovbench-XXXXXX")};
  Standin standin;
  std::unique_ptr<TIniOptions> ini;
  QString error;

  // standinProgram: the PlatformStandin of the build, whose folder holds the cipher library.
  explicit TBenchSignIn(const char* standinProgram) {
    SetEnvRoot(root.path());
    qputenv("QOV_STANDIN", standinProgram);
    if (qEnvironmentVariableIsEmpty("QOV_BIN_DIR"))
      qputenv("QOV_BIN_DIR", QFileInfo(QString::fromUtf8(standinProgram)).absolutePath().toUtf8());
    if (!standin.Start(&error) || !standin.OpenClientDatabase(&error)) {
      error = QStringLiteral("stand-in: ") + error;
      return;
    }
    standin.PointClients();
    ini = std::make_unique<TIniOptions>(root.path() + "/ini/");
    IniOptions = ini.get();
    ini->iSvrIP = "127.0.0.1";
    ini->iSvrPort = standin.FilePort();
    SingleSignOn = false;
    if (!ResApi.login("teacher01", EncryptStr(standin.Keys().InitialPassword, standin.Keys().DefaultKey),
                      error)) {
      error = QStringLiteral("login: ") + error;
      return;
    }
    CurLoginInfo.UserName = "teacher01";
  }
  ~TBenchSignIn() {
    if (!ResApi.LoginKey.isEmpty()) ResApi.loginout();
    IniOptions = nullptr;
  }
};

}  // namespace qovtest
