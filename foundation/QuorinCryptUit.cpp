/*
 * Turns text into hexadecimal digits and back by XOR with a repeating key. Both directions take
 * the key from KeyBytes and step through it byte by byte, so a change to one must be matched in
 * the other or stored values can no longer be read.
 */
#include "QuorinCryptUit.h"

#include "AnsiCodec.h"
#include "QovKeys.h"

namespace {

// What the original callers handed over: the text squeezed through the code page.
QByteArray Utf8ViaCodePage(const QString& text) {
  return Ansi::ToUnicode(Ansi::FromUnicode(text)).toUtf8();
}

QByteArray KeyBytes(const QString& key) {
  return Utf8ViaCodePage(key.isEmpty() ? QovKeys().DefaultKey : key);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

QString EncryptStr(const QString& text, const QString& key) {
  try {
    const QByteArray k = KeyBytes(key);
    // With no key bytes, k[j] would have nothing to read.
    if (k.isEmpty()) return QString();
    const QByteArray p = Utf8ViaCodePage(text);
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(p.size() * 2, Qt::Uninitialized);
    const qsizetype klen = k.size();
    for (qsizetype i = 0, j = 0; i < p.size(); ++i) {
      // Text byte 41 under key byte 6B gives 2A, written as "2A"; 2A under 6B gives 41 again.
      const auto b = static_cast<unsigned char>(p[i] ^ k[j]);
      out[2 * i] = digits[b >> 4];
      out[2 * i + 1] = digits[b & 0x0F];
      if (++j == klen) j = 0;
    }
    return QString::fromLatin1(out);
  } catch (...) {
    return QString();
  }
}

QString DecryptStr(const QString& cipher, const QString& key) {
  // Declared outside the try block so that the handler can still return what was decoded.
  QByteArray bytes;
  try {
    const QByteArray k = KeyBytes(key);
    if (k.isEmpty()) return QString();
    // Non-ASCII characters become bytes that are not hex digits, so they stop the decoding too.
    const QByteArray c = cipher.toLatin1();
    const qsizetype pairs = c.size() / 2;
    bytes.reserve(pairs);
    const qsizetype klen = k.size();
    for (qsizetype i = 0, j = 0; i < pairs; ++i) {
      const int hi = HexValue(c[2 * i]);
      const int lo = HexValue(c[2 * i + 1]);
      if (hi < 0 || lo < 0) return Ansi::ToUnicode(bytes);
      bytes.append(static_cast<char>((hi << 4 | lo) ^ static_cast<unsigned char>(k[j])));
      if (++j == klen) j = 0;
    }
    // UTF-8 is decoded only once all bytes are there, because one character may span several
    // pairs.
    return Ansi::ToUnicode(Ansi::FromUnicode(QString::fromUtf8(bytes)));
  } catch (...) {
    return Ansi::ToUnicode(bytes);
  }
}
