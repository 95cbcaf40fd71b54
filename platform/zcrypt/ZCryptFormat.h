#pragma once
// Sizes and result codes of the transport cipher (see zcrypt.h), for the library and its callers.
namespace zcrypt {
constexpr int kHeaderBytes = 4;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kOverhead = kHeaderBytes + kNonceBytes + kTagBytes;

enum Result : int {
  kOk = 0,
  kBadArgument = 1,
  kBufferTooSmall = 2,
  kShortInput = 3,
  kLengthMismatch = 4,
  kBadTag = 5,
  kCipherError = 6,
  kNotLoaded = 7,  // reported by the loader, never by the library
};
}  // namespace zcrypt
