// The reader: checks every layer of a package file before anything of it is used, since a package
// file comes from outside (a stick, a mail) and its names become file names. The archive is read
// by our own code rather than a ZIP library so that every field is looked at: the raw bytes of a
// name (a library may hand back a name with a NUL turned into a blank), the attributes that make an
// entry a link or a folder, and sizes that are only believed once the data has produced them.
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

#include "AnsiCodec.h"
#include "QovPacks.h"
#include "QovPacksZip.h"
#include "TempFolder.h"

namespace qovpacks {

namespace zipread {

namespace {

// Returns false in each case, so a check can record its reason and give up in one statement;
// Detail is replaced too.
bool Fault(TFailure& failure, TFault fault, const QString& detail = QString()) {
  failure.Fault = fault;
  failure.Detail = detail;
  return false;
}

quint16 Le16(const uchar* p) {
  return quint16(p[0] | (p[1] << 8));
}
quint32 Le32(const uchar* p) {
  // The bytes are widened before the shift: as an int, a top byte of 0x80 or more shifted by 24
  // would reach the sign bit.
  return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
quint64 Le64(const uchar* p) {
  return quint64(Le32(p)) | (quint64(Le32(p + 4)) << 32);
}

// Exactly n bytes at the device's position, or false.
bool ReadExact(QIODevice& in, char* into, qint64 n) {
  // A device may hand over fewer bytes than asked for, so the loop goes on until n is used up. The
  // end of the data and a read error both give false.
  while (n > 0) {
    const qint64 got = in.read(into, n);
    if (got <= 0) return false;
    into += got;
    n -= got;
  }
  return true;
}

bool ReadAt(QIODevice& in, quint64 at, QByteArray& into, qint64 n) {
  // The start is checked first so that size minus at cannot wrap; at + n could, with an offset
  // taken from the file. With 100 bytes, at 90 and n 20, 20 is more than the 10 left and nothing
  // is read. The buffer is sized only after this.
  if (at > quint64(in.size()) || quint64(n) > quint64(in.size()) - at || !in.seek(qint64(at))) return false;
  into.resize(qsizetype(n));
  return ReadExact(in, into.data(), n);
}

const uchar* U(const QByteArray& b, qsizetype at = 0) {
  return reinterpret_cast<const uchar*>(b.constData()) + at;
}

// A name as the reason shows it: control characters would garble a message box.
QString Shown(const QString& name) {
  QString s = name;
  for (QChar& c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
  return s;
}

// The name of an entry when it is one plain file name, else empty.
QString PlainName(const QByteArray& raw, bool utf8, QString* shown) {
  QString name;
  bool ascii = true;
  for (char c : raw) ascii = ascii && uchar(c) < 0x80;
  if (ascii) {
    name = QString::fromLatin1(raw);
  } else if (utf8) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    name = decode(raw);
    if (decode.hasError()) {
      *shown = Shown(QString::fromUtf8(raw));
      return QString();
    }
  } else {
    // Without the UTF-8 flag a name is in the system's code page, as the Windows tools write it.
    name = Ansi::ToUnicode(raw);
  }
  *shown = Shown(name);
  // "." and ".." hold none of the characters refused below, so they need a test of their own. The
  // length counts raw bytes.
  if (raw.isEmpty() || raw.size() > 255 || name == QLatin1String(".") || name == QLatin1String(".."))
    return QString();
  for (char c : raw) {
    const uchar u = uchar(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') return QString();
  }
  // The same once decoded: C1 controls, and separators or colons a code page may have produced.
  for (QChar c : name) {
    if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
        c == QLatin1Char(':'))
      return QString();
  }
  return name;
}

// The signatures are compared after Le32, so they read in reverse of the file's byte order:
// 0x04034b50 is the bytes 50 4B 03 04.
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kEnd64Signature = 0x06064b50;
constexpr quint32 kEnd64LocatorSignature = 0x07064b50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kLocalSize = 30;

}  // namespace

// Takes the device from its present position to its end as exactly one zlib stream. A false from
// out stops the work and leaves failure as it is, so the sink has to set the reason itself. Pieces
// are handed on before the checksum at the end is seen, so the output counts only after true.
bool InflateZlib(QIODevice& in, const TSink& out, TFailure& failure) {
  QByteArray input(kChunk, Qt::Uninitialized), output(kChunk, Qt::Uninitialized);
  char head[2];
  if (in.read(head, 2) != 2) return Fault(failure, TFault::NotZlib);
  // RFC 1950: deflate with a window of at most 32 KiB, the check bits right, no preset dictionary.
  const uchar cmf = uchar(head[0]), flg = uchar(head[1]);
  // The usual start 78 9C passes: the low half of 0x78 is 8, the high half 7, 0x789C is 30876 = 31
  // * 996, and bit 0x20 of 0x9C is clear.
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20))
    return Fault(failure, TFault::NotZlib);
  z_stream z{};
  // With 15 zlib expects its own header and trailer, so inflate also compares the Adler-32
  // checksum and reports a mismatch as an error.
  if (inflateInit2(&z, 15) != Z_OK) return Fault(failure, TFault::Io, QStringLiteral("zlib"));
  const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  // The two bytes tested above are already gone from the device, so they go back in as the first
  // input; got of 2 makes the first round skip the read.
  memcpy(input.data(), head, 2);
  qint64 got = 2;
  int code = Z_OK;
  for (;;) {
    if (got == 0) {
      got = in.read(input.data(), input.size());
      if (got < 0) return Fault(failure, TFault::Io, in.errorString());
      if (got == 0) return Fault(failure, TFault::NotZlib);  // the stream ends before its end
    }
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = uInt(got);
    do {
      // One piece of input can give more than one buffer of output, so the call is repeated while
      // the buffer comes back full. If the output ended exactly at the buffer's end, the next call
      // may give Z_BUF_ERROR with nothing produced; that is no fault and only ends this loop.
      z.next_out = reinterpret_cast<Bytef*>(output.data());
      z.avail_out = uInt(output.size());
      code = inflate(&z, Z_NO_FLUSH);
      if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) return Fault(failure, TFault::NotZlib);
      const qsizetype produced = output.size() - qsizetype(z.avail_out);
      if (produced > 0 && !out(output.constData(), produced)) return false;
    } while (z.avail_out == 0 && code != Z_STREAM_END);
    got = 0;
    if (code == Z_STREAM_END) {
      char extra;
      if (z.avail_in > 0 || in.read(&extra, 1) != 0) return Fault(failure, TFault::NotZlib);
      return true;
    }
  }
}

