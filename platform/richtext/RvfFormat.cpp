/*
 * Turns a lesson document model into one byte string and back. Write builds the body first,
 * because the header in front of it holds the body's length and CRC-32. Read checks the magic,
 * version, length and checksum in that order; then a Parser pulls the fields from a bounds-checked
 * Reader in the order in which the Writer put them. Style and picture tables precede the blocks,
 * so that references into them can be checked as they are read. The first error sticks in the
 * Reader and ends the parsing loops, and the caller's document is assigned only once parsing and
 * picture decoding have passed.
 */
#include "RvfFormat.h"

#include <zlib.h>

#include <QBuffer>
#include <QImageReader>
#include <cstring>

#include "RvMessages.h"

namespace rvf {
namespace {

// Appends fields without tags or padding. The record methods mirror those of Parser field by
// field; a change to one side alone shifts whatever is read after it.
class Writer {
 public:
  QByteArray out;
  void U8(quint8 v) { out.append(char(v)); }
  void U16(quint16 v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  // The bytes are picked out by shifting, low byte first, so the file does not depend on the byte
  // order of the machine: 0x01020304 goes out as 04 03 02 01.
  void U32(quint32 v) {
    char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
  }
  void I32(qint32 v) { U32(quint32(v)); }
  void Bytes(const QByteArray& b) {
    U32(quint32(b.size()));
    out.append(b);
  }
  // The length prefix counts UTF-8 bytes, not characters, so a single "é" is stored with length 2.
  void Str(const QString& s) { Bytes(s.toUtf8()); }

  void TextStyleRec(const TextStyle& s) {
    Str(s.name);
    Str(s.font);
    I32(s.halfPoints);
    U32(s.flags);
    U32(s.color);
    U32(s.back);
  }
  void ParaStyleRec(const ParaStyle& s) {
    Str(s.name);
    U8(s.align);
    for (qint32 v : {s.leftIndent, s.rightIndent, s.firstIndent, s.spaceBefore, s.spaceAfter}) I32(v);
    U8(s.borderStyle);
    U8(s.borderSides);
    for (qint32 v : s.borderOffsets) I32(v);
    U32(s.back);
    I32(s.backOffset);
    U32(s.flags);
  }
  void Blocks(const QVector<Block>& blocks) {
    U32(quint32(blocks.size()));
    for (const Block& b : blocks) {
      U8(b.kind);
      if (b.kind == Block::TableBlock && b.table)
        TableRec(*b.table);
      else
        ParaRec(b.para);
    }
  }
  void ParaRec(const Paragraph& p) {
    U32(p.style);
    U8(p.flags);
    // The name is there only when its bit is set. The flags byte has to come first, since the
    // parser decides by the same bit whether to read a name.
    if (p.flags & piCheckpoint) Str(p.checkpoint);
    I32(p.listId);
    U8(p.listStyle);
    U8(p.listLevel);
    U32(quint32(p.runs.size()));
    for (const Run& r : p.runs) {
      U8(r.kind);
      U32(r.style);
      if (r.kind == Run::Image) {
        U32(r.picture);
        I32(r.width);
        I32(r.height);
      } else {
        Str(r.text);
      }
      Str(r.tag);
    }
  }
  void TableRec(const Table& t) {
    U32(t.rows);
    U32(t.cols);
    I32(t.border);
    U32(t.borderColor);
    I32(t.padding);
    I32(t.spacing);
    U32(t.back);
    // Each cell carries its own position and span, and positions merged into another cell have no
    // record: a 2 x 2 table with its top row merged writes 3 cells.
    U32(quint32(t.cells.size()));
    for (const Cell& c : t.cells) {
      U32(c.row);
      U32(c.col);
      U32(c.rowSpan);
      U32(c.colSpan);
      U32(c.back);
      U32(c.borderColor);
      I32(c.borderWidth);
      Blocks(c.blocks);
    }
  }
};

// Bounds-checked reader: every failure sets `error` once and makes later reads return zeros.
class Reader {
 public:
  Reader(const char* p, qsizetype n) : p_(p), n_(n) {}
  QString error;
  bool ok() const { return error.isEmpty(); }
  qsizetype left() const { return n_ - pos_; }
  // `why` must not be empty, because ok() judges by the text. The first reason is kept, so checks
  // that trip over the zeros of a failed read do not hide it.
  void Fail(const QString& why) {
    if (error.isEmpty()) error = why;
  }
  quint8 U8() {
    if (!Need(1)) return 0;
    return quint8(p_[pos_++]);
  }
  quint32 U32() {
    if (!Need(4)) return 0;
    // Read through uchar because plain char may be signed: a byte 0xFF would then widen to
    // 0xFFFFFFFF and spoil the higher bytes.
    const auto* b = reinterpret_cast<const uchar*>(p_ + pos_);
    pos_ += 4;
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
  }
  qint32 I32() { return qint32(U32()); }
  QByteArray Bytes() {
    const quint32 n = U32();
    // After a failed length n is 0, yet Need still refuses, since it looks at the error state
    // before the size.
    if (!Need(n)) return {};
    QByteArray b(p_ + pos_, qsizetype(n));
    pos_ += n;
    return b;
  }
  QString Str() {
    const quint32 n = U32();
    if (!Need(n)) return {};
    QString s = QString::fromUtf8(p_ + pos_, qsizetype(n));
    pos_ += n;
    return s;
  }
  // A count of records that each take at least `minSize` bytes: refuses counts the rest of the
  // file cannot hold, so that a declared size never drives an allocation.
  quint32 Count(int minSize) {
    // With 100 bytes left and a minimum of 24, a count of 4 passes (96) and 5 fails (120). The
    // product is taken in 64 bits, so a huge count cannot wrap round to a small one.
    const quint32 n = U32();
    if (ok() && qint64(n) * minSize > left()) Fail(rvmsg::Truncated());
    return ok() ? n : 0;
  }

