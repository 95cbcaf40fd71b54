// The string cipher and the code-page codec, each beside a plain byte loop over the same data (the
// cost of touching the bytes at all).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include "AnsiCodec.h"
#include "QovKeys.h"
#include "QuorinCryptUit.h"

namespace {

QString ChineseText(qsizetype bytesUtf8) {
  const QString unit = QStringLiteral("在线备课资源平台，教师集体备课与授课。Orvanta 2024 ");
  QString s;
  while (s.toUtf8().size() < bytesUtf8) s += unit;
  while (s.toUtf8().size() > bytesUtf8) s.chop(1);
  return s;
}

void EnsureKeys() {
  if (QovKeys().DefaultKey.isEmpty()) SetQovKeys(MakeFreshKeys());
}

// XOR with a repeating key and hex output, without the text conversions: the floor for the cipher.
void PlainXorHex(const QByteArray& p, const QByteArray& k, QByteArray& out) {
  static const char digits[] = "0123456789ABCDEF";
  out.resize(p.size() * 2);
  for (qsizetype i = 0; i < p.size(); ++i) {
    const auto b = static_cast<unsigned char>(p[i] ^ k[i % k.size()]);
    out[2 * i] = digits[b >> 4];
    out[2 * i + 1] = digits[b & 15];
  }
}

void BM_EncryptStr(benchmark::State& state) {
  EnsureKeys();
  const QString text = ChineseText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(EncryptStr(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecryptStr(benchmark::State& state) {
  EnsureKeys();
  const QString cipher = EncryptStr(ChineseText(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DecryptStr(cipher));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CipherBaselineByteLoop(benchmark::State& state) {
  EnsureKeys();
  const QByteArray p = ChineseText(state.range(0)).toUtf8();
  const QByteArray k = QovKeys().DefaultKey.toUtf8();
  QByteArray out;
  for (auto _ : state) {
    PlainXorHex(p, k, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_AnsiFromUnicode(benchmark::State& state) {
  const QString text = ChineseText(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(Ansi::FromUnicode(text));
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}

void BM_AnsiToUnicode(benchmark::State& state) {
  const QByteArray ansi = Ansi::FromUnicode(ChineseText(1 << 20));
  for (auto _ : state) benchmark::DoNotOptimize(Ansi::ToUnicode(ansi));
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}

void BM_CodecBaselineByteLoop(benchmark::State& state) {
  const QString text = ChineseText(1 << 20);
  QByteArray out;
  for (auto _ : state) {
    // One pass over the UTF-16 units writing two bytes each: what any conversion must at least do.
    out.resize(text.size() * 2);
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
      out[2 * i] = static_cast<char>(u[i] >> 8);
      out[2 * i + 1] = static_cast<char>(u[i]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}

}  // namespace

BENCHMARK(BM_EncryptStr)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_DecryptStr)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_CipherBaselineByteLoop)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_AnsiFromUnicode);
BENCHMARK(BM_AnsiToUnicode);
BENCHMARK(BM_CodecBaselineByteLoop);
