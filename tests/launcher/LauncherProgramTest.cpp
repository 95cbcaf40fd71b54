// Vardel run as a program from a private program folder (a copy of the launcher, a key file of
// fresh values, a stub main program that writes its arguments to a file), every box written to a
// file, against the real stand-in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <memory>

#include "AnsiCodec.h"
#include "QovHttp.h"
#include "QovJson.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TestEnv.h"
#include "uStartupParam.h"

namespace {

const QString kTitle = QStringLiteral("在线Orvanta");
const QString kNoApi = QStringLiteral("错误\t无法正常连接接口服务器！请检查网络连接或重启程序。");
const QString kNoFile = QStringLiteral("错误\t无法正常连接文件服务器！请检查网络连接或重启程序。");
const QString kNoBoth =
    QStringLiteral("错误\t无法正常连接接口服务器和文件服务器！请检查网络连接或重启程序。");

struct TRun {
  int exitCode = -1;
  QStringList boxes;  // caption TAB text
  QString log;        // today's launcher log
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

int Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

quint16 DeadPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost);
  return s.serverPort();
}

qjson::Json Control(const qovtest::Standin& s, const qjson::Json& body) {
  qovhttp::TRequest r;
  r.url = s.HttpBase() + QStringLiteral("/__standin/upgrade");
  r.body = qjson::Dump(body);
  r.contentType = "application/json";
  const qovhttp::TResponse res = qovhttp::Post(r);
  EXPECT_TRUE(res.ok) << res.error.toStdString();
  qjson::Json j;
  qjson::ParseObject(res.body, j);
  return j;
}

class LauncherProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (auto& s : standins_) {
      s = std::make_unique<qovtest::Standin>();
      QString error;
      ASSERT_TRUE(s->Start(&error)) << error.toStdString();
      Control(*s, {{"withdraw", "Teaching"}});
      const QString pwd =
          qjson::Text(Control(*s, {{"register", "Teaching"}, {"password", "launcher-pw-7"}}), "APPPwd");
      // The program folder carries the first stand-in's key file.
      if (appPwd_.isEmpty()) appPwd_ = pwd;
    }
  }
  static void TearDownTestSuite() {
    for (auto& s : standins_) s.reset();
  }

  void SetUp() override {
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    root_ = qovtest::EnvRoot() + QStringLiteral("/vardel-") + tag + QLatin1Char('/');
    prog_ = root_ + QStringLiteral("prog/");
    xdg_ = root_ + QStringLiteral("xdg/");
    runDir_ = root_ + QStringLiteral("run/");
    ASSERT_TRUE(QDir().mkpath(prog_) && QDir().mkpath(xdg_ + QStringLiteral("Qov")) &&
                QDir().mkpath(runDir_));
    QFile::setPermissions(runDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(qovtest::BinDir() + QStringLiteral("/Vardel"), prog_ + QStringLiteral("Vardel")));
    ASSERT_TRUE(QFile::copy(Standin().KeyFile(), prog_ + QStringLiteral("Qov_Keys.ini")));
    // A name of its own, so that a main program of another test on this machine is not "running".
    mainApp_ = QStringLiteral("StubMain") + tag.left(6);
    WriteAll(prog_ + mainApp_,
             "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/stub-args.tmp\"\n"
             "mv \"$(dirname \"$0\")/stub-args.tmp\" \"$(dirname \"$0\")/stub-args.txt\"\n");
    QFile::setPermissions(prog_ + mainApp_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ini_ = {{"MyMutex", "Qov_Vardel_" + tag},
            {"StartMainApp", mainApp_},
            {"APPCode", "Apps/Teaching"},
            {"APPPwd", appPwd_},
            {"UserBaseUrl", "UserPortal"},
            {"DownFileUrl", "/UpgradeFiles/"},
            {"AppTitle", kTitle}};
    WriteLists({Standin().HttpBase()}, {FileLine(Standin())});
  }

  void TearDown() override {
    for (auto& s : standins_) Control(*s, {{"withdraw", "Teaching"}, {"delay", 0}});
  }

  static qovtest::Standin& Standin(int i = 0) { return *standins_[i]; }
  static QString FileLine(const qovtest::Standin& s) {
    return QStringLiteral("127.0.0.1:%1").arg(s.FilePort());
  }

  void WriteIni(const QList<std::pair<QString, QString>>& kelvo = {}) {
    QString text = QStringLiteral("[Base]\n");
    for (const auto& [k, v] : ini_) text += k + QLatin1Char('=') + v + QLatin1Char('\n');
    text += QStringLiteral("[Kelvo]\n");
    for (const auto& [k, v] : kelvo) text += k + QLatin1Char('=') + v + QLatin1Char('\n');
    WriteAll(prog_ + QStringLiteral("QovTirvUpdate.ini"), text.toUtf8());
  }

  void WriteLists(const QStringList& api, const QStringList& file) {
    QFile::remove(xdg_ + QStringLiteral("Qov/ApiServerList.txt"));
    QFile::remove(xdg_ + QStringLiteral("Qov/FileServerList.txt"));
    if (!api.isEmpty())
      WriteAll(xdg_ + QStringLiteral("Qov/ApiServerList.txt"), Ansi::FromUnicode(api.join("\r\n")));
    if (!file.isEmpty()) WriteAll(xdg_ + QStringLiteral("Qov/FileServerList.txt"), file.join("\n").toUtf8());
  }

  QProcessEnvironment Env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QOV_MSGBOX_LOG"), root_ + QStringLiteral("boxes.log"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runDir_);
    return env;
  }

  // Runs the launcher while this thread's event loop keeps serving (a counting server may listen).
  TRun Run(const QStringList& args = {}) {
    QFile::remove(root_ + QStringLiteral("boxes.log"));
    QProcess p;
    p.setProcessEnvironment(Env());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    p.start(prog_ + QStringLiteral("Vardel"), args);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    TRun run;
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
      return run;
    }
    run.exitCode = p.exitCode();
    for (const QByteArray& line : ReadAll(root_ + QStringLiteral("boxes.log")).split('\n'))
      if (!line.isEmpty()) run.boxes.append(QString::fromUtf8(line));
    run.log = Ansi::ToUnicode(ReadAll(prog_ + QStringLiteral("logs/Vardel_") +
                                      QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                      QStringLiteral(".log")));
    return run;
  }

  // The stub's arguments once it has run; the bound only keeps a broken build from hanging.
  QStringList StubArgs() {
    const QString path = prog_ + QStringLiteral("stub-args.txt");
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired()) QThread::msleep(10);
    QStringList args = QString::fromUtf8(ReadAll(path)).split(QLatin1Char('\n'));
    if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    return args;
  }
  bool StubStarted() const { return QFile::exists(prog_ + QStringLiteral("stub-args.txt")); }

  qint64 Publish(const QString& name, const QString& path, const QByteArray& bytes,
                 const QString& version = QString(), const qjson::Json& extra = qjson::Json::object(),
                 int standin = 0) {
    qjson::Json p = {{"ApplyName", "Teaching"},
                     {"FileName", qjson::Str(name)},
                     {"Version", qjson::Str(version)},
                     {"FilePath", qjson::Str(path)},
                     {"Base64", bytes.toBase64().toStdString()}};
    for (const auto& [k, v] : extra.items()) p[k] = v;
    return qjson::Int(Control(Standin(standin), {{"publish", p}}), "FileID");
  }

  QStringList Pending() const {
    return QDir(prog_ + QStringLiteral("TmpFiles")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  QString StartupText(const QString& param) const { return DecryptStr(param, Standin().Keys().StartupKey); }

  static std::unique_ptr<qovtest::Standin> standins_[2];
  static QString appPwd_;
  QString root_, prog_, xdg_, runDir_, mainApp_;
  QList<std::pair<QString, QString>> ini_;
};
std::unique_ptr<qovtest::Standin> LauncherProgram::standins_[2];
QString LauncherProgram::appPwd_;

TEST_F(LauncherProgram, SettingsRefusalsEndTheRunAndLeaveTheFileAsItWas) {
  const QString iniPath = prog_ + QStringLiteral("QovTirvUpdate.ini");
  // No settings file: it is made empty and stays so.
  TRun run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.boxes, QStringList{QStringLiteral("警告\t升级应用进程互斥锁配置为空")});
  ASSERT_TRUE(QFile::exists(iniPath));
  EXPECT_EQ(QFileInfo(iniPath).size(), 0);

  const struct {
    const char* key;
    const char* box;
  } cases[] = {{"StartMainApp", "警告\t启动应用程序配置为空"},
               {"APPCode", "警告\t升级应用编码或密码配置为空"},
               {"APPPwd", "警告\t升级应用编码或密码配置为空"}};
  const auto saved = ini_;
  for (const auto& c : cases) {
    ini_ = saved;
    for (auto& [k, v] : ini_)
      if (k == QLatin1String(c.key)) v.clear();
    WriteIni();
    const QByteArray before = ReadAll(iniPath);
    run = Run();
    EXPECT_EQ(run.boxes, QStringList{QString::fromUtf8(c.box)}) << c.key;
    EXPECT_EQ(ReadAll(iniPath), before) << c.key;
    EXPECT_FALSE(StubStarted()) << c.key;
  }
  // Without its key file the launcher says what the loader says, and ends.
  ini_ = saved;
  WriteIni();
  QFile::remove(prog_ + QStringLiteral("Qov_Keys.ini"));
  run = Run();
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.boxes.size(), 1);
  EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("Qov_Keys.ini"))) << run.boxes[0].toStdString();
  EXPECT_FALSE(StubStarted());
}

