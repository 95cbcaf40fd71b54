// Transfers through the entry points against the stand-in's file server over loopback: every
// session kind moves real files intact, resumes continue from the bytes held, refusals, silence and
// bad frames end with their message, and a window hears 105 exactly once.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include "AnsiCodec.h"
#include "FileServer.h"
#include "TempFolder.h"
#include "TestEnv.h"
#include "TransEvents.h"
#include "TransTexts.h"
#include "uEntity.h"
#include "uManager.h"

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

QByteArray Content(qint64 size, int seed) {
  QByteArray b(size, Qt::Uninitialized);
  quint32 x = 2463534242u + quint32(seed);
  for (qint64 i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x);
  }
  return b;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The progress an upload reports block by block: at the end of each block of the file.
std::vector<int> PerBlockProgress(int blocks, qint64 size) {
  std::vector<int> out;
  for (int block = 1; block <= blocks; ++block)
    out.push_back(int(qMin<qint64>(qint64(block) * 8192, size) * 100 / size));
  return out;
}

// Runs the event loop until the condition holds or the limit passes.
bool WaitFor(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// A window that asked for a transfer.
class Receiver : public QObject {
 public:
  std::vector<int> values;
  QStringList texts;
  QString error;
  std::function<void(const TTransferProgressEvent&)> onProgress;

  int Finished() const { return int(std::count(values.begin(), values.end(), 105)); }
  bool Failed() const { return !error.isEmpty(); }
  // Progress before 105 never goes back and stays inside 0..100.
  bool Orderly() const {
    int last = 0;
    for (int v : values) {
      if (v == 105) continue;
      if (v < last || v > 100) return false;
      last = v;
    }
    return true;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return QObject::event(e);
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    values.push_back(p->progress);
    texts << p->text;
    if (p->progress == TTransferProgressEvent::Failed) error = p->error;
    if (onProgress) onProgress(*p);
    return true;
  }
};

class Transfers : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    TransTimingsForTest() = TransTimings{};
    dataDir = qovtest::EnvRoot() + QStringLiteral("/standin-%1").arg(++n);
    work = QovTempRoot() + QStringLiteral("/Qov/t%1").arg(n);
    ASSERT_TRUE(QDir().mkpath(work));
    server = std::make_unique<standin::FileServer>(standin::FileServerConfig{dataDir, 0});
    QString error;
    ASSERT_TRUE(server->Start(&error)) << error.toStdString();
    server->SetTransferDone([this](const QString&, int, const QString& stored, const QString& name, qint64) {
      doneStored = stored;
      doneName = name;
    });
  }
  void TearDown() override {
    TThreadManager::Instance().ReleaseAll();
    TransTimingsForTest() = TransTimings{};
  }

  QString Stored(const QString& name) const { return server->FilesDir() + QLatin1Char('/') + name; }
  int Port() const { return server->Port(); }

  bool Download(const QString& ticket, const QString& name, Receiver* r, QString* error, QString* uid) {
    return TransDownloadFile(ticket, name, work, kHost, Port(), r, error, uid);
  }

  QString dataDir, work, doneStored, doneName;
  std::unique_ptr<standin::FileServer> server;
};

struct SizeCase {
  const char* name;
  qint64 size;
  const char* fault;
};

const SizeCase kSizes[] = {
    {"empty", 0, ""},
    {"one_byte", 1, ""},
    {"one_block", 8192, ""},
    {"block_and_one", 8193, ""},
    {"several_mib", 3 * 1024 * 1024 + 17, ""},
    {"sixteen_blocks", 16 * 8192, ""},
    {"sixteen_blocks_and_one", 16 * 8192 + 1, ""},
    {"frames_split", 70000, "split"},
    {"frames_packed", 70000, "pack"},
    {"lower_case_digests", 70000, "lower-digest"},
};

class TransfersBySize : public Transfers, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TransfersBySize, DownloadArrivesIdenticalAndReports105Once) {
  const QByteArray bytes = Content(GetParam().size, 1);
  ASSERT_TRUE(WriteFile(Stored("DL1"), bytes));
  server->SetFault(QString::fromLatin1(GetParam().fault));
  Receiver r;
  QString error, uid;
  ASSERT_TRUE(Download("DL1", "file.bin", &r, &error, &uid)) << error.toStdString();
  EXPECT_GT(uid.size(), 30);
  ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
  EXPECT_FALSE(r.Failed()) << r.error.toStdString();
  EXPECT_EQ(ReadFile(work + "/file.bin"), bytes);
  EXPECT_FALSE(QFile::exists(work + "/file.bin.tmp"));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(r.Finished(), 1);
  EXPECT_TRUE(r.Orderly());
  EXPECT_EQ(r.texts.last(), uid);
  EXPECT_FALSE(TThreadManager::Instance().HasJob(TThreadManager::JobKey("DL1", "file.bin")));
}

TEST_P(TransfersBySize, UploadIsStoredIdenticalAndReports105Once) {
  const QByteArray bytes = Content(GetParam().size, 2);
  ASSERT_TRUE(WriteFile(work + "/up.bin", bytes));
  server->SetFault(QString::fromLatin1(GetParam().fault));
  Receiver r;
  QString error, uid;
  ASSERT_TRUE(TransUploadFile("UP1", "up.bin", work, kHost, Port(), uVars::SINGLEFILE, &r, &error, &uid))
      << error.toStdString();
  EXPECT_GT(uid.size(), 30);
  ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
  EXPECT_FALSE(r.Failed()) << r.error.toStdString();
  EXPECT_EQ(ReadFile(Stored("UP1")), bytes);
  EXPECT_EQ(doneName, "up.bin");
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(r.Finished(), 1);
  EXPECT_TRUE(r.Orderly());
}

