#include "uTransFrame.h"

#include <QtEndian>

#include "TransTexts.h"
#include "uMd5.h"

QByteArray BuildTransFrame(qint32 cmd, quint32 seq, const TBSONDocument* doc) {
  QByteArray frame;
  frame.reserve(kFrameOverhead + (doc ? doc->GetSize() : 0));
  frame.resize(kFrameHeaderSize);
  if (doc) doc->WriteStream(frame);
  char* h = frame.data();
  qToLittleEndian(cmd, h);
  qToLittleEndian(qint32(frame.size() - kFrameHeaderSize), h + 4);
  qToLittleEndian(seq, h + 8);
  frame.append(Md5Hex(frame));
  return frame;
}

void TFrameCutter::Append(const QByteArray& bytes) {
  Append(bytes.constData(), bytes.size());
}

void TFrameCutter::Append(const char* data, qsizetype size) {
  // The consumed head is dropped only now and then, so that a run of small frames does not move
  // the tail once per frame.
  if (FPos > 0 && (FPos == FInputBuf.size() || FPos > 256 * 1024)) {
    FInputBuf.remove(0, FPos);
    FPos = 0;
  }
  FInputBuf.append(data, size);
}

void TFrameCutter::Clear() {
  FInputBuf.clear();
  FPos = 0;
  FBad = false;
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
  const QByteArrayView digest(h + kFrameHeaderSize + n, kFrameDigestSize);
  if (Md5Hex(QByteArrayView(h, kFrameHeaderSize + n)) != digest) {
    FBad = true;
    if (error) *error = TransText::kBadDigest;
    return Result::Bad;
  }
  frame->cmd = qFromLittleEndian<qint32>(h);
  frame->length = n;
  frame->seq = qFromLittleEndian<quint32>(h + 8);
  FPos += total;
  doc->Clear();
  if (n == 0) return Result::Frame;
  try {
    TBSONReader in(h + kFrameHeaderSize, n);
    doc->ReadStream(in);
  } catch (const EBSONException& e) {
    FBad = true;
    if (error) *error = TransText::kBadBody + QString::fromUtf8(e.what());
    return Result::Bad;
  }
  return Result::Frame;
}
