#pragma once
// The digest of the file-server protocol's frames and the hexadecimal form of the job keys.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// MD5 of a whole stream from its start, as 32 upper-case hexadecimal characters; an absent or
// unreadable stream gives the empty text. The stream is left at its end.
QByteArray Md5StreamHex(QIODevice* stream);
// The same digest over bytes in memory.
QByteArray Md5Hex(QByteArrayView bytes);

// The 32 upper-case hexadecimal characters of the digest of bytes, written to out[0..31].
void Md5HexTo(QByteArrayView bytes, char* out);
// The same for count independent messages at once: out[i] receives the digest of messages[i].
// Up to 32 messages (8 without 512-bit vectors) share one pass through the vector unit; a run of
// data frames spends most of its time here.
void Md5HexMany(const QByteArrayView* messages, int count, char* const* out);

// Each byte of an 8-bit text as two upper-case hexadecimal digits.
QByteArray BytesToHex(const QByteArray& bytes);