TEST_F(LauncherProgram, ASecondLauncherSaysSoAndLeavesTheFirstAlone) {
  QTcpServer silent;  // takes the first launcher's probe and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  WriteLists({QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())}, {FileLine(Standin())});
  WriteIni({{"Timeout_Api", "60000"}});
  QProcess first;
  first.setProcessEnvironment(Env());
  first.start(prog_ + QStringLiteral("Vardel"), QStringList());
  ASSERT_TRUE(first.waitForStarted());
  const QString lock = runDir_ + ini_[0].second + QStringLiteral(".lock");
  QDeadlineTimer deadline(20000);
  while (!QFile::exists(lock) && !deadline.hasExpired()) QThread::msleep(10);
  ASSERT_TRUE(QFile::exists(lock));
  const TRun second = Run();
  EXPECT_EQ(second.boxes, QStringList{kTitle + QLatin1Char('\t') + kTitle + QStringLiteral("正在运行")});
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished();
  EXPECT_FALSE(StubStarted());
}

TEST_F(LauncherProgram, ARunningMainProgramStopsTheStart) {
  WriteIni();
  const QString elsewhere = root_ + QStringLiteral("other/");
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), elsewhere + mainApp_));
  QProcess running;
  running.start(elsewhere + mainApp_, {QStringLiteral("60")});
  ASSERT_TRUE(running.waitForStarted());
  const TRun run = Run();
  running.kill();
  running.waitForFinished();
  EXPECT_EQ(run.boxes, QStringList{QStringLiteral("提示\t主程序已经运行")});
  EXPECT_FALSE(StubStarted());
}

TEST_F(LauncherProgram, MissingListsAndDeadServersGiveTheirMessages) {
  WriteIni();
  const QString apiList = xdg_ + QStringLiteral("Qov/ApiServerList.txt");
  const QString fileList = xdg_ + QStringLiteral("Qov/FileServerList.txt");
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(DeadPort());
  const struct {
    const char* name;
    QStringList api, file;
    QStringList boxes;
  } cases[] = {
      {"no API list",
       {},
       {FileLine(Standin())},
       {QStringLiteral("错误\t接口服务器列表不存在：") + apiList, kNoApi}},
      {"no file list",
       {Standin().HttpBase()},
       {},
       {QStringLiteral("错误\t文件服务器列表不存在：") + fileList, kNoFile}},
      {"no lists",
       {},
       {},
       {QStringLiteral("错误\t接口服务器列表不存在：") + apiList,
        QStringLiteral("错误\t文件服务器列表不存在：") + fileList, kNoBoth}},
      {"no usable line",
       {QStringLiteral("# nothing here"), QStringLiteral("ftp://x")},
       {FileLine(Standin())},
       {QStringLiteral("错误\t测试接口服务器连接时发生错误！\\r错误信息：服务器列表中没有可用的服务器地址"),
        kNoApi}},
      {"dead file server",
       {Standin().HttpBase()},
       {QStringLiteral("127.0.0.1:%1").arg(DeadPort())},
       {kNoFile}},
  };
  for (const auto& c : cases) {
    WriteLists(c.api, c.file);
    const TRun run = Run();
    EXPECT_EQ(run.boxes, c.boxes) << c.name;
    EXPECT_FALSE(StubStarted()) << c.name;
  }
  // A dead server before a live one: the live one is taken.
  WriteLists({dead, Standin().HttpBase()},
             {QStringLiteral("127.0.0.1:%1").arg(DeadPort()), FileLine(Standin())});
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  ASSERT_EQ(StubArgs().size(), 1);
}

