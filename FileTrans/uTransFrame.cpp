#include "uTransFrame.h"

#include <QIODevice>
#include <QtEndian>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "TransTexts.h"
#include "uMd5.h"

namespace {

// Header and BSON body of one frame at h, which has room for the whole frame; the digest after
// them is left to the sealing.
void WriteUnsealedFrame(char* h, qint32 cmd, quint32 seq, const TBSONDocument* doc, qsizetype body) {
  if (doc) {
    TBSONOut out{h + kFrameHeaderSize};
    doc->WriteTo(out);
  }
  qToLittleEndian(cmd, h);
  qToLittleEndian(qint32(body), h + 4);
  qToLittleEndian(seq, h + 8);
}

// The "fdata" of a data frame whose bytes are left unwritten: the place they take in the frame is
// noted, and the block is read into it afterwards. On the wire it is the binary of len bytes.
class TBlockSlot : public TBSONBinaryItem {
 public:
  explicit TBlockSlot(qint32 len) { FLen = len; }
  mutable char* at = nullptr;

 protected:
  void WriteValue(TBSONOut& out) const override {
    out.Int32(FLen);
    out.Byte(FSubtype);
    at = out.p;
    out.p += FLen;
  }
  qint32 ValueSize() const override { return 5 + FLen; }
};

// A received digest against ours (upper case): peers may write its letters in either case.
bool SameDigest(const char* received, const char* ours) {
  if (std::memcmp(received, ours, kFrameDigestSize) == 0) return true;
  for (int i = 0; i < kFrameDigestSize; ++i) {
    const char c = received[i] >= 'a' && received[i] <= 'z' ? char(received[i] - 'a' + 'A') : received[i];
    if (c != ours[i]) return false;
  }
  return true;
}

}  // namespace

QByteArray BuildUnsealedTransFrame(qint32 cmd, quint32 seq, const TBSONDocument* doc) {
  const qsizetype body = doc ? doc->GetSize() : 0;
  QByteArray frame(kFrameOverhead + body, Qt::Uninitialized);
  WriteUnsealedFrame(frame.data(), cmd, seq, doc, body);
  return frame;
}

void SealTransFrames(QByteArray* frames, int count) {
  constexpr int kBatch = 32;
  QByteArrayView views[kBatch];
  char* out[kBatch];
  for (int done = 0; done < count; done += kBatch) {
    const int n = qMin(kBatch, count - done);
    for (int i = 0; i < n; ++i) {
      QByteArray& f = frames[done + i];
      char* d = f.data();
      views[i] = QByteArrayView(d, f.size() - kFrameDigestSize);
      out[i] = d + f.size() - kFrameDigestSize;
    }
    Md5HexMany(views, n, out);
  }
}

qsizetype AppendUnsealedTransFrame(QByteArray& out, qint32 cmd, quint32 seq, const TBSONDocument* doc) {
  const qsizetype body = doc ? doc->GetSize() : 0;
  const qsizetype start = out.size();
  out.resize(start + kFrameOverhead + body);
  WriteUnsealedFrame(out.data() + start, cmd, seq, doc, body);
  return start;
}

void SealTransFramesAt(QByteArray& frames, const qsizetype* starts, int count) {
  constexpr int kBatch = 32;
  QByteArrayView views[kBatch];
  char* out[kBatch];
  char* d = frames.data();
  for (int done = 0; done < count; done += kBatch) {
    const int n = qMin(kBatch, count - done);
    for (int i = 0; i < n; ++i) {
      char* f = d + starts[done + i];
      const qint32 body = qFromLittleEndian<qint32>(f + 4);
      views[i] = QByteArrayView(f, kFrameHeaderSize + body);
      out[i] = f + kFrameHeaderSize + body;
    }
    Md5HexMany(views, n, out);
  }
}

QByteArray BuildTransFrame(qint32 cmd, quint32 seq, const TBSONDocument* doc) {
  QByteArray frame = BuildUnsealedTransFrame(cmd, seq, doc);
  char* d = frame.data();
  Md5HexTo(QByteArrayView(d, frame.size() - kFrameDigestSize), d + frame.size() - kFrameDigestSize);
  return frame;
}

namespace {

// After a vectored read or write of `moved` bytes from part `done` on: the first part not wholly
// moved, with what of it was moved taken off its front.
size_t SkipTransferred(iovec* iov, size_t done, size_t moved) {
  while (moved > 0) {
    if (moved >= iov[done].iov_len) {
      moved -= iov[done].iov_len;
      ++done;
    } else {
      iov[done].iov_base = static_cast<char*>(iov[done].iov_base) + moved;
      iov[done].iov_len -= moved;
      moved = 0;
    }
  }
  return done;
}

}  // namespace

