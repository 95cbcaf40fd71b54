/*
 * Turns the upgrade service's JSON reply into entries with a checked target folder, and decides
 * from versions, digests and ELF notes whether a file is needed and under which name it goes in.
 * ParseUpgradeReply fills each entry, has EntryFault refuse it or set its folder, and hands over
 * the list only once the whole reply has passed. InstallNameFor relies on the TargetFolder set
 * there, and ResolvedTarget follows InstallName once that is filled in.
 */
#include "VardelUpgrade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <algorithm>

#include "QovHandOver.h"
#include "QovJson.h"

namespace vardel {
namespace {

struct TPlaceholder {
  int kind;
  const char* text;
};
// Searched in this order; the lengths are those of the texts.
const TPlaceholder kPlaceholders[] = {{kSystem, "<qov_systempath>"},
                                      {kTemp, "<qov_tmppath>"},
                                      {kCommon, "<qov_commpath>"},
                                      {kAbsolute, "<qov_absolutepath>"},
                                      {kRelative, "<qov_relativepath>"}};

const char* PlaceholderText(int kind) {
  for (const auto& p : kPlaceholders)
    if (p.kind == kind) return p.text;
  return "";
}

QStringList VersionParts(const QString& version) {
  QStringList parts = version.split(QLatin1Char('.'));
  // One closing dot is forgiven: "1.2." reads as 1 and 2. "1.2.." keeps an empty part, which
  // IsWholeNumber refuses.
  if (!parts.isEmpty() && parts.last().trimmed().isEmpty()) parts.removeLast();
  return parts;
}

bool IsWholeNumber(const QString& text) {
  const QString t = text.trimmed();
  // 18 digits always fit a qulonglong, so a published part that passes here cannot overflow in
  // NeedsUpdate.
  if (t.isEmpty() || t.size() > 18) return false;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

bool IsPlainFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  // The limit counts UTF-8 bytes, not characters: a name of 86 Chinese characters at 3 bytes each
  // makes 258 and is refused.
  if (name.toUtf8().size() > 255) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
      return false;
  return true;
}

bool IsHexDigest(const QString& md5) {
  if (md5.size() != 32) return false;
  for (QChar c : md5)
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return false;
  return true;
}

// Why an entry cannot be installed; "" when it can. Sets e.TargetFolder.
QString EntryFault(UpgradeFileInfo& e, const QString& rawPath, const TUpgradePlaces& places) {
  // The tests on the text come before those that touch the disk. TargetFolder is set only after
  // the last one, so a refused entry keeps it empty.
  if (!IsPlainFileName(e.FileName))
    return QStringLiteral("file name \"%1\" is not one plain name").arg(e.FileName);
  // An empty version is accepted, since NeedsUpdate then goes by the digest.
  if (!e.Version.trimmed().isEmpty())
    for (const QString& part : VersionParts(e.Version))
      if (!IsWholeNumber(part)) return QStringLiteral("version \"%1\" is no whole number").arg(e.Version);
  if (!IsHexDigest(e.MD5)) return QStringLiteral("no MD5Value of 32 hex digits");
  const int kind = GetPathKind(rawPath);
  if (kind == kNoPlaceholder)
    return QStringLiteral("FilePath \"%1\" has no placeholder, so it names no folder").arg(rawPath);
  if (kind == kSystem)
    return QStringLiteral("FilePath \"%1\" names the system folder, which updates never write").arg(rawPath);
  // GetPathKind finds a placeholder anywhere, but ResolveUpgradePath cuts its length off the
  // front; with the placeholder further in, the wrong characters would go.
  if (!rawPath.startsWith(QLatin1String(PlaceholderText(kind))))
    return QStringLiteral("placeholder not at the start of FilePath \"%1\"").arg(rawPath);
  const QString rest =
      QString(rawPath).replace(QLatin1Char('\\'), QLatin1Char('/')).mid(int(qstrlen(PlaceholderText(kind))));
  // Whole parts are compared, so a folder named "a..b" passes. ".." must be caught here, because
  // ResolveFolder's cleanPath would fold it away as text before links are followed.
  for (const QString& part : rest.split(QLatin1Char('/')))
    if (part.trimmed() == QLatin1String(".."))
      return QStringLiteral("FilePath \"%1\" climbs with \"..\"").arg(rawPath);
  // For this kind the rest is the whole folder, with no other folder put before it.
  if (kind == kAbsolute && !rest.startsWith(QLatin1Char('/')))
    return QStringLiteral("FilePath \"%1\" is not a full path").arg(rawPath);
  const QStringList roots = AllowedRoots(kind, places);
  if (roots.isEmpty()) return QStringLiteral("the folder of FilePath \"%1\" is not usable here").arg(rawPath);
  // The check looks at the folder the file would really land in: a link on the way that leads
  // elsewhere takes the entry out of its folder.
  const QString folder = ResolveFolder(ResolveUpgradePath(e.FileRelativePath, places));
  if (folder.isEmpty())
    return QStringLiteral("the folder of FilePath \"%1\" cannot be resolved").arg(rawPath);
  if (!std::any_of(roots.cbegin(), roots.cend(), [&](const QString& r) { return IsInsideFolder(folder, r); }))
    return QStringLiteral("its folder %1 lies outside the folder FilePath \"%2\" names").arg(folder, rawPath);
  e.TargetFolder = folder;
  return QString();
}

}  // namespace

int GetPathKind(const QString& path) {
  for (const auto& p : kPlaceholders)
    if (path.contains(QLatin1String(p.text))) return p.kind;
  return kNoPlaceholder;
}

QString ResolveUpgradePath(const QString& path, const TUpgradePlaces& places) {
  const int kind = GetPathKind(path);
  if (kind == kNoPlaceholder) return QString();
  QString rest = path.mid(int(qstrlen(PlaceholderText(kind))));
  rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // An empty rest stays empty, so the result is the placeholder's own folder, which already ends
  // in "/".
  if (!rest.isEmpty() && !rest.endsWith(QLatin1Char('/'))) rest += QLatin1Char('/');
  switch (kind) {
    case kRelative:
      return places.ProgramFolder + rest;
    case kAbsolute:
      return rest;
    case kCommon:
      return places.CommonFolder + rest;
    case kTemp:
      return places.TempFolder + rest;
    default:
      return places.SystemFolder + rest;
  }
}

QString TargetPath(const UpgradeFileInfo& info, const TUpgradePlaces& places) {
  return ResolveUpgradePath(info.FileRelativePath, places) + info.FileName;
}

QString ResolvedTarget(const UpgradeFileInfo& info) {
  // Without a checked folder the answer is "", not the bare file name, which would read as a path
  // relative to the working directory.
  return info.TargetFolder.isEmpty() ? QString() : info.TargetFolder + InstalledName(info);
}

QString ResolveFolder(const QString& folder) {
  if (!folder.startsWith(QLatin1Char('/'))) return QString();
  // The probe climbs from the full path to the deepest part that exists, gathering the names it
  // passes. With only "/opt/app" present, "/opt/app/a/b" leaves "a" and "b" to be put back behind
  // the resolved "/opt/app".
  QString probe = QDir::cleanPath(folder);
  QStringList missing;
  for (;;) {
    const QFileInfo fi(probe);
    if (fi.exists()) {
      // exists() follows links: what stands here is a folder (or a link to one) that resolves.
      if (!fi.isDir()) return QString();
      QString resolved = fi.canonicalFilePath();
      if (resolved.isEmpty()) return QString();
      for (const QString& part : missing) resolved += QLatin1Char('/') + part;
      // When the part that exists is "/" itself, the joining gives "//a"; cleaning makes it "/a".
      resolved = QDir::cleanPath(resolved);
      return resolved.endsWith(QLatin1Char('/')) ? resolved : resolved + QLatin1Char('/');
    }
    // A link whose target is missing would be followed once something made its target.
    if (fi.isSymLink() || probe == QLatin1String("/")) return QString();
    // Prepending keeps the names in order from the outer folder to the inner one.
    missing.prepend(fi.fileName());
    probe = fi.path();
  }
}

QStringList AllowedRoots(int kind, const TUpgradePlaces& places) {
  QStringList roots;
  const auto add = [&](const QString& folder) {
    // Roots are resolved because the folder they are compared with is: a program folder reached
    // through a link would otherwise never match. One that is empty or does not resolve is left
    // out, so the list can be empty.
    const QString r = folder.isEmpty() ? QString() : ResolveFolder(folder);
    if (!r.isEmpty()) roots << r;
  };
  switch (kind) {
    case kRelative:
      add(places.ProgramFolder);
      break;
    case kCommon:
      add(places.CommonFolder);
      break;
    case kTemp:
      add(places.TempFolder);
      break;
    case kAbsolute:
      add(places.ProgramFolder);
      add(places.CommonFolder);
      add(places.TempFolder);
      break;
    default:
      break;
  }
  return roots;
}

bool IsInsideFolder(const QString& folder, const QString& root) {
  // The closing "/" keeps "/opt/app2" from counting as inside "/opt/app", while "/opt/app" itself
  // still does.
  const QString r = QDir::cleanPath(root) + QLatin1Char('/');
  return (QDir::cleanPath(folder) + QLatin1Char('/')).startsWith(r);
}

QString PendingFileName(int index, const UpgradeFileInfo& info) {
  // Index 3 with FileID 120 gives "3-120.Upd". The index alone sets entries apart, since nothing
  // here refuses equal FileIDs.
  return QStringLiteral("%1-%2.Upd").arg(index).arg(info.FileID);
}

QString NormaliseVersion(QString version) {
  // The comma with its blank goes first, so "1, 2,3" becomes "1.2.3" and not "1. 2.3".
  return version.replace(QStringLiteral(", "), QStringLiteral("."))
      .replace(QLatin1Char(','), QLatin1Char('.'))
      .replace(QChar(0xFF0C), QLatin1Char('.'));
}

bool NeedsUpdate(const QString& publishedVersion, const QString& publishedMD5, const QString& localVersion,
                 const QString& localMD5) {
  // Without a version only the digests tell; a server may write its digest in lower case.
  if (publishedVersion.trimmed().isEmpty()) return publishedMD5.compare(localMD5, Qt::CaseInsensitive) != 0;
  // Parts are compared as numbers from the left, so 1.10 is newer than 1.9. A part that does not
  // read as a number counts as 0.
  const QStringList published = VersionParts(NormaliseVersion(publishedVersion));
  const QStringList local = VersionParts(NormaliseVersion(localVersion));
  for (int i = 0;; ++i) {
    const bool pubDone = i >= published.size();
    const bool locDone = i >= local.size();
    // Testing the published end first means equal versions, or a longer local one, need no update.
    // If only the local one has ended, the published one wins: 1.2.0 replaces 1.2.
    if (pubDone) return false;
    if (locDone) return true;
    const qulonglong p = published[i].trimmed().toULongLong();
    const qulonglong l = local[i].trimmed().toULongLong();
    if (p != l) return p > l;
  }
}

QString GetFileMD5(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&f)) return QString();
  return QString::fromLatin1(hash.result().toHex().toUpper());
}