 private:
  bool Need(qint64 n) {
    if (!ok()) return false;
    if (n > left()) {
      Fail(rvmsg::Truncated());
      return false;
    }
    return true;
  }
  const char* p_;
  qsizetype n_;
  qsizetype pos_ = 0;
};

// Fills `d` as it reads, so `d` is left partly filled when an error stops it; Read passes a local
// document for that reason.
class Parser {
 public:
  Parser(Reader& r, Document& d) : r_(r), d_(d) {}

  void Run() {
    d_.background = r_.U32();
    d_.layout.units = r_.U8();
    d_.layout.marginsInMm = r_.U8();
    for (qint32& m : d_.layout.margins) m = r_.I32();
    if (d_.layout.units > uTwips || d_.layout.marginsInMm > 1) r_.Fail(rvmsg::BadStructure());
    for (qint32 m : d_.layout.margins)
      if (m < 0 || m > 100000) r_.Fail(rvmsg::TooLarge());

    // 24 is the smallest record: two empty strings of 4 bytes each and four 32-bit values.
    const quint32 nText = r_.Count(24);
    for (quint32 i = 0; i < nText && r_.ok(); ++i) {
      TextStyle s;
      s.name = r_.Str();
      s.font = r_.Str();
      s.halfPoints = r_.I32();
      s.flags = r_.U32();
      s.color = r_.U32();
      s.back = r_.U32();
      if (s.halfPoints < 2 || s.halfPoints > 3276) r_.Fail(rvmsg::TooLarge());
      // Unknown bits are refused rather than dropped, so a new flag needs its place in
      // kTextFlagsKnown before files that use it can load.
      if (s.flags & ~kTextFlagsKnown) r_.Fail(rvmsg::BadStructure());
      d_.textStyles.append(s);
    }
    const quint32 nPara = r_.Count(49);
    for (quint32 i = 0; i < nPara && r_.ok(); ++i) {
      ParaStyle s;
      s.name = r_.Str();
      s.align = r_.U8();
      for (qint32* v : {&s.leftIndent, &s.rightIndent, &s.firstIndent, &s.spaceBefore, &s.spaceAfter}) {
        *v = r_.I32();
        if (*v < -100000 || *v > 100000) r_.Fail(rvmsg::TooLarge());
      }
      s.borderStyle = r_.U8();
      s.borderSides = r_.U8();
      for (qint32& v : s.borderOffsets) v = r_.I32();
      s.back = r_.U32();
      s.backOffset = r_.I32();
      s.flags = r_.U32();
      if (s.align > alJustify || s.borderStyle > 1 || s.borderSides > 15 || (s.flags & ~kParaFlagsKnown))
        r_.Fail(rvmsg::BadStructure());
      d_.paraStyles.append(s);
    }
    // Neither table may be empty: TRvDocument takes the default font from text style 0, and each
    // paragraph needs a valid style index.
    if (r_.ok() && (d_.textStyles.isEmpty() || d_.paraStyles.isEmpty())) r_.Fail(rvmsg::BadStructure());

    const quint32 nPic = r_.Count(8);
    for (quint32 i = 0; i < nPic && r_.ok(); ++i) {
      Picture p;
      p.className = r_.Str();
      p.data = r_.Bytes();
      // Only the class name is judged here. Whether the bytes agree with it is left to
      // DecodePicture.
      if (r_.ok() && p.className != QLatin1String(kGifClass) && p.className != QLatin1String(kPngClass) &&
          p.className != QLatin1String(kPngOldClass))
        r_.Fail(rvmsg::BadPicture());
      d_.pictures.append(p);
    }
    Blocks(d_.blocks, 0);
    if (r_.ok() && d_.blocks.isEmpty()) r_.Fail(rvmsg::BadStructure());
    if (r_.ok() && r_.left() != 0) r_.Fail(rvmsg::BadStructure());
  }