TEST_F(LauncherProgram, EveryPassIsCountedBeforeTheLauncherGivesUp) {
  // Each probe gets a server error at once: one request per pass.
  QTcpServer failing;
  ASSERT_TRUE(failing.listen(QHostAddress::LocalHost));
  int requests = 0;
  QObject::connect(&failing, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = failing.nextPendingConnection()) {
      ++requests;
      QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        s->readAll();
        s->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        s->disconnectFromHost();
      });
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  WriteLists({QStringLiteral("http://127.0.0.1:%1").arg(failing.serverPort())}, {FileLine(Standin())});
  WriteIni({{"MaxTryCount_Api", "3"}});
  const TRun run = Run();
  EXPECT_EQ(requests, 3);
  EXPECT_EQ(run.boxes, QStringList{kNoApi});
  EXPECT_FALSE(StubStarted());
}

TEST_F(LauncherProgram, TheFastestServerIsTakenWhenAsked) {
  Control(Standin(0), {{"delay", 800}});
  WriteLists({Standin(0).HttpBase(), Standin(1).HttpBase()}, {FileLine(Standin(0))});
  WriteIni({{"GetFastest_Api", "1"}, {"Timeout_Api", "5000"}});
  ASSERT_TRUE(Run().boxes.isEmpty());
  QStringList args = StubArgs();
  ASSERT_EQ(args.size(), 1);
  EXPECT_TRUE(StartupText(args[0]).contains(QStringLiteral("〖〗%1〖〗").arg(Standin(1).HttpPort())));
  // In list order the slow first one wins.
  QFile::remove(prog_ + QStringLiteral("stub-args.txt"));
  WriteIni({{"Timeout_Api", "5000"}});
  ASSERT_TRUE(Run().boxes.isEmpty());
  args = StubArgs();
  ASSERT_EQ(args.size(), 1);
  EXPECT_TRUE(StartupText(args[0]).contains(QStringLiteral("〖〗%1〖〗").arg(Standin(0).HttpPort())));
}

TEST_F(LauncherProgram, TheMainProgramGetsTheParameterTheLauncherWrites) {
  WriteIni();
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  const QStringList args = StubArgs();
  ASSERT_EQ(args.size(), 1);
  const QString expected =
      QStringLiteral(" 〖〗").repeated(7) + QStringLiteral("http://127.0.0.1〖〗%1〖〗127.0.0.1〖〗%2")
                                                .arg(Standin().HttpPort())
                                                .arg(Standin().FilePort());
  EXPECT_EQ(StartupText(args[0]), expected);
  EXPECT_EQ(args[0], EncryptStr(expected, Standin().Keys().StartupKey));
  // The settings are written back whole at the end, the bases normalised.
  const QString ini = QString::fromUtf8(ReadAll(prog_ + QStringLiteral("QovTirvUpdate.ini")));
  for (const char* line : {"UserBaseUrl=/UserPortal/", "LogPastDueDays=15", "GetFastest_Api=0",
                           "Timeout_File=1000", "MaxTryCount_File=2"})
    EXPECT_TRUE(ini.contains(QLatin1String(line))) << line;
  EXPECT_TRUE(ini.contains(QStringLiteral("APPPwd=") + appPwd_));
}