// Works from the back: the end record, the ZIP64 records where needed, then the directory entry by
// entry. After false, entries may still hold those accepted before the fault, so it is of use only
// after true.
bool ReadDirectory(QIODevice& zip, int maxEntries, QList<TEntry>& entries, TFailure& failure) {
  entries.clear();
  const qint64 size = zip.size();
  if (size < kEndSize) return Fault(failure, TFault::NotZip);
  // The end record is the last one whose comment reaches exactly to the end of the file.
  const qint64 tailSize = std::min<qint64>(size, kEndSize + 0xFFFF);
  QByteArray tail;
  if (!ReadAt(zip, quint64(size - tailSize), tail, tailSize)) return Fault(failure, TFault::NotZip);
  qint64 end = -1;
  // Without an archive comment the first try hits: i is tailSize - 22, the length is 0 and the sum
  // is tailSize. Signature bytes whose length field does not lead to the end are passed over.
  for (qint64 i = tailSize - kEndSize; i >= 0; --i) {
    if (Le32(U(tail, i)) == kEndSignature && i + kEndSize + Le16(U(tail, i + 20)) == tailSize) {
      end = i;
      break;
    }
  }
  if (end < 0) return Fault(failure, TFault::NotZip);
  const uchar* e = U(tail, end);
  const quint64 endAt = quint64(size - tailSize + end);
  if (Le16(e + 4) != 0 || Le16(e + 6) != 0 || Le16(e + 8) != Le16(e + 10))
    return Fault(failure, TFault::NotZip);
  quint64 count = Le16(e + 10), cdSize = Le32(e + 12), cdOffset = Le32(e + 16);
  quint64 cdLimit = endAt;  // the directory ends where the records after it begin
  // One field at its maximum is enough to send the reader to the ZIP64 record, and then all three
  // values come from there, also those that would have fitted.
  if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) {
    QByteArray locator, end64;
    if (endAt < 20 || !ReadAt(zip, endAt - 20, locator, 20) || Le32(U(locator)) != kEnd64LocatorSignature ||
        Le32(U(locator, 4)) != 0 || Le32(U(locator, 16)) > 1)
      return Fault(failure, TFault::NotZip);
    const quint64 at = Le64(U(locator, 8));
    if (at > endAt - 20 || !ReadAt(zip, at, end64, 56) || Le32(U(end64)) != kEnd64Signature ||
        Le32(U(end64, 16)) != 0 || Le32(U(end64, 20)) != 0 || Le64(U(end64, 24)) != Le64(U(end64, 32)))
      return Fault(failure, TFault::NotZip);
    count = Le64(U(end64, 32));
    cdSize = Le64(U(end64, 40));
    cdOffset = Le64(U(end64, 48));
    cdLimit = at;
  }
  // Comes before entries.reserve, because a ZIP64 count has 64 bits and would otherwise set the
  // size of an allocation.
  if (count > quint64(maxEntries)) return Fault(failure, TFault::TooLarge);
  // The directory has to fill the gap up to the next record exactly: at offset 1000 with a limit
  // of 1200, only a size of 200 passes. The order of the two tests keeps the subtraction from
  // wrapping.
  if (cdOffset > cdLimit || cdSize != cdLimit - cdOffset) return Fault(failure, TFault::NotZip);
  if (!zip.seek(qint64(cdOffset))) return Fault(failure, TFault::NotZip);
  QSet<QByteArray> seen;
  QByteArray fixed(kCentralSize, Qt::Uninitialized), variable;
  quint64 consumed = 0;
  entries.reserve(qsizetype(count));
  for (quint64 i = 0; i < count; ++i) {
    if (cdSize - consumed < quint64(kCentralSize) || !ReadExact(zip, fixed.data(), kCentralSize))
      return Fault(failure, TFault::NotZip);
    const uchar* c = U(fixed);
    if (Le32(c) != kCentralSignature) return Fault(failure, TFault::NotZip);
    const qint64 nameSize = Le16(c + 28), extraSize = Le16(c + 30), commentSize = Le16(c + 32);
    const qint64 rest = nameSize + extraSize + commentSize;
    consumed += quint64(kCentralSize);
    if (cdSize - consumed < quint64(rest)) return Fault(failure, TFault::NotZip);
    variable.resize(qsizetype(rest));
    if (!ReadExact(zip, variable.data(), rest)) return Fault(failure, TFault::NotZip);
    consumed += quint64(rest);
    TEntry entry;
    entry.Flags = Le16(c + 8);
    entry.Method = Le16(c + 10);
    entry.Crc = Le32(c + 16);
    entry.Packed = Le32(c + 20);
    entry.Size = Le32(c + 24);
    entry.Offset = Le32(c + 42);
    if (Le16(c + 34) != 0) return Fault(failure, TFault::NotZip);  // an entry on another disk
    // The ZIP64 extra field holds, in this order, each of the three that the fixed part leaves at
    // its maximum.
    quint64* wide[] = {&entry.Size, &entry.Packed, &entry.Offset};
    // Noted before the loop below replaces the values. A field at its maximum without a ZIP64
    // extra field is refused afterwards, so the marker does not pass as a real size or offset.
    const bool needsWide =
        entry.Size == 0xFFFFFFFFu || entry.Packed == 0xFFFFFFFFu || entry.Offset == 0xFFFFFFFFu;
    bool sawWide = false;
    // Each extra field is a tag, a length and that many bytes. Take a name of 10 bytes, 20 of
    // extra data, and Size and Packed at their maximum: a ZIP64 field of length 16 starts at 10,
    // Size is read at 14, Packed at 22, and x moves to 30, the end. A length of 0 still moves x by
    // 4, so the loop ends.
    for (qint64 x = nameSize; x + 4 <= nameSize + extraSize;) {
      const quint16 tag = Le16(U(variable, x)), length = Le16(U(variable, x + 2));
      if (x + 4 + length > nameSize + extraSize) return Fault(failure, TFault::NotZip);
      if (tag == 0x0001 && !sawWide) {
        sawWide = true;
        qint64 at = x + 4;
        for (quint64* field : wide) {
          if (*field != 0xFFFFFFFFu) continue;
          if (at + 8 > x + 4 + length) return Fault(failure, TFault::NotZip);
          *field = Le64(U(variable, at));
          at += 8;
        }
      }
      x += 4 + length;
    }
    if (needsWide && !sawWide) return Fault(failure, TFault::NotZip);
    entry.Raw = variable.left(qsizetype(nameSize));
    QString shown;
    entry.Name = PlainName(entry.Raw, entry.Flags & 0x0800, &shown);
    if (entry.Name.isEmpty()) return Fault(failure, TFault::Unsafe, shown);
    // Unix tools keep the file type in the upper half of the external attributes; DOS tools mark a
    // folder in the lower byte.
    const quint32 external = Le32(c + 38);
    const quint32 type = (external >> 16) & 0170000;
    // Applies to entries made on Unix (3). A type of 0 means none was recorded and passes;
    // otherwise only a regular file does. A link with mode 0120777 gives the type 0120000 and is
    // refused.
    if ((Le16(c + 4) >> 8) == 3 && type != 0 && type != 0100000) return Fault(failure, TFault::Unsafe, shown);
    if (external & 0x10) return Fault(failure, TFault::Unsafe, shown);
    if (seen.contains(entry.Raw)) return Fault(failure, TFault::Unsafe, shown);
    seen.insert(entry.Raw);
    // Traditional or strong encryption, or an encrypted directory: nothing here can be checked.
    if (entry.Flags & (0x0001 | 0x0040 | 0x2000)) return Fault(failure, TFault::Unsafe, shown);
    if (entry.Method != 0 && entry.Method != 8) return Fault(failure, TFault::Unsafe, shown);
    if (entry.Method == 0 && entry.Packed != entry.Size) return Fault(failure, TFault::NotZip);
    // A local header lies before the directory; DataLimit carries the same border to
    // ReadEntryData, so that an entry's data cannot run into the directory.
    if (entry.Offset >= cdOffset) return Fault(failure, TFault::NotZip);
    entry.DataLimit = cdOffset;
    entries.append(std::move(entry));
  }
  if (consumed != cdSize) return Fault(failure, TFault::NotZip);
  return true;
}

