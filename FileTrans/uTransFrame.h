#pragma once
// Frames of the file-server protocol: a 12-byte header (command, body length, sequence number, all
// little-endian int32), the BSON body and 32 upper-case hexadecimal digits of the MD5 of header and
// body. Both directions use the same frame.
#include <QByteArray>
#include <QString>

#include <vector>

#include "uBson.h"

class QIODevice;

enum : qint32 {
  CMD_LOGIN = 1,
  CMD_UPLOAD_INFO = 2,
  CMD_UPLOAD_DATA = 3,
  CMD_UPLOAD_END = 4,
  CMD_DOWNLOAD_INFO = 6,
  CMD_DOWNLOAD_RANGE = 7,
  CMD_DOWNLOAD_DATA = 8,
  CMD_DOWNLOAD_END = 9,
  CMD_HEARTBEAT = 11,
  CMD_UPDATE_INFO = 12,
  CMD_UPDATE_DATA = 13,
  CMD_UPDATE_END = 14,
  CMD_COPY_RESULT = 18,
};

// Login "opttype".
enum : qint32 { OPT_UPLOAD = 0, OPT_DOWNLOAD = 1, OPT_UPDATE = 2, OPT_COPY = 3 };

constexpr int kFrameHeaderSize = 12;
constexpr int kFrameDigestSize = 32;
constexpr int kFrameOverhead = kFrameHeaderSize + kFrameDigestSize;
// File bytes per data frame.
constexpr qint64 kTransBlockSize = 8192;
// A body beyond this is refused: no frame of the protocol comes near it, and a hostile length
// must not make the receiver buffer without bound.
constexpr qint32 kMaxFrameBody = 1 << 20;

struct TTransFrame {
  qint32 cmd = 0;
  qint32 length = 0;
  quint32 seq = 0;
};

// One whole frame; doc == nullptr gives the 44-byte heartbeat frame without a body.
QByteArray BuildTransFrame(qint32 cmd, quint32 seq, const TBSONDocument* doc);
// The same frame with its last 32 bytes still to be filled by SealTransFrames. A sender of many
// frames builds several and seals them together, which costs a fraction of sealing each alone.
QByteArray BuildUnsealedTransFrame(qint32 cmd, quint32 seq, const TBSONDocument* doc);
void SealTransFrames(QByteArray* frames, int count);
// The same frames one after another in one array: each is appended unsealed at the returned
// offset, and the frames starting at the given offsets are then sealed together.
qsizetype AppendUnsealedTransFrame(QByteArray& out, qint32 cmd, quint32 seq, const TBSONDocument* doc);
void SealTransFramesAt(QByteArray& frames, const qsizetype* starts, int count);

// A run of data frames built one after another in one array, each around the place of its block,
// and the blocks then read from the file straight into their frames: a block is copied once, from
// the file into the frame that carries it. Append the frames, ReadBlocks, then SealFirst.
class TDataFrameRun {
 public:
  // Appends the unsealed frame of doc with "fdata" set to a block of len bytes, to be read; the
  // other members are written as they are. "fdata" must be doc's last member (or not yet in it).
  void Append(qint32 cmd, quint32 seq, TBSONDocument& doc, qint32 len);
  // Reads the blocks of the file descriptor fd from offset `at` on into their frames, the block of
  // frame i after those of the frames before it; the count of frames whose blocks were read whole.
  int ReadBlocks(int fd, qint64 at);
  // Keeps the first count frames and seals them together.
  void SealFirst(int count);
  int Count() const { return int(FStarts.size()); }
  QByteArray& Bytes() { return FBytes; }
  // Empties the run for the next one; with reserve, makes room for that many bytes.
  void Clear(qsizetype reserve = 0);

 private:
  QByteArray FBytes;
  std::vector<qsizetype> FStarts, FSlots;
  std::vector<qint32> FLens;
};

// Cuts whole frames out of a connection's byte stream and checks each: the body length must lie in
// 0 .. kMaxFrameBody, the digest must match, and the body must be one readable document.
class TFrameCutter {
 public:
  enum class Result { NeedMore, Frame, Bad };

  void Append(const QByteArray& bytes);
  void Append(const char* data, qsizetype size);
  // Appends what the device holds, read straight into the buffer; the count read, -1 on error.
  qint64 AppendFrom(QIODevice* device);
  // The same, and after it up to `more` bytes that already wait in the kernel for the device's
  // socket descriptor fd, received straight into the buffer as well. A socket's own buffer costs a
  // copy of every byte; this one is taken once. The end of the stream or an error is left for the
  // socket to find on its own, at its next read.
  qint64 AppendFrom(QIODevice* device, qintptr fd, qint64 more);
  // The next frame in *frame and *doc; Bad leaves a readable reason in *error, and the stream
  // cannot be trusted after it.
  Result Next(TTransFrame* frame, TBSONDocument* doc, QString* error);
  qsizetype Buffered() const { return FInputBuf.size() - FPos; }
  void Clear();
  // With borrowing on, the binary values of a document from Next refer to this buffer instead of
  // being copied out of it: they stay valid only until the next Append, AppendFrom or Clear.
  void SetBorrowBinaries(bool borrow) { FBorrow = borrow; }

 private:
  void DropConsumed();
  void CheckAhead();

  QByteArray FInputBuf;
  qsizetype FPos = 0;
  bool FBad = false;
  bool FBorrow = false;
  // The digests of the whole frames buffered are checked together, ahead of their turn: the
  // frames from FPos up to FCheckedEnd are sound, and the frame at FBadAt (-1: none) is not.
  qsizetype FCheckedEnd = 0;
  qsizetype FBadAt = -1;
  std::vector<QByteArrayView> FViews;
  std::vector<char> FHex;
  std::vector<char*> FHexOut;
};

// File bytes of data frames that follow one another in the file, written by one positioned
// gathering write straight from where they lie (the binaries a borrowing cutter lent), so that a
// block reaches the file without being copied in between. The run refers to those bytes: it must be
// written before they change (for a cutter's binaries, before its next Append, AppendFrom or Clear).
class TBlockRun {
 public:
  bool Empty() const { return FSize == 0; }
  qint64 Begin() const { return FAt; }
  qint64 End() const { return FAt + FSize; }
  qint64 Size() const { return FSize; }
  // Adds bytes that belong at `at`, which must be End() unless the run is empty.
  void Add(qint64 at, const char* data, qsizetype size);
  // Writes the run to the open file descriptor at its offset and empties it; false when the file
  // took less (the run is emptied all the same).
  bool WriteTo(int fd);

 private:
  qint64 FAt = 0, FSize = 0;
  std::vector<QByteArrayView> FParts;
};
