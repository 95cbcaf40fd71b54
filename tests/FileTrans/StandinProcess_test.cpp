// The transfer client against the real PlatformStandin process: its file server takes tickets from
// the stand-in's ticket table only, and its fault switches reach the client as readable reasons.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <vector>

#include <QEventLoop>
#include <QTimer>

#include "StandinFixture.h"
#include "StandinStore.h"
#include "StoreTickets.h"
#include "TempFolder.h"
#include "TransEvents.h"
#include "TransTexts.h"
#include "uEntity.h"
#include "uManager.h"

namespace {

struct ProcessCase {
  const char* name;
  const char* fault;  // the file server's fault switch
  int kind;           // 0 download, 1 upload, 3 copy
  QString error;
};

class StandinFileServer : public qovtest::StandinTest, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(StandinFileServer, RefusesAtOnceWithTheServersReason) {
  const QString work = QovTempRoot() + QStringLiteral("/Qov/process");
  ASSERT_TRUE(QDir().mkpath(work));
  QFile f(work + QStringLiteral("/local.bin"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(10000, 'q'));
  f.close();
  ASSERT_TRUE(standin().SetFileFault(QString::fromUtf8(GetParam().fault)));
  QObject window;
  QString error, uid;
  const QString host = QStringLiteral("127.0.0.1");
  const int port = standin().FilePort();
  // A ticket that no transfer-preparation operation issued.
  const QString ticket = QStringLiteral("5d1c2a9e-0000-4000-8000-000000000000");
  bool ok = false;
  switch (GetParam().kind) {
    case 0:
      ok = TransDownloadFile(ticket, "local.bin", work, host, port, &window, &error, &uid);
      break;
    case 1:
      ok = TransUploadFile(ticket, "local.bin", work, host, port, 0, &window, &error, &uid);
      break;
    default:
      ok = TransCopyFile(ticket, "local.bin", host, port, &window, &error);
      break;
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, GetParam().error);
  EXPECT_FALSE(TThreadManager::Instance().HasJob(TThreadManager::JobKey(ticket, "local.bin")));
}

INSTANTIATE_TEST_SUITE_P(
    Tickets, StandinFileServer,
    ::testing::Values(ProcessCase{"download_unknown_ticket", "", 0, QStringLiteral("无效的传输凭证")},
                      ProcessCase{"upload_unknown_ticket", "", 1, QStringLiteral("无效的传输凭证")},
                      ProcessCase{"copy_unknown_ticket", "", 3, QStringLiteral("无效的传输凭证")},
                      ProcessCase{"login_refused_with_text", "refuse-login:服务器维护中", 0,
                                  QStringLiteral("服务器维护中")},
                      ProcessCase{"frames_with_wrong_digest", "bad-digest", 1, TransText::kBadDigest}),
    [](const auto& info) { return std::string(info.param.name); });

// Until the web API's transfer-preparation operations exist, tickets are issued straight into the
// running stand-in's ticket table, through the table's own code.
class StandinTransfers : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    qovtest::StandinTest::SetUp();
    QString error;
    bool created = false;
    ASSERT_TRUE(store.Open(standin().DataFolder() + QStringLiteral("/standin.db"), &created, &error))
        << error.toStdString();
    work = QovTempRoot() + QStringLiteral("/Qov/e2e");
    ASSERT_TRUE(QDir().mkpath(work));
  }

  QString Issue(const QString& kind, qint64 sourceId) {
    standin::TStoreTickets tickets(store);
    standin::TTicket t;
    t.UserID = 1;
    t.Kind = kind;
    t.SourceID = sourceId;
    t.FileName = QStringLiteral("f.bin");
    EXPECT_TRUE(tickets.Issue(t));
    return t.TaskIdentity;
  }
  std::optional<standin::TTicket> Ticket(const QString& id) { return standin::TStoreTickets(store).Find(id); }
  QString Stored(const QString& name) const {
    return standin().DataFolder() + QStringLiteral("/files/") + name;
  }

  standin::TStore store;
  QString work;
};

class Window : public QObject {
 public:
  int finished = 0;
  QString error;
  std::vector<int> values;  // every report, in order