void TDataFrameRun::Append(qint32 cmd, quint32 seq, TBSONDocument& doc, qint32 len) {
  auto slot = std::make_unique<TBlockSlot>(len);
  const TBlockSlot* s = slot.get();
  doc.SetValue("fdata", std::move(slot));
  const qsizetype start = AppendUnsealedTransFrame(FBytes, cmd, seq, &doc);
  FStarts.push_back(start);
  FSlots.push_back(s->at - FBytes.constData());
  FLens.push_back(len);
}

int TDataFrameRun::ReadBlocks(int fd, qint64 at) {
  if (fd < 0) return 0;
  constexpr size_t kMaxParts = std::min<size_t>(IOV_MAX, 256);
  iovec iov[kMaxParts];
  char* base = FBytes.data();
  size_t whole = 0;
  while (whole < FSlots.size()) {
    const size_t n = std::min(kMaxParts, FSlots.size() - whole);
    size_t want = 0;
    for (size_t i = 0; i < n; ++i) {
      iov[i].iov_base = base + FSlots[whole + i];
      iov[i].iov_len = size_t(FLens[whole + i]);
      want += iov[i].iov_len;
    }
    // A short read (a signal, the end of the file) continues where it stopped until nothing comes.
    size_t done = 0, got = 0;
    while (got < want) {
      const ssize_t r = ::preadv(fd, iov + done, int(n - done), off_t(at + qint64(got)));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += size_t(r);
      done = SkipTransferred(iov, done, size_t(r));
    }
    whole += done;
    at += qint64(got);
    if (got < want) break;
  }
  return int(whole);
}

void TDataFrameRun::SealFirst(int count) {
  count = qBound(0, count, Count());
  FBytes.truncate(count < Count() ? FStarts[size_t(count)] : FBytes.size());
  FStarts.resize(size_t(count));
  FSlots.resize(size_t(count));
  FLens.resize(size_t(count));
  if (count > 0) SealTransFramesAt(FBytes, FStarts.data(), count);
}

void TDataFrameRun::Clear(qsizetype reserve) {
  FBytes.clear();
  if (reserve > 0) FBytes.reserve(reserve);
  FStarts.clear();
  FSlots.clear();
  FLens.clear();
}

void TFrameCutter::DropConsumed() {
  // The consumed head is dropped only now and then, so that a run of small frames does not move
  // the tail once per frame.
  if (FPos > 0 && (FPos == FInputBuf.size() || FPos > 256 * 1024)) {
    FInputBuf.remove(0, FPos);
    FCheckedEnd = qMax<qsizetype>(0, FCheckedEnd - FPos);
    if (FBadAt >= 0) FBadAt -= FPos;
    FPos = 0;
  }
}

void TFrameCutter::Append(const QByteArray& bytes) {
  Append(bytes.constData(), bytes.size());
}

void TFrameCutter::Append(const char* data, qsizetype size) {
  DropConsumed();
  FInputBuf.append(data, size);
}

qint64 TFrameCutter::AppendFrom(QIODevice* device) {
  DropConsumed();
  const qint64 available = device->bytesAvailable();
  if (available <= 0) return 0;
  const qsizetype old = FInputBuf.size();
  FInputBuf.resize(old + qsizetype(available));
  const qint64 got = device->read(FInputBuf.data() + old, available);
  FInputBuf.resize(old + qMax<qint64>(got, 0));
  return got;
}

