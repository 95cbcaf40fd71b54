/*
 * Turns the raw bytes of a text file into a string whose line breaks are all "\n", and such a
 * string back into bytes. Loading checks the file, decodes it and reports the encoding and line
 * break it found; a caller keeps those two and hands them to the save, which puts the file back in
 * its own form. Saving encodes the whole text in memory before it opens the target. No state is
 * kept between calls.
 */
#include "TxtDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "AnsiCodec.h"

namespace {

const QByteArray kBomUtf8("\xEF\xBB\xBF", 3);
const QByteArray kBomUtf16LE("\xFF\xFE", 2);
const QByteArray kBomUtf16BE("\xFE\xFF", 2);

// The decoders keep a second BOM as a character, so that a save writes it back.
QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes, bool* failed = nullptr) {
  QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder(bytes);
  // hasError tells that some bytes did not fit the encoding; DecodeTxt asks for it only where
  // UTF-8 is a guess, not where a BOM has decided.
  if (failed) *failed = decoder.hasError();
  return text;
}

QByteArray Encode(QStringConverter::Encoding encoding, const QString& text) {
  // The default flag writes no BOM, so EncodeTxt puts the right one in front itself.
  QStringEncoder encoder(encoding, QStringConverter::Flag::Default);
  return encoder(text);
}

// The first break found stands for the whole text: "a\r\nb\nc" gives "\r\n", and a save then
// writes that break everywhere. A "\r" as the last character has nothing after it to look at and
// counts as a lone "\r".
QString DetectLineBreak(const QString& text) {
  const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  if (at < 0) return QStringLiteral("\r\n");
  if (text[at] == u'\n') return QStringLiteral("\n");
  return at + 1 < text.size() && text[at + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
}

}  // namespace

// An empty file has no BOM and no decoding error, so it comes out as UTF-8 with empty text and
// "\r\n".
TTxtDecoded DecodeTxt(const QByteArray& bytes) {
  TTxtDecoded result;
  QString text;
  if (bytes.startsWith(kBomUtf8)) {
    result.Encoding = TTxtEncoding::Utf8Bom;
    text = Decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
  } else if (bytes.startsWith(kBomUtf16LE)) {
    result.Encoding = TTxtEncoding::Utf16LE;
    text = Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
  } else if (bytes.startsWith(kBomUtf16BE)) {
    result.Encoding = TTxtEncoding::Utf16BE;
    text = Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
  } else {
    bool failed = false;
    text = Decode(QStringConverter::Utf8, bytes, &failed);
    if (failed) {
      result.Encoding = TTxtEncoding::Ansi;
      text = Ansi::ToUnicode(bytes);
    }
  }
  // Must be read before the two replacements below, which leave only "\n" in the text.
  result.LineBreak = DetectLineBreak(text);
  // The pairs go first: if single "\r" were replaced before them, "a\r\nb" would become "a\n\nb",
  // with an extra empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  result.Text = text;
  return result;
}

QByteArray EncodeTxt(const QString& text, TTxtEncoding& encoding, const QString& lineBreak) {
  QString lines = text;
  if (lineBreak != QStringLiteral("\n")) lines.replace(u'\n', lineBreak);
  if (encoding == TTxtEncoding::Ansi) {
    const QByteArray ansi = Ansi::FromUnicode(lines);
    // Code-page bytes that would read back as something else (they happen to be valid UTF-8, or begin
    // like a BOM) are not written: the reopened file would show other text.
    if (Ansi::ToUnicode(ansi) == lines && DecodeTxt(ansi).Text == text) return ansi;
    // Example: "漏" is C2 A9 in code page 936, and those bytes read as UTF-8 give "©", so the text
    // goes on to the UTF-8 case below.
    encoding = TTxtEncoding::Utf8Bom;
  }
  switch (encoding) {
    case TTxtEncoding::Utf8Bom:
      return kBomUtf8 + Encode(QStringConverter::Utf8, lines);
    case TTxtEncoding::Utf16LE:
      return kBomUtf16LE + Encode(QStringConverter::Utf16LE, lines);
    case TTxtEncoding::Utf16BE:
      return kBomUtf16BE + Encode(QStringConverter::Utf16BE, lines);
    // Only plain Utf8 arrives here, because Ansi has either returned or become Utf8Bom above.
    default:
      return Encode(QStringConverter::Utf8, lines);
  }
}

// decoded is assigned only when the result is Ok; otherwise the caller's value stays as it was.
TTxtLoadResult LoadTxtFile(const QString& fileName, TTxtDecoded& decoded) {
  QFileInfo info(fileName);
  if (!info.exists()) return TTxtLoadResult::Missing;
  if (!info.isFile()) return TTxtLoadResult::Unreadable;
  if (info.size() > kTxtMaxFileSize) return TTxtLoadResult::TooLarge;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return TTxtLoadResult::Unreadable;
  // The size is read again: the file may have grown since it was looked at.
  const QByteArray bytes = file.read(kTxtMaxFileSize + 1);
  // One byte more than the limit was asked for, so a file of exactly the limit passes and a longer
  // one is noticed without being read whole.
  if (bytes.size() > kTxtMaxFileSize) return TTxtLoadResult::TooLarge;
  // A read that fails midway still returns the bytes it got; they must not pass for the whole
  // file.
  if (file.error() != QFileDevice::NoError) return TTxtLoadResult::Unreadable;
  decoded = DecodeTxt(bytes);
  return TTxtLoadResult::Ok;
}

bool SaveTxtFile(const QString& fileName, const QString& text, TTxtEncoding& encoding,
                 const QString& lineBreak) {
  // EncodeTxt may change the encoding, so it works on a copy; the caller's value follows only
  // after the commit has succeeded.
  TTxtEncoding written = encoding;
  const QByteArray bytes = EncodeTxt(text, written, lineBreak);
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // A short write (disk full, size limit) shows only at the flush; the target stays untouched then.
  if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return false;
  encoding = written;
  return true;
}