TEST_P(TransfersBySize, ReplacementOverwritesTheStoredFile) {
  const QByteArray bytes = Content(GetParam().size, 3);
  ASSERT_TRUE(WriteFile(Stored("UPD1"), Content(5000, 99)));
  ASSERT_TRUE(WriteFile(work + "/plan.rvf", bytes));
  server->SetFault(QString::fromLatin1(GetParam().fault));
  Receiver r;
  QString error, uid;
  ASSERT_TRUE(
      TransUpdateFile("UPD1", "plan.rvf", work, kHost, Port(), uVars::OVERWRITEFILES, &r, &error, &uid))
      << error.toStdString();
  ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
  EXPECT_FALSE(r.Failed()) << r.error.toStdString();
  EXPECT_EQ(ReadFile(Stored("UPD1")), bytes);
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(r.Finished(), 1);
}

TEST_P(TransfersBySize, CopyMakesAServerSideCopyAndPostsItsName) {
  const QByteArray bytes = Content(GetParam().size, 4);
  ASSERT_TRUE(WriteFile(Stored("CP1"), bytes));
  server->SetFault(QString::fromLatin1(GetParam().fault));
  Receiver r;
  QString error;
  const QString name = QStringLiteral("新课_教案_12.rvf");
  ASSERT_TRUE(TransCopyFile("CP1", name, kHost, Port(), &r, &error)) << error.toStdString();
  ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0; }));
  EXPECT_EQ(r.texts.last(), name);
  ASSERT_FALSE(doneStored.isEmpty());
  EXPECT_EQ(ReadFile(Stored(doneStored)), bytes);
  EXPECT_EQ(doneName, name);
}

INSTANTIATE_TEST_SUITE_P(Files, TransfersBySize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transfers, DownloadResumesFromTheTmpAndReplacesAStaleCopy) {
  const QByteArray bytes = Content(100000, 5);
  ASSERT_TRUE(WriteFile(Stored("DL2"), bytes));
  struct Row {
    const char* name;
    QByteArray tmp;
    int firstProgressAtLeast;
  } rows[] = {
      {"held_5000", bytes.left(5000), 5000 * 100 / 100000},
      {"held_larger_than_file", Content(100500, 6), 0},
      {"held_all", bytes, 90},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteFile(work + "/res.bin.tmp", row.tmp));
    ASSERT_TRUE(WriteFile(work + "/res.bin", "stale copy"));
    Receiver r;
    QString error, uid;
    ASSERT_TRUE(Download("DL2", "res.bin", &r, &error, &uid)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
    EXPECT_FALSE(r.Failed()) << r.error.toStdString();
    EXPECT_EQ(ReadFile(work + "/res.bin"), bytes);
    ASSERT_FALSE(r.values.empty());
    EXPECT_GE(r.values.front(), row.firstProgressAtLeast);
    EXPECT_TRUE(r.Orderly());
  }
}

TEST_F(Transfers, DroppedDownloadReconnectsAndContinuesFromTheBytesHeld) {
  TransTimingsForTest().reactivateMs = 200;
  const QByteArray bytes = Content(200000, 7);
  ASSERT_TRUE(WriteFile(Stored("DL3"), bytes));
  server->SetFault("drop-after:6");
  Receiver r;
  QString error, uid;
  ASSERT_TRUE(Download("DL3", "drop.bin", &r, &error, &uid)) << error.toStdString();
  ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }, 60000));
  EXPECT_FALSE(r.Failed()) << r.error.toStdString();
  EXPECT_EQ(ReadFile(work + "/drop.bin"), bytes);
  // Never back to the start: each new connection asked from the last block received.
  EXPECT_TRUE(r.Orderly());
  EXPECT_EQ(r.Finished(), 1);
}

TEST_F(Transfers, DownloadOutlastsAFileServerThatIsAwayForAMoment) {
  TransTimingsForTest().reactivateMs = 150;
  const QByteArray bytes = Content(600000, 17);
  ASSERT_TRUE(WriteFile(Stored("DL9"), bytes));
  const quint16 port = Port();
  // Slow enough that the server can go while blocks are still on their way.
  server->SetFault("split");
  Receiver r;
  bool gone = false;
  r.onProgress = [&](const TTransferProgressEvent& e) {
    if (gone || e.progress < 10 || e.progress > 100) return;
    gone = true;
    // The server goes away with the connection, and its port stays closed for several
    // re-activations.
    QTimer::singleShot(0, [this] { server.reset(); });
  };
  QString error, uid;
  ASSERT_TRUE(TransDownloadFile("DL9", "away.bin", work, kHost, port, &r, &error, &uid))
      << error.toStdString();
  ASSERT_TRUE(WaitFor([&] { return gone && !server; }));
  WaitFor([&] { return r.Failed() || r.Finished() > 0; }, 5 * TransTiming().reactivateMs);
  EXPECT_FALSE(r.Failed()) << r.error.toStdString();
  EXPECT_TRUE(TThreadManager::Instance().HasJob(TThreadManager::JobKey("DL9", "away.bin")));
  EXPECT_FALSE(QFile::exists(work + "/away.bin"));

  server = std::make_unique<standin::FileServer>(standin::FileServerConfig{dataDir, port});
  ASSERT_TRUE(server->Start(&error)) << error.toStdString();
  ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }, 60000));
  EXPECT_FALSE(r.Failed()) << r.error.toStdString();
  EXPECT_EQ(ReadFile(work + "/away.bin"), bytes);
  EXPECT_FALSE(QFile::exists(work + "/away.bin.tmp"));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(r.Finished(), 1);
  EXPECT_TRUE(r.Orderly());
}

