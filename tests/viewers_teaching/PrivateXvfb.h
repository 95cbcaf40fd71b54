#pragma once
// An X server of the test's own (Xvfb) on a display number it picks itself when it starts, for the
// cases that need the X11 platform; stopped with the object. Beside it a window manager, and the
// run of this test program again as a client of that server.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <signal.h>
#include <unistd.h>

class TPrivateXvfb {
 public:
  ~TPrivateXvfb() {
    if (FServer.state() == QProcess::NotRunning) return;
    FServer.terminate();
    if (!FServer.waitForFinished(10000)) FServer.kill();
    FServer.waitForFinished();
  }

  bool Installed() const { return !Program().isEmpty(); }

  // Starts the server and waits until it accepts clients: with "-displayfd 1" it writes the number
  // of the display it took to its output once ready.
  // size: the first X screen's, "WIDTHxHEIGHTxDEPTH"; second: a second X screen's, or empty.
  bool Start(const QString& size = QStringLiteral("1600x1000x24"), const QString& second = QString()) {
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args = {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), size};
    if (!second.isEmpty()) args << QStringLiteral("-screen") << QStringLiteral("1") << second;
    args << QStringLiteral("-nolisten") << QStringLiteral("tcp");
    FServer.start(Program(), args);
    if (!FServer.waitForStarted())
      return Fail(QStringLiteral("Xvfb did not start: ") + FServer.errorString());
    QByteArray out;
    while (!out.contains('\n')) {
      if (!FServer.waitForReadyRead(30000))
        return Fail(QStringLiteral("Xvfb gave no display: ") +
                    QString::fromLocal8Bit(FServer.readAllStandardError()));
      out += FServer.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok || number < 0)
      return Fail(QStringLiteral("Xvfb gave no display number: ") + QString::fromLatin1(out));
    FDisplay = QStringLiteral(":%1").arg(number);
    return true;
  }

  QString Display() const { return FDisplay; }
  QString Failure() const { return FFailure; }

 private:
  static QString Program() { return QStandardPaths::findExecutable(QStringLiteral("Xvfb")); }
  bool Fail(const QString& why) {
    FFailure = why;
    return false;
  }

  QProcess FServer;
  QString FDisplay;
  QString FFailure;
};

// A window manager (openbox) on a display, as a desktop has one; stopped with the object.
class TPrivateWindowManager {
 public:
  ~TPrivateWindowManager() {
    if (FManager.state() == QProcess::NotRunning) return;
    FManager.terminate();
    if (!FManager.waitForFinished(5000)) FManager.kill();
    FManager.waitForFinished();
  }

  // Starts openbox on display and waits until it has taken the screen: it runs its start-up command
  // only then, and the line that command prints tells that windows mapped from now on are managed.
  bool Start(const QString& display) {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) return Fail(QStringLiteral("openbox is not installed"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    FManager.setProcessEnvironment(env);
    FManager.setProcessChannelMode(QProcess::MergedChannels);
    const QByteArray ready = "qov-window-manager-ready";
    FManager.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                             QStringLiteral("echo ") + QString::fromLatin1(ready)});
    if (!FManager.waitForStarted()) return Fail(QStringLiteral("openbox did not start"));
    QByteArray said;
    while (!said.contains(ready)) {
      if (!FManager.waitForReadyRead(60000))
        return Fail(QStringLiteral("openbox did not take the screen: ") + QString::fromLocal8Bit(said));
      said += FManager.readAll();
    }
    return true;
  }
  QString Failure() const { return FFailure; }

 private:
  bool Fail(const QString& why) {
    FFailure = why;
    return false;
  }

  QProcess FManager;
  QString FFailure;
};

// This test program run again as a child on display with a GoogleTest filter, in a process group of
// its own (a crashed child leaves its stand-in behind, which goes with the group).
struct TChildRun {
  bool finished = false;
  bool crashed = false;
  int exitCode = -1;
  QString output;
};

inline TChildRun RunThisProgramOn(const QString& display, const QString& filter,
                                  const QProcessEnvironment& extra = {}, int timeoutMs = 8 * 60 * 1000) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), display);
  for (const QString& name : extra.keys()) env.insert(name, extra.value(name));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.setChildProcessModifier([] { setpgid(0, 0); });
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  TChildRun run;
  if (!child.waitForStarted()) return run;
  const pid_t group = pid_t(child.processId());
  run.finished = child.waitForFinished(timeoutMs);
  run.output = QString::fromLocal8Bit(child.readAll());
  if (group > 0) ::kill(-group, SIGTERM);
  run.crashed = run.finished && child.exitStatus() == QProcess::CrashExit;
  run.exitCode = child.exitCode();
  return run;
}

// This test program run again as a child with filter on an X server of its own with openbox
// managing its windows; the child knows the window manager by QOV_TEST_WINDOW_MANAGER. False with
// the reason in why when the server or the window manager did not come up.
inline bool RunThisProgramUnderOpenbox(const QString& filter, TChildRun* run, QString* why,
                                       int timeoutMs = 8 * 60 * 1000, const QProcessEnvironment& extra = {}) {
  TPrivateXvfb x;
  if (!x.Start()) {
    *why = x.Failure();
    return false;
  }
  TPrivateWindowManager manager;
  if (!manager.Start(x.Display())) {
    *why = manager.Failure();
    return false;
  }
  QProcessEnvironment env = extra;
  env.insert(QStringLiteral("QOV_TEST_WINDOW_MANAGER"), QStringLiteral("openbox"));
  *run = RunThisProgramOn(x.Display(), filter, env, timeoutMs);
  return true;
}
