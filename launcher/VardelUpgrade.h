#pragma once
// The upgrade list: what the upgrade service publishes, where each file belongs, and whether the
// local copy needs the published one.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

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
  // The folder the entry installs into with every link followed, ending in "/"; set by
  // ParseUpgradeReply, which has checked it against the folder its placeholder names.
  QString TargetFolder;
  // The name it is installed under in TargetFolder when that is not FileName: the image's name
  // beside a program's front, for an entry that names the front with a file that is no front. Set
  // once the file has been downloaded and checked.
  QString InstallName;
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

// An absolute folder with every link on its way followed, ending in "/": the deepest part that
// exists, resolved, + the parts still to be made. "" for a relative path, a dangling link or a part
// that is no folder.
QString ResolveFolder(const QString& folder);

// The folders, resolved, that an entry of a placeholder kind may install into: the program folder,
// the common folder or the private temporary folder for their own placeholders, any of the three
// for a full path; none for the system folder or no placeholder.
QStringList AllowedRoots(int kind, const TUpgradePlaces& places);

// True when folder (resolved) is root or lies below it.
bool IsInsideFolder(const QString& folder, const QString& root);

// The name in "TmpFiles" that the entry at index of the list downloads into: one per entry, so two
// entries of one file name never share their bytes.
QString PendingFileName(int index, const UpgradeFileInfo& info);

QString NormaliseVersion(QString version);
bool NeedsUpdate(const QString& publishedVersion, const QString& publishedMD5, const QString& localVersion,
                 const QString& localMD5);

// 32 upper-case hexadecimal digits, read in blocks; "" when the file cannot be read.
QString GetFileMD5(const QString& path);

// The name an entry is installed under: InstallName when set, else FileName.
QString InstalledName(const UpgradeFileInfo& info);

// The description of our ELF note ("Qov") of the given type, or nothing when the file has none (or
// is no 64-bit little-endian ELF file).
std::optional<QByteArray> ReadQovNote(QIODevice& file, quint32 type);
// A program's front (its note "Qov" of kFrontNoteType reads "front"), read from the start.
bool IsProgramFront(QIODevice& file);
// Whether an entry names a program's front: the file at its target is one, or there is none and the
// front's image lies beside the target.
bool NamesProgramFront(const UpgradeFileInfo& info);
// The name the entry goes in under, given its downloaded file: a front in a front's place, anything
// else that names a front beside it as the image (the front untouched), every other file under its
// own name.
QString InstallNameFor(const UpgradeFileInfo& info, QIODevice& downloaded);

// The suite's version from our ELF note ("Qov", type 1); "0.0.0.0" for a file without it (or no
// ELF file at all), "" for an empty note.
QString GetFileVersionText(const QString& path);
QString ReadVersionNote(QIODevice& file);

// Both "ErrorCode" and "Message" empty.
bool CheckResponseText(const QByteArray& utf8, QString& reason);

// Parses a query reply into list (appending). Every entry is checked: a whole-number version, one
// plain file name, a 32-digit MD5, a placeholder other than the system folder's and only at the
// start of FilePath, no "..", and a target folder that, with its links followed, stays inside the
// folder its placeholder names. An entry that fails is left out and told in *skipped ("name: why");
// the others are taken. False with the reason, adding nothing, for a reply that is refused, is no
// JSON object or has no list, and for a list that names one target twice (which of the two files
// belongs there cannot be told).
bool ParseUpgradeReply(const QByteArray& utf8, const TUpgradePlaces& places, TUpgradeFileInfo& list,
                       QString& reason, QStringList* skipped = nullptr);

// The target of an entry: ResolveUpgradePath + FileName (links not followed).
QString TargetPath(const UpgradeFileInfo& info, const TUpgradePlaces& places);
// The target with its folder's links followed: TargetFolder + the name it is installed under.
QString ResolvedTarget(const UpgradeFileInfo& info);

}  // namespace vardel
