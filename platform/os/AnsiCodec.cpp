#include "AnsiCodec.h"

#include <errno.h>
#include <iconv.h>

#include <vector>

namespace {

// An iconv descriptor per thread and direction: iconv_t keeps shift state and is not thread-safe.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts in; skip(in, left) gives the length of the invalid unit to replace with "?" (UTF-8 or
  // GBK sequence length), so one bad character never swallows the rest of the text.
  template <typename Skip>
  QByteArray run(const QByteArray& input, const char* replacement, qsizetype replacementLen, Skip skip) {
    QByteArray out;
    if (input.isEmpty() || !valid()) return out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buf(static_cast<size_t>(input.size()) * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    out.reserve(input.size() * 2);
    while (inLeft > 0) {
      char* o = buf.data();
      size_t oLeft = buf.size();
      const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
      out.append(buf.data(), static_cast<qsizetype>(buf.size() - oLeft));
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a truncated sequence at the end): one replacement, then go on after it.
      const size_t n = std::min(inLeft, std::max<size_t>(1, skip(in, inLeft)));
      in += n;
      inLeft -= n;
      out.append(replacement, replacementLen);
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

size_t Utf8SequenceLength(const char* p, size_t left) {
  const unsigned char c = static_cast<unsigned char>(*p);
  size_t n = 1;
  if (c >= 0xF0)
    n = 4;
  else if (c >= 0xE0)
    n = 3;
  else if (c >= 0xC0)
    n = 2;
  if (n > left) n = left;
  // Stop at the first byte that is not a continuation byte.
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return i;
  return n;
}

bool IsLeadByte(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

size_t GbkSequenceLength(const char* p, size_t left) {
  const unsigned char c = static_cast<unsigned char>(*p);
  if (IsLeadByte(c) && left >= 2) {
    const unsigned char t = static_cast<unsigned char>(p[1]);
    if (t >= 0x40 && t <= 0xFE && t != 0x7F) return 2;
  }
  return 1;
}

}  // namespace

namespace Ansi {

QByteArray FromUnicode(const QString& text) {
  thread_local Converter toAnsi("CP936", "UTF-8");
  // Lone surrogates become U+FFFD here, which the code page lacks, so they end up as "?" too.
  return toAnsi.run(text.toUtf8(), "?", 1, Utf8SequenceLength);
}

QString ToUnicode(const QByteArray& ansi) {
  thread_local Converter fromAnsi("UTF-8", "CP936");
  return QString::fromUtf8(fromAnsi.run(ansi, "?", 1, GbkSequenceLength));
}

qsizetype ByteLength(const QString& text) {
  return FromUnicode(text).size();
}

QByteArray CutToBytes(const QByteArray& ansi, qsizetype maxBytes) {
  if (maxBytes <= 0) return QByteArray();
  if (ansi.size() <= maxBytes) return ansi;
  qsizetype i = 0;
  while (i < ansi.size()) {
    const qsizetype n =
        static_cast<qsizetype>(GbkSequenceLength(ansi.constData() + i, static_cast<size_t>(ansi.size() - i)));
    if (i + n > maxBytes) break;
    i += n;
  }
  return ansi.left(i);
}

}  // namespace Ansi