TEST_F(LauncherProgram, APortalParameterIsHandedOnOrRefused) {
  WriteIni();
  using uStartupParam::MakeStartupParam;
  const QString key = Standin().Keys().StartupKey;
  QStringList f(11, QStringLiteral(" "));
  f[7] = QStringLiteral("http://127.0.0.1");
  f[8] = QString::number(Standin().HttpPort());
  f[9] = QStringLiteral("127.0.0.1");
  f[10] = QString::number(Standin().FilePort());
  const QString good = MakeStartupParam(f, key);
  QStringList noPort = f;
  noPort[10] = QStringLiteral(" ");
  const struct {
    const char* name;
    QString arg;
    QString box;
  } refusals[] = {
      {"ends in the separator",
       EncryptStr(f.mid(0, 10).join(QStringLiteral("〖〗")) + QStringLiteral("〖〗"), key),
       QStringLiteral("错误\t启动参数有误！")},
      {"blank", QStringLiteral("   "), QStringLiteral("错误\t启动参数不能为空！")},
      {"no file port", MakeStartupParam(noPort, key), QStringLiteral("错误\t服务器地址端口有误！")},
      {"garbled", QStringLiteral("A"), QStringLiteral("错误\t启动参数有误！")},
  };
  for (const auto& c : refusals) {
    const TRun run = Run({c.arg, QStringLiteral("B")});
    EXPECT_EQ(run.boxes, QStringList{c.box}) << c.name;
    EXPECT_FALSE(StubStarted()) << c.name;
  }
  const TRun run = Run({good, QStringLiteral("B"), QStringLiteral("C")});
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  EXPECT_EQ(StubArgs(), (QStringList{good, QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(LauncherProgram, PublishedFilesAreInstalledByRenameAndThenCurrent) {
  WriteIni();
  const QByteArray a = "first file\n", b = QByteArray(200000, 'b');
  Publish(QStringLiteral("a.txt"), QStringLiteral("<qov_relativepath>"), a);
  Publish(
      QStringLiteral("b.dat"), QStringLiteral("<qov_relativepath>Sub Folder\\Deep"), b, QString(),
      {{"MD5Value", QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex().toLower().toStdString()}});
  Publish(QStringLiteral("c.txt"), QStringLiteral("<qov_commpath>"), "common\n", QStringLiteral("1.0"));
  WriteAll(prog_ + QStringLiteral("a.txt"), "old");
  QFile::setPermissions(prog_ + QStringLiteral("a.txt"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("a.txt")), a);
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("Sub Folder/Deep/b.dat")), b);
  EXPECT_EQ(ReadAll(xdg_ + QStringLiteral("Qov/c.txt")), QByteArray("common\n"));
  // The replaced file keeps its mode; a new file that is no program gets 0644.
  EXPECT_EQ(Mode(prog_ + QStringLiteral("a.txt")), 0640);
  EXPECT_EQ(Mode(prog_ + QStringLiteral("Sub Folder/Deep/b.dat")), 0644);
  EXPECT_TRUE(Pending().isEmpty()) << Pending().join(',').toStdString();
  EXPECT_EQ(StubArgs().size(), 1);
  // The next start finds everything current ("1.0" against a file without our note, "0.0.0.0",
  // would not be; the digest-only entries are).
  QFile::remove(prog_ + QStringLiteral("stub-args.txt"));
  const QDateTime installed = QFileInfo(prog_ + QStringLiteral("a.txt")).lastModified();
  run = Run();
  EXPECT_TRUE(run.boxes.isEmpty());
  EXPECT_EQ(QFileInfo(prog_ + QStringLiteral("a.txt")).lastModified(), installed);
  EXPECT_EQ(StubArgs().size(), 1);
}

TEST_F(LauncherProgram, ABrokenDownloadInstallsNothing) {
  const struct {
    const char* name;
    const char* fault;
    int failing;  // index of the entry that fails
    int files;
    QString box;
    int pendingLeft;
  } cases[] = {
      {"changed byte", "flip", 0, 1, kTitle + QStringLiteral("\tf0.bin下载失败"), 0},
      {"third of five drops", "drop", 2, 5, kTitle + QStringLiteral("\tf2.bin下载失败"), 2},
      {"more than announced", "extra", 1, 2, kTitle + QStringLiteral("\tf1.bin下载失败"), 1},
  };
  for (const auto& c : cases) {
    Control(Standin(), {{"withdraw", "Teaching"}});
    QDir(prog_ + QStringLiteral("TmpFiles")).removeRecursively();
    for (int i = 0; i < c.files; ++i) {
      qjson::Json extra = qjson::Json::object();
      if (i == c.failing) extra = {{"Fault", c.fault}, {"DropAfter", 5000}};
      Publish(QStringLiteral("f%1.bin").arg(i), QStringLiteral("<qov_relativepath>"),
              QByteArray(20000 + i, char('0' + i)), QString(), extra);
    }
    WriteAll(prog_ + QStringLiteral("f0.bin"), "old");
    WriteIni();
    const TRun run = Run();
    EXPECT_EQ(run.boxes, QStringList{c.box}) << c.name;
    EXPECT_EQ(ReadAll(prog_ + QStringLiteral("f0.bin")), QByteArray("old")) << c.name;
    for (int i = 1; i < c.files; ++i)
      EXPECT_FALSE(QFile::exists(prog_ + QStringLiteral("f%1.bin").arg(i))) << c.name;
    EXPECT_EQ(Pending().size(), c.pendingLeft) << c.name << ": " << Pending().join(',').toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("====DoUpdateKooDemon:"))) << c.name;
    EXPECT_FALSE(StubStarted()) << c.name;
  }
}

