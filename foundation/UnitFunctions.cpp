/*
 * Free functions that share no state: what one works out goes back through its return value or a
 * reference argument. Work on files opens them inside the call and closes them on return, and the
 * two zlib routines share one opening step and the same fixed-size chunks. The build time is found
 * by walking the ELF section table of a program file down to one small named section. The identity
 * number check goes from length to characters to date to check character, each stage relying on
 * what the one before has proved.
 */
#include "UnitFunctions.h"

// PCRE2 needs this defined before its header is included; 8 selects the functions that work on
// bytes, which is why IsValidEmail matches UTF-8 and not the QString itself.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "AnsiCodec.h"
#include "TIniFile.h"
#include "TempFolder.h"

namespace {

// Size of one read and of the output buffer in both zlib routines, so memory use stays the same
// for a file of any length. It has to fit zlib's uInt counters.
constexpr qint64 kChunk = 256 * 1024;

// Callers may pass no error string, since the header defaults it to null.
void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

// Accepts ASCII 0 to 9 only, so full-width and other Unicode digits are refused, and so is an
// empty string. The arithmetic in IdCardCheckChar depends on this.
bool IsAllDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c.unicode() < '0' || c.unicode() > '9') return false;
  return true;
}

// The source is opened first, so a missing source never leaves an emptied target behind.
bool OpenSourceAndTarget(QFile& in, QFile& out, const QString& source, const QString& target,
                         QString* error) {
  if (!in.open(QIODevice::ReadOnly)) {
    SetError(error, QStringLiteral("无法打开文件：%1").arg(source));
    return false;
  }
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    SetError(error, QStringLiteral("无法创建文件：%1").arg(target));
    return false;
  }
  return true;
}

}  // namespace

// Feeds the source through deflate in chunks: the outer loop reads, the inner loop drains the
// output. An empty source still makes one pass with Z_FINISH and so yields a valid stream of no
// data.
bool CompressFile(const QString& source, const QString& target, QString* error) {
  QFile in(source);
  QFile out(target);
  if (!OpenSourceAndTarget(in, out, source, target, error)) return false;
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    SetError(error, QStringLiteral("压缩失败：%1").arg(source));
    return false;
  }
  // From here on every return releases the deflate state through this guard. It is made after
  // deflateInit2 has succeeded, so it never ends a stream that was not set up.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
  QByteArray outBuf(kChunk, Qt::Uninitialized);
  bool ok = true;
  int flush = Z_NO_FLUSH;
  do {
    QByteArray chunk = in.read(kChunk);
    // An empty chunk means either the end of the file or a failed read; without this test a read
    // error would finish the stream early and pass for a complete file.
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
      SetError(error, QStringLiteral("读取文件失败：%1").arg(source));
      return false;
    }
    // Z_FINISH must come with the last input so that deflate writes the end of the stream and its
    // checksum. A source of exactly 256 KiB is finished on its first pass, because atEnd() is
    // already true.
    flush = in.atEnd() || chunk.isEmpty() ? Z_FINISH : Z_NO_FLUSH;
    zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
    zs.avail_in = static_cast<uInt>(chunk.size());
    // A completely filled output buffer may mean that more is pending, so deflate is called again
    // until it leaves room. If nothing was pending that extra call returns Z_BUF_ERROR, which is
    // harmless, hence the test for Z_STREAM_ERROR alone.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(outBuf.data());
      zs.avail_out = static_cast<uInt>(outBuf.size());
      if (deflate(&zs, flush) == Z_STREAM_ERROR) ok = false;
      const qint64 have = outBuf.size() - zs.avail_out;
      if (have > 0 && out.write(outBuf.constData(), have) != have) ok = false;
    } while (ok && zs.avail_out == 0);
  } while (ok && flush != Z_FINISH);
  if (!ok || !out.flush()) {
    SetError(error, QStringLiteral("写入文件失败：%1").arg(target));
    return false;
  }
  return true;
}

// Reads until inflate reports the end of the stream, not until the end of the file, so bytes that
// follow the stream are ignored.
bool DecompressFile(const QString& source, const QString& target, QString* error) {
  QFile in(source);
  QFile out(target);
  if (!OpenSourceAndTarget(in, out, source, target, error)) return false;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
  QByteArray outBuf(kChunk, Qt::Uninitialized);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    QByteArray chunk = in.read(kChunk);
    if (chunk.isEmpty()) break;
    zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
    zs.avail_in = static_cast<uInt>(chunk.size());
    // One input chunk can expand to many output buffers, so inflate runs until the chunk is used
    // up or the stream ends.
    while (zs.avail_in > 0 && rc != Z_STREAM_END) {
      zs.next_out = reinterpret_cast<Bytef*>(outBuf.data());
      zs.avail_out = static_cast<uInt>(outBuf.size());
      rc = inflate(&zs, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) {
        SetError(error, QStringLiteral("文件已损坏：%1").arg(source));
        return false;
      }
      out.write(outBuf.constData(), outBuf.size() - zs.avail_out);
    }
  }
  // The input ran out before the end marker: a source that was cut short, or an empty one, ends up
  // here.
  if (rc != Z_STREAM_END) {
    SetError(error, QStringLiteral("文件已损坏：%1").arg(source));
    return false;
  }
  return out.flush();
}

