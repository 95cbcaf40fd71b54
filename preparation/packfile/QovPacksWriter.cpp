// The writer: a ZIP archive built on the fly, streamed into a zlib stream that is compressed in
// blocks on several threads, so that packing and compressing overlap and use more than one core.
// The outer stream stays one RFC 1950 stream: every block is primed with the 32 KiB before it as
// its dictionary and ended by a full flush (the last by the stream's end), and the Adler-32 values
// of the blocks are combined into the trailer.
#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

#include "QovPacks.h"

namespace qovpacks {

namespace {

// Append cuts the ZIP bytes at exactly this size, and just the final block can be shorter: 2.5 MiB
// of archive becomes two full blocks and one of 512 KiB.
constexpr qsizetype kBlock = qsizetype(1) << 20;  // uncompressed bytes per outer block
// Deflate matches reach back at most 32 KiB, so a longer dictionary would gain nothing.
constexpr qsizetype kDictionary = 32 * 1024;
constexpr qsizetype kReadChunk = qsizetype(1) << 20;
constexpr int kOuterLevel = 9;
// The inner level is free for readers; a fast one leaves the time to the outer level 9 pass.
constexpr int kInnerLevel = 1;
// Sizes and offsets are written as plain 32-bit ZIP fields with no ZIP64 records, so they are
// checked against this before being narrowed.
constexpr quint32 kZipLimit = 0xFFFFFFFFu;

struct TBlockResult {
  QByteArray deflated;
  uLong adler = 1;
  qsizetype length = 0;
  bool ok = false;
};

// Runs on a worker thread and touches nothing but its arguments and locals, so blocks need no
// locking. An early return leaves ok false, which Collect turns into a failure.
TBlockResult DeflateBlock(const QByteArray& data, const QByteArray& dictionary, bool last) {
  TBlockResult r;
  r.length = data.size();
  r.adler = adler32(1L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
  z_stream z{};
  // Negative window bits give raw deflate data. A header or checksum around each block would break
  // the single stream; Begin and Finish write those once.
  if (deflateInit2(&z, kOuterLevel, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return r;
  if (!dictionary.isEmpty())
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.constData()), uInt(dictionary.size()));
  // Sized so that one deflate call can take the whole block; the extra 64 bytes leave room for the
  // flush marker.
  r.deflated.resize(qsizetype(deflateBound(&z, uLong(data.size()))) + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(r.deflated.data());
  z.avail_out = uInt(r.deflated.size());
  // A full flush ends on a byte boundary without marking the end of the stream, so the next
  // block's bytes can simply follow. Z_FINISH sets that mark and belongs to the last block alone.
  const int code = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  // With a full output buffer the flush could still be incomplete even though all input was taken,
  // so free space must remain.
  r.ok = last ? code == Z_STREAM_END : (code == Z_OK && z.avail_in == 0 && z.avail_out > 0);
  r.deflated.resize(r.deflated.size() - qsizetype(z.avail_out));
  deflateEnd(&z);
  return r;
}

// The outer zlib stream: takes the ZIP bytes in order and writes the compressed stream.
class TOuterStream {
 public:
  // Call Begin, then Append as often as needed, then Finish; after a failure call Abandon instead.
  // The device is held by reference and must outlive this object.
  TOuterStream(QIODevice& out, int threads) : out_(out), threads_(threads) {}

  // The zlib header: deflate, 32 KiB window, strongest level. Read as one number it must divide by
  // 31: 0x78DA is 30938, or 31 * 998.
  bool Begin() { return Write(QByteArray("\x78\xDA", 2)); }

  bool Append(const char* data, qsizetype size) {
    while (size > 0 && ok_) {
      // With 1048000 bytes pending and 1000 arriving, 576 complete the block and the other 424
      // start the next one.
      const qsizetype take = std::min(size, kBlock - pending_.size());
      pending_.append(data, take);
      data += take;
      size -= take;
      if (pending_.size() == kBlock) Submit(false);
    }
    return ok_;
  }

  bool Finish() {
    // Submitted even when nothing is pending, as after an archive of exactly 1 MiB: the empty
    // block still carries the end mark the stream needs.
    Submit(true);
    while (!running_.empty() && ok_) Collect();
    if (!ok_) return false;
    // The trailer is big-endian, unlike the ZIP fields: 0x11E60398 is written as 11 E6 03 98.
    const char trailer[4] = {char(adler_ >> 24), char(adler_ >> 16), char(adler_ >> 8), char(adler_)};
    return Write(QByteArray(trailer, 4));
  }

  // Waits for every block still running (after a failure too), so no thread outlives the writer.
  void Abandon() {
    for (auto& f : running_) f.wait();
    running_.clear();
  }

  const QString& Error() const { return error_; }

 private:
  void Submit(bool last) {
    QByteArray block = std::move(pending_);
    pending_ = QByteArray();
    pending_.reserve(kBlock);
    // Taken before dictionary_ moves on, since a block must be primed with the bytes before it,
    // not its own. These are uncompressed bytes, so a block can start while its predecessor is
    // still being compressed.
    QByteArray dictionary = dictionary_;
    // The next block's dictionary: the last 32 KiB of the stream so far.
    dictionary_ = (dictionary_ + block).right(kDictionary);
    // The queue holds blocks in stream order, and the task owns its moved arguments. With 4
    // threads, the fifth block makes the caller wait for the oldest, which also bounds the memory
    // in use.
    running_.push_back(
        std::async(std::launch::async, DeflateBlock, std::move(block), std::move(dictionary), last));
    while (qsizetype(running_.size()) > threads_ && ok_) Collect();
  }

  void Collect() {
    // Taking the front keeps the output in order even when a later block finishes first. get()
    // rethrows an exception from the worker, which WritePackFile catches.
    TBlockResult r = running_.front().get();
    running_.pop_front();
    if (!r.ok) {
      Fail(QStringLiteral("压缩数据时出错。"));
      return;
    }
    // The length is that of the appended block before compression. The running value starts at 1,
    // the Adler-32 of no data.
    adler_ = adler32_combine(adler_, r.adler, z_off_t(r.length));
    Write(r.deflated);
  }

  bool Write(const QByteArray& bytes) {
    if (ok_ && out_.write(bytes) != bytes.size()) Fail(out_.errorString());
    return ok_;
  }

  void Fail(const QString& reason) {
    if (ok_) error_ = reason;
    ok_ = false;
  }

  QIODevice& out_;
  const int threads_;
  QByteArray pending_;
  QByteArray dictionary_;
  std::deque<std::future<TBlockResult>> running_;
  uLong adler_ = 1;
  bool ok_ = true;
  QString error_;
};

// ZIP fields are little-endian. Put32 writes the low half first, so 0x04034b50 comes out as 50 4B
// 03 04, the "PK" signature.
void Put16(QByteArray& b, quint32 v) {
  b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, quint32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// MS-DOS date and time of the entry (local time, two-second steps, 1980 at the earliest).
void DosTime(const QDateTime& when, quint32& time, quint32& date) {
  const QDateTime t = when.isValid() && when.date().year() >= 1980
                          ? when.toLocalTime()
                          : QDateTime(QDate(1980, 1, 1), QTime(0, 0));
  // 13:45:30 packs to 13 << 11 | 45 << 5 | 15 = 0x6DAF, and 2024-03-15 to 44 << 9 | 3 << 5 | 15 =
  // 0x586F.
  time = quint32(t.time().hour() << 11 | t.time().minute() << 5 | t.time().second() / 2);
  date = quint32((t.date().year() - 1980) << 9 | t.date().month() << 5 | t.date().day());
}

struct TCentralEntry {
  QByteArray name;
  quint32 flags, time, date, crc, packed, size, offset;
};

class TZipWriter {
 public:
  // Call AddFile once per file, then Finish once. offset_ counts ZIP bytes before the outer
  // compression, because the archive's offsets refer to the inflated data.
  explicit TZipWriter(TOuterStream& out) : out_(out) {}

  bool AddFile(const QFileInfo& file, const std::function<void(qint64)>& read) {
    QFile in(file.filePath());
    if (!in.open(QIODevice::ReadOnly))
      return Fail(QStringLiteral("无法读取文件 %1：%2").arg(file.fileName(), in.errorString()));
    TCentralEntry e{};
    e.name = file.fileName().toUtf8();
    bool ascii = true;
    for (char c : e.name) ascii = ascii && uchar(c) < 0x80;
    e.flags = 0x0008 | (ascii ? 0 : 0x0800);  // sizes in a data descriptor; UTF-8 name
    DosTime(file.lastModified(), e.time, e.date);
    if (offset_ > kZipLimit) return TooLarge();
    e.offset = quint32(offset_);
    QByteArray header;
    Put32(header, 0x04034b50);
    Put16(header, 20);
    Put16(header, e.flags);
    Put16(header, 8);
    Put16(header, e.time);
    Put16(header, e.date);
    // CRC and both sizes stay zero here: the header is streamed out before the data is read and
    // cannot be patched later. The descriptor after the data supplies them.
    Put32(header, 0);
    Put32(header, 0);
    Put32(header, 0);
    Put16(header, quint32(e.name.size()));
    Put16(header, 0);
    header += e.name;
    if (!Emit(header)) return false;

    z_stream z{};
    if (deflateInit2(&z, kInnerLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return Fail(QStringLiteral("压缩数据时出错。"));
    uLong crc = crc32(0L, nullptr, 0);
    qint64 size = 0, packed = 0;
    QByteArray chunk(kReadChunk, Qt::Uninitialized),
        deflated(kReadChunk + kReadChunk / 8 + 64, Qt::Uninitialized);
    bool ok = true;
    for (bool atEnd = false; ok && !atEnd;) {
      const qint64 got = in.read(chunk.data(), kReadChunk);
      if (got < 0) {
        ok = Fail(QStringLiteral("无法读取文件 %1：%2").arg(file.fileName(), in.errorString()));
        break;
      }
      // An empty file gets got == 0 on the first pass and still runs deflate with Z_FINISH, giving
      // a valid two-byte stream.
      atEnd = got == 0 || in.atEnd();
      crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(got));
      size += got;
      if (read) read(got);
      z.next_in = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_in = uInt(got);
      int code = Z_OK;
      do {
        z.next_out = reinterpret_cast<Bytef*>(deflated.data());
        z.avail_out = uInt(deflated.size());
        code = deflate(&z, atEnd ? Z_FINISH : Z_NO_FLUSH);
        const qsizetype produced = deflated.size() - qsizetype(z.avail_out);
        packed += produced;
        // Z_BUF_ERROR is not a failure: it can follow when the previous call filled the buffer
        // exactly and nothing was left, and the loop then ends on the free output space.
        if (code == Z_STREAM_ERROR) {
          ok = Fail(QStringLiteral("压缩数据时出错。"));
          break;
        }
        if (!Emit(deflated.constData(), produced)) {
          ok = false;
          break;
        }
      } while (z.avail_out == 0 || (atEnd && code != Z_STREAM_END));
    }
    // The loops above break rather than return on failure, so that this releases the deflate
    // state.
    deflateEnd(&z);
    if (!ok) return false;
    // 0xFFFFFFFF itself is refused too, as ZIP reserves it to point to a ZIP64 field.
    if (size >= kZipLimit || packed >= kZipLimit) return TooLarge();
    e.crc = quint32(crc);
    e.size = quint32(size);
    e.packed = quint32(packed);
    QByteArray descriptor;
    Put32(descriptor, 0x08074b50);
    Put32(descriptor, e.crc);
    Put32(descriptor, e.packed);
    Put32(descriptor, e.size);
    if (!Emit(descriptor)) return false;
    entries_.append(e);
    return true;
  }

  bool Finish() {
    if (entries_.size() > 0xFFFF) return TooLarge();
    const qint64 start = offset_;
    QByteArray central;
    for (const TCentralEntry& e : entries_) {
      Put32(central, 0x02014b50);
      Put16(central, 0x0314);  // made by: Unix, 2.0
      Put16(central, 20);
      Put16(central, e.flags);
      Put16(central, 8);
      Put16(central, e.time);
      Put16(central, e.date);
      Put32(central, e.crc);
      Put32(central, e.packed);
      Put32(central, e.size);
      Put16(central, quint32(e.name.size()));
      Put16(central, 0);
      Put16(central, 0);
      Put16(central, 0);
      Put16(central, 0);
      // The high 16 bits hold the Unix mode: octal 0100644 is 0x81A4, giving 0x81A40000.
      Put32(central, 0100644u << 16);  // a plain file, rw-r--r--
      Put32(central, e.offset);
      central += e.name;
    }
    // Taken before the end record joins the same buffer, since that record must state the
    // directory's size without itself.
    const quint32 centralSize = quint32(central.size());
    if (start + central.size() > kZipLimit) return TooLarge();
    Put32(central, 0x06054b50);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, quint32(entries_.size()));
    Put16(central, quint32(entries_.size()));
    Put32(central, centralSize);
    Put32(central, quint32(start));
    Put16(central, 0);
    return Emit(central);
  }

  const QString& Error() const { return error_; }

 private:
  bool Emit(const QByteArray& b) { return Emit(b.constData(), b.size()); }
  bool Emit(const char* data, qsizetype size) {
    offset_ += size;
    if (out_.Append(data, size)) return true;
    return Fail(out_.Error());
  }
  bool TooLarge() { return Fail(QStringLiteral("备课包过大，单个文件和整个备课包都不能超过4GB。")); }
  bool Fail(const QString& reason) {
    if (error_.isEmpty()) error_ = reason;
    return false;
  }

  TOuterStream& out_;
  qint64 offset_ = 0;
  QList<TCentralEntry> entries_;
  QString error_;
};

int ThreadCount(int asked) {
  if (asked > 0) return asked;
  // hardware_concurrency may return 0 when unknown, which becomes 1; 16 cores become 8. A positive
  // request is used as given.
  return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

}  // namespace

// Packs the plain files directly inside folder; subfolders and links are skipped. On failure it
// returns false, sets *error if given, and leaves an existing target as it was. Exceptions, such
// as a thread that cannot start, become a reason too.
bool WritePackFile(const QString& folder, const QString& target, QString* error, int threads,
                   const TPackProgress& progress) {
  QString reason;
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  try {
    const QDir dir(folder);
    if (!dir.exists()) return fail(QStringLiteral("导出文件夹不存在。"));
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    bool hasInfo = false;
    qint64 total = 0;
    for (const QFileInfo& f : files) {
      hasInfo = hasInfo || f.fileName() == kInfoEntry;
      total += f.size();
    }
    if (!hasInfo) return fail(QStringLiteral("导出文件夹中缺少 %1。").arg(kInfoEntry));

    QSaveFile out(target);
    // Without this fallback, open fails where no temporary file can be created, instead of
    // overwriting the target in place.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
      return fail(QStringLiteral("无法写入 %1：%2").arg(target, out.errorString()));
    TOuterStream outer(out, ThreadCount(threads));
    TZipWriter zip(outer);
    qint64 done = 0;
    const auto read = [&](qint64 n) {
      done += n;
      if (progress) progress(done, total);
    };
    bool ok = outer.Begin();
    for (int i = 0; ok && i < files.size(); ++i) ok = zip.AddFile(files.at(i), read);
    // The ZIP directory must pass through the outer stream before that stream is ended.
    ok = ok && zip.Finish() && outer.Finish();
    if (!ok) {
      outer.Abandon();
      out.cancelWriting();
      // The ZIP layer already carries outer errors met while emitting; the outer reason covers a
      // failure in Begin or in its own Finish.
      const QString why = !zip.Error().isEmpty() ? zip.Error() : outer.Error();
      return fail(why.isEmpty() ? QStringLiteral("写入备课包时出错。") : why);
    }
    if (!out.commit()) return fail(QStringLiteral("无法写入 %1：%2").arg(target, out.errorString()));
    return true;
  } catch (const std::exception& e) {
    return fail(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    return fail(QStringLiteral("写入备课包时出错。"));
  }
}

}  // namespace qovpacks
