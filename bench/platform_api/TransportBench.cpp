// The transport's costs: the cipher beside raw OpenSSL AES-256-GCM on the same buffers (the
// library should keep at least 0.9 of the raw rate), one sign-in round trip over loopback against
// the stand-in, and reading a task content reply of 10,000 nodes into rTaskInfo.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "QovKeys.h"
#include "QuorinCryptUit.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "ZCryptLoader.h"

namespace {

// Both cipher runs use this one key, so their rates stay comparable. The raw run hashes all 64
// bytes down to the 32 that AES-256 takes.
const QByteArray kKey = QByteArray(64, 'K');

QByteArray Buffer(int n) {
  QByteArray b(n, Qt::Uninitialized);
  RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n);
  return b;
}

// The error text is dropped here; callers learn only success or failure and report it in their own
// way.
bool LoadCipher() {
  QString error;
  return zcrypt::Load(QStringLiteral(QOV_BENCH_BIN_DIR "/LibAV"), &error);
}

void BM_ZCryptRoundTrip(benchmark::State& state) {
  if (!LoadCipher()) {
    state.SkipWithError("LibAV/libzcrypt.so not built");
    return;
  }
  // The library's calls on the same preallocated buffers as the raw run below.
  const QByteArray plain = Buffer(int(state.range(0)));
  const int n = int(plain.size());
  // Sealing adds 32 bytes: a 4-byte length, a 12-byte nonce and a 16-byte tag, as the raw run lays
  // them out. 1024 plain bytes become 1056, with the ciphertext at offset 16 and the tag at 1040.
  QByteArray sealed(n + 32, 0), back(n, 0);
  auto* s = reinterpret_cast<unsigned char*>(sealed.data());
  const auto* p = reinterpret_cast<const unsigned char*>(plain.constData());
  for (auto _ : state) {
    // The length goes in by pointer, holding the output buffer's size before each call. It is set
    // again for Decrypt, whose output buffer has only n bytes.
    int32_t len = n + 32;
    zcrypt::Crypt(s, &len, p, n, kKey.constData());
    len = n;
    benchmark::DoNotOptimize(
        zcrypt::Decrypt(reinterpret_cast<unsigned char*>(back.data()), &len, s, n + 32, kKey.constData()));
  }
  // Doubled because an iteration handles the data twice, once sealing and once opening: 2048 bytes
  // for a 1024-byte buffer.
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ZCryptRoundTrip)->Arg(1024)->Arg(1024 * 1024);

// The same work done with OpenSSL directly: key digest, nonce, seal, open.
void BM_RawOpenSslRoundTrip(benchmark::State& state) {
  const QByteArray plain = Buffer(int(state.range(0)));
  const int n = int(plain.size());
  QByteArray sealed(n + 32, 0), back(n, 0);
  auto* s = reinterpret_cast<unsigned char*>(sealed.data());
  const auto* p = reinterpret_cast<const unsigned char*>(plain.constData());
  for (auto _ : state) {
    unsigned char key[32];
    // The digest is taken inside the loop so that its cost counts in every iteration; it weighs
    // far more at 1 KiB than at 1 MiB.
    SHA256(reinterpret_cast<const unsigned char*>(kKey.constData()), size_t(kKey.size()), key);
    std::memcpy(s, &n, 4);
    RAND_bytes(s + 4, 12);
    int len = 0;
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key, s + 4);
    // A null output buffer marks these 4 length bytes as authenticated data: the tag covers them,
    // but they are not encrypted. They must go in before the plaintext.
    EVP_EncryptUpdate(c, nullptr, &len, s, 4);
    EVP_EncryptUpdate(c, s + 16, &len, p, n);
    EVP_EncryptFinal_ex(c, s + 16 + n, &len);
    // The tag exists only after EncryptFinal, so it is fetched here, before the context is freed.
    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, s + 16 + n);
    EVP_CIPHER_CTX_free(c);
    c = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key, s + 4);
    // Opening must feed the same 4 bytes ahead of the ciphertext, or the tag will not match.
    EVP_DecryptUpdate(c, nullptr, &len, s, 4);
    EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(back.data()), &len, s + 16, n);
    // The expected tag has to be set before DecryptFinal, which does the comparison. In GCM that
    // last call writes no data, so pointing it just past the end of back is harmless.
    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, 16, s + 16 + n);
    benchmark::DoNotOptimize(EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(back.data()) + n, &len));
    EVP_CIPHER_CTX_free(c);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_RawOpenSslRoundTrip)->Arg(1024)->Arg(1024 * 1024);

// A stand-in for the whole run of the benchmark program.
struct TBenchStandin {
  // Declared before process, so it is destroyed after it: the folder outlives the server that
  // keeps its data there.
  QTemporaryDir dir;
  QProcess process;
  QString base;
  TQovKeys keys;
  bool ok = false;

