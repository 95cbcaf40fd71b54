#pragma once
// The frames between the program and its Office converter helper, over a stream socket. Plain C++
// (no Qt): the helper program links it too.
//
// A frame is a 32-bit little-endian payload length (1 .. kMaxFramePayload) and the payload: one kind
// byte, then the kind's fields in order, each a 32-bit little-endian number or a text (a 32-bit
// little-endian byte count and that many UTF-8 bytes without a null). A payload must hold exactly
// its fields: a short one, a long one, an unknown kind, a text past the end or with a null in it is
// refused, and the side that receives it treats the peer as broken.
//
//   Ready   helper -> program   (no fields)                     the kit is loaded, conversions may come
//   Fatal   helper -> program   text why                        the kit cannot be loaded; the helper ends
//   Again   helper -> program   text why                        the pipe's name was not ours to use (taken
//                                                               by someone else, or LibreOffice opened it
//                                                               to others); the helper ends, and one under
//                                                               a new name may work
//   Convert program -> helper   number id, text input, text output (absolute paths; output ends .pdf)
//   Done    helper -> program   number id, number status (0 converted), text why
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace office_helper {

inline constexpr std::uint32_t kMaxFramePayload = 64 * 1024;
inline constexpr std::size_t kFrameHeader = 4;

enum class TKind : std::uint8_t { Ready = 'R', Fatal = 'F', Again = 'A', Convert = 'C', Done = 'D' };

enum TStatus : std::uint32_t {
  kConverted = 0,
  kLoadFailed = 1,  // the document did not open
  kSaveFailed = 2,  // it opened but no PDF was written
  kBadRequest = 3,  // paths refused
  // It opened, but not as the kind of document its name says (a workbook named .docx, bytes that
  // only the plain-text import takes): no other converter is to try it.
  kNotOfItsKind = 4,
};

struct TMessage {
  TKind Kind = TKind::Ready;
  std::uint32_t Id = 0;
  std::uint32_t Status = 0;
  std::string Text;    // Fatal, Again, Done: why; Convert: input path
  std::string Output;  // Convert: output path
};

// The whole frame (header and payload) of a message, never one the reader would refuse: a why text
// (Fatal, Again, Done) is cut before a null and to the payload limit, at a character's boundary; a Convert
// whose paths hold a null or pass the limit, or an unknown kind, gives nothing (an empty frame).
std::vector<std::uint8_t> Encode(const TMessage& message);

// The payload length a header announces, or nothing when it is out of bounds.
std::optional<std::uint32_t> PayloadLength(const std::uint8_t* header);

// The message of one payload, or nothing when the payload is not exactly a known message.
std::optional<TMessage> DecodePayload(const std::uint8_t* payload, std::size_t size);

// Splits a byte stream into messages. Feed it what was read; Next gives complete messages in order.
class TFrameReader {
 public:
  void Append(const std::uint8_t* data, std::size_t size);
  // A message, or nothing when more bytes are needed. Broken() turns true on a bad frame; after
  // that the reader gives nothing.
  std::optional<TMessage> Next();
  bool Broken() const { return FBroken; }

 private:
  std::vector<std::uint8_t> FBuffer;
  std::size_t FStart = 0;
  bool FBroken = false;
};

}  // namespace office_helper
