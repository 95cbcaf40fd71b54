#pragma once
// Types of the file-transfer client, the daily logs and the message-processing wait.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QThread;

// The file-transfer client's enumerations; two of the names also exist in CommonIntf.h with other
// members, so both units keep theirs in a namespace of the unit's name.
namespace uVars {
enum TransStyle { UPLOADSTYLE, DOWNSTYLE, UPDATESTYLE, COPYFILESTYLE };
enum TransStatus { TRANSWAIT, TRANSING, STOPSTRANS, TRANSFINISH };
enum TransOperate { DOWNLOAD, UPLOAD, UPDATE, COPYFILE };
enum TFileType { SINGLEFILE, ZIPFILE, APPFILE, OVERWRITEFILES, UPDATEFILES };
}  // namespace uVars

// One entry of the "FilePaths" list that ends an upload (code-page bytes, as the server sent them).
struct TFilePath {
  QByteArray guid;
  QByteArray filename;
};
using TFilePaths = QList<TFilePath>;

// One segment of a transfer.
struct TSOURCEThread {
  qint64 iOffsetBegin = 0;
  qint64 iOffsetEnd = 0;
  qint64 iOffsetDownload = 0;
  int isFinish = 0;                 // non-zero when the segment is complete
  QThread* threadupload = nullptr;  // the worker pumping it (owned by the transfer job), or none
  int iprogress = 0;                // percent
};

// The program folder with a trailing "/", set by the transfer job manager before any worker runs.
extern QString TransAppPath;

// Appends one line to today's general log, AppPath + "logs/" + "yyyyMMdd.log". Never fails
// visibly: a folder or file that cannot be written loses the line.
void WriteLog(const QString& tag, const QString& text);

// Appends one line to today's transport and transfer log, TransAppPath + "logs/" +
// "Teaching_yyyyMMdd.log". Safe to call from any thread; lines from several threads stay whole.
void WriteTransferLog(const QString& tag, const QString& text);

// The line both logs write: "yyyy-MM-dd HH:mm:ss.zzz" + "====" + tag + ":" + text + CR LF, in
// code page 936. Exposed for the launcher's log, which shares the format.
QByteArray LogLine(const QDateTime& when, const QString& tag, const QString& text);

// Appends a line to prefix + "yyyyMMdd.log" in folder + "logs/" (folder ends with "/").
void AppendDailyLog(const QString& folder, const QString& prefix, const QString& tag, const QString& text);

// Returns after at least ms milliseconds, handling the thread's events meanwhile. The wait sleeps
// on a timer instead of spinning. 0 returns at once.
void DelayWithMessages(quint32 ms);
