/*
 * Makes one file name component out of any text. SafeFileComponent replaces unsuitable characters
 * first and then limits the length, goes through the same steps with the fallback when nothing is
 * left, and ends at "_", so its result is never empty. PlainExtension works separately and rejects
 * instead of replacing.
 */
#include "SafeName.h"

namespace {

// Counted in UTF-8 bytes, not characters: 85 Chinese characters of three bytes each already fill
// it.
constexpr qsizetype kMaxComponentBytes = 255;
constexpr qsizetype kMaxKeptExtension = 32;  // characters; a longer "extension" is just part of the name

QString Replaced(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (QChar c : name) {
    const ushort u = c.unicode();
    const bool bad = u == '/' || u == '\\' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
    out.append(bad ? QChar(u'_') : c);
  }
  // These two names mean the folder itself and its parent, so they cannot serve as file names.
  if (out == QLatin1String(".")) return QStringLiteral("_");
  if (out == QLatin1String("..")) return QStringLiteral("__");
  return out;
}

// Drops characters from the end of base (never half a surrogate pair) until base + ext fits.
QString CutToBytes(QString base, const QString& ext) {
  const qsizetype extBytes = ext.toUtf8().size();
  qsizetype bytes = base.toUtf8().size() + extBytes;
  while (bytes > kMaxComponentBytes && !base.isEmpty()) {
    qsizetype cut = 1;
    if (base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() &&
        base.at(base.size() - 2).isHighSurrogate())
      cut = 2;
    bytes -= base.right(cut).toUtf8().size();
    base.chop(cut);
  }
  return base + ext;
}

QString Limited(const QString& name) {
  if (name.toUtf8().size() <= kMaxComponentBytes) return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  QString ext;
  // A dot at position 0 starts a hidden name, not an extension. The length compared includes the
  // dot, so up to 31 characters may follow it.
  if (dot > 0 && name.size() - dot <= kMaxKeptExtension) ext = name.mid(dot);
  QString cut = CutToBytes(name.left(name.size() - ext.size()), ext);
  if (cut == ext) cut = CutToBytes(name, QString());  // nothing of the name would be left
  return cut;
}

}  // namespace

QString SafeFileComponent(const QString& name, const QString& fallback) {
  QString out = Limited(Replaced(name));
  if (out == QLatin1String(".")) out = QStringLiteral("_");
  if (!out.isEmpty()) return out;
  out = Limited(Replaced(fallback));
  return out.isEmpty() ? QStringLiteral("_") : out;
}

// Returns the extension with its dot, or nothing unless 1 to 16 ASCII letters or digits follow the
// last dot: "a.tar.gz" gives ".gz", "a." gives nothing, and in "a.b/c" the slash rejects it.
QString PlainExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  const qsizetype length = name.size() - dot - 1;
  if (length < 1 || length > 16) return QString();
  for (qsizetype i = dot + 1; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (c.unicode() >= 0x80 || !c.isLetterOrNumber()) return QString();
  }
  return name.mid(dot);
}
