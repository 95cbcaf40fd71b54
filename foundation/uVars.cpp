/*
 * Builds the two daily logs and a wait that keeps events running. Both log writers resolve their
 * folder through ProgramFolder, then share AppendDailyLog, which hands the line to
 * AppendToDailyLog.
 */
#include "uVars.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "CommonIntf.h"
#include "DailyLog.h"

QString TransAppPath;

namespace {

QString ProgramFolder(const QString& configured) {
  if (!configured.isEmpty()) return configured;
  // applicationDirPath has no trailing slash, and the log helpers expect a folder ending in one.
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath() + QLatin1Char('/');
  return QString();
}

}  // namespace

QByteArray LogLine(const QDateTime& when, const QString& tag, const QString& text) {
  return DailyLogLine(when, tag, text);
}

void AppendDailyLog(const QString& folder, const QString& prefix, const QString& tag, const QString& text) {
  AppendToDailyLog(folder, prefix, tag, text);
}

void WriteLog(const QString& tag, const QString& text) {
  AppendDailyLog(ProgramFolder(AppPath), QString(), tag, text);
}

void WriteTransferLog(const QString& tag, const QString& text) {
  AppendDailyLog(ProgramFolder(TransAppPath), QStringLiteral("Teaching_"), tag, text);
}

void DelayWithMessages(quint32 ms) {
  if (ms == 0) return;
  QElapsedTimer elapsed;
  elapsed.start();
  // Without an application object there is no event loop to run, so the thread simply sleeps.
  if (!QCoreApplication::instance()) {
    QThread::msleep(ms);
    return;
  }
  // A precise timer never fires early; the loop covers a wake-up before the time in any case.
  while (static_cast<quint64>(elapsed.elapsed()) < ms) {
    QEventLoop loop;
    // Recomputed each round: for 100 ms, waking at 98 leaves 2. Time may pass after the loop's
    // test, hence the floor of 1.
    const qint64 left = static_cast<qint64>(ms) - elapsed.elapsed();
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(1, left)), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
  }
}
