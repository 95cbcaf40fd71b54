/*
 * Gives the launcher its daily log and the purge of old ones, the check whether a program already
 * runs, folder creation and the reading of server lists, as functions that keep no state between
 * calls. WriteLog and DeleteOverdueLogs share the "logs/" folder and the "Vardel_" name pattern,
 * so a new name in one must reach the other. ForceDirs hands each level of a path to EnsureFolder,
 * and ReadServerListFile leaves the decoding to DecodeServerList.
 */
#include "VardelSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "AnsiCodec.h"
#include "QovHandOver.h"
#include "uVars.h"

namespace vardel {

void WriteLog(const QString& folder, const QString& tag, const QString& text) {
  AppendDailyLog(folder, QStringLiteral("Vardel_"), tag, text);
}

namespace {

bool IsLauncherLogName(const QString& name) {
  // 19 is 7 for "Vardel_", 8 for the date and 4 for ".log"; testing it first keeps name[7] to
  // name[14] in range.
  if (name.size() != 19 || !name.startsWith(QLatin1String("Vardel_")) ||
      !name.endsWith(QLatin1String(".log")))
    return false;
  for (int i = 7; i < 15; ++i)
    if (name[i] < QLatin1Char('0') || name[i] > QLatin1Char('9')) return false;
  return true;
}

// A program with a front runs as its image: "Teaching" is running while "Teaching.bin" is.
QString ExeKey(QString name) {
  name = name.trimmed();
  // The suffixes come off before the upper-casing, because the image suffix is matched with its
  // letter case.
  if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name.chop(4);
  if (name.endsWith(QLatin1String(kProgramImageSuffix))) name.chop(qsizetype(sizeof(kProgramImageSuffix) - 1));
  return name.trimmed().toUpper();
}

}  // namespace

void DeleteOverdueLogs(const QString& folder, int days, const QDate& today) {
  try {
    // In yyyyMMdd form, text order is date order. With 15 days on the 20th the cut-off is the 5th,
    // and a log of the 5th itself stays.
    const QString cutOff = today.addDays(-qMax(0, days)).toString(QStringLiteral("yyyyMMdd"));
    const QString logDir = folder + QStringLiteral("logs/");
    const QStringList names = QDir(logDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
      if (!IsLauncherLogName(name) || name.mid(7, 8) >= cutOff) continue;
      const QByteArray path = QFile::encodeName(logDir + name);
      struct stat st {};
      if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      ::unlink(path.constData());
    }
  } catch (...) {
    // The purge never reports anything.
  }
}

bool IsProcessRunning(const QString& name) {
  const QString wanted = ExeKey(QFileInfo(name.trimmed()).fileName());
  if (wanted.isEmpty()) return false;
  const uid_t me = ::getuid();
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool isPid = false;
    pid.toLongLong(&isPid);
    if (!isPid) continue;
    const QByteArray dir = QFile::encodeName(QStringLiteral("/proc/") + pid);
    struct stat st {};
    // A process may end between the listing and this call; it is then passed over like another
    // user's.
    if (::stat(dir.constData(), &st) != 0 || st.st_uid != me) continue;
    char target[4096];
    const ssize_t n = ::readlink((dir + "/exe").constData(), target, sizeof(target) - 1);
    if (n <= 0) continue;
    // readlink writes no terminating zero, so the length comes from n.
    QString exe = QFile::decodeName(QByteArray(target, int(n)));
    if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
    if (ExeKey(exe.mid(exe.lastIndexOf(QLatin1Char('/')) + 1)) == wanted) return true;
  }
  return false;
}

void EnsureFolder(const QString& path) {
  const QString p = path.trimmed();
  if (p.isEmpty() || QFileInfo(p).isDir()) return;
  QDir().mkdir(p);
}

void ForceDirs(const QString& path) {
  QString p = path;
  if (p.isEmpty()) return;
  if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
  // Starting at 1 skips the leading "/": "/a/b/" makes "/a", then "/a/b".
  for (qsizetype at = p.indexOf(QLatin1Char('/'), 1); at > 0; at = p.indexOf(QLatin1Char('/'), at + 1))
    EnsureFolder(p.left(at));
}

void InstallXPFonts() {}

QString CommonFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  return base + QStringLiteral("Qov/");
}

QStringList DecodeServerList(const QByteArray& bytes) {
  QString text;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    text = QString::fromUtf8(bytes.mid(3));
  } else if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    text = d(bytes.mid(2));
  } else if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    text = d(bytes.mid(2));
  } else {
    text = Ansi::ToUnicode(bytes);
  }
  // The pair goes first; otherwise each "\r\n" would become two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // A closing line break leaves one empty last line, which is dropped; blank lines further up
  // stay.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool ReadServerListFile(const QString& path, QStringList& lines) {
  QFile f(path);
  // A list is a few lines; a huge file is not one.
  if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20)) return false;
  lines = DecodeServerList(f.readAll());
  return true;
}

}  // namespace vardel