  // Progress before 105 or the failure report never goes back and stays inside 0..100.
  bool Orderly() const {
    int last = 0;
    for (int v : values) {
      if (v == TTransferProgressEvent::Finished || v == TTransferProgressEvent::Failed) continue;
      if (v < last || v > 100) return false;
      last = v;
    }
    return true;
  }
  // The last report before 105; -1 when there was none.
  int LastBeforeEnd() const {
    int last = -1;
    for (int v : values)
      if (v >= 0 && v <= 100) last = v;
    return last;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return QObject::event(e);
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    values.push_back(p->progress);
    if (p->progress == TTransferProgressEvent::Finished) ++finished;
    if (p->progress == TTransferProgressEvent::Failed) error = p->error;
    return true;
  }
};

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 3000 && !done(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

QByteArray Bytes(int size, char seed) {
  QByteArray b(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) b[i] = char(seed + i * 7 + i / 251);
  return b;
}

bool Put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray Get(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_F(StandinTransfers, EverySessionKindMovesTheFileAndCompletesItsTicket) {
  const QString host = QStringLiteral("127.0.0.1");
  const int port = standin().FilePort();
  const QByteArray stored = Bytes(300000, 3), local = Bytes(90001, 5);
  ASSERT_TRUE(Put(Stored(QStringLiteral("res-77")), stored));
  ASSERT_TRUE(Put(Stored(QStringLiteral("res-78")), Bytes(100, 9)));
  ASSERT_TRUE(Put(work + QStringLiteral("/local.bin"), local));

  {
    SCOPED_TRACE("download");
    const QString ticket = Issue(QStringLiteral("download"), 77);
    Window w;
    QString error, uid;
    ASSERT_TRUE(TransDownloadFile(ticket, "down.bin", work, host, port, &w, &error, &uid))
        << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return w.finished > 0 || !w.error.isEmpty(); }));
    EXPECT_EQ(Get(work + QStringLiteral("/down.bin")), stored);
  }
  {
    SCOPED_TRACE("upload");
    const QString ticket = Issue(QStringLiteral("upload"), 0);
    Window w;
    QString error, uid;
    ASSERT_TRUE(TransUploadFile(ticket, "local.bin", work, host, port, 0, &w, &error, &uid))
        << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return w.finished > 0 || !w.error.isEmpty(); }));
    EXPECT_EQ(Get(Stored(QStringLiteral("upload-") + ticket)), local);
    const auto t = Ticket(ticket);
    ASSERT_TRUE(t.has_value());
    EXPECT_TRUE(t->Done);
    EXPECT_EQ(t->FileSize, local.size());
    EXPECT_EQ(t->Md5, QString::fromLatin1(
                          QCryptographicHash::hash(local, QCryptographicHash::Md5).toHex().toUpper()));
  }
  {
    SCOPED_TRACE("replacement");
    const QString ticket = Issue(QStringLiteral("update"), 78);
    Window w;
    QString error, uid;
    ASSERT_TRUE(TransUpdateFile(ticket, "local.bin", work, host, port, 3, &w, &error, &uid))
        << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return w.finished > 0 || !w.error.isEmpty(); }));
    EXPECT_EQ(Get(Stored(QStringLiteral("res-78"))), local);
    EXPECT_TRUE(Ticket(ticket)->Done);
  }
  {
    SCOPED_TRACE("copy");
    const QString ticket = Issue(QStringLiteral("copy"), 77);
    Window w;
    QString error;
    ASSERT_TRUE(TransCopyFile(ticket, QStringLiteral("副本.bin"), host, port, &w, &error))
        << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return w.finished > 0; }));
    EXPECT_EQ(Get(Stored(QStringLiteral("upload-") + ticket)), stored);
    EXPECT_TRUE(Ticket(ticket)->Done);
  }
  {
    SCOPED_TRACE("ticket of another kind");
    const QString ticket = Issue(QStringLiteral("download"), 77);
    Window w;
    QString error, uid;
    EXPECT_FALSE(TransUploadFile(ticket, "local.bin", work, host, port, 0, &w, &error, &uid));
    EXPECT_EQ(error, QStringLiteral("传输凭证与操作不符"));
  }
}