void ReadIniString(const QString& fileName, const QString& section, const QString& key,
                   const QString& defaultValue, bool writeDefault, QString& value) {
  TIniFile ini(fileName);
  // The existence test keeps a value that is already stored from being overwritten by the default.
  if (writeDefault && !ini.ValueExists(section, key)) ini.WriteString(section, key, defaultValue);
  value = ini.ReadString(section, key, defaultValue);
}

int ReadIniInteger(const QString& fileName, const QString& section, const QString& key, bool writeDefault,
                   int defaultValue) {
  TIniFile ini(fileName);
  if (writeDefault && !ini.ValueExists(section, key)) ini.WriteInteger(section, key, defaultValue);
  return ini.ReadInteger(section, key, defaultValue);
}

bool WriteIniInteger(const QString& fileName, const QString& section, const QString& key, int value) {
  TIniFile ini(fileName);
  ini.WriteInteger(section, key, value);
  return true;
}

void GetTempDir(QString& folder) {
  const QString root = QovTempRoot();
  // The slash is added only to a real root; an empty one with a slash would become "/", the root
  // of the file system.
  folder = root.isEmpty() ? QString() : root + QLatin1Char('/');
}

QString TempFolderRefusedText() {
  return QStringLiteral(
             "临时文件夹不可用：%1\r它是符号链接、不是文件夹或属于其他用户。请删除它后重新启动程序。")
      .arg(QovTempRootPath());
}

bool AnsiLengthExceeds(const QString& text, int limit) {
  return Ansi::ByteLength(text) > limit;
}

// Works on the encoded bytes, as count and start are byte counts. With a text of "a", one
// double-byte character and "b" (4 bytes), start 1 and count 2 give "a" and set count to 1. A
// start past the end gives an empty result and count 0; a start below 1 is taken as 1.
void AnsiCopyByBytes(const QString& text, int& count, int start, QString& result) {
  const QByteArray bytes = Ansi::FromUnicode(text);
  const qsizetype from = std::max(0, start - 1);
  QByteArray part = from < bytes.size() ? bytes.mid(from) : QByteArray();
  part = Ansi::CutToBytes(part, count);
  count = static_cast<int>(part.size());
  result = Ansi::ToUnicode(part);
}

bool DeleteDirectoryTree(const QString& folder, bool deleteFolder) {
  if (folder.isEmpty()) return false;
  const QFileInfo fi(folder);
  // isDir() follows a symlink to its target, so the second test is what refuses a link to a
  // folder.
  if (!fi.isDir() || fi.isSymLink()) return false;
  if (deleteFolder)
    DeleteTree(folder);
  else
    EmptyFolder(folder);
  return true;
}

bool IsValidEmail(const QString& text) {
  // Compiled once; PCRE2 code is read-only once made, so threads may share it. DOLLAR_ENDONLY keeps
  // "$" from accepting a trailing line break as the end of the address.
  static pcre2_code* const re = [] {
    int err = 0;
    PCRE2_SIZE offset = 0;
    const char pattern[] = "^[a-zA-Z0-9]+\\w*\\@\\w+((\\.|-)\\w+)*\\.[a-zA-Z]+$";
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                         PCRE2_UTF | PCRE2_DOLLAR_ENDONLY, &err, &offset, nullptr);
  }();
  if (!re) return false;
  const QByteArray utf8 = text.toUtf8();
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
  if (!md) return false;
  const int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(utf8.constData()),
                             static_cast<PCRE2_SIZE>(utf8.size()), 0, 0, md, nullptr);
  pcre2_match_data_free(md);
  // A match gives a positive count, while no match and a matching error are both negative, so an
  // error counts as an invalid address.
  return rc >= 0;
}

// The dots come on top of count: "abcdef" with count 4 gives "abcd...", seven characters. A
// negative count leaves just the dots.
void TruncateWithEllipsis(const QString& text, int count, QString& result) {
  if (text.size() > count)
    result = text.left(std::max(0, count)) + QStringLiteral("...");
  else
    result = text;
}