// Seeks for itself, so entries can be read in any order. The sink receives data before size and
// checksum are known to be right, so what it has stored counts only after true.
bool ReadEntryData(QIODevice& zip, const TEntry& entry, const TSink& out, TFailure& failure) {
  QByteArray local;
  if (!ReadAt(zip, entry.Offset, local, kLocalSize) || Le32(U(local)) != kLocalSignature)
    return Fault(failure, TFault::NotZip);
  // The extra data may have another length here than in the directory, so this one decides where
  // the data starts. Sizes and checksum come from the directory, so an archive that writes them
  // behind the data can be read too.
  const qint64 nameSize = Le16(U(local, 26)), extraSize = Le16(U(local, 28));
  QByteArray name;
  if (!ReadAt(zip, entry.Offset + quint64(kLocalSize), name, nameSize) || name != entry.Raw)
    return Fault(failure, TFault::NotZip);
  const quint64 start = entry.Offset + quint64(kLocalSize + nameSize + extraSize);
  const quint64 limit = std::min<quint64>(quint64(zip.size()), entry.DataLimit);
  if (start > limit || entry.Packed > limit - start || !zip.seek(qint64(start)))
    return Fault(failure, TFault::NotZip);
  QByteArray input(qsizetype(std::min<quint64>(quint64(kChunk), std::max<quint64>(entry.Packed, 1))),
                   Qt::Uninitialized);
  quint64 left = entry.Packed, produced = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto give = [&](const char* data, qsizetype n) {
    // Tested before the sink sees the piece, so it gets no more than Size bytes in all: with Size
    // 10 and 8 given, a piece of 3 is refused whole.
    if (quint64(n) > entry.Size - produced) return Fault(failure, TFault::NotZip);
    produced += quint64(n);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), z_size_t(n));
    return out(data, n);
  };
  if (entry.Method == 0) {
    while (left > 0) {
      const qint64 n = qint64(std::min<quint64>(left, quint64(input.size())));
      if (!ReadExact(zip, input.data(), n)) return Fault(failure, TFault::NotZip);
      left -= quint64(n);
      if (!give(input.constData(), qsizetype(n))) return false;
    }
  } else {
    z_stream z{};
    // The minus sign asks for bare deflate data, as ZIP stores it, without zlib's header and
    // checksum; the CRC is therefore kept in give.
    if (inflateInit2(&z, -15) != Z_OK) return Fault(failure, TFault::Io, QStringLiteral("zlib"));
    const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    QByteArray output(kChunk, Qt::Uninitialized);
    int code = Z_OK;
    while (code != Z_STREAM_END) {
      if (z.avail_in == 0) {
        if (left == 0) return Fault(failure, TFault::NotZip);  // the data ends before its stream
        const qint64 n = qint64(std::min<quint64>(left, quint64(input.size())));
        if (!ReadExact(zip, input.data(), n)) return Fault(failure, TFault::NotZip);
        left -= quint64(n);
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = uInt(n);
      }
      z.next_out = reinterpret_cast<Bytef*>(output.data());
      z.avail_out = uInt(output.size());
      code = inflate(&z, Z_NO_FLUSH);
      if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) return Fault(failure, TFault::NotZip);
      const qsizetype n = output.size() - qsizetype(z.avail_out);
      if (n > 0 && !give(output.constData(), n)) return false;
      if (code == Z_BUF_ERROR && z.avail_in > 0) return Fault(failure, TFault::NotZip);
    }
    if (z.avail_in > 0 || left > 0) return Fault(failure, TFault::NotZip);
  }
  // give stops only too much data, so too little is found here, together with a wrong CRC.
  if (produced != entry.Size || quint32(crc) != entry.Crc) return Fault(failure, TFault::NotZip);
  return true;
}

}  // namespace zipread

