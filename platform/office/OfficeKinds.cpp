#include "OfficeKinds.h"

#include <QList>

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace office_kinds {

namespace {

const char kRefusedWhy[] = "the document is not of the kind its name says";

bool StartsWith(const QByteArray& bytes, const char* magic, qsizetype n) {
  return bytes.size() >= n && std::equal(magic, magic + n, bytes.constData());
}

// The bytes converted from the code page to UTF-8; false when any byte sequence is not valid
// in it.
bool Decode(const QByteArray& bytes, const char* from, QByteArray* utf8) {
  iconv_t cd = ::iconv_open("UTF-8", from);
  if (cd == iconv_t(-1)) return false;
  QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
  char* in = const_cast<char*>(bytes.constData());
  size_t inLeft = size_t(bytes.size());
  char* to = out.data();
  size_t outLeft = size_t(out.size());
  bool ok = true;
  while (inLeft > 0) {
    if (::iconv(cd, &in, &inLeft, &to, &outLeft) != size_t(-1)) continue;
    if (errno == E2BIG) {
      const qsizetype done = to - out.data();
      out.resize(out.size() * 2);
      to = out.data() + done;
      outLeft = size_t(out.size() - done);
      continue;
    }
    ok = false;  // EILSEQ or EINVAL: not text of this code page
    break;
  }
  ::iconv_close(cd);
  if (!ok) return false;
  out.resize(to - out.data());
  *utf8 = out;
  return true;
}

bool IsUtf8(const QByteArray& bytes) {
  QByteArray ignored;
  return Decode(bytes, "UTF-8", &ignored);
}

// Text of lines: no control characters but tab, carriage return and line feed.
bool PlainLines(const QByteArray& utf8) {
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (u == 0x7f || (u < 0x20 && c != '\t' && c != '\r' && c != '\n')) return false;
  }
  return true;
}

// The separator every line of a table carries: tabs where the first line has one, else commas;
// 0 when the text is no table of either kind (a line without it, or a single column).
char SeparatorOf(const QByteArray& utf8) {
  QList<QByteArray> lines;
  for (QByteArray line : utf8.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.trimmed().isEmpty()) lines << line;
  }
  if (lines.isEmpty()) return 0;
  for (const char separator : {'\t', ','}) {
    if (!lines.first().contains(separator)) continue;
    bool every = true;
    for (const QByteArray& line : std::as_const(lines)) every = every && line.contains(separator);
    if (every) return separator;
  }
  return 0;
}

}  // namespace

TLook Look(const QByteArray& bytes, const QString& suffix) {
  TLook look;
  look.Why = QString::fromLatin1(kRefusedWhy);
  const bool text = suffix == QLatin1String("doc") || suffix == QLatin1String("docx");
  const bool workbook = suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx");
  const bool slides = suffix == QLatin1String("ppt") || suffix == QLatin1String("pptx");
  if (!text && !workbook && !slides) {
    look.Kind = TKind::Document;  // no family of ours: LibreOffice's own detection decides
    look.Why.clear();
    return look;
  }
  // A package (OOXML or ODF) and a compound file (the binary formats) are taken when they hold the
  // main part of their family: the names of those parts stand in the archive's directory.
  if (StartsWith(bytes, "PK\x03\x04", 4)) {
    const char* parts[] = {text       ? "word/document.xml"
                           : workbook ? "xl/workbook.xml"
                                      : "ppt/presentation.xml",
                           text       ? "mimetypeapplication/vnd.oasis.opendocument.text"
                           : workbook ? "mimetypeapplication/vnd.oasis.opendocument.spreadsheet"
                                      : "mimetypeapplication/vnd.oasis.opendocument.presentation"};
    for (const char* part : parts)
      if (bytes.contains(part)) look.Kind = TKind::Document;
    return look;
  }
  if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
    // Stream names of the directory, in UTF-16LE.
    const auto wide = [](const char* name) {
      QByteArray w;
      for (const char* c = name; *c; ++c) w.append(*c).append('\0');
      return w;
    };
    QList<QByteArray> streams;
    if (text) streams = {wide("WordDocument")};
    if (workbook) streams = {wide("Workbook"), wide("Book")};
    if (slides) streams = {wide("PowerPoint Document")};
    for (const QByteArray& stream : std::as_const(streams))
      if (bytes.contains(stream)) look.Kind = TKind::Document;
    return look;
  }
  // Word and Excel read rich text, HTML and XML under their names; PowerPoint reads neither.
  QByteArray body = bytes;
  const bool bom = StartsWith(body, "\xEF\xBB\xBF", 3);
  if (bom) body.remove(0, 3);
  if (!slides && (StartsWith(body, "{\\rtf", 5) || body.left(256).trimmed().startsWith('<'))) {
    look.Kind = TKind::Document;
    look.Why.clear();
    const QByteArray start = body.left(1024).toLower();
    if (text && (start.contains("<html") || start.contains("<!doctype html")))
      look.Filter = QStringLiteral("HTML (StarWriter)");
    return look;
  }
  if (suffix == QLatin1String("xls")) {
    QByteArray utf8;
    QByteArray encoding;
    if (IsUtf8(body)) {
      utf8 = body;
      encoding = "UTF-8";
    } else if (!bom && Decode(body, "GBK", &utf8)) {
      encoding = "GBK";
    }
    if (!encoding.isEmpty() && PlainLines(utf8)) {
      if (const char separator = SeparatorOf(utf8)) {
        look.Kind = TKind::TextTable;
        look.Separator = separator;
        look.Utf8 = utf8;
        look.Encoding = encoding;
        look.Why.clear();
        // Field separator, text delimiter ("), character set 76 (UTF-8), first line 1.
        look.Filter = QStringLiteral("Text - txt - csv (StarCalc):%1,34,76,1")
                          .arg(int(static_cast<unsigned char>(separator)));
      }
    }
  }
  return look;
}

}  // namespace office_kinds
