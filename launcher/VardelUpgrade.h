#pragma once
// The upgrade list: what the upgrade service publishes, where each file belongs, and whether the
// local copy needs the published one.
#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace vardel {

struct UpgradeFileInfo {
  qint64 FileID = 0;
  QString FileName;
  QString Version;  // ", ", "," and "，" already read as "."
  qint64 Size = 0;
  QString MD5;
  QString FileRelativePath;  // placeholder + rest, ending in "/"
  bool NeedRegist = false;
  QString PublishTime;
};
using TUpgradeFileInfo = QList<UpgradeFileInfo>;

// The folders the placeholders stand for, each ending in "/".
struct TUpgradePlaces {
  QString ProgramFolder;
  QString CommonFolder;
  QString TempFolder;
  QString SystemFolder = QStringLiteral("/");
};

enum TPathKind { kNoPlaceholder = -1, kRelative = 0, kAbsolute = 1, kCommon = 2, kTemp = 3, kSystem = 4 };

// The first placeholder found anywhere in the path, in the order 4, 3, 2, 1, 0.
int GetPathKind(const QString& path);
// The folder of a FilePath: the placeholder's folder + the rest (the placeholder is taken to stand
// at the start); "" without a placeholder. "\" is read as "/".
QString ResolveUpgradePath(const QString& path, const TUpgradePlaces& places);

QString NormaliseVersion(QString version);
bool NeedsUpdate(const QString& publishedVersion, const QString& publishedMD5, const QString& localVersion,
                 const QString& localMD5);

// 32 upper-case hexadecimal digits, read in blocks; "" when the file cannot be read.
QString GetFileMD5(const QString& path);

// The suite's version from our ELF note ("Qov", type 1); "0.0.0.0" for a file without it (or no
// ELF file at all), "" for an empty note.
QString GetFileVersionText(const QString& path);
QString ReadVersionNote(QIODevice& file);

// Both "ErrorCode" and "Message" empty.
bool CheckResponseText(const QByteArray& utf8, QString& reason);

// Parses a query reply into list (appending), checking every entry: a whole-number version, one
// plain file name, a 32-digit MD5, a placeholder only at the start of FilePath, no ".." and a
// target inside the program folder or the common folder. False with the reason otherwise; a
// refused reply adds nothing.
bool ParseUpgradeReply(const QByteArray& utf8, const TUpgradePlaces& places, TUpgradeFileInfo& list,
                       QString& reason);

// The target of an entry: ResolveUpgradePath + FileName.
QString TargetPath(const UpgradeFileInfo& info, const TUpgradePlaces& places);

}  // namespace vardel