TEST_F(Transfers, StoppedDownloadLeavesItsTmpForALaterResume) {
  const QByteArray bytes = Content(400000, 18);
  ASSERT_TRUE(WriteFile(Stored("DL10"), bytes));
  server->SetFault("stall-after:5");
  Receiver first;
  QString error, uid;
  ASSERT_TRUE(Download("DL10", "later.bin", &first, &error, &uid)) << error.toStdString();
  ASSERT_TRUE(WaitFor([&] { return first.values.size() == 5; }));
  EXPECT_TRUE(TransStopDownload("DL10", "later.bin"));
  EXPECT_FALSE(TThreadManager::Instance().HasJob(TThreadManager::JobKey("DL10", "later.bin")));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(first.Finished(), 0);
  EXPECT_FALSE(first.Failed());
  EXPECT_FALSE(QFile::exists(work + "/later.bin"));
  ASSERT_EQ(ReadFile(work + "/later.bin.tmp"), bytes.left(5 * 8192));

  server->SetFault("");
  Receiver second;
  ASSERT_TRUE(Download("DL10", "later.bin", &second, &error, &uid)) << error.toStdString();
  ASSERT_TRUE(WaitFor([&] { return second.Finished() > 0 || second.Failed(); }));
  EXPECT_FALSE(second.Failed()) << second.error.toStdString();
  EXPECT_EQ(ReadFile(work + "/later.bin"), bytes);
  ASSERT_FALSE(second.values.empty());
  // The resume asks from the bytes held, not from the file's start.
  EXPECT_EQ(second.values.front(), 5 * 8192 * 100 / 400000);
}

TEST_F(Transfers, IdentifierIsOutputOnly) {
  TransTimingsForTest().startWaitMs = 1500;
  ASSERT_TRUE(WriteFile(Stored("ID2"), Content(1000, 19)));
  const QString earlier(36, QLatin1Char('E'));
  struct Row {
    const char* fault;
    bool started;
  } rows[] = {{"silent", false}, {"", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    server->SetFault(row.fault);
    Receiver r;
    QString error, uid = earlier;
    const bool ok = Download("ID2", QStringLiteral("out%1.bin").arg(row.started), &r, &error, &uid);
    EXPECT_EQ(ok, row.started);
    EXPECT_NE(uid, earlier);
    EXPECT_EQ(uid.size() > 30, row.started);
    EXPECT_EQ(error, row.started ? QString() : TransText::kStartTimeout);
    if (ok) {
      ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0; }));
    }
  }
}

TEST_F(Transfers, InterruptedUploadResumesUnderItsTicket) {
  const QByteArray bytes = Content(120000, 8);
  ASSERT_TRUE(WriteFile(work + "/big.bin", bytes));
  server->SetFault("drop-after:4");
  Receiver first;
  QString error, uid1, uid2;
  ASSERT_TRUE(TransUploadFile("UP2", "big.bin", work, kHost, Port(), 0, &first, &error, &uid1));
  ASSERT_TRUE(WaitFor([&] { return first.Failed(); }));
  EXPECT_EQ(first.error, TransText::kConnectionLost);
  EXPECT_EQ(first.Finished(), 0);
  const qint64 held = QFile(Stored("UP2.part")).size();
  EXPECT_EQ(held, 4 * 8192);

  server->SetFault("");
  Receiver second;
  ASSERT_TRUE(TransUploadFile("UP2", "big.bin", work, kHost, Port(), 0, &second, &error, &uid2));
  EXPECT_EQ(uid2, uid1);
  ASSERT_TRUE(WaitFor([&] { return second.Finished() > 0 || second.Failed(); }));
  EXPECT_EQ(ReadFile(Stored("UP2")), bytes);
  ASSERT_FALSE(second.values.empty());
  EXPECT_GE(second.values.front(), int(held * 100 / bytes.size()));
}

