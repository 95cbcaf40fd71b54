#pragma once
// An X server of the test's own in the set-up a case names (one monitor, one X screen split into two
// RandR monitors, two X screens), with a window manager (openbox) on each X screen when the case
// asks for one, and a child run of this test program on it.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "PrivateXvfb.h"
#include "X11Input.h"

struct TX11Setup {
  const char* name;
  const char* size;       // the first X screen's, "WIDTHxHEIGHTxDEPTH"
  const char* second;     // a second X screen's, or ""
  QList<QRect> monitors;  // the first X screen split into these RandR monitors, or none
  bool windowManager = false;
};

class TX11Session {
 public:
  TX11Session() = default;
  TX11Session(const TX11Session&) = delete;
  TX11Session& operator=(const TX11Session&) = delete;
  ~TX11Session() {
    for (auto& manager : FManagers) {
      if (manager->state() == QProcess::NotRunning) continue;
      manager->terminate();
      if (!manager->waitForFinished(5000)) manager->kill();
      manager->waitForFinished();
    }
  }

  static bool Installed() { return TPrivateXvfb().Installed(); }

  // False with the reason when the server, its monitors or a window manager did not come up.
  bool Start(const TX11Setup& setup, QString* why) {
    FWindowManager = setup.windowManager;
    FScreens = !setup.monitors.isEmpty() ? int(setup.monitors.size()) : *setup.second ? 2 : 1;
    if (!FServer.Start(QString::fromLatin1(setup.size), QString::fromLatin1(setup.second))) {
      *why = FServer.Failure();
      return false;
    }
    if (!setup.monitors.isEmpty() && !FSplit.Split(FServer.Display(), setup.monitors, why)) return false;
    if (!setup.windowManager) return true;
    // The package lists install it: a machine without it cannot show what a teacher meets.
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
      *why = QStringLiteral("openbox is not installed");
      return false;
    }
    // A manager takes one X screen, the one its display names.
    const int screens = *setup.second ? 2 : 1;
    for (int screen = 0; screen < screens; ++screen) {
      auto manager = std::make_unique<QProcess>();
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("DISPLAY"), FServer.Display() + QStringLiteral(".%1").arg(screen));
      manager->setProcessEnvironment(env);
      manager->setProcessChannelMode(QProcess::MergedChannels);
      // The manager runs its start-up command once it has taken the screen: the line it prints
      // tells that windows mapped from now on are managed.
      const QByteArray ready = "qov-window-manager-ready";
      manager->start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                               QStringLiteral("echo ") + QString::fromLatin1(ready)});
      if (!manager->waitForStarted()) {
        *why = QStringLiteral("openbox did not start");
        return false;
      }
      QByteArray said;
      while (!said.contains(ready)) {
        if (!manager->waitForReadyRead(60000)) {
          *why =
              QStringLiteral("openbox did not take screen %1: ").arg(screen) + QString::fromLocal8Bit(said);
          return false;
        }
        said += manager->readAll();
      }
      FManagers.push_back(std::move(manager));
    }
    return true;
  }

  QString Display() const { return FServer.Display(); }

  // This test program with filter on the session's display, in a process group of its own (a
  // crashed child leaves its stand-in behind, which goes with the group); boundMs only bounds a
  // hang. The child knows a window manager by QOV_TEST_WINDOW_MANAGER, and by QOV_TEST_SCREENS how
  // many screens Qt has to see there.
  TChildRun RunChild(const QString& filter, int boundMs, const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = extra;
    if (FWindowManager) env.insert(QStringLiteral("QOV_TEST_WINDOW_MANAGER"), QStringLiteral("1"));
    env.insert(QStringLiteral("QOV_TEST_SCREENS"), QString::number(FScreens));
    return RunThisProgramOn(FServer.Display(), filter, env, boundMs);
  }

 private:
  TPrivateXvfb FServer;
  TMonitorSplit FSplit;
  std::vector<std::unique_ptr<QProcess>> FManagers;
  bool FWindowManager = false;
  int FScreens = 1;
};
