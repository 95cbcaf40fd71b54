#pragma once
// Package files made byte by byte for tests: a ZIP writer that can say anything a hostile archive
// says (any name bytes, attributes, flags, method, declared size), zlib streams around it, and the
// table of hostile packages the import must refuse, each with the reason the player shows. Header
// only, so that every test program that opens packages (the reader's, the player window's) uses the
// same table; link zlib and qov_packfile.
#include <zlib.h>

#include <algorithm>

#include <QByteArray>
#include <QList>
#include <QString>

#include "QovPacks.h"
#include "QovPacksImport.h"

namespace hostilepacks {

inline void Put16(QByteArray& b, quint32 v) {
  b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
inline void Put32(QByteArray& b, quint32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Put64(QByteArray& b, quint64 v) {
  Put32(b, quint32(v));
  Put32(b, quint32(v >> 32));
}

// Raw deflate (no header) of data followed by zeros more zero bytes, in pieces, so that a bomb of
// hundreds of megabytes costs a few hundred kilobytes of memory. A raw stream ends each megabyte of
// zeros with a full flush: the compressor then forgets what came before, every such piece
// compresses to the same bytes, and they are made once and repeated, so a bomb of a gigabyte takes
// no longer to make than one of a megabyte.
inline QByteArray RawDeflate(const QByteArray& data, qint64 zeros = 0, int windowBits = -15) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  QByteArray out, chunk(1 << 16, Qt::Uninitialized);
  const QByteArray zeroBlock(1 << 20, '\0');
  const auto feed = [&](const char* p, qint64 n, int flush) {
    const qsizetype before = out.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
    z.avail_in = uInt(n);
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_out = uInt(chunk.size());
      deflate(&z, flush);
      out.append(chunk.constData(), chunk.size() - qsizetype(z.avail_out));
    } while (z.avail_out == 0 || z.avail_in > 0);
    return out.mid(before);
  };
  const bool repeat = windowBits < 0 && zeros >= zeroBlock.size();
  feed(data.constData(), data.size(), repeat ? Z_FULL_FLUSH : Z_NO_FLUSH);
  qint64 left = zeros;
  if (repeat) {
    const QByteArray piece = feed(zeroBlock.constData(), zeroBlock.size(), Z_FULL_FLUSH);
    for (left -= zeroBlock.size(); left >= zeroBlock.size(); left -= zeroBlock.size()) out += piece;
  }
  for (; left > 0; left -= zeroBlock.size())
    feed(zeroBlock.constData(), std::min<qint64>(left, zeroBlock.size()), Z_NO_FLUSH);
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// A zlib stream (RFC 1950) of data and zeros more zero bytes.
inline QByteArray Zlib(const QByteArray& data, qint64 zeros = 0) {
  return RawDeflate(data, zeros, 15);
}

inline quint32 Crc(const QByteArray& data, qint64 zeros = 0) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.constData()), z_size_t(data.size()));
  // The zeros a megabyte at a time, joined without reading them again.
  const QByteArray zeroBlock(1 << 20, '\0');
  const uLong block =
      crc32_z(0L, reinterpret_cast<const Bytef*>(zeroBlock.constData()), z_size_t(zeroBlock.size()));
  qint64 left = zeros;
  for (; left >= zeroBlock.size(); left -= zeroBlock.size())
    crc = crc32_combine(crc, block, zeroBlock.size());
  if (left > 0) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(zeroBlock.constData()), z_size_t(left));
  return quint32(crc);
}

// One entry as the archive states it.
struct TZipEntry {
  QByteArray Name;
  QByteArray Data;
  qint64 Zeros = 0;         // zero bytes after Data (a bomb)
  quint16 Method = 8;       // 8 deflated here, 0 stored, anything else stored as it is
  quint16 Flags = 0;        // 0x0001 encrypted, 0x0800 UTF-8 name
  quint16 MadeBy = 0x0314;  // Unix
  quint32 External = 0100644u << 16;
  qint64 DeclaredSize = -1;  // the size the headers state; -1 the true one
};

