#include "uVars.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include "AnsiCodec.h"
#include "CommonIntf.h"

QString TransAppPath;

namespace {

// One lock for both logs: the transfer workers and the user-interface thread may append to the
// same file at the same moment.
QMutex g_logMutex;

QString ProgramFolder(const QString& configured) {
  if (!configured.isEmpty()) return configured;
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath() + QLatin1Char('/');
  return QString();
}

}  // namespace

QByteArray LogLine(const QDateTime& when, const QString& tag, const QString& text) {
  QByteArray line = Ansi::FromUnicode(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                                      QStringLiteral("====") + tag + QLatin1Char(':') + text);
  line += "\r\n";
  return line;
}

void AppendDailyLog(const QString& folder, const QString& prefix, const QString& tag, const QString& text) {
  try {
    if (folder.isEmpty()) return;
    QMutexLocker lock(&g_logMutex);
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString logDir = base + QStringLiteral("logs");
    // One level only: a missing program folder is not created behind the caller's back.
    if (!QDir(logDir).exists() && !QDir().mkdir(logDir)) return;
    const QDateTime now = QDateTime::currentDateTime();
    QFile f(logDir + QLatin1Char('/') + prefix + now.toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".log"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(LogLine(now, tag, text));
    f.close();
  } catch (...) {
    // Logging never disturbs the caller.
  }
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
  if (!QCoreApplication::instance()) {
    QThread::msleep(ms);
    return;
  }
  // A precise timer never fires early; the loop covers a wake-up before the time in any case.
  while (static_cast<quint64>(elapsed.elapsed()) < ms) {
    QEventLoop loop;
    const qint64 left = static_cast<qint64>(ms) - elapsed.elapsed();
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(1, left)), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
  }
}