std::optional<QByteArray> ReadQovNote(QIODevice& file, quint32 wanted) {
  const qint64 size = file.size();
  auto readAt = [&](qint64 at, qint64 n, QByteArray& out) {
    // The remaining size is compared by subtraction, because at + n could overflow with offsets
    // taken from the file.
    if (at < 0 || n < 0 || at > size || n > size - at || !file.seek(at)) return false;
    out = file.read(n);
    return out.size() == n;
  };
  QByteArray head;
  // The 64 bytes are the ELF64 header; byte 4 being 2 means 64-bit and byte 5 being 1
  // little-endian. The literal is split because the "E" would otherwise be read as part of the hex
  // escape.
  if (!readAt(0, 64, head) ||
      !head.startsWith("\x7f"
                       "ELF") ||
      head[4] != 2 || head[5] != 1)
    return std::nullopt;
  const uchar* h = reinterpret_cast<const uchar*>(head.constData());
  // These offsets hold the section table's place, the size of one entry and the number of entries.
  const quint64 shoff = qFromLittleEndian<quint64>(h + 0x28);
  const quint16 shentsize = qFromLittleEndian<quint16>(h + 0x3A);
  const quint16 shnum = qFromLittleEndian<quint16>(h + 0x3C);
  // The loop steps by 64, so no other entry size will do. An offset within the file also fits the
  // signed type it is cast to below.
  if (shentsize != 64 || shnum == 0 || shoff > quint64(size)) return std::nullopt;
  QByteArray table;
  if (!readAt(qint64(shoff), qint64(shnum) * 64, table)) return std::nullopt;
  for (int s = 0; s < shnum; ++s) {
    const uchar* sh = reinterpret_cast<const uchar*>(table.constData()) + s * 64;
    if (qFromLittleEndian<quint32>(sh + 4) != 7) continue;  // SHT_NOTE
    const quint64 off = qFromLittleEndian<quint64>(sh + 0x18);
    const quint64 len = qFromLittleEndian<quint64>(sh + 0x20);
    QByteArray notes;
    // A section over 1 MiB or reaching past the end of the file is passed over; later ones are
    // still searched.
    if (len > (1 << 20) || off > quint64(size) || !readAt(qint64(off), qint64(len), notes)) continue;
    qsizetype at = 0;
    // A note starts with 12 bytes: name length, description length and type.
    while (notes.size() - at >= 12) {
      const uchar* n = reinterpret_cast<const uchar*>(notes.constData()) + at;
      const quint32 namesz = qFromLittleEndian<quint32>(n);
      const quint32 descsz = qFromLittleEndian<quint32>(n + 4);
      const quint32 type = qFromLittleEndian<quint32>(n + 8);
      // Name and description are each padded to 4 bytes: lengths 4 and 5 give nameEnd 16 and end
      // 24. The sums are in 64 bits so that a huge length cannot wrap round to a small one.
      const quint64 nameEnd = 12 + ((quint64(namesz) + 3) & ~quint64(3));
      const quint64 end = nameEnd + ((quint64(descsz) + 3) & ~quint64(3));
      // A note that overruns its section ends the search of that section only.
      if (end > quint64(notes.size() - at)) break;
      // The name length 4 counts the closing zero, so the comparison value is built with its
      // length to keep that zero.
      if (namesz == 4 && type == wanted && notes.mid(at + 12, 4) == QByteArray("Qov\0", 4)) {
        QByteArray desc = notes.mid(at + qsizetype(nameEnd), qsizetype(descsz));
        // The text ends at its first zero byte, so a description stored as "front" plus a zero
        // still equals "front" in IsProgramFront.
        const qsizetype nul = desc.indexOf('\0');
        if (nul >= 0) desc.truncate(nul);
        return desc.left(64);
      }
      at += qsizetype(end);
    }
  }
  return std::nullopt;
}