 private:
  void Blocks(QVector<Block>& out, int depth) {
    // Bounds the recursion. The document's blocks are depth 0 and each table adds one, so cells of
    // an eighth nested table are still read and those of a ninth are refused.
    if (depth > kMaxNesting) {
      r_.Fail(rvmsg::TooLarge());
      return;
    }
    const quint32 n = r_.Count(1);
    for (quint32 i = 0; i < n && r_.ok(); ++i) {
      Block b;
      b.kind = Block::Kind(r_.U8());
      if (b.kind == Block::Para) {
        Para(b.para);
      } else if (b.kind == Block::TableBlock) {
        b.table = std::make_shared<Table>();
        TableRec(*b.table, depth);
      } else {
        r_.Fail(rvmsg::BadStructure());
      }
      out.append(std::move(b));
    }
  }

  void Para(Paragraph& p) {
    p.style = r_.U32();
    p.flags = r_.U8();
    if (p.flags & piCheckpoint) p.checkpoint = r_.Str();
    p.listId = r_.I32();
    p.listStyle = r_.U8();
    p.listLevel = r_.U8();
    if (!r_.ok()) return;
    if (p.style >= quint32(d_.paraStyles.size())) r_.Fail(rvmsg::BadReference());
    // 7 covers the three ParaItemFlag bits (1 + 2 + 4), and a list ID of -1 means no list.
    if ((p.flags & ~7) || p.listId < -1 || p.listStyle > 8 || p.listLevel > 20)
      r_.Fail(rvmsg::BadStructure());
    // A text run with empty text and tag takes 1 + 4 + 4 + 4 = 13 bytes; an image run takes more.
    const quint32 n = r_.Count(13);
    for (quint32 i = 0; i < n && r_.ok(); ++i) {
      rvf::Run run;
      run.kind = rvf::Run::Kind(r_.U8());
      run.style = r_.U32();
      if (run.kind == rvf::Run::Image) {
        run.picture = r_.U32();
        run.width = r_.I32();
        run.height = r_.I32();
        if (r_.ok() && run.picture >= quint32(d_.pictures.size())) r_.Fail(rvmsg::BadReference());
        if (run.width <= 0 || run.height <= 0 || run.width > kMaxShownSide || run.height > kMaxShownSide)
          r_.Fail(rvmsg::TooLarge());
      } else if (run.kind == rvf::Run::Text) {
        run.text = r_.Str();
      } else {
        r_.Fail(rvmsg::BadStructure());
      }
      run.tag = r_.Str();
      if (r_.ok() && run.style >= quint32(d_.textStyles.size())) r_.Fail(rvmsg::BadReference());
      p.runs.append(run);
    }
  }