TEST_F(LauncherProgram, WithoutContentLengthTheDownloadStillCompletes) {
  WriteIni();
  const QByteArray bytes(5000000, 'z');
  Publish(QStringLiteral("big.bin"), QStringLiteral("<qov_relativepath>"), bytes, QString(),
          {{"Fault", "nolength"}});
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("big.bin")), bytes);
  EXPECT_EQ(StubArgs().size(), 1);
}

TEST_F(LauncherProgram, AFailingSizeRequestIsReportedAndNothingIsReplaced) {
  WriteIni();
  Publish(QStringLiteral("h.bin"), QStringLiteral("<qov_relativepath>"), "new bytes", QString(),
          {{"Fault", "headfail"}});
  const TRun run = Run();
  EXPECT_EQ(run.boxes, QStringList{kTitle + QStringLiteral("\t连接服务器超时")});
  EXPECT_TRUE(run.log.contains(QStringLiteral("====GetUrlFileSize:")));
  EXPECT_FALSE(QFile::exists(prog_ + QStringLiteral("h.bin")));
  EXPECT_FALSE(StubStarted());
}

TEST_F(LauncherProgram, HostileListsWriteNothingOutsideAndStartTheMainProgram) {
  const QString outside = root_ + QStringLiteral("outside");
  QDir().mkpath(outside);
  const struct {
    const char* name;
    QString fileName, path;
    qjson::Json extra;
    QString mustNotExist;
  } cases[] = {
      {"climbing name", QStringLiteral("../x"), QStringLiteral("<qov_relativepath>"), qjson::Json::object(),
       root_ + "x"},
      {"climbing path", QStringLiteral("x"), QStringLiteral("<qov_relativepath>..\\..\\outside"),
       qjson::Json::object(), outside + "/x"},
      {"absolute outside", QStringLiteral("x"), QStringLiteral("<qov_absolutepath>") + outside,
       qjson::Json::object(), outside + "/x"},
      {"system folder", QStringLiteral("qov-hostile-x"), QStringLiteral("<qov_systempath>tmp"),
       qjson::Json::object(), QStringLiteral("/tmp/qov-hostile-x")},
      {"misplaced placeholder", QStringLiteral("x"), outside + QStringLiteral("<qov_relativepath>"),
       qjson::Json::object(), outside + "/x"},
      {"no MD5", QStringLiteral("x"), QStringLiteral("<qov_relativepath>"), {{"MD5Value", ""}}, prog_ + "x"},
  };
  WriteIni();
  for (const auto& c : cases) {
    Control(Standin(), {{"withdraw", "Teaching"}});
    QFile::remove(prog_ + QStringLiteral("stub-args.txt"));
    Publish(c.fileName, c.path, "hostile", QString(), c.extra);
    const TRun run = Run();
    EXPECT_TRUE(run.boxes.isEmpty()) << c.name << ": " << run.boxes.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(c.mustNotExist)) << c.name;
    EXPECT_TRUE(Pending().isEmpty()) << c.name;
    EXPECT_TRUE(run.log.contains(QStringLiteral("====Send:"))) << c.name;
    EXPECT_EQ(StubArgs().size(), 1) << c.name;
  }
  // A refused query (wrong password) is no reason to stay away from the main program either.
  for (auto& [k, v] : ini_)
    if (k == QLatin1String("APPPwd")) v = EncryptStr(QStringLiteral("wrong"), Standin().Keys().DefaultKey);
  WriteIni();
  QFile::remove(prog_ + QStringLiteral("stub-args.txt"));
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty());
  EXPECT_EQ(StubArgs().size(), 1);
}