// A replacement that went silent and was stopped has left bytes at the file server; the next
// replacement of the same resource, on a ticket of its own, starts from nothing: the stored file is
// the new one whole, never the old one's first blocks with the new one's tail.
TEST_F(StandinTransfers, AReplacementNeverResumesAtAnotherTicketsBytes) {
  const QString host = QStringLiteral("127.0.0.1");
  const int port = standin().FilePort();
  const QByteArray first = Bytes(40000, 11), second = Bytes(40000, 23);
  ASSERT_TRUE(Put(Stored(QStringLiteral("res-79")), Bytes(100, 9)));
  ASSERT_TRUE(Put(work + QStringLiteral("/first.bin"), first));
  ASSERT_TRUE(Put(work + QStringLiteral("/second.bin"), second));
  const auto heldOfRes79 = [this] {
    qint64 held = 0;
    for (const QFileInfo& f : QDir(Stored(QString())).entryInfoList({QStringLiteral("res-79*.part")}))
      held = qMax(held, f.size());
    return held;
  };

  ASSERT_TRUE(standin().SetFileFault(QStringLiteral("stall-after:2")));
  const QString stalled = Issue(QStringLiteral("update"), 79);
  Window a;
  QString error, uid;
  ASSERT_TRUE(TransUpdateFile(stalled, "first.bin", work, host, port, 3, &a, &error, &uid))
      << error.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return heldOfRes79() >= 2 * 8192; }));
  TransStopUpload(stalled, QStringLiteral("first.bin"), work, host, port);
  ASSERT_TRUE(standin().SetFileFault(QString()));

  const QString next = Issue(QStringLiteral("update"), 79);
  Window b;
  ASSERT_TRUE(TransUpdateFile(next, "second.bin", work, host, port, 3, &b, &error, &uid))
      << error.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return b.finished > 0 || !b.error.isEmpty(); }));
  EXPECT_TRUE(b.error.isEmpty()) << b.error.toStdString();
  EXPECT_TRUE(Get(Stored(QStringLiteral("res-79"))) == second)
      << "the stored file is not the second one whole";
  EXPECT_TRUE(Ticket(next)->Done);
  EXPECT_FALSE(Ticket(stalled)->Done);
}

QString Md5(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// Uploads to file servers that answer their heartbeats otherwise than one answer per block read:
// none at all, every fourth with its true size, with the bytes of the session alone on a resumed
// upload, or late and in runs. Each ends with the server's end reply: 105 once, the whole file stored, its
// ticket completed with the file's size and digest.
TEST_F(StandinTransfers, AnUploadCompletesWhateverItsServerAnswersToHeartbeats) {
  const QString host = QStringLiteral("127.0.0.1");
  const int port = standin().FilePort();
  const QByteArray local = Bytes(327685, 11);
  ASSERT_TRUE(Put(work + QStringLiteral("/beats.bin"), local));
  struct Row {
    const char* name;
    const char* before;  // a first session that leaves part of the file at the server
    const char* fault;
    int lastAtLeast;  // the last progress before 105 (-1: none)
    int lastAtMost;
  } rows[] = {
      {"no heartbeat answered", nullptr, "heartbeat-none", -1, -1},
      // Answers paired with the heartbeats they answer, not one after the other: the progress
      // follows the file to its last blocks.
      {"every fourth heartbeat answered", nullptr, "heartbeat-every:4", 80, 99},
      {"answers counting this session alone", "drop-after:12", "heartbeat-session", -1, 99},
      // Held back and sent eight at a time, each with what was read when its heartbeat came; the
      // last run, before the end reply, may say the whole file is there.
      {"answers late and in runs", nullptr, "heartbeat-late:8", -1, 100},
      {"answers late and in runs from a slow server", nullptr, "heartbeat-late:5:2", -1, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString ticket = Issue(QStringLiteral("upload"), 0);
    if (row.before) {
      ASSERT_TRUE(standin().SetFileFault(QString::fromLatin1(row.before)));
      Window first;
      QString error, uid;
      ASSERT_TRUE(TransUploadFile(ticket, "beats.bin", work, host, port, 0, &first, &error, &uid))
          << error.toStdString();
      ASSERT_TRUE(WaitUntil([&] { return !first.error.isEmpty(); }));
      // The server keeps the twelve blocks it read for the next session of the ticket.
      QList<qint64> parts;
      for (QDirIterator it(Stored(QString()), {QStringLiteral("*.part")}, QDir::Files,
                           QDirIterator::Subdirectories);
           it.hasNext();)
        parts << QFileInfo(it.next()).size();
      ASSERT_TRUE(parts.contains(12 * 8192)) << parts.size();
    }
    ASSERT_TRUE(standin().SetFileFault(QString::fromLatin1(row.fault)));
    Window w;
    QString error, uid;
    ASSERT_TRUE(TransUploadFile(ticket, "beats.bin", work, host, port, 0, &w, &error, &uid))
        << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return w.finished > 0 || !w.error.isEmpty(); }));
    // Once its job is gone nothing more can come.
    ASSERT_TRUE(WaitUntil(
        [&] { return !TThreadManager::Instance().HasJob(TThreadManager::JobKey(ticket, "beats.bin")); }));
    EXPECT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    EXPECT_EQ(w.finished, 1);
    ASSERT_FALSE(w.values.empty());
    EXPECT_EQ(w.values.back(), TTransferProgressEvent::Finished);
    EXPECT_TRUE(w.Orderly());
    EXPECT_GE(w.LastBeforeEnd(), row.lastAtLeast);
    EXPECT_LE(w.LastBeforeEnd(), row.lastAtMost);
    EXPECT_EQ(Md5(Get(Stored(QStringLiteral("upload-") + ticket))), Md5(local));
    const auto t = Ticket(ticket);
    ASSERT_TRUE(t.has_value());
    EXPECT_TRUE(t->Done);
    EXPECT_EQ(t->FileSize, local.size());
    EXPECT_EQ(t->Md5, Md5(local));
  }
}

