#pragma once
// The system's ANSI code page (936, the Chinese code page GBK) at the edges where text becomes
// 8-bit bytes: the file-server protocol, the transfer entry points, the start-up parameter, the
// package file's text and the log lines.
#include <QByteArray>
#include <QString>

namespace Ansi {

// Text to code page 936; a character the code page lacks becomes "?".
QByteArray FromUnicode(const QString& text);

// Code page 936 to text; a byte sequence that is not valid becomes "?".
QString ToUnicode(const QByteArray& ansi);

// Number of code-page bytes the text takes.
qsizetype ByteLength(const QString& text);

// The longest prefix of at most maxBytes bytes that does not split a double-byte character.
QByteArray CutToBytes(const QByteArray& ansi, qsizetype maxBytes);

}  // namespace Ansi