inline TZipEntry Entry(const QByteArray& name, const QByteArray& data) {
  TZipEntry e;
  e.Name = name;
  e.Data = data;
  return e;
}

// A ZIP archive of the entries; wide64 writes the end records of ZIP64 (for more than 65,535).
inline QByteArray Zip(const QList<TZipEntry>& entries, bool wide64 = false) {
  QByteArray zip, central;
  for (const TZipEntry& e : entries) {
    const QByteArray packed = e.Method == 8 ? RawDeflate(e.Data, e.Zeros) : e.Data;
    const quint64 size = e.DeclaredSize >= 0 ? quint64(e.DeclaredSize) : quint64(e.Data.size() + e.Zeros);
    const quint32 crc = Crc(e.Data, e.Zeros);
    const quint32 offset = quint32(zip.size());
    const auto common = [&](QByteArray& b) {
      Put16(b, 20);
      Put16(b, e.Flags);
      Put16(b, e.Method);
      Put16(b, 0);       // time
      Put16(b, 0x5821);  // date
      Put32(b, crc);
      Put32(b, quint32(packed.size()));
      Put32(b, quint32(size));
      Put16(b, quint32(e.Name.size()));
      Put16(b, 0);
    };
    Put32(zip, 0x04034b50);
    common(zip);
    zip += e.Name;
    zip += packed;
    Put32(central, 0x02014b50);
    Put16(central, e.MadeBy);
    common(central);
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, e.External);
    Put32(central, offset);
    central += e.Name;
  }
  const quint64 cdOffset = quint64(zip.size()), count = quint64(entries.size());
  zip += central;
  if (wide64) {
    const quint64 end64 = quint64(zip.size());
    Put32(zip, 0x06064b50);
    Put64(zip, 44);
    Put16(zip, 45);
    Put16(zip, 45);
    Put32(zip, 0);
    Put32(zip, 0);
    Put64(zip, count);
    Put64(zip, count);
    Put64(zip, quint64(central.size()));
    Put64(zip, cdOffset);
    Put32(zip, 0x07064b50);
    Put32(zip, 0);
    Put64(zip, end64);
    Put32(zip, 1);
  }
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, wide64 ? 0xFFFF : quint32(count));
  Put16(zip, wide64 ? 0xFFFF : quint32(count));
  Put32(zip, quint32(central.size()));
  Put32(zip, wide64 ? 0xFFFFFFFFu : quint32(cdOffset));
  Put16(zip, 0);
  return zip;
}

