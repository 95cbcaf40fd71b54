// AES-256-GCM over OpenSSL EVP. No Qt here: the library is loaded by every program at start.
#include "zcrypt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>

namespace {

using namespace zcrypt;

// Deriving the key costs a SHA-256 per call; requests come in runs with one key, so each thread
// keeps the last key it derived.
struct KeyCache {
  // A copy of the text, not its pointer, since a caller may reuse the same memory for another key.
  std::string text;
  unsigned char key[SHA256_DIGEST_LENGTH];
  bool valid = false;
};

// The returned pointer leads into the calling thread's cache and keeps its value until that thread
// derives a different key; with one cache for all threads, they could overwrite each other's key
// in use.
const unsigned char* DeriveKey(const char* keyText) {
  thread_local KeyCache cache;
  const size_t len = std::strlen(keyText);
  if (!cache.valid || cache.text.size() != len || std::memcmp(cache.text.data(), keyText, len) != 0) {
    cache.text.assign(keyText, len);
    SHA256(reinterpret_cast<const unsigned char*>(keyText), len, cache.key);
    cache.valid = true;
  }
  return cache.key;
}

// Frees the context on every return path; EVP_CIPHER_CTX_free accepts null, so a failed allocation
// needs no special case.
struct CtxGuard {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CtxGuard() { EVP_CIPHER_CTX_free(ctx); }
};

// Shifts fix the byte order whatever the machine's own: 300 (0x12C) is stored as 2C 01 00 00.
void PutLength(unsigned char* p, uint32_t n) {
  p[0] = static_cast<unsigned char>(n);
  p[1] = static_cast<unsigned char>(n >> 8);
  p[2] = static_cast<unsigned char>(n >> 16);
  p[3] = static_cast<unsigned char>(n >> 24);
}

// A stored value above INT32_MAX turns negative here, which decrypt rejects through its n < 0
// test.
int32_t GetLength(const unsigned char* p) {
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int crypt(unsigned char* out, int32_t* outLen,
                                                            const unsigned char* in, int32_t inLen,
                                                            const char* key) {
  if (!out || !outLen || !key || inLen < 0 || (inLen > 0 && !in)) return kBadArgument;
  if (inLen > INT32_MAX - kOverhead) return kBadArgument;
  const int32_t need = inLen + kOverhead;
  if (*outLen < need) return kBufferTooSmall;

  // With inLen 5 the nonce starts at offset 4, the body at 16 and the tag at 21, ending at 37. The
  // length is written first because the cipher reads it from out as authenticated data below.
  PutLength(out, static_cast<uint32_t>(inLen));
  unsigned char* nonce = out + kHeaderBytes;
  unsigned char* body = nonce + kNonceBytes;
  unsigned char* tag = body + inLen;
  if (RAND_bytes(nonce, kNonceBytes) != 1) return kCipherError;

  CtxGuard g;
  int len = 0;
  // The cipher is chosen first without key or nonce, since the nonce length has to be set before
  // the nonce is given. An update with a null output only authenticates its bytes.
  if (!g.ctx || EVP_EncryptInit_ex(g.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
      EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, DeriveKey(key), nonce) != 1 ||
      EVP_EncryptUpdate(g.ctx, nullptr, &len, out, kHeaderBytes) != 1)
    return kCipherError;
  if (inLen > 0 && EVP_EncryptUpdate(g.ctx, body, &len, in, inLen) != 1) return kCipherError;
  if (EVP_EncryptFinal_ex(g.ctx, body + inLen, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) != 1)
    return kCipherError;
  *outLen = need;
  return kOk;
}

extern "C" __attribute__((visibility("default"))) int decrypt(unsigned char* out, int32_t* outLen,
                                                              const unsigned char* in, int32_t inLen,
                                                              const char* key) {
  if (!outLen || !key || inLen < 0 || (inLen > 0 && !in)) return kBadArgument;
  if (inLen < kOverhead) return kShortInput;
  const int32_t n = GetLength(in);
  // The stored length must agree with the real one (37 bytes must declare 5), which keeps body + n
  // inside the input when the tag is copied.
  if (n < 0 || n != inLen - kOverhead) return kLengthMismatch;
  if (*outLen < n || (n > 0 && !out)) return kBufferTooSmall;

  const unsigned char* nonce = in + kHeaderBytes;
  const unsigned char* body = nonce + kNonceBytes;
  unsigned char tag[kTagBytes];
  std::memcpy(tag, body + n, kTagBytes);

  CtxGuard g;
  int len = 0;
  if (!g.ctx || EVP_DecryptInit_ex(g.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
      EVP_DecryptInit_ex(g.ctx, nullptr, nullptr, DeriveKey(key), nonce) != 1 ||
      EVP_DecryptUpdate(g.ctx, nullptr, &len, in, kHeaderBytes) != 1)
    return kCipherError;
  if (n > 0 && EVP_DecryptUpdate(g.ctx, out, &len, body, n) != 1) return kCipherError;
  // The expected tag must be in place before the final call, which compares it with the computed
  // one.
  if (EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) != 1) return kCipherError;
  // GCM's final step writes no bytes; scratch gives it a valid pointer when n is 0 and out may be
  // null.
  unsigned char scratch[16];
  if (EVP_DecryptFinal_ex(g.ctx, n > 0 ? out + n : scratch, &len) != 1) {
    // Nothing of a forged reply may be taken for plain text.
    if (n > 0) std::memset(out, 0, static_cast<size_t>(n));
    return kBadTag;
  }
  *outLen = n;
  return kOk;
}