// An upload's progress is the server's word for each block it has read: one report per block as
// the server reads it, also on a server that reads one block at a time, and none for the blocks
// that a server which went quiet took in silence.
TEST_F(Transfers, UploadReportsEachBlockTheServerHasRead) {
  const qint64 size = 40 * 8192 + 5;
  const QByteArray bytes = Content(size, 21);
  ASSERT_TRUE(WriteFile(work + "/blocks.bin", bytes));
  struct Row {
    const char* fault;
    int blocksHeard;  // blocks the server answers for
    bool finishes;
    // Quiet from the fifth block on: the heartbeat behind it already goes unanswered.
  } rows[] = {{"slow:20", 41, true}, {"stall-after:5", 4, false}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    // A server that has gone quiet ends the running upload once its bytes have all left.
    TransTimingsForTest().idleMs = row.finishes ? TransTimings{}.idleMs : 300;
    server->SetFault(row.fault);
    Receiver r;
    const QString ticket = QStringLiteral("UPB%1").arg(++n);
    // What the server had stored of the file when each report came: a slow server stores block by
    // block, and a report waits for no more than the blocks it reads meanwhile.
    std::vector<qint64> heldAt;
    r.onProgress = [&](const TTransferProgressEvent& p) {
      if (p.progress >= 0 && p.progress <= 100) heldAt.push_back(QFileInfo(Stored(ticket + ".part")).size());
    };
    QString error, uid;
    ASSERT_TRUE(TransUploadFile(ticket, "blocks.bin", work, kHost, Port(), 0, &r, &error, &uid))
        << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
    std::vector<int> expected = PerBlockProgress(row.blocksHeard, size);
    if (row.finishes) expected.push_back(105);
    std::vector<int> got = r.values;
    if (!row.finishes) {
      ASSERT_TRUE(r.Failed());
      EXPECT_EQ(r.error, TransText::kServerIdle);
      got.pop_back();
    }
    EXPECT_EQ(got, expected);
    if (row.finishes) {
      EXPECT_EQ(ReadFile(Stored(ticket)), bytes);
      for (size_t i = 0; i < heldAt.size(); ++i)
        EXPECT_LE(heldAt[i], qint64(i + 5) * 8192) << "report " << i + 1;
    }
  }
}

// A file server that lies about an upload: an answer that claims more than was sent before its
// heartbeat, or a size beyond the file, fails the upload; an end reply before the client's own end
// frame is not the end; one that claims less than it read only holds the progress back, and the
// end reply finishes. Beside each report the server's stored bytes show that no report ran ahead
// of what the server had read.
TEST_F(Transfers, UploadBelievesALyingServerNoFurtherThanWhatItWasSent) {
  const qint64 size = 40 * 8192 + 5;
  const QByteArray bytes = Content(size, 22);
  ASSERT_TRUE(WriteFile(work + "/lied.bin", bytes));
  struct Row {
    const char* fault;
    bool finishes;
    bool blockByBlock;  // the reports are those of each block read
  } rows[] = {
      {"", true, true},
      // Every answer: "I hold the whole file", from a server that reads a block at a time.
      {"lie-held-whole:5", false, false},
      {"lie-end-early", true, true},      // "finished" before any data
      {"lie-held-short:5", true, false},  // a byte short of what it read, and then "finished"
      {"lie-held-beyond", false, false},  // a byte more than the file
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    server->SetFault(row.fault);
    Receiver r;
    const QString ticket = QStringLiteral("LIE%1").arg(++n);
    std::vector<std::pair<int, qint64>> reports;  // progress, the bytes the server had stored
    r.onProgress = [&](const TTransferProgressEvent& p) {
      // The server may have read the end frame already and given the file its final name.
      const QFileInfo part(Stored(ticket + ".part"));
      const qint64 held = part.exists() ? part.size() : QFileInfo(Stored(ticket)).size();
      if (p.progress >= 0 && p.progress <= 100) reports.emplace_back(p.progress, held);
    };
    QString error, uid;
    ASSERT_TRUE(TransUploadFile(ticket, "lied.bin", work, kHost, Port(), 0, &r, &error, &uid))
        << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
    WaitFor([] { return false; }, 200);
    for (const auto& [progress, held] : reports) EXPECT_GE(held, progress * size / 100) << progress << "%";
    if (row.finishes) {
      EXPECT_FALSE(r.Failed()) << r.error.toStdString();
      if (row.blockByBlock) {
        std::vector<int> expected = PerBlockProgress(41, size);
        expected.push_back(105);
        EXPECT_EQ(r.values, expected);
      }
      EXPECT_EQ(r.Finished(), 1);
      EXPECT_TRUE(r.Orderly());
      EXPECT_EQ(ReadFile(Stored(ticket)), bytes);
    } else {
      EXPECT_EQ(r.error, TransText::kServerSizeWrong);
      EXPECT_EQ(r.Finished(), 0);
    }
    EXPECT_FALSE(TThreadManager::Instance().HasJob(TThreadManager::JobKey(ticket, "lied.bin")));
  }
}

TEST_F(Transfers, UploadWhoseFileShrinksFailsWithTheReadError) {
  const QByteArray bytes = Content(300000, 4);
  ASSERT_TRUE(WriteFile(work + "/shrinks.bin", bytes));
  Receiver r;
  QString error, uid;
  ASSERT_TRUE(TransUploadFile("UP3", "shrinks.bin", work, kHost, Port(), 0, &r, &error, &uid));
  // The pump has not read yet: it waits before its first block.
  ASSERT_TRUE(QFile::resize(work + "/shrinks.bin", 150000));
  ASSERT_TRUE(WaitFor([&] { return r.Failed() || r.Finished() > 0; }));
  EXPECT_TRUE(r.Failed());
  EXPECT_TRUE(r.error.startsWith(TransText::kCannotRead)) << r.error.toStdString();
  EXPECT_EQ(r.Finished(), 0);
  // The failing job drops its connection, so the server may hold fewer blocks; what it holds are
  // whole blocks of the file's start, none from beyond the missing bytes.
  WaitFor([] { return false; }, 300);
  const QByteArray held = ReadFile(Stored("UP3.part"));
  EXPECT_LE(held.size(), 150000 / 8192 * 8192);
  EXPECT_EQ(held.size() % 8192, 0);
  EXPECT_EQ(held, bytes.left(held.size()));
}

