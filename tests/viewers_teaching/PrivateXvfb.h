#pragma once
// An X server of the test's own (Xvfb) on a display number it picks itself when it starts, for the
// cases that need the X11 platform; stopped with the object.
#include <QProcess>
#include <QStandardPaths>
#include <QString>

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
