#pragma once
// The two layers under a package file, read without trusting anything they say about themselves:
// the outer zlib stream, and the ZIP archive inside it. Used by the package readers of this folder;
// every byte that comes out goes through a sink that decides whether it may be kept, so that a size
// is bounded by what is actually produced, never by a size written in a header.
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>

namespace qovpacks::zipread {

enum class TFault { None, NotZlib, NotZip, Unsafe, TooLarge, Io };

struct TFailure {
  TFault Fault = TFault::None;
  QString Detail;  // Unsafe: the entry's name (control characters shown as "?"); Io: the reason
};

// Takes produced bytes; false stops the reading (the sink has set the failure).
using TSink = std::function<bool(const char* data, qsizetype size)>;

// Inflates the single zlib stream that in holds from its current position to its end: the header
// is checked, the Adler-32 trailer too, and a byte after the stream is a fault.
bool InflateZlib(QIODevice& in, const TSink& out, TFailure& failure);

struct TEntry {
  QString Name;    // decoded; only a plain file name gets past ReadDirectory
  QByteArray Raw;  // the name's bytes as stored
  quint16 Flags = 0;
  quint16 Method = 0;
  quint32 Crc = 0;
  quint64 Packed = 0;
  quint64 Size = 0;  // as declared: the data must inflate to exactly this, and is bounded anyway
  quint64 Offset = 0;
  quint64 DataLimit = 0;  // where the central directory begins: no entry's data reaches past it
};

// Reads the central directory of the archive zip (a seekable device). Refuses a damaged structure
// (NotZip), more than maxEntries entries (TooLarge), and, with the entry's name (Unsafe): a name
// that is not one plain file name (separators, "." or "..", a drive or stream colon, NUL or control
// characters, more than 255 bytes, invalid UTF-8 where the entry says UTF-8), a directory, a link
// or anything else that is not a regular file by its attributes, a duplicate name, an encrypted
// entry, and a method other than stored and deflate.
bool ReadDirectory(QIODevice& zip, int maxEntries, QList<TEntry>& entries, TFailure& failure);

// The data of one entry to out: the local header must agree with the directory, the data must lie
// before the directory, inflate to exactly the declared size and match its CRC-32.
bool ReadEntryData(QIODevice& zip, const TEntry& entry, const TSink& out, TFailure& failure);

// The size of a piece of input or output the readers work in: large enough that system calls do
// not count, small enough to come from the allocator's pools rather than a mapping of its own.
inline constexpr qsizetype kChunk = qsizetype(64) << 10;

}  // namespace qovpacks::zipread