TEST_F(Transfers, TransferWhoseServerHoldsEverythingFinishes) {
  const QByteArray bytes = Content(30000, 9);
  ASSERT_TRUE(WriteFile(work + "/all.rvf", bytes));
  for (const bool update : {false, true}) {
    SCOPED_TRACE(update ? "replacement" : "upload");
    const QString ticket = update ? "UPD3" : "UP3";
    if (update) {
      ASSERT_TRUE(WriteFile(Stored(ticket), "old"));
    }
    ASSERT_TRUE(WriteFile(Stored(ticket + ".part"), bytes));
    Receiver r;
    QString error, uid;
    const bool ok = update ? TransUpdateFile(ticket, "all.rvf", work, kHost, Port(), 3, &r, &error, &uid)
                           : TransUploadFile(ticket, "all.rvf", work, kHost, Port(), 0, &r, &error, &uid);
    ASSERT_TRUE(ok) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
    EXPECT_EQ(r.values, std::vector<int>{105});
    EXPECT_EQ(ReadFile(Stored(ticket)), bytes);
  }
}

struct StartRefusal {
  const char* name;
  const char* fault;
  int kind;  // 0 download, 1 upload, 2 replacement, 3 copy
  QString error;
};

class StartRefused : public Transfers, public ::testing::WithParamInterface<StartRefusal> {};

TEST_P(StartRefused, ReturnsFalseWithTheReasonBeforeTheStartWaitRunsOut) {
  ASSERT_TRUE(WriteFile(Stored("T1"), Content(20000, 10)));
  ASSERT_TRUE(WriteFile(work + "/f.bin", Content(20000, 11)));
  server->SetFault(QString::fromUtf8(GetParam().fault));
  Receiver r;
  QString error, uid;
  QElapsedTimer t;
  t.start();
  bool ok = false;
  switch (GetParam().kind) {
    case 0:
      ok = Download("T1", "f.bin", &r, &error, &uid);
      break;
    case 1:
      ok = TransUploadFile("T1", "f.bin", work, kHost, Port(), 0, &r, &error, &uid);
      break;
    case 2:
      ok = TransUpdateFile("T1", "f.bin", work, kHost, Port(), 3, &r, &error, &uid);
      break;
    default:
      ok = TransCopyFile("T1", "f.bin", kHost, Port(), &r, &error);
      break;
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, GetParam().error);
  EXPECT_LT(t.elapsed(), TransTiming().startWaitMs);
  EXPECT_TRUE(uid.isEmpty());
  EXPECT_FALSE(TThreadManager::Instance().HasJob(TThreadManager::JobKey("T1", "f.bin")));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, StartRefused,
    ::testing::Values(StartRefusal{"download_login", "refuse-login:传输凭证已过期", 0, "传输凭证已过期"},
                      StartRefusal{"upload_login", "refuse-login:传输凭证已过期", 1, "传输凭证已过期"},
                      StartRefusal{"replacement_login", "refuse-login:传输凭证已过期", 2, "传输凭证已过期"},
                      StartRefusal{"copy_login", "refuse-login:传输凭证已过期", 3, "传输凭证已过期"},
                      StartRefusal{"download_wrong_digest", "bad-digest", 0, TransText::kBadDigest},
                      StartRefusal{"upload_wrong_digest", "bad-digest", 1, TransText::kBadDigest},
                      StartRefusal{"download_huge_length", "huge-length", 0, TransText::kBadLength},
                      StartRefusal{"copy_huge_length", "huge-length", 3, TransText::kBadLength}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transfers, SilentServerEndsInTheStartTimeOut) {
  ASSERT_TRUE(WriteFile(Stored("S1"), "x"));
  server->SetFault("silent");
  Receiver r;
  QString error, uid;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(Download("S1", "s.bin", &r, &error, &uid));
  EXPECT_EQ(error, QStringLiteral("链接服务器超时"));
  EXPECT_GE(t.elapsed(), 8000);
  EXPECT_FALSE(TThreadManager::Instance().HasJob(TThreadManager::JobKey("S1", "s.bin")));
  EXPECT_TRUE(r.values.empty());
}

TEST_F(Transfers, RunningDownloadEndsWithItsReasonInsteadOfWaitingForever) {
  TransTimingsForTest().idleMs = 300;
  ASSERT_TRUE(WriteFile(Stored("D5"), Content(100000, 12)));
  struct Row {
    const char* fault;
    QString error;
  } rows[] = {{"stall-after:3", TransText::kServerIdle}, {"block-outside", TransText::kBlockOutside}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    server->SetFault(row.fault);
    Receiver r;
    QString error, uid;
    ASSERT_TRUE(Download("D5", "stall.bin", &r, &error, &uid)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return r.Failed(); }));
    EXPECT_EQ(r.error, row.error);
    EXPECT_EQ(r.Finished(), 0);
    EXPECT_FALSE(QFile::exists(work + "/stall.bin"));
    EXPECT_FALSE(TThreadManager::Instance().HasJob(TThreadManager::JobKey("D5", "stall.bin")));
  }
}

