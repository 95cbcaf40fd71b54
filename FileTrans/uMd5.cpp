#include "uMd5.h"

#include <QIODevice>


#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// RFC 1321. One body serves the plain 32-bit state and the vector states of 8, 16 and 32 lanes.
constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr uint32_t kInit[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// Messages hashed side by side: 32 (two groups of 16) where the vector unit has 512-bit registers,
// else 8.
constexpr int kMaxLanes = 32;
typedef uint32_t Lanes8 __attribute__((vector_size(32)));
typedef uint32_t Lanes16 __attribute__((vector_size(64)));

// Two groups of sixteen lanes stepped together. A step waits on the one before it, and one group
// leaves the vector units idle for most of that wait; the other group's step fills it.
struct Lanes32 {
  Lanes16 lo, hi;
};
#define MD5_PAIR_OP(op)                                                                   \
  [[gnu::always_inline]] inline Lanes32 operator op(const Lanes32& x, const Lanes32& y) { \
    return {x.lo op y.lo, x.hi op y.hi};                                                  \
  }
MD5_PAIR_OP(+)
MD5_PAIR_OP(^)
MD5_PAIR_OP(&)
MD5_PAIR_OP(|)
#undef MD5_PAIR_OP
[[gnu::always_inline]] inline Lanes32 operator+(const Lanes32& x, uint32_t k) {
  return {x.lo + k, x.hi + k};
}
[[gnu::always_inline]] inline Lanes32 operator~(const Lanes32& x) {
  return {~x.lo, ~x.hi};
}
[[gnu::always_inline]] inline Lanes32 operator<<(const Lanes32& x, int s) {
  return {x.lo << s, x.hi << s};
}
[[gnu::always_inline]] inline Lanes32 operator>>(const Lanes32& x, int s) {
  return {x.lo >> s, x.hi >> s};
}
[[gnu::always_inline]] inline Lanes32& operator+=(Lanes32& x, const Lanes32& y) {
  x.lo += y.lo;
  x.hi += y.hi;
  return x;
}

#define MD5_ROTL(x, s) (((x) << (s)) | ((x) >> (32 - (s))))
#define MD5_STEP(F, a, b, c, d, i, g, s) a = b + MD5_ROTL(a + F(b, c, d) + m[g] + kK[i], s)
#define MD5_F(x, y, z) (z ^ (x & (y ^ z)))
#define MD5_G(x, y, z) (y ^ (z & (x ^ y)))
#define MD5_H(x, y, z) (x ^ y ^ z)
#define MD5_I(x, y, z) (y ^ (x | ~z))

// One 64-byte block; m holds its sixteen little-endian words.
template <class V>
[[gnu::always_inline]] inline void Block(V* st, const V* m) {
  V a = st[0], b = st[1], c = st[2], d = st[3];
#pragma GCC unroll 4
  for (int i = 0; i < 16; i += 4) {
    MD5_STEP(MD5_F, a, b, c, d, i, i, 7);
    MD5_STEP(MD5_F, d, a, b, c, i + 1, i + 1, 12);
    MD5_STEP(MD5_F, c, d, a, b, i + 2, i + 2, 17);
    MD5_STEP(MD5_F, b, c, d, a, i + 3, i + 3, 22);
  }
#pragma GCC unroll 4
  for (int i = 16; i < 32; i += 4) {
    MD5_STEP(MD5_G, a, b, c, d, i, (5 * i + 1) % 16, 5);
    MD5_STEP(MD5_G, d, a, b, c, i + 1, (5 * (i + 1) + 1) % 16, 9);
    MD5_STEP(MD5_G, c, d, a, b, i + 2, (5 * (i + 2) + 1) % 16, 14);
    MD5_STEP(MD5_G, b, c, d, a, i + 3, (5 * (i + 3) + 1) % 16, 20);
  }
#pragma GCC unroll 4
  for (int i = 32; i < 48; i += 4) {
    MD5_STEP(MD5_H, a, b, c, d, i, (3 * i + 5) % 16, 4);
    MD5_STEP(MD5_H, d, a, b, c, i + 1, (3 * (i + 1) + 5) % 16, 11);
    MD5_STEP(MD5_H, c, d, a, b, i + 2, (3 * (i + 2) + 5) % 16, 16);
    MD5_STEP(MD5_H, b, c, d, a, i + 3, (3 * (i + 3) + 5) % 16, 23);
  }
#pragma GCC unroll 4
  for (int i = 48; i < 64; i += 4) {
    MD5_STEP(MD5_I, a, b, c, d, i, (7 * i) % 16, 6);
    MD5_STEP(MD5_I, d, a, b, c, i + 1, (7 * (i + 1)) % 16, 10);
    MD5_STEP(MD5_I, c, d, a, b, i + 2, (7 * (i + 2)) % 16, 15);
    MD5_STEP(MD5_I, b, c, d, a, i + 3, (7 * (i + 3)) % 16, 21);
  }
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}

#undef MD5_STEP
#undef MD5_ROTL
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

inline uint32_t LoadLe32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void ScalarBlocks(uint32_t* st, const unsigned char* p, size_t blocks) {
  uint32_t m[16];
  for (size_t n = 0; n < blocks; ++n, p += 64) {
    for (int j = 0; j < 16; ++j) m[j] = LoadLe32(p + 4 * j);
    Block(st, m);
  }
}

// The lanes advance together over their first `blocks` blocks.
template <class V, int L>
[[gnu::always_inline]] inline void LaneBlocksBody(uint32_t (*st)[4], const unsigned char* const* p,
                                                  size_t blocks) {
  V s[4];
  for (int w = 0; w < 4; ++w)
    for (int l = 0; l < L; ++l) s[w][l] = st[l][w];
  V m[16];
  for (size_t n = 0; n < blocks; ++n) {
    for (int j = 0; j < 16; ++j)
      for (int l = 0; l < L; ++l) m[j][l] = LoadLe32(p[l] + 64 * n + 4 * j);
    Block(s, m);
  }
  for (int w = 0; w < 4; ++w)
    for (int l = 0; l < L; ++l) st[l][w] = s[w][l];
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with each block's words brought into the lanes by whole-vector loads and a transpose
// in registers. Built word by word from the sixteen messages, the block would cost more than its
// 64 steps: every word is a separate load and store, and the vector loads of those stores stall.
template <class V>
[[gnu::always_inline]] inline void LoadStates(V* s, uint32_t (*st)[4], int lanes) {
  for (int w = 0; w < 4; ++w)
    for (int l = 0; l < lanes; ++l) s[w][l] = st[l][w];
}
template <class V>
[[gnu::always_inline]] inline void StoreStates(const V* s, uint32_t (*st)[4], int lanes) {
  for (int w = 0; w < 4; ++w)
    for (int l = 0; l < lanes; ++l) st[l][w] = s[w][l];
}

// Block words of sixteen messages, from `at` in each: m[j] holds word j of all of them.
[[gnu::always_inline]] inline void Transpose16(const unsigned char* const* p, size_t at, Lanes16* m) {
  Lanes16 r[16], a[16], b[16];
#pragma GCC unroll 16
  for (int l = 0; l < 16; ++l) std::memcpy(&r[l], p[l] + at, 64);
#pragma GCC unroll 16
  for (int i = 0; i < 16; i += 2) {
    a[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    a[i + 1] =
        __builtin_shufflevector(r[i], r[i + 1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
  }
  // b[4g + i], 128-bit quarter k: word 4k + i of messages 4g .. 4g + 3.
#pragma GCC unroll 16
  for (int g = 0; g < 16; g += 4) {
    b[g] = __builtin_shufflevector(a[g], a[g + 2], 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    b[g + 1] =
        __builtin_shufflevector(a[g], a[g + 2], 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    b[g + 2] =
        __builtin_shufflevector(a[g + 1], a[g + 3], 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    b[g + 3] =
        __builtin_shufflevector(a[g + 1], a[g + 3], 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
  }
  // Word 4k + i of all sixteen: quarter k of b[i], b[4 + i], b[8 + i] and b[12 + i].
#pragma GCC unroll 16
  for (int i = 0; i < 4; ++i) {
    const Lanes16 c0 =
        __builtin_shufflevector(b[i], b[4 + i], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    const Lanes16 c1 =
        __builtin_shufflevector(b[i], b[4 + i], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
    const Lanes16 c2 =
        __builtin_shufflevector(b[8 + i], b[12 + i], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    const Lanes16 c3 = __builtin_shufflevector(b[8 + i], b[12 + i], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26,
                                               27, 28, 29, 30, 31);
    m[i] = __builtin_shufflevector(c0, c2, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
    m[4 + i] = __builtin_shufflevector(c0, c2, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
    m[8 + i] = __builtin_shufflevector(c1, c3, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
    m[12 + i] = __builtin_shufflevector(c1, c3, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
  }
}

__attribute__((target("avx512f"))) void LaneBlocksAvx512(uint32_t (*st)[4], const unsigned char* const* p,
                                                         size_t blocks) {
  Lanes16 s[4];
  LoadStates(s, st, 16);
  for (size_t n = 0; n < blocks; ++n) {
    Lanes16 m[16];
    Transpose16(p, 64 * n, m);
    Block(s, m);
  }
  StoreStates(s, st, 16);
}

__attribute__((target("avx512f"))) void LaneBlocksAvx512Pair(uint32_t (*st)[4], const unsigned char* const* p,
                                                             size_t blocks) {
  Lanes32 s[4];
  for (int w = 0; w < 4; ++w)
    for (int l = 0; l < 16; ++l) {
      s[w].lo[l] = st[l][w];
      s[w].hi[l] = st[16 + l][w];
    }
  for (size_t n = 0; n < blocks; ++n) {
    Lanes16 lo[16], hi[16];
    Transpose16(p, 64 * n, lo);
    Transpose16(p + 16, 64 * n, hi);
    Lanes32 m[16];
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) m[j] = {lo[j], hi[j]};
    Block(s, m);
  }
  for (int w = 0; w < 4; ++w)
    for (int l = 0; l < 16; ++l) {
      st[l][w] = s[w].lo[l];
      st[16 + l][w] = s[w].hi[l];
    }
}

// Eight lanes: each block in two halves of eight words. Written with the compiler's own shuffles,
// the one body serves both targets below.
[[gnu::always_inline]] inline void LaneBlocks8Transposed(uint32_t (*st)[4], const unsigned char* const* p,
                                                         size_t blocks) {
  Lanes8 s[4];
  LoadStates(s, st, 8);
  for (size_t n = 0; n < blocks; ++n) {
    Lanes8 m[16];
#pragma GCC unroll 16
    for (int h = 0; h < 2; ++h) {
      Lanes8 r[8], a[8], b[8];
#pragma GCC unroll 16
      for (int l = 0; l < 8; ++l) std::memcpy(&r[l], p[l] + 64 * n + 32 * h, 32);
#pragma GCC unroll 16
      for (int i = 0; i < 8; i += 2) {
        a[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        a[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
      }
      // b[4g + i], 128-bit half k: word 8h + 4k + i of messages 4g .. 4g + 3.
#pragma GCC unroll 16
      for (int g = 0; g < 8; g += 4) {
        b[g] = __builtin_shufflevector(a[g], a[g + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        b[g + 1] = __builtin_shufflevector(a[g], a[g + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        b[g + 2] = __builtin_shufflevector(a[g + 1], a[g + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        b[g + 3] = __builtin_shufflevector(a[g + 1], a[g + 3], 2, 3, 10, 11, 6, 7, 14, 15);
      }
#pragma GCC unroll 16
      for (int i = 0; i < 4; ++i) {
        m[8 * h + i] = __builtin_shufflevector(b[i], b[4 + i], 0, 1, 2, 3, 8, 9, 10, 11);
        m[8 * h + 4 + i] = __builtin_shufflevector(b[i], b[4 + i], 4, 5, 6, 7, 12, 13, 14, 15);
      }
    }
    Block(s, m);
  }
  StoreStates(s, st, 8);
}

__attribute__((target("avx2"))) void LaneBlocksAvx2(uint32_t (*st)[4], const unsigned char* const* p,
                                                    size_t blocks) {
  LaneBlocks8Transposed(st, p, blocks);
}
// With 512-bit units present, the eight lanes also have their rotations and three-way logic.
__attribute__((target("avx512f,avx512vl"))) void LaneBlocksAvx512Narrow(uint32_t (*st)[4],
                                                                         const unsigned char* const* p,
                                                                         size_t blocks) {
  LaneBlocks8Transposed(st, p, blocks);
}
#endif

void LaneBlocksPlain(uint32_t (*st)[4], const unsigned char* const* p, size_t blocks) {
  LaneBlocksBody<Lanes8, 8>(st, p, blocks);
}

using LaneBlocksFn = void (*)(uint32_t (*)[4], const unsigned char* const*, size_t);

struct TLaneUnits {
  LaneBlocksFn pair = nullptr;            // 32 lanes, where there are
  LaneBlocksFn wide = nullptr;            // 16 lanes, where there are
  LaneBlocksFn narrow = LaneBlocksPlain;  // 8 lanes
};

TLaneUnits PickLaneUnits() {
  TLaneUnits u;
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) u.narrow = LaneBlocksAvx2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2")) {
    u.wide = LaneBlocksAvx512;
    u.pair = LaneBlocksAvx512Pair;
  }
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) u.narrow = LaneBlocksAvx512Narrow;
#endif
  return u;
}

const TLaneUnits g_units = PickLaneUnits();

void ToHex(const uint32_t* st, char* hex) {
  static const char digits[] = "0123456789ABCDEF";
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) {
      const unsigned byte = (st[w] >> (8 * i)) & 0xff;
      *hex++ = digits[byte >> 4];
      *hex++ = digits[byte & 15];
    }
}

// Pads and hashes the last tail (< 64) bytes of a message of total bytes, and writes the digest.
void Close(uint32_t* st, const unsigned char* tail, size_t tailSize, uint64_t total, char* hex) {
  unsigned char last[128] = {};
  if (tailSize) std::memcpy(last, tail, tailSize);
  last[tailSize] = 0x80;
  const size_t padded = tailSize < 56 ? 64 : 128;
  const uint64_t bits = total * 8;
  for (int i = 0; i < 8; ++i) last[padded - 8 + i] = (unsigned char)(bits >> (8 * i));
  ScalarBlocks(st, last, padded / 64);
  ToHex(st, hex);
}

// Finishes a message whose first `done` bytes (a multiple of 64) are already in st.
void Finish(uint32_t* st, const unsigned char* data, size_t size, size_t done, char* hex) {
  ScalarBlocks(st, data + done, (size - done) / 64);
  const size_t tail = size % 64;
  Close(st, data + size - tail, tail, size, hex);
}

// Below this many whole blocks a message is not worth a lane.
constexpr size_t kMinLaneBlocks = 4;

}  // namespace

void Md5HexTo(QByteArrayView bytes, char* out) {
  uint32_t st[4] = {kInit[0], kInit[1], kInit[2], kInit[3]};
  Finish(st, reinterpret_cast<const unsigned char*>(bytes.data()), size_t(bytes.size()), 0, out);
}

void Md5HexMany(const QByteArrayView* messages, int count, char* const* out) {
  const int maxLanes = g_units.pair ? 32 : g_units.wide ? 16 : 8;
  int i = 0;
  while (i < count) {
    // Gather the next messages long enough to share a pass.
    int group[kMaxLanes];
    int n = 0;
    for (; i < count && n < maxLanes; ++i) {
      if (size_t(messages[i].size()) / 64 >= kMinLaneBlocks)
        group[n++] = i;
      else
        Md5HexTo(messages[i], out[i]);
    }
    if (n == 0) break;
    if (n == 1) {
      Md5HexTo(messages[group[0]], out[group[0]]);
      continue;
    }
    const LaneBlocksFn blocks = n > 16 ? g_units.pair : n > 8 ? g_units.wide : g_units.narrow;
    const int lanes = n > 16 ? 32 : n > 8 ? 16 : 8;
    const unsigned char* p[kMaxLanes];
    uint32_t st[kMaxLanes][4];
    size_t common = SIZE_MAX;
    for (int l = 0; l < lanes; ++l) {
      // Idle lanes repeat the first message; their result is dropped.
      const QByteArrayView m = messages[group[l < n ? l : 0]];
      p[l] = reinterpret_cast<const unsigned char*>(m.data());
      common = std::min(common, size_t(m.size()) / 64);
      std::copy(kInit, kInit + 4, st[l]);
    }
    blocks(st, p, common);
    bool sameSize = true;
    for (int l = 1; l < n; ++l) sameSize = sameSize && messages[group[l]].size() == messages[group[0]].size();
    if (!sameSize) {
      for (int l = 0; l < n; ++l) {
        const QByteArrayView m = messages[group[l]];
        Finish(st[l], p[l], size_t(m.size()), common * 64, out[group[l]]);
      }
      continue;
    }
    // A run of frames of one size (the data frames of a file) pads in the lanes as well.
    const size_t size = size_t(messages[group[0]].size());
    const size_t tail = size - common * 64;
    const size_t padded = tail < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(size) * 8;
    unsigned char last[kMaxLanes][128];
    const unsigned char* lp[kMaxLanes];
    for (int l = 0; l < lanes; ++l) {
      std::memset(last[l], 0, padded);
      if (tail) std::memcpy(last[l], p[l] + common * 64, tail);
      last[l][tail] = 0x80;
      for (int k = 0; k < 8; ++k) last[l][padded - 8 + k] = (unsigned char)(bits >> (8 * k));
      lp[l] = last[l];
    }
    blocks(st, lp, padded / 64);
    for (int l = 0; l < n; ++l) ToHex(st[l], out[group[l]]);
  }
}

QByteArray Md5Hex(QByteArrayView bytes) {
  QByteArray hex(32, Qt::Uninitialized);
  Md5HexTo(bytes, hex.data());
  return hex;
}

QByteArray Md5StreamHex(QIODevice* stream) {
  if (!stream || !stream->isReadable()) return {};
  if (!stream->isSequential() && !stream->seek(0)) return {};
  uint32_t st[4] = {kInit[0], kInit[1], kInit[2], kInit[3]};
  // Whole blocks go straight through; the tail of each read waits for the next one.
  QByteArray buf(64 * 1024 + 64, Qt::Uninitialized);
  auto* b = reinterpret_cast<unsigned char*>(buf.data());
  size_t held = 0, total = 0;
  for (;;) {
    const qint64 got = stream->read(buf.data() + held, 64 * 1024);
    if (got < 0) return {};
    if (got == 0) break;
    held += size_t(got);
    total += size_t(got);
    const size_t whole = held / 64;
    ScalarBlocks(st, b, whole);
    std::memmove(b, b + whole * 64, held - whole * 64);
    held -= whole * 64;
  }
  // Only the last `held` bytes of the message are still to be hashed.
  QByteArray hex(32, Qt::Uninitialized);
  Close(st, b, held, total, hex.data());
  return hex;
}

QByteArray BytesToHex(const QByteArray& bytes) {
  return bytes.toHex().toUpper();
}