// File servers that fail a download otherwise than by refusing it: one that leaves out a block and
// sends the rest and its end frame, one that stays silent once the missing block is asked for
// again, one that drops the connection in the middle of the range. The download ends whole when the
// bytes come, else it fails through the failure report with its reason and keeps its ".tmp"
// without the hole, and a later download resumes from it and ends whole.
TEST_F(StandinTransfers, ADownloadWithAHoleAsksAgainAndNeverEndsWithIt) {
  const QString host = QStringLiteral("127.0.0.1");
  const int port = standin().FilePort();
  const QByteArray stored = Bytes(100000, 13);
  ASSERT_TRUE(Put(Stored(QStringLiteral("res-91")), stored));
  // The waits of the program are minutes; here they are made short so that the rows run quickly.
  TransTimingsForTest().idleMs = 1500;
  TransTimingsForTest().reactivateMs = 300;
  struct Row {
    const char* name;
    const char* fault;
    bool whole;
    QString error;
  } rows[] = {
      {"block sent when asked again", "skip-block-once:8192", true, {}},
      {"block never sent", "skip-block:8192", false, TransText::kIncomplete},
      {"silent after the second range request", "silent-second-range:8192", false, TransText::kServerIdle},
      {"connection dropped mid-range", "drop-after:5", true, {}},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString name = QStringLiteral("hole%1.bin").arg(++n);
    const QString final = work + QLatin1Char('/') + name, tmp = final + QStringLiteral(".tmp");
    ASSERT_TRUE(standin().SetFileFault(QString::fromLatin1(row.fault)));
    Window w;
    QString error, uid;
    const QString ticket = Issue(QStringLiteral("download"), 91);
    ASSERT_TRUE(TransDownloadFile(ticket, name, work, host, port, &w, &error, &uid)) << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return w.finished > 0 || !w.error.isEmpty(); }));
    ASSERT_TRUE(
        WaitUntil([&] { return !TThreadManager::Instance().HasJob(TThreadManager::JobKey(ticket, name)); }));
    EXPECT_TRUE(w.Orderly());
    if (row.whole) {
      EXPECT_TRUE(w.error.isEmpty()) << w.error.toStdString();
      EXPECT_EQ(w.finished, 1);
      EXPECT_EQ(Get(final), stored);
      EXPECT_FALSE(QFile::exists(tmp));
      continue;
    }
    EXPECT_EQ(w.error, row.error);
    EXPECT_EQ(w.finished, 0);
    EXPECT_FALSE(QFile::exists(final));
    // What is kept ends where the bytes held first stop.
    EXPECT_EQ(Get(tmp), stored.left(8192));

    ASSERT_TRUE(standin().SetFileFault(QString()));
    Window again;
    ASSERT_TRUE(TransDownloadFile(Issue(QStringLiteral("download"), 91), name, work, host, port, &again,
                                  &error, &uid))
        << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return again.finished > 0 || !again.error.isEmpty(); }));
    EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_EQ(Get(final), stored);
    ASSERT_FALSE(again.values.empty());
    EXPECT_EQ(again.values.front(), 8192 * 100 / 100000);
  }
  TransTimingsForTest() = TransTimings{};
}

}  // namespace