void ListFilesByMask(QStringList& list, const QString& pathWithMask) {
  list.clear();
  // The last path component is the mask and the rest is the folder, so wildcards work in the file
  // name but not in the folder part.
  const QFileInfo fi(pathWithMask);
  const QDir dir = fi.dir();
  if (!dir.exists()) return;
  const QStringList names =
      dir.entryList({fi.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& n : names) list << dir.filePath(n);
}

QDateTime ParseDateTimeYMD(const QString& text, bool* ok) {
  if (ok) *ok = false;
  const QString t = text.trimmed();
  // A format has to match the whole text, so a shorter one cannot accept the start of a longer
  // text. "2024-3-5 8:7" fails the first format and matches the second, giving 08:07:00; a date
  // alone gives midnight.
  static const char* const formats[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy-M-d H:m:s.z"};
  for (const char* f : formats) {
    const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
    if (dt.isValid()) {
      if (ok) *ok = true;
      return dt;
    }
  }
  return QDateTime();
}

namespace {

template <class T>
bool ReadLE(const QByteArray& bytes, qint64 offset, T& value) {
  // Checked against the bytes really read, so an offset taken from a damaged file cannot reach
  // outside the buffer.
  if (offset < 0 || offset + qint64(sizeof(T)) > bytes.size()) return false;
  value = 0;
  // The lowest byte comes first: bytes 34 12 (hex) read as a 16-bit value give 0x1234, whatever
  // the byte order of the machine.
  for (size_t i = 0; i < sizeof(T); ++i) value |= T(quint8(bytes[offset + qint64(i)])) << (8 * i);
  return true;
}

// The content of one named section of a 64-bit little-endian ELF file; empty when absent.
QByteArray ElfSection(QFile& file, const QByteArray& name) {
  const QByteArray header = file.read(64);
  if (header.size() < 64 ||
      !header.startsWith("\x7f"
                         "ELF") ||
      header[4] != 2 || header[5] != 1)
    return {};
  // Position of the section header table, size of one entry, number of entries, and the index of
  // the section that holds the section names. Entries under 64 bytes are refused because the
  // lambda below reads fields up to byte 40 of an entry.
  quint64 shoff = 0;
  quint16 shentsize = 0, shnum = 0, shstrndx = 0;
  if (!ReadLE(header, 0x28, shoff) || !ReadLE(header, 0x3A, shentsize) || !ReadLE(header, 0x3C, shnum) ||
      !ReadLE(header, 0x3E, shstrndx) || shentsize < 64 || shstrndx >= shnum)
    return {};
  if (!file.seek(qint64(shoff))) return {};
  const QByteArray table = file.read(qint64(shentsize) * shnum);
  if (table.size() < qint64(shentsize) * shnum) return {};
  auto section = [&](quint16 index, quint32& nameAt, quint64& offset, quint64& size) {
    const qint64 at = qint64(index) * shentsize;
    return ReadLE(table, at, nameAt) && ReadLE(table, at + 0x18, offset) && ReadLE(table, at + 0x20, size);
  };
  quint32 unused = 0;
  quint64 namesAt = 0, namesSize = 0;
  // The size comes from the file, so the name table is limited to 16 MiB before memory is taken
  // for it.
  if (!section(shstrndx, unused, namesAt, namesSize) || namesSize > (1u << 24) || !file.seek(qint64(namesAt)))
    return {};
  const QByteArray names = file.read(qint64(namesSize));
  for (quint16 i = 0; i < shnum; ++i) {
    quint32 nameAt = 0;
    quint64 offset = 0, size = 0;
    if (!section(i, nameAt, offset, size) || nameAt >= quint32(names.size())) continue;
    // nameAt is an offset into the name table, where names end in NUL; the split takes the text up
    // to the next one.
    if (names.mid(nameAt).split('\0').value(0) != name) continue;
    // A section of more than 64 bytes counts as absent. The section sought holds a short decimal
    // number.
    if (size > 64 || !file.seek(qint64(offset))) return {};
    return file.read(qint64(size));
  }
  return {};
}

}  // namespace

// A missing or unreadable section comes back empty, fails the number conversion and so returns
// false, with text left as it was.
bool GetFileBuildTime(const QString& path, QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  bool ok = false;
  // Seconds since 1970-01-01 00:00:00 UTC, as decimal digits.
  const qint64 stamp = ElfSection(file, kLinkTimeSection).trimmed().toLongLong(&ok);
  if (!ok || stamp <= 0) return false;
  // Shown in the machine's own time zone: a fixed eight hours ahead of UTC reads wrong anywhere else.
  text = QDateTime::fromSecsSinceEpoch(stamp, Qt::UTC)
             .toLocalTime()
             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return true;
}

bool GetExeBuildTime(QString& text) {
  // applicationFilePath() needs an application object; before one exists, the Linux link to the
  // running program serves instead.
  const QString self = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                    : QStringLiteral("/proc/self/exe");
  return GetFileBuildTime(self, text);
}

// With "abcdefghij", lineLength 4 and maxLength 9, the lines are "abcd", "efgh" and "i...". With
// maxLength 8 the second line reaches the limit and becomes "efgh...".
void WrapTextLines(const QString& text, int lineLength, int maxLength, QString& result) {
  result.clear();
  if (lineLength <= 0) return;
  // Positions are 1-based. The loop runs while p <= maxLength (not p < maxLength): otherwise a text
  // whose maxLength-th character starts a line would be cut without its "...".
  int p = 1;
  do {
    QString line;
    if (p + lineLength > maxLength) {
      line = text.mid(p - 1, std::max(0, maxLength - p + 1));
      if (text.size() > maxLength) line += QStringLiteral("...");
    } else {
      line = text.mid(p - 1, lineLength);
    }
    // No separator is added while the result is still blank, so leading blank lines do not produce
    // line breaks.
    if (!result.trimmed().isEmpty()) result += QLatin1Char('\r');
    result += line;
    p += lineLength;
  } while (p <= maxLength && text.size() >= p);
}

// Multiplies each digit by its weight and uses the sum modulo 11 as an index into checks. A 1
// followed by sixteen zeros sums to 7 and gives '5'. Anything after the 17th character is ignored,
// so a full 18-character number can be passed.
QChar IdCardCheckChar(const QString& text) {
  static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static const char checks[] = "10X98765432";
  const QString head = text.left(17);
  if (head.size() != 17 || !IsAllDigits(head)) return QChar();
  int sum = 0;
  for (int i = 0; i < 17; ++i) sum += (head.at(i).unicode() - '0') * weights[i];
  return QChar::fromLatin1(checks[sum % 11]);
}

// Stops at the first failed test, so message names one reason, and an empty message means that the
// number passed.
void CheckIdCardNumber(const QString& text, QString& message) {
  message.clear();
  const qsizetype len = text.size();
  if (len != 15 && len != 18) {
    message = QStringLiteral("身份证号不是15位或18位(%1, 实际位数:%2)").arg(text).arg(len);
    return;
  }
  QString yearText, monthText, dayText;
  if (len == 18) {
    // Digits only: a number check by conversion would also take signs, blanks and exponents.
    const QChar last = text.at(17);
    if (!IsAllDigits(text.left(17)) || !(IsAllDigits(QString(last)) || last == u'X' || last == u'x')) {
      message = QStringLiteral("身份证号码无效:18位证号的前17位必须是数字，第18位必须是数字或字母X");
      return;
    }
    const QString century = text.mid(6, 2);
    if (century != QLatin1String("18") && century != QLatin1String("19") && century != QLatin1String("20")) {
      message = QStringLiteral("身份证号码无效:18位证号的年份前两位必须在18-20之间(%1)").arg(century);
      return;
    }
    yearText = text.mid(6, 4);
    monthText = text.mid(10, 2);
    dayText = text.mid(12, 2);
  } else {
    if (!IsAllDigits(text)) {
      message = QStringLiteral("身份证号码无效:15位证号必须是纯数字");
      return;
    }
    // The 15-digit form has a two-digit year, read as 19xx: "850230" from position 6 gives 30
    // February 1985, refused because that month has 28 days.
    yearText = QStringLiteral("19") + text.mid(6, 2);
    monthText = text.mid(8, 2);
    dayText = text.mid(10, 2);
  }
  const int year = yearText.toInt();
  const int month = monthText.toInt();
  const int day = dayText.toInt();
  // Must come before the day check, which uses month - 1 as an index into monthDays.
  if (month < 1 || month > 12) {
    message = QStringLiteral("身份证号码无效:月份必须在01-12之间(%1)").arg(monthText);
    return;
  }
  // Century years are leap years only when divisible by 400: 2000 is, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int maxDay = month == 2 && leap ? 29 : monthDays[month - 1];
  if (day < 1 || day > maxDay) {
    message = QStringLiteral("身份证号码无效:日期无效,不能为零或超出当月最大值(%1)").arg(dayText);
    return;
  }
  // The 15-digit form has no check character. toUpper() lets a small x match the 'X' that
  // IdCardCheckChar returns, and that result cannot be null here because the first 17 characters
  // are known to be digits.
  if (len == 18 && text.at(17).toUpper() != IdCardCheckChar(text)) {
    message = QStringLiteral("身份证号码无效:校验位(第18位)错:(%1)").arg(text);
    return;
  }
}
