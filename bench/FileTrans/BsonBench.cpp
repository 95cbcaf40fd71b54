// Encoding and decoding of the protocol's documents beside libbson on equivalent standard
// documents. Goal: ours at most libbson's time for each pair (Ours_X / Libbson_X at most 1).
#include <benchmark/benchmark.h>
#include <bson.h>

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

template <void (*Build)(TBSONDocument&)>
void Ours_Encode(benchmark::State& state) {
  for (auto _ : state) {
    TBSONDocument d;
    Build(d);
    QByteArray out = d.ToBytes();
    benchmark::DoNotOptimize(out.data());
  }
}

template <void (*Build)(bson_t*)>
void Libbson_Encode(benchmark::State& state) {
  for (auto _ : state) {
    bson_t b;
    bson_init(&b);
    Build(&b);
    uint32_t len = 0;
    uint8_t* out = bson_destroy_with_steal(&b, true, &len);
    benchmark::DoNotOptimize(out);
    bson_free(out);
  }
}

template <void (*Build)(TBSONDocument&)>
void Ours_Decode(benchmark::State& state) {
  TBSONDocument d;
  Build(d);
  const QByteArray bytes = d.ToBytes();
  // One document is read into again and again, as a connection's frame handling does.
  TBSONDocument r;
  for (auto _ : state) {
    TBSONReader in(bytes);
    r.ReadStream(in);
    // Read every field, as a session does.
    for (int i = 0; i < r.Count(); ++i) benchmark::DoNotOptimize(r.GetItem(i).AsString().size());
  }
}

template <void (*Build)(bson_t*)>
void Libbson_Decode(benchmark::State& state) {
  bson_t b;
  bson_init(&b);
  Build(&b);
  const QByteArray bytes(reinterpret_cast<const char*>(bson_get_data(&b)), int(b.len));
  bson_destroy(&b);
  for (auto _ : state) {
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
}

}  // namespace

BENCHMARK(Ours_Encode<BuildLogin>)->Name("Ours_Encode_Login");
BENCHMARK(Libbson_Encode<LibLogin>)->Name("Libbson_Encode_Login");
BENCHMARK(Ours_Encode<BuildInfo>)->Name("Ours_Encode_UploadInfo");
BENCHMARK(Libbson_Encode<LibInfo>)->Name("Libbson_Encode_UploadInfo");
BENCHMARK(Ours_Encode<BuildData>)->Name("Ours_Encode_Data8K");
BENCHMARK(Libbson_Encode<LibData>)->Name("Libbson_Encode_Data8K");
BENCHMARK(Ours_Decode<BuildLogin>)->Name("Ours_Decode_Login");
BENCHMARK(Libbson_Decode<LibLogin>)->Name("Libbson_Decode_Login");
BENCHMARK(Ours_Decode<BuildInfo>)->Name("Ours_Decode_UploadInfo");
BENCHMARK(Libbson_Decode<LibInfo>)->Name("Libbson_Decode_UploadInfo");
BENCHMARK(Ours_Decode<BuildData>)->Name("Ours_Decode_Data8K");
BENCHMARK(Libbson_Decode<LibData>)->Name("Libbson_Decode_Data8K");
