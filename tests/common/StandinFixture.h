#pragma once
// Starts the real PlatformStandin (path in QOV_STANDIN) with a fresh data folder and a fresh key
// file under qovtest::EnvRoot(), points both web API clients at it, and gives the tests its
// fault switches. Every test of a web operation runs through it:
//
//   class MyTest : public qovtest::StandinTest {};
//   TEST_F(MyTest, ...) { standin().SetFault("/RuvAPI/Task/GetTaskContent", "empty"); ... }
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <memory>

#include "QovJson.h"
#include "QovKeys.h"

class TDataModuleMain;

namespace qovtest {

class Standin {
 public:
  Standin();
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  // Fresh data folder and key file, start, wait for the ready line. extraArgs go to the program.
  bool Start(QString* error, const QStringList& extraArgs = {});
  // SIGTERM and wait; true when it ended cleanly with code 0.
  bool Stop();

  QString HttpBase() const { return QStringLiteral("http://127.0.0.1:%1").arg(httpPort_); }
  quint16 HttpPort() const { return httpPort_; }
  quint16 FilePort() const { return filePort_; }
  QString DataFolder() const { return dataDir_; }
  QString KeyFile() const { return keyFile_; }
  const TQovKeys& Keys() const { return keys_; }

  // Sets the client side to this stand-in: the key file's keys (SetQovKeys), the transport
  // cipher library, the base addresses of both clients, and the local database when one is open.
  void PointClients() const;

  // A fresh local database (RuvDB.abs under the same keys) in a program folder of its own,
  // connected as the program's DataModuleMain, so that the operations' cache writes are real.
  bool OpenClientDatabase(QString* error);

  // Fault switches per path ("/RuvAPI/Task/GetTaskContent"): delay (ms past the client's
  // time-out), empty, garbage, envelope, short, negative, overlong, badtag; "" clears. With onCall
  // k > 0 only the k-th request to the path from now on gets it (an "envelope" then does nothing).
  bool SetFault(const QString& path, const QString& kind, int delayMs = 0, int onCall = 0);
  bool ClearFaults();
  // The file server's fault: "" (none), "refuse", "drop".
  bool SetFileFault(const QString& kind);

  // What the last request to path carried: "Seen", "HasIdentity", "Identity", "HasCredential",
  // "Credential", "BodyBytes", "PlainBytes" (-1 when it could not be deciphered), "Plain".
  qjson::Json LastRequest(const QString& path);

 private:
  qjson::Json Control(const char* what, const qjson::Json& body);

  std::unique_ptr<QProcess> process_;
  quint16 httpPort_ = 0;
  quint16 filePort_ = 0;
  QString dataDir_;
  QString keyFile_;
  TQovKeys keys_;
  std::unique_ptr<TDataModuleMain> database_;
};

// One stand-in and one local database per test suite; faults are cleared after every test and
// the client is pointed at both before every test.
class StandinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;
  static Standin& standin() { return *suiteStandin_; }

 private:
  static Standin* suiteStandin_;
};

}  // namespace qovtest
