#pragma once
// The fuzz targets' frame stream: a run of frames, each one command byte, a 16-bit little-endian
// body length and the body. Each is sealed with its digest, so the fuzzer's bytes get past the
// digest check and reach the document reader and the handlers behind the cutter.
#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "uMd5.h"
#include "uTransFrame.h"

inline QByteArray SealedStream(const uint8_t* data, size_t size) {
  QByteArray stream;
  quint32 seq = 0;
  for (size_t at = 0; at + 3 <= size;) {
    const qint32 cmd = data[at];
    const size_t length = std::min<size_t>(qFromLittleEndian<quint16>(data + at + 1), size - at - 3);
    at += 3;
    char head[kFrameHeaderSize];
    qToLittleEndian<qint32>(cmd, head);
    qToLittleEndian<qint32>(qint32(length), head + 4);
    qToLittleEndian<quint32>(++seq, head + 8);
    QByteArray frame(head, kFrameHeaderSize);
    frame.append(reinterpret_cast<const char*>(data + at), qsizetype(length));
    char digest[kFrameDigestSize];
    Md5HexTo(frame, digest);
    stream.append(frame).append(digest, kFrameDigestSize);
    at += length;
  }
  return stream;
}