  void TableRec(Table& t, int depth) {
    t.rows = r_.U32();
    t.cols = r_.U32();
    t.border = r_.I32();
    t.borderColor = r_.U32();
    t.padding = r_.I32();
    t.spacing = r_.I32();
    t.back = r_.U32();
    if (!r_.ok()) return;
    // These limits come before the grid is allocated from them. 1000 x 1000 passes the side limit
    // but fails the limit of 100000 cells.
    if (t.rows == 0 || t.cols == 0 || t.rows > kMaxTableSide || t.cols > kMaxTableSide ||
        qint64(t.rows) * t.cols > kMaxTableCells || t.border < 0 || t.border > 100 || t.padding < 0 ||
        t.padding > 1000 || t.spacing < 0 || t.spacing > 1000) {
      r_.Fail(rvmsg::TooLarge());
      return;
    }
    // Every grid position must be covered by exactly one cell.
    QVector<bool> covered(qsizetype(t.rows) * t.cols, false);
    // 32 bytes are seven 32-bit fields and the count of an empty block list.
    const quint32 n = r_.Count(32);
    if (n > t.rows * t.cols) r_.Fail(rvmsg::BadStructure());
    for (quint32 i = 0; i < n && r_.ok(); ++i) {
      Cell c;
      c.row = r_.U32();
      c.col = r_.U32();
      c.rowSpan = r_.U32();
      c.colSpan = r_.U32();
      c.back = r_.U32();
      c.borderColor = r_.U32();
      c.borderWidth = r_.I32();
      if (!r_.ok()) return;
      // The span is compared with the room left instead of being added to the position, because
      // the sum could wrap. In a table of 3 rows, a cell at row 2 may span only 1.
      if (c.row >= t.rows || c.col >= t.cols || c.rowSpan == 0 || c.colSpan == 0 ||
          c.rowSpan > t.rows - c.row || c.colSpan > t.cols - c.col || c.borderWidth < 0 ||
          c.borderWidth > 100) {
        r_.Fail(rvmsg::BadStructure());
        return;
      }
      for (quint32 rr = c.row; rr < c.row + c.rowSpan; ++rr)
        for (quint32 cc = c.col; cc < c.col + c.colSpan; ++cc) {
          bool& f = covered[qsizetype(rr) * t.cols + cc];
          if (f) r_.Fail(rvmsg::BadStructure());
          f = true;
        }
      Blocks(c.blocks, depth + 1);
      t.cells.append(std::move(c));
    }
    // Overlaps were caught while marking; this finds the gaps, such as a 2 x 2 table with three
    // single cells.
    if (r_.ok() && covered.contains(false)) r_.Fail(rvmsg::BadStructure());
  }