// A small real PNG picture (2 x 2 pixels), for "a picture is not a package" and round trips.
inline QByteArray Png() {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&](const char* type, const QByteArray& data) {
    QByteArray body(type, 4);
    body += data;
    QByteArray length;
    Put32(length, quint32(data.size()));
    std::reverse(length.begin(), length.end());
    QByteArray crc;
    Put32(crc, quint32(crc32(0L, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    std::reverse(crc.begin(), crc.end());
    png += length + body + crc;
  };
  chunk("IHDR", QByteArray("\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0", 13));
  chunk("IDAT", Zlib(QByteArray("\0\xff\0\0\0\xff\0\0\0\0\xff\0\0\xff\xff", 15)));
  chunk("IEND", QByteArray());
  return png;
}

// A content description: the package root, and one resource row per (source ID, name).
inline QByteArray Info(const QList<QPair<qint64, QString>>& resources, bool withRoot = true) {
  QString rows;
  int id = 100;
  for (const auto& [source, name] : resources) {
    if (!rows.isEmpty()) rows += QLatin1Char(',');
    rows += QStringLiteral(R"({"ID":%1,"ParentID":1,"PreparingName":"%2","ResourceKind":40,"SOURCEID":%3})")
                .arg(++id)
                .arg(name)
                .arg(source);
  }
  const QString root =
      withRoot ? QStringLiteral(R"({"ID":1,"ParentID":0,"PreparingName":"有理数的加法","ResourceKind":1,)"
                                R"("PackType":0,"SubjectName":"数学","GradeName":"七年级","ClassHour":2})")
               : QString();
  return qovpacks::PacksInfoBytes(
      QStringLiteral(R"({"Result":true,"ErrorCode":"","Message":"","TaskList":[%1],)"
                     R"("PreparingList":[],"ResourceList":[%2],"ReferencesList":[]})")
          .arg(root, rows));
}

// The content of the packages below: one PDF (5001.pdf) and one picture (5002.png).
inline QByteArray StandardInfo() {
  return Info({{5001, QStringLiteral("课件.pdf")}, {5002, QStringLiteral("图片.png")}});
}

// A sound package of the standard content whose archive holds the given entries besides.
inline QByteArray PackWith(const QList<TZipEntry>& more, bool withInfo = true) {
  QList<TZipEntry> entries;
  if (withInfo) entries << Entry("PacksInfo.txt", StandardInfo());
  entries << Entry("5001.pdf", "%PDF-1.4 not much of a document") << Entry("5002.png", Png());
  entries += more;
  return Zlib(Zip(entries));
}

struct THostilePack {
  THostilePack(const char* what, QByteArray bytes, qovpacks::TImportStatus status, QString reason,
               QString fileBase = QString(), qint64 maxBytes = 0)
      : What(what),
        Bytes(std::move(bytes)),
        Status(status),
        Reason(std::move(reason)),
        FileBase(std::move(fileBase)),
        MaxBytes(maxBytes) {}
  const char* What;
  QByteArray Bytes;
  qovpacks::TImportStatus Status;
  QString Reason;
  QString FileBase;  // the package file's name without ".QovPacks"; empty: any short name
  qint64 MaxBytes;   // a lowered cap on what the import may write (TImportLimits::MaxBytes); 0: the default
};

// Every package the import must refuse, with its status and reason.
inline QList<THostilePack> HostilePacks() {
  using qovpacks::TImportStatus;
  const auto unsafe = [](const char* name) { return qovpacks::kReasonUnsafe + QString::fromUtf8(name); };
  const QByteArray good = Zip({Entry("PacksInfo.txt", StandardInfo()), Entry("5001.pdf", "%PDF-1.4 x")});
  const QByteArray goodPack = Zlib(good);
  QByteArray brokenAdler = goodPack;
  brokenAdler[brokenAdler.size() - 1] = char(brokenAdler[brokenAdler.size() - 1] ^ 0x01);

  TZipEntry link = Entry("5001.pdf", "../../../../../../etc/passwd");
  link.External = 0120777u << 16;
  link.Method = 0;
  TZipEntry folderByMode = Entry("5002.png", QByteArray());
  folderByMode.External = 0040755u << 16;
  TZipEntry folderByDos = Entry("5002.png", QByteArray());
  folderByDos.MadeBy = 0x0014;
  folderByDos.External = 0x10;
  TZipEntry encrypted = Entry("5003.txt", "secret");
  encrypted.Flags = 0x0001;
  TZipEntry bzip2 = Entry("5003.txt", "BZh91AY&SY");
  bzip2.Method = 12;
  TZipEntry device = Entry("5003.txt", QByteArray());
  device.External = 0020644u << 16;
  TZipEntry innerBomb = Entry("5001.pdf", "%PDF-1.4");
  innerBomb.Zeros = qint64(256) << 20;
  TZipEntry lying = Entry("5001.pdf", QByteArray(4000, 'x'));
  lying.DeclaredSize = 10;
  TZipEntry badCrc = Entry("5001.pdf", "%PDF-1.4 y");
  QByteArray crcZip = Zip({Entry("PacksInfo.txt", StandardInfo()), badCrc});
  crcZip[crcZip.indexOf("5001.pdf") - 16] ^= 0x01;      // the local header's CRC-32
  crcZip[crcZip.lastIndexOf("5001.pdf") - 30] ^= 0x01;  // and the directory's
  TZipEntry hugeInfo = Entry("PacksInfo.txt", StandardInfo());
  hugeInfo.Zeros = (qint64(64) << 20) + 1;
  // Within every cap, refused only for inflating far beyond what it was stored in.
  TZipEntry gigabyte = Entry("5001.pdf", "%PDF-1.4");
  gigabyte.Zeros = qint64(1) << 30;
  QList<TZipEntry> threeParts = {Entry("PacksInfo.txt", Info({{5001, QStringLiteral("a.pdf")},
                                                              {5002, QStringLiteral("b.png")},
                                                              {5003, QStringLiteral("c.txt")}}))};
  for (const char* name : {"5001.pdf", "5002.png", "5003.txt"}) {
    TZipEntry part = Entry(name, QByteArray());
    part.Zeros = qint64(12) << 20;
    threeParts << part;
  }

  QList<TZipEntry> many;
  many.reserve(70001);
  many << Entry("PacksInfo.txt", StandardInfo());
  for (int i = 0; i < 70000; ++i) {
    TZipEntry e = Entry(QByteArray::number(100000 + i) + ".txt", "x");
    e.Method = 0;
    many << e;
  }

  const auto envelope = [](const char* json) {
    return Zlib(Zip({Entry("PacksInfo.txt", qovpacks::PacksInfoBytes(QString::fromUtf8(json)))}));
  };

  return {
      {"a picture, not a package", Png(), TImportStatus::Refused, qovpacks::kReasonNotZlib},
      {"an empty file", QByteArray(), TImportStatus::Refused, qovpacks::kReasonNotZlib},
      {"a truncated stream", goodPack.left(goodPack.size() / 2), TImportStatus::Refused,
       qovpacks::kReasonNotZlib},
      {"bytes after the stream", goodPack + "PK", TImportStatus::Refused, qovpacks::kReasonNotZlib},
      {"a broken checksum of the stream", brokenAdler, TImportStatus::Refused, qovpacks::kReasonNotZlib},
      {"zlib of plain text", Zlib("只是一段文字，不是ZIP。"), TImportStatus::Refused,
       qovpacks::kReasonNotZip},
      {"a ZIP cut short", Zlib(good.left(good.size() - 10)), TImportStatus::Refused, qovpacks::kReasonNotZip},
      {"an entry that climbs out", PackWith({Entry("../evil", "x")}), TImportStatus::Refused,
       unsafe("../evil")},
      {"an absolute entry", PackWith({Entry("/abs", "x")}), TImportStatus::Refused, unsafe("/abs")},
      {"an entry in a folder", PackWith({Entry("a/b", "x")}), TImportStatus::Refused, unsafe("a/b")},
      {"an entry that climbs out the Windows way", PackWith({Entry("..\\evil", "x")}), TImportStatus::Refused,
       unsafe("..\\evil")},
      {"a drive name", PackWith({Entry("C:evil", "x")}), TImportStatus::Refused, unsafe("C:evil")},
      {"a NUL inside a name", PackWith({Entry(QByteArray("5003\0.txt", 9), "x")}), TImportStatus::Refused,
       unsafe("5003?.txt")},
      {"a control character in a name", PackWith({Entry("5003\x1b.txt", "x")}), TImportStatus::Refused,
       unsafe("5003?.txt")},
      {"the name ..", PackWith({Entry("..", "x")}), TImportStatus::Refused, unsafe("..")},
      {"a link to a file outside, then a file of its name",
       Zlib(Zip(
           {Entry("PacksInfo.txt", StandardInfo()), link, Entry("5001.pdf", "written through the link")})),
       TImportStatus::Refused, unsafe("5001.pdf")},
      {"a directory entry", PackWith({Entry("docs/", QByteArray())}), TImportStatus::Refused,
       unsafe("docs/")},
      {"a folder by its Unix mode", Zlib(Zip({Entry("PacksInfo.txt", StandardInfo()), folderByMode})),
       TImportStatus::Refused, unsafe("5002.png")},
      {"a folder by its DOS attribute", Zlib(Zip({Entry("PacksInfo.txt", StandardInfo()), folderByDos})),
       TImportStatus::Refused, unsafe("5002.png")},
      {"a device entry", PackWith({device}), TImportStatus::Refused, unsafe("5003.txt")},
      {"PacksInfo.txt twice", PackWith({Entry("PacksInfo.txt", Info({}))}), TImportStatus::Refused,
       unsafe("PacksInfo.txt")},
      {"the same resource twice", PackWith({Entry("5001.pdf", "again")}), TImportStatus::Refused,
       unsafe("5001.pdf")},
      {"an encrypted entry", PackWith({encrypted}), TImportStatus::Refused, unsafe("5003.txt")},
      {"method 12", PackWith({bzip2}), TImportStatus::Refused, unsafe("5003.txt")},
      {"70,000 entries", Zlib(Zip(many, true)), TImportStatus::Refused, qovpacks::kReasonTooLarge},
      {"a bomb in the stream, far above the cap", Zlib(good, qint64(256) << 20), TImportStatus::Refused,
       qovpacks::kReasonTooLarge, QString(), qint64(4) << 20},
      {"a bomb in an entry, far above the cap",
       Zlib(Zip({Entry("PacksInfo.txt", StandardInfo()), innerBomb})), TImportStatus::Refused,
       qovpacks::kReasonTooLarge, QString(), qint64(4) << 20},
      {"PacksInfo.txt above 64 MiB", Zlib(Zip({hugeInfo})), TImportStatus::Refused,
       qovpacks::kReasonTooLarge},
      {"a few kilobytes, a gigabyte in an entry",
       Zlib(Zip({Entry("PacksInfo.txt", StandardInfo()), gigabyte})), TImportStatus::Refused,
       qovpacks::kReasonTooLarge},
      {"a stream a hundred times its package", Zlib(good, qint64(32) << 20), TImportStatus::Refused,
       qovpacks::kReasonTooLarge},
      {"small files that together inflate too far", Zlib(Zip(threeParts)), TImportStatus::Refused,
       qovpacks::kReasonTooLarge},
      {"an entry longer than it says", Zlib(Zip({Entry("PacksInfo.txt", StandardInfo()), lying})),
       TImportStatus::Refused, qovpacks::kReasonNotZip},
      {"an entry whose CRC does not match", Zlib(crcZip), TImportStatus::Refused, qovpacks::kReasonNotZip},
      {"no PacksInfo.txt", PackWith({}, false), TImportStatus::Refused, qovpacks::kReasonNoInfo},
      {"PacksInfo.txt not JSON", Zlib(Zip({Entry("PacksInfo.txt", "<html>备课包</html>\r\n")})),
       TImportStatus::Refused, qovpacks::kReasonBadInfo},
      {"an empty TaskList",
       Zlib(Zip({Entry("PacksInfo.txt", Info({{5001, QStringLiteral("a.pdf")}}, false))})),
       TImportStatus::Refused, qovpacks::kReasonBadInfo},
      // The content's own refusal, in its own words (none, for a bare false result).
      {"a refused envelope",
       envelope(R"({"Result":true,"ErrorCode":"E42","Message":"无权访问","TaskList":[{"ID":1}]})"),
       TImportStatus::ContentRefused, QStringLiteral("无权访问")},
      {"a false result", envelope(R"({"Result":false,"ErrorCode":"","Message":"","TaskList":[{"ID":1}]})"),
       TImportStatus::ContentRefused, QString()},
      {"a base name of 51 characters", goodPack, TImportStatus::NameTooLong, qovpacks::kNameTooLong,
       QString(51, QChar(0x8BFE))},
  };
}

}  // namespace hostilepacks