qint64 TFrameCutter::AppendFrom(QIODevice* device, qintptr fd, qint64 more) {
  const qint64 got = AppendFrom(device);
  if (got < 0 || fd < 0 || more <= 0) return got;
  // Room for what the kernel holds, up to `more`: a connection that sends little (a login, a short
  // session) never makes the buffer grow by the whole of it.
  int queued = 0;
  if (::ioctl(int(fd), FIONREAD, &queued) != 0 || queued <= 0) return got;
  more = qMin<qint64>(more, queued);
  const qsizetype old = FInputBuf.size();
  FInputBuf.resize(old + qsizetype(more));
  qint64 taken = 0;
  while (taken < more) {
    const ssize_t r = ::recv(int(fd), FInputBuf.data() + old + taken, size_t(more - taken), MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    taken += r;
  }
  FInputBuf.resize(old + qsizetype(taken));
  return got + taken;
}

void TFrameCutter::Clear() {
  FInputBuf.clear();
  FPos = 0;
  FBad = false;
  FCheckedEnd = 0;
  FBadAt = -1;
}

void TFrameCutter::CheckAhead() {
  // Every whole frame of a sound length from FPos on; the first one is always among them.
  FViews.clear();
  const char* base = FInputBuf.constData();
  qsizetype at = FPos;
  while (FInputBuf.size() - at >= kFrameHeaderSize && FViews.size() < 64) {
    const qint32 n = qFromLittleEndian<qint32>(base + at + 4);
    if (n < 0 || n > kMaxFrameBody || FInputBuf.size() - at < qsizetype(n) + kFrameOverhead) break;
    FViews.emplace_back(base + at, kFrameHeaderSize + n);
    at += qsizetype(n) + kFrameOverhead;
  }
  FHex.resize(FViews.size() * kFrameDigestSize);
  FHexOut.resize(FViews.size());
  for (size_t i = 0; i < FViews.size(); ++i) FHexOut[i] = FHex.data() + i * kFrameDigestSize;
  Md5HexMany(FViews.data(), int(FViews.size()), FHexOut.data());
  FBadAt = -1;
  FCheckedEnd = FPos;
  for (size_t i = 0; i < FViews.size(); ++i) {
    const QByteArrayView& v = FViews[i];
    if (!SameDigest(v.data() + v.size(), FHexOut[i])) {
      FBadAt = v.data() - base;
      break;
    }
    FCheckedEnd = v.data() - base + v.size() + kFrameDigestSize;
  }
}

TFrameCutter::Result TFrameCutter::Next(TTransFrame* frame, TBSONDocument* doc, QString* error) {
  if (FBad) {
    if (error) *error = TransText::kBadLength;
    return Result::Bad;
  }
  if (Buffered() < kFrameHeaderSize) return Result::NeedMore;
  const char* h = FInputBuf.constData() + FPos;
  const qint32 n = qFromLittleEndian<qint32>(h + 4);
  if (n < 0 || n > kMaxFrameBody) {
    FBad = true;
    if (error) *error = TransText::kBadLength;
    return Result::Bad;
  }
  const qsizetype total = qsizetype(n) + kFrameOverhead;
  if (Buffered() < total) return Result::NeedMore;
  if (FPos >= FCheckedEnd && FPos != FBadAt) {
    CheckAhead();
  }
  if (FPos == FBadAt) {
    FBad = true;
    if (error) *error = TransText::kBadDigest;
    return Result::Bad;
  }
  frame->cmd = qFromLittleEndian<qint32>(h);
  frame->length = n;
  frame->seq = qFromLittleEndian<quint32>(h + 8);
  FPos += total;
  if (n == 0) {
    doc->Clear();
    return Result::Frame;
  }
  try {
    TBSONReader in(h + kFrameHeaderSize, n);
    in.borrowBinaries = FBorrow;
    doc->ReadStream(in);
  } catch (const EBSONException& e) {
    FBad = true;
    if (error) *error = TransText::kBadBody + QString::fromUtf8(e.what());
    return Result::Bad;
  }
  return Result::Frame;
}

void TBlockRun::Add(qint64 at, const char* data, qsizetype size) {
  if (size <= 0) return;
  if (FSize == 0) FAt = at;
  FParts.emplace_back(data, size);
  FSize += size;
}

bool TBlockRun::WriteTo(int fd) {
  bool ok = fd >= 0;
  qint64 at = FAt;
  constexpr size_t kMaxParts = std::min<size_t>(IOV_MAX, 256);
  iovec iov[kMaxParts];
  for (size_t first = 0; ok && first < FParts.size();) {
    const size_t n = std::min(kMaxParts, FParts.size() - first);
    for (size_t i = 0; i < n; ++i) {
      iov[i].iov_base = const_cast<char*>(FParts[first + i].data());
      iov[i].iov_len = size_t(FParts[first + i].size());
    }
    // A short write (a full disk, a signal) continues where it stopped.
    size_t done = 0;
    while (done < n) {
      const ssize_t w = ::pwritev(fd, iov + done, int(n - done), off_t(at));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      at += w;
      done = SkipTransferred(iov, done, size_t(w));
    }
    first += n;
  }
  FParts.clear();
  FAt += FSize;
  FSize = 0;
  return ok;
}