  Reader& r_;
  Document& d_;
};

bool DecodePicture(const Picture& p, QImage* img) {
  QByteArray data = p.data;
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  const bool gif = p.className == QLatin1String(kGifClass);
  // The bytes must be what the class says; a reader that guesses from content would take anything.
  if (PictureClassOf(p.data) != QLatin1String(gif ? kGifClass : kPngClass)) return false;
  QImageReader reader(&buf, gif ? "gif" : "png");
  reader.setDecideFormatFromContent(false);
  // The size is asked for before the picture is decoded, so an oversized one is refused before
  // memory is taken for its pixels.
  const QSize s = reader.size();
  if (!s.isValid() || s.width() > kMaxPictureSide || s.height() > kMaxPictureSide ||
      qint64(s.width()) * s.height() > kMaxPicturePixels)
    return false;
  return reader.read(img) && !img->isNull();
}

}  // namespace

QByteArray Write(const Document& doc) {
  Writer w;
  // Only a guess that saves regrowing: picture bytes plus 64 each for name and lengths. A low
  // guess costs time, not correctness.
  w.out.reserve(1024 + [&] {
    qsizetype n = 0;
    for (const Picture& p : doc.pictures) n += p.data.size() + 64;
    return n;
  }());
  w.U32(doc.background);
  w.U8(doc.layout.units);
  w.U8(doc.layout.marginsInMm);
  for (qint32 m : doc.layout.margins) w.I32(m);
  w.U32(quint32(doc.textStyles.size()));
  for (const TextStyle& s : doc.textStyles) w.TextStyleRec(s);
  w.U32(quint32(doc.paraStyles.size()));
  for (const ParaStyle& s : doc.paraStyles) w.ParaStyleRec(s);
  w.U32(quint32(doc.pictures.size()));
  for (const Picture& p : doc.pictures) {
    w.Str(p.className);
    w.Bytes(p.data);
  }
  w.Blocks(doc.blocks);

  Writer h;
  h.out.reserve(kHeaderSize + w.out.size());
  h.out.append(kMagic, kMagicSize);
  h.U16(kVersion);
  h.U32(quint32(w.out.size()));
  // The checksum covers the body alone, not the header fields.
  h.U32(quint32(crc32(0, reinterpret_cast<const Bytef*>(w.out.constData()), uInt(w.out.size()))));
  h.out.append(w.out);
  return h.out;
}

bool Read(const QByteArray& bytes, Document* out, QString* error, QVector<QImage>* images,
          const ReadOptions& options) {
  auto fail = [&](const QString& e) {
    if (error) *error = e;
    return false;
  };
  if (bytes.size() < kMagicSize || std::memcmp(bytes.constData(), kMagic, kMagicSize) != 0)
    return fail(rvmsg::NotRvf());
  if (bytes.size() < kHeaderSize) return fail(rvmsg::Damaged(rvmsg::Truncated()));
  Reader head(bytes.constData() + kMagicSize, kHeaderSize - kMagicSize);
  const quint16 version = quint16(head.U8() | head.U8() << 8);
  const quint32 bodySize = head.U32();
  const quint32 crc = head.U32();
  if (version == 0) return fail(rvmsg::Damaged(rvmsg::BadStructure()));
  // Tested before length and checksum, so a file of a newer version is reported as such and not as
  // damaged.
  if (version > kVersion) return fail(rvmsg::FutureVersion(version));
  const qsizetype have = bytes.size() - kHeaderSize;
  // The body must fill the rest of the file exactly: too few bytes count as truncation, extra ones
  // as bad structure.
  if (qint64(bodySize) > have) return fail(rvmsg::Damaged(rvmsg::Truncated()));
  if (qint64(bodySize) < have) return fail(rvmsg::Damaged(rvmsg::BadStructure()));
  const char* body = bytes.constData() + kHeaderSize;
  if (options.verifyChecksum &&
      quint32(crc32(0, reinterpret_cast<const Bytef*>(body), uInt(bodySize))) != crc)
    return fail(rvmsg::Damaged(rvmsg::BadChecksum()));

  Document doc;
  Reader r(body, bodySize);
  Parser(r, doc).Run();
  if (!r.ok()) return fail(rvmsg::Damaged(r.error));

  QVector<QImage> decoded;
  if (options.decodePictures) {
    decoded.resize(doc.pictures.size());
    for (qsizetype i = 0; i < doc.pictures.size(); ++i)
      if (!DecodePicture(doc.pictures[i], &decoded[i])) return fail(rvmsg::Damaged(rvmsg::BadPicture()));
  }
  *out = std::move(doc);
  if (images) *images = std::move(decoded);
  return true;
}

// Looks at the leading signature only; data that passes may still fail to decode.
QString PictureClassOf(const QByteArray& data) {
  if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return QString::fromLatin1(kGifClass);
  if (data.startsWith("\x89PNG\r\n\x1a\n")) return QString::fromLatin1(kPngClass);
  return {};
}

}  // namespace rvf
