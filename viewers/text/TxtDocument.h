#pragma once
// Plain text files of the text viewer: decoding by BOM, UTF-8 or the ANSI code page, and saving
// back in the file's own encoding and line breaks. GUI-free, so that the decoder can be fuzzed.
#include <QByteArray>
#include <QString>

enum class TTxtEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Ansi };

// A decoded text: line breaks are "\n" inside; LineBreak is what the file used ("\r\n" for a file
// without any, as the Windows teachers' files have).
struct TTxtDecoded {
  QString Text;
  TTxtEncoding Encoding = TTxtEncoding::Utf8;
  QString LineBreak = QStringLiteral("\r\n");
};

// Files above this size are not loaded: a memo that holds them would freeze the program.
inline constexpr qint64 kTxtMaxFileSize = 64LL * 1024 * 1024;

// A BOM decides; else valid UTF-8 is UTF-8; else the bytes are code page 936.
TTxtDecoded DecodeTxt(const QByteArray& bytes);

// The bytes of text ("\n" breaks) in encoding with lineBreak. A text that code page 936 cannot hold
// is written as UTF-8 with a BOM instead of losing characters; encoding tells what was written.
QByteArray EncodeTxt(const QString& text, TTxtEncoding& encoding, const QString& lineBreak);

enum class TTxtLoadResult { Ok, Missing, TooLarge, Unreadable };

TTxtLoadResult LoadTxtFile(const QString& fileName, TTxtDecoded& decoded);

// Writes a temporary file beside fileName and renames it over, so that a failed write never
// destroys the file. encoding may change as in EncodeTxt.
bool SaveTxtFile(const QString& fileName, const QString& text, TTxtEncoding& encoding,
                 const QString& lineBreak);