QString ReadVersionNote(QIODevice& file) {
  // ReadQovNote seeks before it reads, so the device may stand anywhere, but it must be open and
  // allow seeking.
  const std::optional<QByteArray> note = ReadQovNote(file, 1);
  return note ? QString::fromLatin1(*note) : QStringLiteral("0.0.0.0");
}

bool IsProgramFront(QIODevice& file) {
  const std::optional<QByteArray> note = ReadQovNote(file, kFrontNoteType);
  return note && *note == "front";
}

QString InstalledName(const UpgradeFileInfo& info) {
  return info.InstallName.isEmpty() ? info.FileName : info.InstallName;
}

bool NamesProgramFront(const UpgradeFileInfo& info) {
  const QString target = info.TargetFolder + info.FileName;
  QFile installed(target);
  // A target that can be opened decides alone, whatever lies beside it. One that exists but cannot
  // be opened counts as no front.
  if (installed.open(QIODevice::ReadOnly)) return IsProgramFront(installed);
  return !QFileInfo::exists(target) && QFileInfo(target + QLatin1String(kProgramImageSuffix)).isFile();
}

QString InstallNameFor(const UpgradeFileInfo& info, QIODevice& downloaded) {
  // With a front installed as "Teaching", a downloaded front replaces it, while a downloaded
  // program goes in beside it under the image's name.
  if (!NamesProgramFront(info) || IsProgramFront(downloaded)) return info.FileName;
  return info.FileName + QLatin1String(kProgramImageSuffix);
}