TEST_F(LauncherProgram, AFolderThatCannotTakeItsFileStopsTheWholeReplacement) {
  WriteIni();
  Publish(QStringLiteral("one.txt"), QStringLiteral("<qov_relativepath>"), "new one");
  Publish(QStringLiteral("two.txt"), QStringLiteral("<qov_relativepath>locked"), "new two");
  WriteAll(prog_ + QStringLiteral("one.txt"), "old one");
  const bool root = ::geteuid() == 0;
  if (root) {
    // Permissions do not stop root: a file where the folder should be does.
    WriteAll(prog_ + QStringLiteral("locked"), "not a folder");
  } else {
    QDir().mkpath(prog_ + QStringLiteral("locked"));
    QFile::setPermissions(prog_ + QStringLiteral("locked"), QFile::ReadOwner | QFile::ExeOwner);
  }
  const TRun run = Run();
  if (!root)
    QFile::setPermissions(prog_ + QStringLiteral("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("one.txt")), QByteArray("old one"));
  EXPECT_TRUE(run.log.contains(QStringLiteral("two.txt"))) << run.log.toStdString();
  EXPECT_EQ(StubArgs().size(), 1);
}

TEST_F(LauncherProgram, APublishedLauncherReplacesTheCopyWithoutABatchOrAKill) {
  WriteIni();
  // A sleeping process named like the launcher, from another folder.
  const QString elsewhere = root_ + QStringLiteral("other/");
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), elsewhere + QStringLiteral("Vardel")));
  QProcess sleeper;
  sleeper.start(elsewhere + QStringLiteral("Vardel"), {QStringLiteral("60")});
  ASSERT_TRUE(sleeper.waitForStarted());
  const QByteArray newLauncher = ReadAll(QStringLiteral("/bin/true"));
  Publish(QStringLiteral("Vardel"), QStringLiteral("<qov_relativepath>"), newLauncher,
          QStringLiteral("99.0.0.0"));
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("Vardel")), newLauncher);
  EXPECT_NE(QFileInfo(prog_ + QStringLiteral("Vardel")).permissions() & QFile::ExeOwner, 0);
  EXPECT_TRUE(Pending().isEmpty()) << Pending().join(',').toStdString();
  EXPECT_TRUE(
      QDir(prog_).entryList({QStringLiteral("*.bat"), QStringLiteral("*.sh")}, QDir::Files).isEmpty());
  EXPECT_EQ(StubArgs().size(), 1);
  EXPECT_EQ(sleeper.state(), QProcess::Running);
  sleeper.kill();
  sleeper.waitForFinished();
}

TEST_F(LauncherProgram, AStaleLauncherCopyInTmpFilesIsNeverInstalled) {
  WriteIni();
  QDir().mkpath(prog_ + QStringLiteral("TmpFiles"));
  WriteAll(prog_ + QStringLiteral("TmpFiles/Vardel.Upd"), "stale");
  WriteAll(prog_ + QStringLiteral("TmpFiles/Vardel"), "stale bare");
  const QByteArray before = ReadAll(prog_ + QStringLiteral("Vardel"));
  Publish(QStringLiteral("a.txt"), QStringLiteral("<qov_relativepath>"), "a");
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty());
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("Vardel")), before);
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("a.txt")), QByteArray("a"));
  EXPECT_EQ(StubArgs().size(), 1);
}

}  // namespace