namespace {

const QString kNotAPackage = QStringLiteral("不是有效的备课包文件。");

bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

QString Why(const zipread::TFailure& f) {
  switch (f.Fault) {
    case zipread::TFault::NotZlib:
      return kNotAPackage + QStringLiteral("（数据已损坏或不完整）");
    case zipread::TFault::NotZip:
      return kNotAPackage + QStringLiteral("（内容不是有效的ZIP文件）");
    case zipread::TFault::Unsafe:
      return kNotAPackage + QStringLiteral("（文件名不合法：%1）").arg(f.Detail);
    case zipread::TFault::TooLarge:
      return kNotAPackage + QStringLiteral("（内容过大）");
    case zipread::TFault::Io:
      // A failed read or write says nothing about the package, so its text stands without the
      // words that call the file invalid.
      return f.Detail;
    case zipread::TFault::None:
      break;
  }
  return kNotAPackage;
}

// Inflates the package in into out, at most limit bytes.
bool InflateInto(QIODevice& in, QIODevice& out, qint64 limit, QString* error) {
  zipread::TFailure failure;
  qint64 written = 0;
  const auto sink = [&](const char* data, qsizetype n) {
    // Counted before the write, so out does not grow past limit: with a limit of 100 and 90
    // written, a piece of 20 is refused whole.
    written += n;
    if (written > limit) return zipread::Fault(failure, zipread::TFault::TooLarge);
    if (out.write(data, n) != n) return zipread::Fault(failure, zipread::TFault::Io, out.errorString());
    return true;
  };
  return zipread::InflateZlib(in, sink, failure) || Fail(error, Why(failure));
}

// The directory of a package archive, with its "PacksInfo.txt" and every entry within the limits.
bool PackDirectory(QIODevice& zip, const TPackLimits& limits, QList<zipread::TEntry>& entries,
                   QString* error) {
  zipread::TFailure failure;
  if (!zipread::ReadDirectory(zip, limits.MaxEntries, entries, failure)) return Fail(error, Why(failure));
  if (entries.isEmpty()) return Fail(error, kNotAPackage);
  bool info = false;
  for (const zipread::TEntry& e : entries) {
    info = info || e.Name == kInfoEntry;
    // Tests the size the directory claims; that is enough, since ReadEntryData lets no entry
    // produce more.
    if (e.Size > quint64(limits.MaxEntryBytes))
      return Fail(error, kNotAPackage + QStringLiteral("（内容过大）"));
  }
  if (!info) return Fail(error, kNotAPackage + QStringLiteral("（缺少 %1）").arg(kInfoEntry));
  return true;
}

}  // namespace

