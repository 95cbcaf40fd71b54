#pragma once
// The transport cipher library LibAV/libzcrypt.so. Both directions use one format:
//   4-byte little-endian plain length n | 12-byte random nonce | n bytes AES-256-GCM | 16-byte tag
// (n + 32 bytes in all). The four length bytes are the additional authenticated data, so a
// length that was changed on the way fails the tag check. The key is the SHA-256 of the key text.
//
// Both calls take the output buffer, its capacity in *outLen (set to the bytes produced on
// success), the input and its length, and the key as a zero-terminated text. 0 = success.
#include <cstdint>

#include "ZCryptFormat.h"

extern "C" {
int crypt(unsigned char* out, int32_t* outLen, const unsigned char* in, int32_t inLen, const char* key);
int decrypt(unsigned char* out, int32_t* outLen, const unsigned char* in, int32_t inLen, const char* key);
}