TEST_F(Transfers, StopEndsTheFirstJobOfItsKeyAndLaterStopsDoNothing) {
  ASSERT_TRUE(WriteFile(Stored("D6"), Content(4 * 1024 * 1024, 13)));
  server->SetFault("stall-after:2");
  Receiver a, b;
  QString error, uid;
  ASSERT_TRUE(Download("D6", "same.bin", &a, &error, &uid));
  ASSERT_TRUE(Download("D6", "same.bin", &b, &error, &uid));
  EXPECT_TRUE(TransStopDownload("D6", "same.bin"));
  EXPECT_TRUE(TThreadManager::Instance().HasJob(TThreadManager::JobKey("D6", "same.bin")));
  EXPECT_TRUE(TransStopDownload("D6", "same.bin"));
  EXPECT_FALSE(TThreadManager::Instance().HasJob(TThreadManager::JobKey("D6", "same.bin")));
  EXPECT_TRUE(TransStopDownload("D6", "same.bin"));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(a.Finished() + b.Finished(), 0);
  EXPECT_FALSE(a.Failed() || b.Failed());
}

TEST_F(Transfers, WindowThatClosesOrStopsDuringTheTransferIsSafe) {
  const QByteArray bytes = Content(300000, 14);
  ASSERT_TRUE(WriteFile(Stored("D7"), bytes));
  ASSERT_TRUE(WriteFile(work + "/up7.bin", bytes));
  {
    // The window goes while the download runs: the file still arrives.
    auto r = std::make_unique<Receiver>();
    QString error, uid;
    ASSERT_TRUE(Download("D7", "gone.bin", r.get(), &error, &uid));
    r.reset();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(work + "/gone.bin"); }));
    EXPECT_EQ(ReadFile(work + "/gone.bin"), bytes);
  }
  {
    // The window stops its upload from inside a progress event.
    Receiver r;
    r.onProgress = [](const TTransferProgressEvent& e) {
      if (e.progress > 0 && e.progress < 105) TransStopUpload("U7", "up7.bin");
    };
    QString error, uid;
    ASSERT_TRUE(TransUploadFile("U7", "up7.bin", work, kHost, Port(), 0, &r, &error, &uid));
    ASSERT_TRUE(
        WaitFor([&] { return !TThreadManager::Instance().HasJob(TThreadManager::JobKey("U7", "up7.bin")); }));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(r.Finished(), 0);
  }
}

TEST_F(Transfers, StartWaitEndsOnlyForAnIdentifierLongerThanThirtyCharacters) {
  TransTimingsForTest().startWaitMs = 1500;
  ASSERT_TRUE(WriteFile(Stored("ID1"), Content(100, 15)));
  struct Row {
    int length;
    bool started;
  } rows[] = {{30, false}, {31, true}, {49, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    const QString issued(row.length, QLatin1Char('7'));
    server->SetTicketLookup(
        [issued](const QString& ticket, int, const QString&, standin::FileTicket* t, QString*) {
          t->storedName = ticket;
          t->uid = issued;
          return true;
        });
    Receiver r;
    QString error, uid;
    const bool ok = Download("ID1", QStringLiteral("id%1.bin").arg(row.length), &r, &error, &uid);
    EXPECT_EQ(ok, row.started);
    EXPECT_EQ(uid, row.started ? issued : QString());
    EXPECT_EQ(error, row.started ? QString() : TransText::kStartTimeout);
    if (ok) {
      ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0; }));
    }
  }
}