bool ReadPackBytes(const QByteArray& bytes, TPackContents& contents, QString* error,
                   const TPackLimits& limits) {
  QByteArray archive;
  {
    QBuffer in(const_cast<QByteArray*>(&bytes));
    QBuffer out(&archive);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    if (!InflateInto(in, out, limits.MaxArchiveBytes, error)) return false;
  }
  QBuffer zip(&archive);
  zip.open(QIODevice::ReadOnly);
  QList<zipread::TEntry> entries;
  if (!PackDirectory(zip, limits, entries, error)) return false;
  // Filled aside and moved into contents at the end, so a package that fails halfway leaves the
  // caller's contents as it was.
  TPackContents read;
  for (const zipread::TEntry& e : entries) {
    QByteArray data;
    data.reserve(qsizetype(e.Size));
    zipread::TFailure failure;
    const auto sink = [&](const char* d, qsizetype n) {
      data.append(d, n);
      return true;
    };
    if (!zipread::ReadEntryData(zip, e, sink, failure)) return Fail(error, Why(failure));
    read.Names << e.Name;
    read.Files.insert(e.Name, data);
  }
  read.InfoText = PacksInfoText(read.Files.value(kInfoEntry));
  contents = std::move(read);
  return true;
}

bool ReadPackFile(const QString& path, TPackContents& contents, QString* error, const TPackLimits& limits) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return Fail(error, QStringLiteral("无法打开 %1：%2").arg(path, f.errorString()));
  // Stops an oversized file before readAll brings it into memory; InflateInto applies the same
  // limit to the inflated bytes.
  if (f.size() > limits.MaxArchiveBytes) return Fail(error, kNotAPackage + QStringLiteral("（内容过大）"));
  return ReadPackBytes(f.readAll(), contents, error, limits);
}

