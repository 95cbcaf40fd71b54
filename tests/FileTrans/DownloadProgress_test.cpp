// A download's progress from the offsets and the size a server announces: always 0..100 and the
// share of the range received, for any values, the extremes of a 64-bit offset included; blocks
// that overlap bytes already held are written only where they add bytes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <memory>
#include <vector>

#include "SessionProbe.h"
#include "TransEvents.h"

namespace {

// Takes the progress the session reports.
class TProgressSink : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != TTransferProgressEvent::WM_TRANSFER_PROGRESS) return QObject::event(e);
    last = static_cast<TTransferProgressEvent*>(e)->progress;
    return true;
  }
  int last = -2;
};

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

struct TCase {
  qint64 fsize;
  qint64 csize;
  int progress;
};

TEST(DownloadProgress, StaysTheReceivedShareForAnyAnnouncedSizeAndOffset) {
  TransTimingsForTest().downloadLoginWaitMs = 0;
  const TCase cases[] = {
      {100, 0, 0},
      {100, 50, 50},
      {100, 100, 100},
      {3, 1, 33},
      {kMax, 0, 0},
      {kMax, kMax / 2, 49},
      {kMax, kMax - 1, 99},
      {kMax, kMax, 100},
      {kMax / 100 + 1, kMax / 100, 99},
      {qint64(1) << 62, (qint64(1) << 62) - 1, 99},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "fsize " << c.fsize << " csize " << c.csize);
    QTemporaryDir dir;
    TProgressSink sink;
    auto job = std::make_unique<TSource>();
    job->sFilePath = dir.path();
    job->sFileName = QStringLiteral("big.bin");
    job->sHandle = &sink;
    job->InitSourceThread(1, 0, 0, 0);
    TSessionProbe<TSourceDownload> probe(job.get(), 1);
    probe.HandleConnected();
    TBSONDocument login;
    login.AddInt("code", 0).AddString("fuid", "uid-1");
    Feed(probe, CMD_LOGIN, login);
    TBSONDocument info;
    info.AddInt("code", 0).AddInt64("fsize", c.fsize);
    Feed(probe, CMD_DOWNLOAD_INFO, info);
    // An empty block at the offset: the server's word on how far it has sent.
    TBSONDocument block;
    block.AddInt("code", 0).AddInt64("csize", c.csize).AddBinary("fdata", QByteArray());
    Feed(probe, CMD_DOWNLOAD_DATA, block);
    EXPECT_EQ(sink.last, c.progress);
    EXPECT_EQ(job->GetSourceThread(1).iprogress, c.progress);
    EXPECT_TRUE(job->sExceptstr.isEmpty()) << job->sExceptstr.toStdString();
    probe.Release();
  }
}

TEST(DownloadProgress, ABlockOutsideTheAnnouncedFileFailsWithoutProgress) {
  TransTimingsForTest().downloadLoginWaitMs = 0;
  const TCase cases[] = {{100, 101, 0}, {100, -1, 0}, {kMax, -kMax, 0}, {0, 1, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "fsize " << c.fsize << " csize " << c.csize);
    QTemporaryDir dir;
    TProgressSink sink;
    auto job = std::make_unique<TSource>();
    job->sFilePath = dir.path();
    job->sFileName = QStringLiteral("big.bin");
    job->sHandle = &sink;
    job->InitSourceThread(1, 0, 0, 0);
    TSessionProbe<TSourceDownload> probe(job.get(), 1);
    probe.HandleConnected();
    TBSONDocument login;
    login.AddInt("code", 0).AddString("fuid", "uid-1");
    Feed(probe, CMD_LOGIN, login);
    TBSONDocument info;
    info.AddInt("code", 0).AddInt64("fsize", c.fsize);
    Feed(probe, CMD_DOWNLOAD_INFO, info);
    TBSONDocument block;
    block.AddInt("code", 0).AddInt64("csize", c.csize).AddBinary("fdata", QByteArray("x"));
    Feed(probe, CMD_DOWNLOAD_DATA, block);
    EXPECT_EQ(sink.last, TTransferProgressEvent::Failed);
    EXPECT_FALSE(job->sExceptstr.isEmpty());
    EXPECT_EQ(job->GetSourceThread(1).iprogress, 0);
  }
}

// Blocks that overlap bytes already held (of this session, or of the ".tmp" resumed from) are
// written only where they add bytes: each block carries its own fill, and the ".tmp" shows which
// block wrote each byte.
TEST(DownloadOverlap, ABlockIsWrittenOnlyWhereItAddsBytes) {
  TransTimingsForTest().downloadLoginWaitMs = 0;
  struct Block {
    qint64 at;
    int size;
    char fill;
  };
  struct TCase {
    const char* what;
    QByteArray tmp;  // the ".tmp" resumed from
    std::vector<Block> blocks;
    QByteArray expected;  // the ".tmp" afterwards, from its start
  } cases[] = {
      {"overlapping the end of what is held",
       {},
       {{0, 8192, 'A'}, {4096, 8192, 'B'}},
       QByteArray(8192, 'A') + QByteArray(4096, 'B')},
      {"inside what is held", {}, {{0, 8192, 'A'}, {1000, 3000, 'B'}}, QByteArray(8192, 'A')},
      {"bridging two held ranges",
       {},
       {{0, 4096, 'A'}, {8192, 4096, 'C'}, {2048, 8192, 'B'}},
       QByteArray(4096, 'A') + QByteArray(4096, 'B') + QByteArray(4096, 'C')},
      {"reaching into a held range from before it",
       {},
       {{8192, 4096, 'C'}, {0, 10000, 'B'}},
       QByteArray(8192, 'B') + QByteArray(4096, 'C')},
      {"sent again from the start over the resumed bytes",
       QByteArray(5000, 'T'),
       {{0, 8192, 'B'}},
       QByteArray(5000, 'T') + QByteArray(3192, 'B')},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    QFile tmp(dir.filePath(QStringLiteral("part.bin.tmp")));
    ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
    tmp.write(c.tmp);
    tmp.close();
    TProgressSink sink;
    auto job = std::make_unique<TSource>();
    job->sFilePath = dir.path();
    job->sFileName = QStringLiteral("part.bin");
    job->sHandle = &sink;
    job->InitSourceThread(1, 0, 0, c.tmp.size());
    TSessionProbe<TSourceDownload> probe(job.get(), 1);
    probe.HandleConnected();
    TBSONDocument login;
    login.AddInt("code", 0).AddString("fuid", "uid-1");
    Feed(probe, CMD_LOGIN, login);
    TBSONDocument info;
    info.AddInt("code", 0).AddInt64("fsize", 40000);
    Feed(probe, CMD_DOWNLOAD_INFO, info);
    for (const Block& b : c.blocks) {
      TBSONDocument block;
      block.AddInt("code", 0).AddInt64("csize", b.at).AddBinary("fdata", QByteArray(b.size, b.fill));
      Feed(probe, CMD_DOWNLOAD_DATA, block);
    }
    ASSERT_TRUE(job->sExceptstr.isEmpty()) << job->sExceptstr.toStdString();
    ASSERT_TRUE(tmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(tmp.readAll(), c.expected);
    tmp.close();
    probe.Release();
  }
}

}  // namespace