QString GetFileVersionText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("0.0.0.0");
  return ReadVersionNote(f);
}

bool CheckResponseText(const QByteArray& utf8, QString& reason) {
  qjson::Json obj;
  if (!qjson::ParseObject(utf8, obj)) {
    reason = QStringLiteral("the reply is no JSON object");
    return false;
  }
  if (!qjson::Text(obj, "ErrorCode").isEmpty() || !qjson::Text(obj, "Message").isEmpty()) {
    reason = QStringLiteral("the service refused: %1 %2")
                 .arg(qjson::Text(obj, "ErrorCode"), qjson::Text(obj, "Message"));
    return false;
  }
  return true;
}

bool ParseUpgradeReply(const QByteArray& utf8, const TUpgradePlaces& places, TUpgradeFileInfo& list,
                       QString& reason, QStringList* skipped) {
  if (!CheckResponseText(utf8, reason)) return false;
  qjson::Json obj;
  // CheckResponseText has already parsed the same bytes, so the result is not tested again; this
  // pass only fetches the object.
  qjson::ParseObject(utf8, obj);
  const qjson::Json& infos = qjson::Member(obj, "UpgradeFileInfos");
  if (!infos.is_array()) {
    reason = QStringLiteral("the reply lacks \"UpgradeFileInfos\"");
    return false;
  }
  // Entries and refusals are gathered apart, so a duplicate target found late leaves the caller's
  // list and *skipped untouched.
  TUpgradeFileInfo parsed;
  QStringList left;
  QSet<QString> targets;
  int position = 0;
  for (const qjson::Json& item : infos) {
    // Counted from 1, to name an entry that is no object and so has no file name to show.
    ++position;
    if (!item.is_object()) {
      left << QStringLiteral("entry %1: no object").arg(position);
      continue;
    }
    UpgradeFileInfo e;
    e.FileID = qjson::Int(item, "FileID");
    e.FileName = qjson::Text(item, "FileName");
    // The commas must become dots before EntryFault splits the version, or "1,2" would be refused
    // as no whole number.
    e.Version = NormaliseVersion(qjson::Text(item, "Version"));
    e.Size = qjson::Int(item, "Size");
    e.MD5 = qjson::Text(item, "MD5Value");
    // The path is kept as sent for the placeholder tests and the messages; the copy with "/"
    // throughout is what gets resolved.
    const QString rawPath = qjson::Text(item, "FilePath");
    e.FileRelativePath = rawPath;
    e.FileRelativePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!e.FileRelativePath.isEmpty() && !e.FileRelativePath.endsWith(QLatin1Char('/')))
      e.FileRelativePath += QLatin1Char('/');
    e.NeedRegist = qjson::Bool(item, "RegistFile");
    e.PublishTime = qjson::Text(item, "PublishTime");
    const QString fault = EntryFault(e, rawPath, places);
    if (!fault.isEmpty()) {
      left << QStringLiteral("%1: %2").arg(e.FileName, fault);
      continue;
    }
    // InstallName is still empty here, so the target ends in FileName. As its folder is resolved,
    // two paths that reach one folder through a link count as the same target; entries already
    // left out do not count.
    const QString target = ResolvedTarget(e);
    if (targets.contains(target)) {
      reason = QStringLiteral("two entries name the one target %1").arg(target);
      return false;
    }
    targets.insert(target);
    parsed.append(e);
  }
  list.append(parsed);
  if (skipped) *skipped << left;
  return true;
}

}  // namespace vardel
