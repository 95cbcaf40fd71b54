/*
 * Turns messages into length-prefixed frames and back, byte by byte so that the host's byte order
 * doesn't matter. Encode reserves the header, appends the fields and then fills in the length. On
 * the receiving side, Append collects whatever pieces the stream delivers and Next cuts them into
 * payloads for DecodePayload, which reads the fields in the order Encode wrote them. The two
 * switches must therefore change together. After an Append, call Next until it gives nothing, then
 * ask Broken whether that meant "wait for more" or "stop".
 */
#include "OfficeHelperProtocol.h"

#include <algorithm>
#include <cstring>

namespace office_helper {

namespace {

void PutNumber(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  PutNumber(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

std::uint32_t ReadNumber(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Reads fields in order from a payload, refusing anything past its end.
class TFieldReader {
 public:
  // Keeps a pointer into the caller's bytes, which must outlive the reader. FPos never passes
  // FSize, so FSize - FPos cannot wrap below zero.
  TFieldReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
  bool Number(std::uint32_t* v) {
    if (FSize - FPos < 4) return false;
    *v = ReadNumber(FData + FPos);
    FPos += 4;
    return true;
  }
  bool Text(std::string* text) {
    std::uint32_t n = 0;
    // The announced count is compared with what is left, not added to FPos, so a huge count cannot
    // overflow the sum.
    if (!Number(&n) || FSize - FPos < n) return false;
    text->assign(reinterpret_cast<const char*>(FData + FPos), n);
    FPos += n;
    return text->find('\0') == std::string::npos;
  }
  bool Kind(std::uint8_t* kind) {
    if (FSize - FPos < 1) return false;
    *kind = FData[FPos++];
    return true;
  }
  bool AtEnd() const { return FPos == FSize; }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

}  // namespace

// The text up to its first null, cut to at most max bytes without splitting a UTF-8 character.
std::string CutText(const std::string& text, std::size_t max) {
  std::string cut = text.substr(0, std::min(text.find('\0'), text.size()));
  if (cut.size() <= max) return cut;
  // Steps back to the first byte of the character that straddles the limit. With max 4, "abc" and
  // a two-byte character (5 bytes) has a continuation byte at cut[4], so n drops to 3 and "abc"
  // remains.
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(cut[n]) & 0xC0) == 0x80) --n;  // cut[n] continues a character
  cut.resize(n);
  return cut;
}

std::vector<std::uint8_t> Encode(const TMessage& m) {
  // Room for a why text: the payload less the kind byte, the numbers and the text's count.
  constexpr std::size_t kFatalRoom = kMaxFramePayload - 1 - 4;
  // 65536 - 13 = 65523 bytes, so the longest Done payload is exactly the limit, which
  // PayloadLength still accepts.
  constexpr std::size_t kDoneRoom = kMaxFramePayload - 1 - 4 - 4 - 4;
  std::vector<std::uint8_t> out(kFrameHeader, 0);
  out.push_back(static_cast<std::uint8_t>(m.Kind));
  switch (m.Kind) {
    case TKind::Ready:
      break;
    case TKind::Fatal:
    case TKind::Again:
      PutText(out, CutText(m.Text, kFatalRoom));
      break;
    case TKind::Convert:
      // Paths are refused rather than cut: a shortened path would name another file.
      if (m.Text.find('\0') != std::string::npos || m.Output.find('\0') != std::string::npos ||
          m.Text.size() + m.Output.size() > kMaxFramePayload - 1 - 4 - 4 - 4)
        return {};
      PutNumber(out, m.Id);
      PutText(out, m.Text);
      PutText(out, m.Output);
      break;
    case TKind::Done:
      PutNumber(out, m.Id);
      PutNumber(out, m.Status);
      PutText(out, CutText(m.Text, kDoneRoom));
      break;
    default:
      return {};
  }
  const std::size_t payload = out.size() - kFrameHeader;
  // The length leaves out the header itself: a Done with an empty text has a payload of 13, and
  // the frame is 17 bytes.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(payload >> (8 * i));
  return out;
}

std::optional<std::uint32_t> PayloadLength(const std::uint8_t* header) {
  const std::uint32_t n = ReadNumber(header);
  if (n < 1 || n > kMaxFramePayload) return std::nullopt;
  return n;
}

std::optional<TMessage> DecodePayload(const std::uint8_t* payload, std::size_t size) {
  if (!payload || size < 1 || size > kMaxFramePayload) return std::nullopt;
  TFieldReader r(payload, size);
  std::uint8_t kind = 0;
  r.Kind(&kind);
  TMessage m;
  bool ok = false;
  switch (static_cast<TKind>(kind)) {
    case TKind::Ready:
      m.Kind = TKind::Ready;
      ok = true;
      break;
    case TKind::Fatal:
    case TKind::Again:
      m.Kind = static_cast<TKind>(kind);
      ok = r.Text(&m.Text);
      break;
    case TKind::Convert:
      m.Kind = TKind::Convert;
      ok = r.Number(&m.Id) && r.Text(&m.Text) && r.Text(&m.Output);
      break;
    case TKind::Done:
      m.Kind = TKind::Done;
      ok = r.Number(&m.Id) && r.Number(&m.Status) && r.Text(&m.Text);
      break;
  }
  // An unknown kind matches no case and leaves ok false; bytes left over after the last field are
  // refused too.
  if (!ok || !r.AtEnd()) return std::nullopt;
  return m;
}

void TFrameReader::Append(const std::uint8_t* data, std::size_t size) {
  if (FBroken || !data || size == 0) return;
  if (FStart > 0 && FStart == FBuffer.size()) {
    FBuffer.clear();
    FStart = 0;
  }
  FBuffer.insert(FBuffer.end(), data, data + size);
}

std::optional<TMessage> TFrameReader::Next() {
  if (FBroken) return std::nullopt;
  const std::size_t held = FBuffer.size() - FStart;
  if (held < kFrameHeader) return std::nullopt;
  const std::optional<std::uint32_t> n = PayloadLength(FBuffer.data() + FStart);
  if (!n) {
    // Without a believable length the start of the next frame cannot be found, so the broken state
    // is final.
    FBroken = true;
    return std::nullopt;
  }
  if (held - kFrameHeader < *n) return std::nullopt;
  std::optional<TMessage> m = DecodePayload(FBuffer.data() + FStart + kFrameHeader, *n);
  if (!m) {
    FBroken = true;
    return std::nullopt;
  }
  // Taken frames are only stepped over; the buffer is emptied once nothing unread remains, which
  // saves moving the rest for each message.
  FStart += kFrameHeader + *n;
  if (FStart == FBuffer.size()) {
    FBuffer.clear();
    FStart = 0;
  }
  return m;
}

}  // namespace office_helper