  TBenchStandin() {
    QString error;
    const QString keyFile = dir.filePath(QStringLiteral("keys.ini"));
    // Each step needs the one before it, and a failure leaves ok false, which the benchmark checks
    // before using anything else.
    if (!LoadCipher() || !WriteFreshKeyFile(keyFile, error) || !LoadKeyFile(keyFile, keys, error)) return;
    // This process and the server work from the same key file, which the server gets through
    // --keys.
    SetQovKeys(keys);
    process.start(QStringLiteral(QOV_BENCH_BIN_DIR "/PlatformStandin"),
                  {"--data", dir.filePath(QStringLiteral("data")), "--keys", keyFile});
    static const QRegularExpression ready(QStringLiteral("listening http=(\\d+)"));
    // The 20 seconds apply to each wait, not to the whole start. A timeout or the server's exit
    // ends the loop with ok still false.
    while (process.waitForReadyRead(20000)) {
      const auto m = ready.match(QString::fromUtf8(process.readLine()));
      if (m.hasMatch()) {
        base = QStringLiteral("http://127.0.0.1:") + m.captured(1);
        ok = true;
        break;
      }
    }
    ResUserUrl = base + QStringLiteral("/UserPortal/");
  }
  ~TBenchStandin() {
    process.terminate();
    process.waitForFinished(10000);
  }
};

void BM_SignInRoundTrip(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the server starts once, outside the timed loop.
  static TBenchStandin standin;
  if (!standin.ok) {
    state.SkipWithError("PlatformStandin did not start");
    return;
  }
  // Encrypted once before the loop, so the timing covers the sign-in call alone.
  const QString pwd = EncryptStr(standin.keys.InitialPassword, standin.keys.DefaultKey);
  for (auto _ : state) {
    QString error;
    if (!ResApi.login(QStringLiteral("teacher01"), pwd, error)) {
      state.SkipWithError("sign-in failed");
      break;
    }
  }
}
BENCHMARK(BM_SignInRoundTrip)->Unit(benchmark::kMillisecond);

// A content reply of 10,000 nodes as the server writes it.
QString ContentReply(int nodes) {
  qjson::Json r = qjson::Json::object();
  r["Result"] = true;
  r["ErrorCode"] = "";
  r["Message"] = "";
  const char* lists[] = {"TaskList", "PreparingList", "ResourceList", "ReferencesList"};
  // All four arrays are created up front, so a list without nodes still appears as an empty array.
  for (const char* l : lists) r[l] = qjson::Json::array();
  for (int i = 0; i < nodes; ++i) {
    qjson::Json n = qjson::Json::object();
    // The order of the tests matters: node 70 divides by both 10 and 7 and gets kind 2. For 10,000
    // nodes this gives 1 of kind 1, 999 of kind 2, 1286 of kind 50 and 7714 of kind 40.
    const int kind = i == 0 ? 1 : (i % 10 == 0 ? 2 : (i % 7 == 0 ? 50 : 40));
    n["ID"] = 100000 + i;
    // Ten children per node: nodes 1 to 10 hang under 100000, nodes 11 to 20 under 100001. A
    // parent's ID is always lower than its child's.
    n["ParentID"] = i == 0 ? 0 : 100000 + (i - 1) / 10;
    n["PreparingName"] = "节点名称 " + std::to_string(i);
    n["PreparingComm"] = "说明";
    n["Creater"] = 101;
    n["CreaterName"] = "王老师";
    n["Master"] = 101;
    n["MasterName"] = "王老师";
    n["ResourceKind"] = kind;
    n["UsingPhase"] = 0;
    n["CreateTime"] = "2026-09-01 08:00:00";
    n["CommitTime"] = "2012-01-01 00:00:00";
    // Distinct among siblings but not in reply order: nodes 1 to 9 get 2 to 10, and node 10 gets
    // 1.
    n["LevelSeq"] = i % 10 + 1;
    n["Enabled"] = 1;
    n["CreateMethod"] = 3;
    n["TemplateID"] = 0;
    n["SOURCEID"] = 5000 + i;
    n["RefURL"] = "https://www.example.edu/" + std::to_string(i);
    r[kind == 1 ? lists[0] : kind == 2 ? lists[1] : kind == 50 ? lists[3] : lists[2]].push_back(n);
  }
  return qjson::DumpText(r);
}

void BM_ReadTaskContent10k(benchmark::State& state) {
  const QString reply = ContentReply(10000);
  // Counted in UTF-8 bytes, the same measure as the bare parse, since a Chinese character is one
  // QString unit but three bytes.
  const qsizetype size = reply.toUtf8().size();
  qsizetype nodes = 0;
  for (auto _ : state) {
    // A new record each time, so the node count below is that of a single read.
    rTaskInfo info;
    const QString filtered = UApiHttp_Ruv::THttpObj::UnescapeReply(reply);
    qjson::Json obj;
    qjson::ParseObject(filtered, obj);
    UApiIntf_Ruv::ReadTaskContent(obj, info);
    benchmark::DoNotOptimize(info.ResourceList.size());
    nodes = info.TaskList.size() + info.PreparingList.size() + info.ResourceList.size() +
            info.ReferencesList.size();
  }
  state.SetBytesProcessed(state.iterations() * size);
  // Every node read: a reply that failed to parse would pass for a fast read.
  state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_ReadTaskContent10k)->Unit(benchmark::kMillisecond);

// The yardstick of the read above: nlohmann's own parse of the same bytes into its plain json,
// nothing else. Goal: the whole read takes at most twice this.
void BM_BareParseTaskContent10k(benchmark::State& state) {
  // Converted to UTF-8 before the loop, so the yardstick holds no conversion cost.
  const QByteArray bytes = ContentReply(10000).toUtf8();
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_BareParseTaskContent10k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
