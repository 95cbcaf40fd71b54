// The transfer client against the real PlatformStandin process: its file server takes tickets from
// the stand-in's ticket table only, and its fault switches reach the client as readable reasons.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "StandinFixture.h"
#include "TempFolder.h"
#include "TransTexts.h"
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
    case 0: ok = TransDownloadFile(ticket, "local.bin", work, host, port, &window, &error, &uid); break;
    case 1: ok = TransUploadFile(ticket, "local.bin", work, host, port, 0, &window, &error, &uid); break;
    default: ok = TransCopyFile(ticket, "local.bin", host, port, &window, &error); break;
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

}  // namespace