bool ExtractPackFile(const QString& path, const QString& folder, QStringList* names, QString* error,
                     const TPackLimits& limits) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly))
    return Fail(error, QStringLiteral("无法打开 %1：%2").arg(path, in.errorString()));
  const QString root = QovTempRoot();
  if (root.isEmpty()) return Fail(error, QStringLiteral("临时文件夹不可用。"));
  // The inflated archive goes to disk instead of memory and is deleted when this object goes out
  // of scope.
  QTemporaryFile archive(root + QStringLiteral("/packfile-XXXXXX.zip"));
  if (!archive.open()) return Fail(error, archive.errorString());
  if (!InflateInto(in, archive, limits.MaxArchiveBytes, error) || !archive.flush()) return false;
  QList<zipread::TEntry> entries;
  if (!PackDirectory(archive, limits, entries, error)) return false;
  QStringList extracted;
  const QDir target(folder);
  bool ok = true;
  for (const zipread::TEntry& e : entries) {
    // PlainName has let no separator through, so the path stays directly inside folder, which must
    // exist already.
    QFile out(target.filePath(e.Name));
    // NewOnly: an entry never replaces or follows anything already there.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      ok = Fail(error, QStringLiteral("无法写入 %1：%2").arg(out.fileName(), out.errorString()));
      break;
    }
    zipread::TFailure failure;
    const auto sink = [&](const char* d, qsizetype n) {
      return out.write(d, n) == n || zipread::Fault(failure, zipread::TFault::Io, out.errorString());
    };
    // The flush brings out write errors that buffering held back. It runs only after the entry has
    // passed, so failure is then still None, which is how the next line tells the two cases apart.
    if (!zipread::ReadEntryData(archive, e, sink, failure) || !out.flush()) {
      ok = Fail(error, failure.Fault == zipread::TFault::None ? out.errorString() : Why(failure));
      break;
    }
    extracted << e.Name;
  }
  // Also reached after a failure: the list then holds the entries finished before it, not the one
  // that failed. Earlier returns leave names untouched.
  if (names) *names = extracted;
  return ok;
}

}  // namespace qovpacks
