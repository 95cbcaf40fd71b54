#pragma once
// Reading and writing of ".rvf" lesson documents (layout described in docs/rvf-format.md).
#include <QImage>
#include <QString>
#include <QVector>

#include "RvfModel.h"

namespace rvf {

inline constexpr char kMagic[] = "QovRvfDocument\n";  // the magic line, 15 bytes
inline constexpr int kMagicSize = 15;
inline constexpr quint16 kVersion = 1;
inline constexpr int kHeaderSize = kMagicSize + 2 + 4 + 4;

// Limits that keep a hostile file from asking for unbounded work or memory.
inline constexpr int kMaxNesting = 8;
inline constexpr quint32 kMaxTableSide = 1000;
inline constexpr quint32 kMaxTableCells = 100000;
inline constexpr int kMaxPictureSide = 16384;
inline constexpr qint64 kMaxPicturePixels = 64ll * 1024 * 1024;
inline constexpr qint32 kMaxShownSide = 32767;

QByteArray Write(const Document& doc);

struct ReadOptions {
  bool verifyChecksum = true;  // off only for fuzzing the parser behind the checksum
  bool decodePictures = true;
};

// Reads a whole file image. On failure returns false with a message in `error` and leaves
// `out` untouched. `images`, when given, receives the decoded pictures (one per picture).
bool Read(const QByteArray& bytes, Document* out, QString* error, QVector<QImage>* images = nullptr,
          const ReadOptions& options = {});

// Picture class of image bytes ("TGIFImage"/"TPNGImage"), empty for anything else.
QString PictureClassOf(const QByteArray& data);

}  // namespace rvf
