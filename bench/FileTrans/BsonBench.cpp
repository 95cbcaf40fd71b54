// Encoding and decoding of the protocol's documents beside libbson on equivalent standard
// documents. Goal: ours at most libbson's time for each pair (Ours_X / Libbson_X at most 1, and the
// "ratio" counter of InTurns_X, which times both sides in turns, at most 1).
#include <benchmark/benchmark.h>
#include <bson.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "uBson.h"

namespace {

// The values arrive as the sessions hand them over: text the caller has converted into arrays of
// its own, and a data block that refers to the bytes read from the file. Both sides get the same
// bytes with their lengths.
const QByteArray kTicket = QByteArray("8F2A6C1E-5B7D-4E3A-9C1F-2D6B8A4E7C30");
const QByteArray kEmpty;
const QByteArray kFileName = QByteArray("lesson.pptx");
const QByteArray kUid = QByteArray("0b8a3e52-6f1c-4d27-9a35-7e4c2b1d9f60");
const QByteArray kFile(8192, 'z');
const QByteArray kBlock = QByteArray::fromRawData(kFile.constData(), kFile.size());

// Built as the sessions build their frames: fresh documents, field after field.
void BuildLogin(TBSONDocument& d) {
  d.AppendString("uname", kTicket).AppendString("passwd", kEmpty).AppendInt("opttype", 1);
}
void BuildInfo(TBSONDocument& d) {
  d.AppendString("uid", kEmpty)
      .AppendInt("ftype", 0)
      .AppendString("fname", kFileName)
      .AppendInt64("fsize", 123456789);
}
void BuildData(TBSONDocument& d) {
  d.AppendString("uid", kUid).AppendBinary("fdata", kBlock);
}

void LibText(bson_t* b, const char* key, const QByteArray& value) {
  bson_append_utf8(b, key, int(strlen(key)), value.constData(), int(value.size()));
}
void LibLogin(bson_t* b) {
  LibText(b, "uname", kTicket);
  LibText(b, "passwd", kEmpty);
  BSON_APPEND_INT32(b, "opttype", 1);
}
void LibInfo(bson_t* b) {
  LibText(b, "uid", kEmpty);
  BSON_APPEND_INT32(b, "ftype", 0);
  LibText(b, "fname", kFileName);
  BSON_APPEND_INT64(b, "fsize", 123456789);
}
void LibData(bson_t* b) {
  LibText(b, "uid", kUid);
  BSON_APPEND_BINARY(b, "fdata", BSON_SUBTYPE_BINARY, reinterpret_cast<const uint8_t*>(kBlock.constData()),
                     uint32_t(kBlock.size()));
}

// One operation of each side; the benchmarks below time them alone and in turns.
template <void (*Build)(TBSONDocument&)>
void OursEncodeOnce() {
  TBSONDocument d;
  Build(d);
  QByteArray out = d.ToBytes();
  benchmark::DoNotOptimize(out.data());
}

template <void (*Build)(bson_t*)>
void LibbsonEncodeOnce() {
  bson_t b;
  bson_init(&b);
  Build(&b);
  uint32_t len = 0;
  uint8_t* out = bson_destroy_with_steal(&b, true, &len);
  benchmark::DoNotOptimize(out);
  bson_free(out);
}

template <void (*Build)(TBSONDocument&)>
void OursDecodeOnce() {
  static const QByteArray bytes = [] {
    TBSONDocument d;
    Build(d);
    return d.ToBytes();
  }();
  // One document is read into again and again, as a connection's frame handling does.
  static TBSONDocument r;
  TBSONReader in(bytes);
  r.ReadStream(in);
  // Read every field, as a session does.
  for (int i = 0; i < r.Count(); ++i) benchmark::DoNotOptimize(r.GetItem(i).AsString().size());
}

template <void (*Build)(bson_t*)>
void LibbsonDecodeOnce() {
  static const QByteArray bytes = [] {
    bson_t b;
    bson_init(&b);
    Build(&b);
    QByteArray copy(reinterpret_cast<const char*>(bson_get_data(&b)), int(b.len));
    bson_destroy(&b);
    return copy;
  }();
  bson_t r;
  bson_init_static(&r, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  bson_iter_t it;
  bson_iter_init(&it, &r);
  while (bson_iter_next(&it)) {
    // Copy the values out, as our reader does.
    if (BSON_ITER_HOLDS_UTF8(&it)) {
      uint32_t n;
      const char* s = bson_iter_utf8(&it, &n);
      std::string copy(s, n);
      benchmark::DoNotOptimize(copy.data());
    } else if (BSON_ITER_HOLDS_BINARY(&it)) {
      bson_subtype_t st;
      uint32_t n;
      const uint8_t* data;
      bson_iter_binary(&it, &st, &n, &data);
      std::string copy(reinterpret_cast<const char*>(data), n);
      benchmark::DoNotOptimize(copy.data());
    } else {
      benchmark::DoNotOptimize(bson_iter_as_int64(&it));
    }
  }
}

template <void (*Op)()>
void Alone(benchmark::State& state) {
  for (auto _ : state) Op();
}

// Both sides in turns of kTurn operations, the side that goes first changing every turn, so that
// a change of a shared machine's load falls on both alike. Counters: each side's time per
// operation over all turns, and the median over the turns of ours / libbson.
template <void (*Ours)(), void (*Lib)()>
void InTurns(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kTurn = 200;
  auto turn = [](void (*op)()) {
    const auto start = Clock::now();
    for (int i = 0; i < kTurn; ++i) op();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  };
  std::vector<double> ratios;
  double ours = 0, lib = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double o, l;
    if (oursFirst) {
      o = turn(Ours);
      l = turn(Lib);
    } else {
      l = turn(Lib);
      o = turn(Ours);
    }
    oursFirst = !oursFirst;
    ours += o;
    lib += l;
    ratios.push_back(o / l);
  }
  if (ratios.empty()) return;
  std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
  const double turns = double(state.iterations()) * kTurn;
  state.counters["ours_ns"] = ours / turns;
  state.counters["libbson_ns"] = lib / turns;
  state.counters["ratio"] = ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK(Alone<OursEncodeOnce<BuildLogin>>)->Name("Ours_Encode_Login");
BENCHMARK(Alone<LibbsonEncodeOnce<LibLogin>>)->Name("Libbson_Encode_Login");
BENCHMARK(Alone<OursEncodeOnce<BuildInfo>>)->Name("Ours_Encode_UploadInfo");
BENCHMARK(Alone<LibbsonEncodeOnce<LibInfo>>)->Name("Libbson_Encode_UploadInfo");
BENCHMARK(Alone<OursEncodeOnce<BuildData>>)->Name("Ours_Encode_Data8K");
BENCHMARK(Alone<LibbsonEncodeOnce<LibData>>)->Name("Libbson_Encode_Data8K");
BENCHMARK(Alone<OursDecodeOnce<BuildLogin>>)->Name("Ours_Decode_Login");
BENCHMARK(Alone<LibbsonDecodeOnce<LibLogin>>)->Name("Libbson_Decode_Login");
BENCHMARK(Alone<OursDecodeOnce<BuildInfo>>)->Name("Ours_Decode_UploadInfo");
BENCHMARK(Alone<LibbsonDecodeOnce<LibInfo>>)->Name("Libbson_Decode_UploadInfo");
BENCHMARK(Alone<OursDecodeOnce<BuildData>>)->Name("Ours_Decode_Data8K");
BENCHMARK(Alone<LibbsonDecodeOnce<LibData>>)->Name("Libbson_Decode_Data8K");
BENCHMARK(InTurns<OursEncodeOnce<BuildLogin>, LibbsonEncodeOnce<LibLogin>>)->Name("InTurns_Encode_Login");
BENCHMARK(InTurns<OursEncodeOnce<BuildInfo>, LibbsonEncodeOnce<LibInfo>>)->Name("InTurns_Encode_UploadInfo");
BENCHMARK(InTurns<OursEncodeOnce<BuildData>, LibbsonEncodeOnce<LibData>>)->Name("InTurns_Encode_Data8K");
BENCHMARK(InTurns<OursDecodeOnce<BuildLogin>, LibbsonDecodeOnce<LibLogin>>)->Name("InTurns_Decode_Login");
BENCHMARK(InTurns<OursDecodeOnce<BuildInfo>, LibbsonDecodeOnce<LibInfo>>)->Name("InTurns_Decode_UploadInfo");
BENCHMARK(InTurns<OursDecodeOnce<BuildData>, LibbsonDecodeOnce<LibData>>)->Name("InTurns_Decode_Data8K");
