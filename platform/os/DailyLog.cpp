/*
 * Formats log lines and appends them to a file per day, opening and closing it for each line while
 * one mutex covers every folder and prefix in the process.
 */
#include "DailyLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>

#include "AnsiCodec.h"

namespace {

QMutex gLogMutex;

}  // namespace

QByteArray DailyLogLine(const QDateTime& when, const QString& tag, const QString& text) {
  QByteArray line = Ansi::FromUnicode(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                                      QStringLiteral("====") + tag + QLatin1Char(':') + text);
  line += "\r\n";
  return line;
}

void AppendToDailyLog(const QString& folder, const QString& prefix, const QString& tag, const QString& text) {
  try {
    // Without this test an empty folder would turn into "/" and the log would go to the root
    // folder.
    if (folder.isEmpty()) return;
    QMutexLocker lock(&gLogMutex);
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString logDir = base + QStringLiteral("logs");
    if (!QDir(logDir).exists() && !QDir().mkdir(logDir)) return;
    // Read once, so the date in the file name and the time stamp in the line agree even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    QFile f(logDir + QLatin1Char('/') + prefix + now.toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".log"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(DailyLogLine(now, tag, text));
    f.close();
  } catch (...) {
    // Logging never disturbs the caller.
  }
}

QString DailyLogProgramFolder() {
  if (!QCoreApplication::instance()) return {};
  return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}