TEST_F(Transfers, CopyPosts105PerResultAndEndsAfterTheLast) {
  TransTimingsForTest().heartbeatMs = 100;
  ASSERT_TRUE(WriteFile(Stored("CP2"), Content(1000, 16)));
  struct Row {
    const char* fault;
    int results;
    bool heartbeats;
  } rows[] = {{"copy-results:3", 3, false}, {"copy-delay:700", 1, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    server->SetFault(row.fault);
    const int beatsBefore = server->HeartbeatsSeen();
    Receiver r;
    QString error;
    ASSERT_TRUE(TransCopyFile("CP2", "c.rvf", kHost, Port(), &r, &error)) << error.toStdString();
    ASSERT_TRUE(
        WaitFor([&] { return !TThreadManager::Instance().HasJob(TThreadManager::JobKey("CP2", "c.rvf")); }));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(r.Finished(), row.results);
    EXPECT_EQ(r.texts, QStringList(row.results, QStringLiteral("c.rvf")));
    EXPECT_EQ(server->HeartbeatsSeen() > beatsBefore, row.heartbeats);
  }
}

TEST_F(Transfers, StartsThatCannotBeginSayWhy) {
  Receiver r;
  QString error, uid;
  EXPECT_FALSE(Download("D8", "../escape.bin", &r, &error, &uid));
  EXPECT_EQ(error, TransText::kBadFileName + "../escape.bin");
  EXPECT_FALSE(TransUploadFile("U8", "missing.bin", work, kHost, Port(), 0, &r, &error, &uid));
  EXPECT_EQ(error, TransText::kCannotOpen + "missing.bin");
  // A ticket that would name a path outside the server's folder is refused there.
  EXPECT_FALSE(Download("../../etc", "x.bin", &r, &error, &uid));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace

namespace {

struct FileState {
  bool exists = false;
  uid_t owner = 0;
  mode_t mode = 0;
  nlink_t links = 0;
};

FileState Lstat(const QString& path) {
  struct stat st {};
  FileState s;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.exists = true;
  s.owner = st.st_uid;
  s.mode = st.st_mode;
  s.links = st.st_nlink;
  return s;
}

// A real other account for files planted by "someone else": the tests run as root, which may
// give a file away.
constexpr uid_t kOtherUser = 65534;

}  // namespace

// Entries planted under the ".tmp" name of a download, in a folder every local user may write and
// in a sticky one: none of them is written through or resumed from. The user's own file behind a
// link stays as it was, and the download ends whole in a file of the user's own that no one else
// may write; where the planted entry cannot be taken away the download fails naming it.
TEST_F(Transfers, APlantedTmpIsNeverWrittenThroughNorResumedFrom) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
  const QByteArray bytes = Content(100000, 31);
  ASSERT_TRUE(WriteFile(Stored("DLP"), bytes));
  const QString mine = work + "/mine.txt";
  const QByteArray mineBytes = "the teacher's own file\n";
  // A prefix that is not the file's: resumed from, it would end in a file that differs.
  const QByteArray planted = QByteArray(5000, 'P');
  struct Row {
    const char* name;
    std::function<bool(const QString& tmp)> plant;
    bool fails;  // the planted entry cannot be taken away
  } rows[] = {
      {"link to a file of the user's",
       [&](const QString& tmp) { return ::symlink(QFile::encodeName(mine), QFile::encodeName(tmp)) == 0; },
       false},
      {"second name of a file of the user's",
       [&](const QString& tmp) { return ::link(QFile::encodeName(mine), QFile::encodeName(tmp)) == 0; },
       false},
      {"file of another user's",
       [&](const QString& tmp) {
         return WriteFile(tmp, planted) && ::chown(QFile::encodeName(tmp), kOtherUser, kOtherUser) == 0;
       },
       false},
      {"file of the user's that others may write",
       [&](const QString& tmp) {
         return WriteFile(tmp, planted) && ::chmod(QFile::encodeName(tmp), 0666) == 0;
       },
       false},
      {"empty folder", [&](const QString& tmp) { return QDir().mkdir(tmp); }, false},
      {"fifo", [&](const QString& tmp) { return ::mkfifo(QFile::encodeName(tmp), 0666) == 0; }, false},
      {"folder holding a file of another user's",
       [&](const QString& tmp) {
         return QDir().mkdir(tmp) && WriteFile(tmp + "/theirs", "theirs") &&
                ::chown(QFile::encodeName(tmp + "/theirs"), kOtherUser, kOtherUser) == 0;
       },
       true},
  };
  int n = 0;
  for (mode_t folderMode : {mode_t(0777), mode_t(01777)}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) +
                   (folderMode & S_ISVTX ? " in a sticky folder" : " in a shared folder"));
      ASSERT_TRUE(WriteFile(mine, mineBytes));
      ::chmod(QFile::encodeName(mine), 0644);
      const QString folder = work + QStringLiteral("/shared%1").arg(++n);
      ASSERT_TRUE(QDir().mkpath(folder));
      ASSERT_EQ(::chmod(QFile::encodeName(folder), folderMode), 0);
      const QString final = folder + "/res.bin", tmp = final + ".tmp";
      ASSERT_TRUE(row.plant(tmp));
      Receiver r;
      QString error, uid;
      ASSERT_TRUE(TransDownloadFile("DLP", "res.bin", folder, kHost, Port(), &r, &error, &uid))
          << error.toStdString();
      ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
      EXPECT_EQ(ReadFile(mine), mineBytes);
      if (row.fails) {
        EXPECT_EQ(r.error, TransText::kNotOwnFile + tmp);
        EXPECT_EQ(r.Finished(), 0);
        EXPECT_FALSE(QFile::exists(final));
        EXPECT_EQ(ReadFile(tmp + "/theirs"), "theirs");
        continue;
      }
      EXPECT_FALSE(r.Failed()) << r.error.toStdString();
      EXPECT_EQ(r.Finished(), 1);
      EXPECT_TRUE(ReadFile(final) == bytes) << "the downloaded file differs from the server's";
      const FileState s = Lstat(final);
      EXPECT_TRUE(S_ISREG(s.mode));
      EXPECT_EQ(s.owner, ::geteuid());
      EXPECT_EQ(s.links, 1u);
      EXPECT_EQ(s.mode & (S_IWGRP | S_IWOTH), 0u);
      EXPECT_FALSE(Lstat(tmp).exists);
    }
  }
}

// The teacher downloads into a sticky class folder in which another local user (root here, the
// teacher a real other account) has planted the ".tmp" name first: the teacher may not remove
// it, so the download fails naming it, and neither the planted entry nor a file of the
// teacher's behind a planted link changes. Without a plant the teacher's download ends whole in a
// file of the teacher's own.
TEST_F(Transfers, AForeignTmpThatCannotBeRemovedFailsTheDownloadNamingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "playing two users needs root";
  const uid_t teacher = kOtherUser;
  const QByteArray bytes = Content(50000, 43);
  ASSERT_TRUE(WriteFile(Stored("DLS"), bytes));
  // The test's own root lets the teacher through to the class folder while the test runs.
  const QByteArray root = QFile::encodeName(qovtest::EnvRoot());
  struct stat rootStat {};
  ASSERT_EQ(::stat(root.constData(), &rootStat), 0);
  ASSERT_EQ(::chmod(root.constData(), 0711), 0);
  const QString classFolder = qovtest::EnvRoot() + "/class";
  ASSERT_TRUE(QDir().mkpath(classFolder));
  ASSERT_EQ(::chmod(QFile::encodeName(classFolder).constData(), 01777), 0);
  const QString own = classFolder + "/own.txt";
  ASSERT_TRUE(WriteFile(own, "the teacher's own"));
  ASSERT_EQ(::chown(QFile::encodeName(own).constData(), teacher, teacher), 0);
  struct Row {
    const char* name;
    std::function<bool(const QString& tmp)> plant;  // null: nothing planted
  } rows[] = {
      {"file of the other user's", [](const QString& tmp) { return WriteFile(tmp, QByteArray(5000, 'P')); }},
      {"link of the other user's to a file of the teacher's",
       [&](const QString& tmp) { return ::symlink(QFile::encodeName(own), QFile::encodeName(tmp)) == 0; }},
      {"nothing planted", nullptr},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString name = QStringLiteral("lesson%1.bin").arg(++n);
    const QString final = classFolder + "/" + name, tmp = final + ".tmp";
    if (row.plant) {
      ASSERT_TRUE(row.plant(tmp));
    }
    const FileState before = Lstat(tmp);
    QProcess child;
    child.start(QStringLiteral(QOV_DOWNLOAD_CHILD),
                {kHost, QString::number(Port()), "DLS", name, classFolder, "0", QString::number(teacher)});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(WaitFor([&] {
      said += child.readAllStandardOutput();
      return child.state() == QProcess::NotRunning;
    }));
    said += child.readAllStandardOutput();
    EXPECT_EQ(ReadFile(own), "the teacher's own");
    if (!row.plant) {
      EXPECT_EQ(said, "done\n");
      EXPECT_TRUE(ReadFile(final) == bytes);
      EXPECT_EQ(Lstat(final).owner, teacher);
      continue;
    }
    EXPECT_EQ(QString::fromUtf8(said), "failed: " + TransText::kNotOwnFile + tmp + "\n");
    EXPECT_FALSE(Lstat(final).exists);
    const FileState after = Lstat(tmp);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.owner, 0u);
    if (S_ISREG(after.mode)) {
      EXPECT_EQ(ReadFile(tmp), QByteArray(5000, 'P'));
    }
  }
  ::chmod(root.constData(), rootStat.st_mode & 07777);
}

// A download killed with SIGKILL at each step of a file server that leaves a block out (the
// first block, a later one, left out for good or only the first time): what is left on disk is
// always the file's first bytes with no gap, and a download of the same name from an honest
// server resumes from it and ends with the server's file.
TEST_F(Transfers, ADownloadKilledAtAnyStepLeavesATmpThatResumesWhole) {
  const QByteArray bytes = Content(100000, 37);  // 13 blocks
  ASSERT_TRUE(WriteFile(Stored("DLK"), bytes));
  struct Row {
    const char* fault;
    int killAt;  // the progress report the download stands still in
  } rows[] = {
      {"skip-block:0", 1},       {"skip-block:0", 6},           {"skip-block:0", 12},
      {"skip-block-once:0", 3},  {"skip-block-once:0", 12},     {"skip-block-once:0", 13},
      {"skip-block-once:0", 14}, {"skip-block:16384", 1},       {"skip-block:16384", 2},
      {"skip-block:16384", 7},   {"skip-block-once:16384", 12}, {"skip-block-once:16384", 13},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fault) + " killed at report " + std::to_string(row.killAt));
    const QString name = QStringLiteral("killed%1.bin").arg(++n);
    const QString final = work + "/" + name, tmp = final + ".tmp";
    server->SetFault(row.fault);
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(QOV_DOWNLOAD_CHILD),
                {kHost, QString::number(Port()), "DLK", name, work, QString::number(row.killAt)});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(WaitFor([&] {
      said += child.readAllStandardOutput();
      return said.contains('\n') || child.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(said, "held\n");
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return child.state() == QProcess::NotRunning; }));
    const QByteArray left = ReadFile(tmp);
    EXPECT_TRUE(bytes.startsWith(left))
        << "the .tmp is not a prefix of the file: " << left.size() << " bytes";

    server->SetFault("");
    Receiver r;
    QString error, uid;
    ASSERT_TRUE(Download("DLK", name, &r, &error, &uid)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
    EXPECT_FALSE(r.Failed()) << r.error.toStdString();
    EXPECT_EQ(QCryptographicHash::hash(ReadFile(final), QCryptographicHash::Md5),
              QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
  }
}

// Blocks past a gap beyond what is kept aside in memory are dropped, never written behind the
// gap, and come again when the missing bytes are asked for; at every report the ".tmp" on disk is
// the file's first bytes.
TEST_F(Transfers, BlocksPastAGapBeyondWhatIsKeptAsideComeAgain) {
  TransLimitsForTest().asideMaxBytes = 3 * 8192;
  const QByteArray bytes = Content(200000, 41);
  ASSERT_TRUE(WriteFile(Stored("DLA"), bytes));
  server->SetFault("skip-block-once:8192");
  Receiver r;
  int notPrefix = 0;
  r.onProgress = [&](const TTransferProgressEvent& e) {
    if (e.progress <= 100 && !bytes.startsWith(ReadFile(work + "/aside.bin.tmp"))) ++notPrefix;
  };
  QString error, uid;
  ASSERT_TRUE(Download("DLA", "aside.bin", &r, &error, &uid)) << error.toStdString();
  ASSERT_TRUE(WaitFor([&] { return r.Finished() > 0 || r.Failed(); }));
  TransLimitsForTest() = TransLimits{};
  EXPECT_FALSE(r.Failed()) << r.error.toStdString();
  EXPECT_EQ(notPrefix, 0);
  EXPECT_TRUE(ReadFile(work + "/aside.bin") == bytes);
  EXPECT_TRUE(r.Orderly());
}
