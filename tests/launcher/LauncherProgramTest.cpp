// Vardel run as a program from a private program folder (a copy of the launcher, a key file of
// fresh values, a stub main program that writes its arguments to a file), every box written to a
// file, against the real stand-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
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
#include <functional>
#include <memory>

#include "AnsiCodec.h"
#include "CommandLineWatch.h"
#include "QovHttp.h"
#include "QovJson.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TempFolder.h"
#include "TestEnv.h"
#include "VardelUpgrade.h"
#include "uStartupParam.h"

namespace {

using vardel::PendingFileName;
using vardel::UpgradeFileInfo;

// The settings carry this as AppTitle, and the launcher uses it as the caption of its download
// errors and of its box about a second launcher. Tests compare a box whole, as caption, TAB and
// text, so the other constants include their caption as well.
const QString kTitle = QStringLiteral("在线Orvanta");
const QString kNoApi = QStringLiteral("错误\t无法正常连接接口服务器！请检查网络连接或重启程序。");
const QString kNoFile = QStringLiteral("错误\t无法正常连接文件服务器！请检查网络连接或重启程序。");
// When both kinds of server fail, this one message takes the place of kNoApi and kNoFile; the two
// are not shown one after the other.
const QString kNoBoth =
    QStringLiteral("错误\t无法正常连接接口服务器和文件服务器！请检查网络连接或重启程序。");

// What one finished launcher run left behind. A run that had to be killed at the time limit comes
// back with exitCode -1 and with boxes and log empty.
struct TRun {
  int exitCode = -1;
  QStringList boxes;  // caption TAB text
  QString log;        // today's launcher log
};

// A missing or unreadable file reads as empty, so a test that must tell a missing file from an
// empty one also asks QFile::exists.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT needs a void function and leaves only this helper: the calling test goes on, with the
// failure recorded.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Masking with 07777 drops the file type and leaves the permission bits: a regular file with
// st_mode 0100640 gives 0640. A path that cannot be examined gives -1, which equals no real mode.
int Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The system picks a free port, and the server closes when it goes out of scope on return. The
// caller thus holds a port number that was valid a moment ago and on which this server no longer
// listens.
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
  // Stops the servers at the end of the suite instead of leaving them to the destruction of static
  // objects at program exit.
  static void TearDownTestSuite() {
    for (auto& s : standins_) s.reset();
  }

  // Builds the private world of one test: prog/ for the programs, xdg/ for shared data such as the
  // server lists, run/ for the lock. The same random tag goes into the folder name, the mutex name
  // and the main program's name, so tests running side by side do not meet.
  void SetUp() override {
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    root_ = qovtest::EnvRoot() + QStringLiteral("/vardel-") + tag + QLatin1Char('/');
    prog_ = root_ + QStringLiteral("prog/");
    xdg_ = root_ + QStringLiteral("xdg/");
    runDir_ = root_ + QStringLiteral("run/");
    ASSERT_TRUE(QDir().mkpath(prog_) && QDir().mkpath(xdg_ + QStringLiteral("Qov")) &&
                QDir().mkpath(runDir_));
    // Mode 0700, as the XDG base directory specification demands of the folder that
    // XDG_RUNTIME_DIR names.
    QFile::setPermissions(runDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(qovtest::CopyProgram(qovtest::BinDir() + QStringLiteral("/Vardel"), prog_ + QStringLiteral("Vardel")));
    ASSERT_TRUE(QFile::copy(Standin().KeyFile(), prog_ + QStringLiteral("Qov_Keys.ini")));
    // A name of its own, so that a main program of another test on this machine is not "running".
    mainApp_ = QStringLiteral("StubMain") + tag.left(6);
    // The stub writes the parameter handed down in its environment, then its arguments.
    WriteAll(prog_ + mainApp_,
             "#!/bin/sh\nd=$(dirname \"$0\")\n"
             "{ printf '%s\\n' \"$QOV_STARTUP_PARAM\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
             "> \"$d/stub-args.tmp\"\n"
             "mv \"$d/stub-args.tmp\" \"$d/stub-args.txt\"\n");
    QFile::setPermissions(prog_ + mainApp_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The order matters: MyMutex has to stay first, because the test with two launchers takes the
    // name of the lock file from ini_[0].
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
  // A line of the file server list is a bare host and port, while a line of the API list is a full
  // http address.
  static QString FileLine(const qovtest::Standin& s) {
    return QStringLiteral("127.0.0.1:%1").arg(s.FilePort());
  }

  // Replaces the file whole, which also drops what an earlier run wrote back into it. Keys of the
  // [Kelvo] section that are not passed in are missing from the file, so the launcher falls back
  // on its defaults for them.
  void WriteIni(const QList<std::pair<QString, QString>>& kelvo = {}) {
    QString text = QStringLiteral("[Base]\n");
    for (const auto& [k, v] : ini_) text += k + QLatin1Char('=') + v + QLatin1Char('\n');
    text += QStringLiteral("[Kelvo]\n");
    for (const auto& [k, v] : kelvo) text += k + QLatin1Char('=') + v + QLatin1Char('\n');
    WriteAll(prog_ + QStringLiteral("QovTirvUpdate.ini"), text.toUtf8());
  }

  // An empty list leaves its file missing, not empty, which is what the cases without a list rely
  // on. The two files differ in form: the API list is written in the ANSI code page with CR LF
  // between lines, the file list in UTF-8 with LF.
  void WriteLists(const QStringList& api, const QStringList& file) {
    QFile::remove(xdg_ + QStringLiteral("Qov/ApiServerList.txt"));
    QFile::remove(xdg_ + QStringLiteral("Qov/FileServerList.txt"));
    if (!api.isEmpty())
      WriteAll(xdg_ + QStringLiteral("Qov/ApiServerList.txt"), Ansi::FromUnicode(api.join("\r\n")));
    if (!file.isEmpty()) WriteAll(xdg_ + QStringLiteral("Qov/FileServerList.txt"), file.join("\n").toUtf8());
  }

  // Starts from the test's own environment and redirects what would reach the user's session:
  // boxes go to a file, Qt draws offscreen without a display, and the data and runtime folders lie
  // under root_.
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
    // Boxes of an earlier run are dropped here, but the log is not: run.log holds all that was
    // logged today in this program folder. A test that looks for the same text after several runs
    // deletes the log in between.
    QFile::remove(root_ + QStringLiteral("boxes.log"));
    QProcess p;
    p.setProcessEnvironment(Env());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started emits no finished signal, so an error has to end the wait
    // as well.
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    p.start(prog_ + QStringLiteral("Vardel"), args);
    // Bounds the wait at two minutes. The timer is tied to the loop object, so it does nothing if
    // the run ends earlier and the loop is gone.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    TRun run;
    // Still running means that the time limit ended the loop. The process is killed and reaped
    // before the QProcess goes out of scope, and the result keeps its defaults.
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
      return run;
    }
    run.exitCode = p.exitCode();
    // Each box takes one line of the file; the empty piece after the last line feed is skipped. A
    // line break within a box's text therefore shows as a backslash and an r, as one expected
    // message below does.
    for (const QByteArray& line : ReadAll(root_ + QStringLiteral("boxes.log")).split('\n'))
      if (!line.isEmpty()) run.boxes.append(QString::fromUtf8(line));
    run.log = Ansi::ToUnicode(ReadAll(prog_ + QStringLiteral("logs/Vardel_") +
                                      QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                      QStringLiteral(".log")));
    return run;
  }

  // What the stub got once it has run: the parameter from its environment, then its arguments; the
  // bound only keeps a broken build from hanging.
  QStringList StubArgs() {
    // Waits for the file, because the main program is a separate process that may still be at work
    // when the launcher has ended.
    const QString path = prog_ + QStringLiteral("stub-args.txt");
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired()) QThread::msleep(10);
    // "P" and a line feed split into "P" and an empty piece, which is removed, leaving one entry.
    // A missing file ends as an empty list. A size of 1 therefore means that the stub ran and had
    // nothing on its command line.
    QStringList args = QString::fromUtf8(ReadAll(path)).split(QLatin1Char('\n'));
    if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    return args;
  }
  // Looks once without waiting, unlike StubArgs. The file stays after a start, so a test with
  // several runs removes it before it asks again.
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

  // Hidden files count as well, so a leftover cannot escape by its name. A TmpFiles folder that
  // does not exist gives an empty list.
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
  // A refusal over the settings still ends with exit code 0; only the missing key file, at the end
  // of this test, gives 1.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.boxes, QStringList{QStringLiteral("警告\t升级应用进程互斥锁配置为空")});
  ASSERT_TRUE(QFile::exists(iniPath));
  EXPECT_EQ(QFileInfo(iniPath).size(), 0);

  // Each case starts from the saved settings and blanks a single key, so the box belongs to that
  // key. APPCode and APPPwd share one message.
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
    // A run that gets through writes its settings back in full, so a file unchanged to the byte
    // shows that the refusal did not touch it.
    EXPECT_EQ(ReadAll(iniPath), before) << c.key;
    EXPECT_FALSE(StubStarted()) << c.key;
  }
  // Without its key file the launcher says what the loader says, and ends.
  ini_ = saved;
  WriteIni();
  // Full settings are in place again by now, so the missing key file is the only reason left for a
  // refusal.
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
  // The long timeout holds the first launcher in its probe of the silent server for as long as the
  // second one needs to run.
  WriteIni({{"Timeout_Api", "60000"}});
  QProcess first;
  first.setProcessEnvironment(Env());
  first.start(prog_ + QStringLiteral("Vardel"), QStringList());
  ASSERT_TRUE(first.waitForStarted());
  // The lock lies in the runtime folder under the MyMutex value, here ini_[0]. Waiting until it
  // exists makes sure that the second launcher comes after the first has got that far.
  const QString lock = runDir_ + ini_[0].second + QStringLiteral(".lock");
  QDeadlineTimer deadline(20000);
  while (!QFile::exists(lock) && !deadline.hasExpired()) QThread::msleep(10);
  ASSERT_TRUE(QFile::exists(lock));
  const TRun second = Run();
  // The title appears twice, once as the caption before the TAB and once as the start of the text.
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
  // By its name, and as the image its front executes.
  for (const QString& file : {mainApp_, mainApp_ + QStringLiteral(".bin")}) {
    // A copy of sleep stands in for the running main program because it stays alive until it is
    // killed, whereas the stub script ends at once. It lies in another folder, so it is the name
    // and not the path that has to be recognised.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), elsewhere + file));
    QProcess running;
    running.start(elsewhere + file, {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    const TRun run = Run();
    // Killed before the checks, so that the next pass finds only its own process running.
    running.kill();
    running.waitForFinished();
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("提示\t主程序已经运行")}) << file.toStdString();
    EXPECT_FALSE(StubStarted()) << file.toStdString();
  }
}

TEST_F(LauncherProgram, MissingListsAndDeadServersGiveTheirMessages) {
  WriteIni();
  const QString apiList = xdg_ + QStringLiteral("Qov/ApiServerList.txt");
  const QString fileList = xdg_ + QStringLiteral("Qov/FileServerList.txt");
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(DeadPort());
  // A missing list gives two boxes in this order: first the one naming the file, then the general
  // one about the connection. With both lists missing there are two of the first kind and one
  // general box, kNoBoth. A server that merely does not answer gives the general box alone.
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
  // The refusals come before the run that succeeds: once the stub has written its file,
  // StubStarted would be true for each later case.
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
  // This runs in the test's own thread, inside the event loop of Run, so the counter needs no
  // lock. The inner loop takes each waiting connection, since one signal need not mean just one.
  QObject::connect(&failing, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = failing.nextPendingConnection()) {
      ++requests;
      // The answer goes out on the first bytes that arrive, whatever the request says.
      // disconnectFromHost still sends what has been written before it closes, and as the
      // connection ends after one answer, counting connections is counting requests.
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
  // One address in the list, tried in each of three passes, makes three requests. The value 3 also
  // differs from 2, the default that another test finds for MaxTryCount_File.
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
  // The parameter ends in address, port, file host and file port, joined by the separator. The
  // file port comes last with no separator after it, so a port enclosed by two separators is that
  // of the API server.
  EXPECT_TRUE(StartupText(args[0]).contains(QStringLiteral("〖〗%1〖〗").arg(Standin(1).HttpPort())));
  // In list order the slow first one wins.
  QFile::remove(prog_ + QStringLiteral("stub-args.txt"));
  // Leaving out GetFastest_Api gives its default, 0, which takes the first server in the list that
  // answers.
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
  // Eleven fields joined by the separator: the repeated part gives fields 0 to 6, each a single
  // blank, and then follow the API address, its port, the file host and its port as fields 7 to
  // 10.
  const QString expected =
      QStringLiteral(" 〖〗").repeated(7) + QStringLiteral("http://127.0.0.1〖〗%1〖〗127.0.0.1〖〗%2")
                                                .arg(Standin().HttpPort())
                                                .arg(Standin().FilePort());
  EXPECT_EQ(StartupText(args[0]), expected);
  // Comparing the encrypted text as well works because encrypting the same text with the same key
  // gives the same result; the test of the command lines below builds on this to know the
  // parameter in advance.
  EXPECT_EQ(args[0], EncryptStr(expected, Standin().Keys().StartupKey));
  // The settings are written back whole at the end, the bases normalised.
  const QString ini = QString::fromUtf8(ReadAll(prog_ + QStringLiteral("QovTirvUpdate.ini")));
  // UserBaseUrl went in as "UserPortal" and comes back with a slash on both sides. The other keys
  // were not in the file that WriteIni wrote, so these are the launcher's defaults.
  for (const char* line : {"UserBaseUrl=/UserPortal/", "LogPastDueDays=15", "GetFastest_Api=0",
                           "Timeout_File=1000", "MaxTryCount_File=2"})
    EXPECT_TRUE(ini.contains(QLatin1String(line))) << line;
  EXPECT_TRUE(ini.contains(QStringLiteral("APPPwd=") + appPwd_));
}

TEST_F(LauncherProgram, APortalParameterIsHandedOnOrRefused) {
  WriteIni();
  using uStartupParam::MakeStartupParam;
  const QString key = Standin().Keys().StartupKey;
  // Eleven fields in the layout the launcher itself writes; the first seven stay blank, and 7 to
  // 10 hold the API address, its port, the file host and its port.
  QStringList f(11, QStringLiteral(" "));
  f[7] = QStringLiteral("http://127.0.0.1");
  f[8] = QString::number(Standin().HttpPort());
  f[9] = QStringLiteral("127.0.0.1");
  f[10] = QString::number(Standin().FilePort());
  const QString good = MakeStartupParam(f, key);
  QStringList noPort = f;
  noPort[10] = QStringLiteral(" ");
  // Two of these look alike but are refused differently. When the text ends in the separator the
  // eleventh field is empty, and the parameter as a whole counts as faulty; when that field holds
  // a blank, the message is about the server's address and port.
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
    // The second argument shows that nothing after a faulty first one is used in its place.
    const TRun run = Run({c.arg, QStringLiteral("B")});
    EXPECT_EQ(run.boxes, QStringList{c.box}) << c.name;
    EXPECT_FALSE(StubStarted()) << c.name;
  }
  // The main program reads its first argument only: that is what it is handed, in its
  // environment, and its command line stays empty.
  const TRun run = Run({good, QStringLiteral("B"), QStringLiteral("C")});
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  // Exactly one entry: the parameter came in the stub's environment, and neither it nor "B" and
  // "C" were passed on as arguments.
  EXPECT_EQ(StubArgs(), QStringList{good});
}

// The launcher's own command line read alone, sample after sample from the moment of exec: the
// portal's parameter is gone before the launcher's image is executed (its dynamic loader says when
// it maps the toolkit, asked to), and never comes back; the image goes on with the parameter its
// front handed down, and hands it on.
TEST_F(LauncherProgram, ThePortalParameterIsOffTheCommandLineBeforeTheLaunchersImageRuns) {
  WriteIni();
  QStringList f(11, QStringLiteral(" "));
  f[7] = QStringLiteral("http://127.0.0.1");
  f[8] = QString::number(Standin().HttpPort());
  f[9] = QStringLiteral("127.0.0.1");
  f[10] = QString::number(Standin().FilePort());
  const QString param = uStartupParam::MakeStartupParam(f, Standin().Keys().StartupKey);
  // The first entry makes the dynamic loader report what it maps. The whole environment is listed
  // after it, because the watched program is started with this list and not through QProcess.
  QByteArrayList envList{qovtest::kLoaderDebug};
  for (const QString& e : Env().toStringList()) envList << e.toLocal8Bit();
  const QByteArray program = QFile::encodeName(prog_ + QStringLiteral("Vardel"));
  QFile::remove(root_ + QStringLiteral("boxes.log"));
  // The watch gets the program, its arguments, its environment, the text to look for, the loader
  // message that marks the image's start, and a condition that ends it, here that the stub has
  // run.
  const qovtest::TCommandLineWatch w = qovtest::WatchCommandLine(
      program, {program, param.toLatin1()}, envList, param.toLatin1(), qovtest::kImageLoaderMark,
      [&](const qovtest::TCommandLineWatch&) { return StubStarted(); });
  ASSERT_TRUE(w.started);
  // Without a sighting of the mark, seenAfterMark would be false for want of anything to compare
  // with, so the mark itself is checked first.
  EXPECT_TRUE(w.markSeen) << w.errorOutput.right(2000).toStdString();
  EXPECT_TRUE(w.gone);
  EXPECT_FALSE(w.seenAfterMark);
  EXPECT_FALSE(w.seenAfterGone);
  EXPECT_EQ(StubArgs(), QStringList{param});
  EXPECT_EQ(ReadAll(root_ + QStringLiteral("boxes.log")), QByteArray());
}

TEST_F(LauncherProgram, PublishedFilesAreInstalledByRenameAndThenCurrent) {
  WriteIni();
  const QByteArray a = "first file\n", b = QByteArray(200000, 'b');
  Publish(QStringLiteral("a.txt"), QStringLiteral("<qov_relativepath>"), a);
  // The path has a blank in one folder name and a backslash between the two, and must end as "Sub
  // Folder/Deep" below the program folder. Neither folder exists yet. The digest is passed
  // explicitly here, in lower case.
  Publish(
      QStringLiteral("b.dat"), QStringLiteral("<qov_relativepath>Sub Folder\\Deep"), b, QString(),
      {{"MD5Value", QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex().toLower().toStdString()}});
  Publish(QStringLiteral("c.txt"), QStringLiteral("<qov_commpath>"), "common\n", QStringLiteral("1.0"));
  WriteAll(prog_ + QStringLiteral("a.txt"), "old");
  // 0640 differs from the 0644 that a new file gets, so the check below can tell a kept mode from
  // a fresh one.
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
  // Installing a.txt again would leave the same bytes, so its content could not show it; the time
  // of last change can.
  const QDateTime installed = QFileInfo(prog_ + QStringLiteral("a.txt")).lastModified();
  run = Run();
  EXPECT_TRUE(run.boxes.isEmpty());
  EXPECT_EQ(QFileInfo(prog_ + QStringLiteral("a.txt")).lastModified(), installed);
  EXPECT_EQ(StubArgs().size(), 1);
}

TEST_F(LauncherProgram, ABrokenDownloadInstallsNothing) {
  // Files are fetched in order, and the first failure ends the fetching. With five files and the
  // fault at index 2, f0 and f1 are complete and stay in TmpFiles, f2 leaves nothing, and f3 and
  // f4 are not there either: pendingLeft is 2.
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
    // Entries and leftovers of the previous case would change both the list and the count of
    // pending files.
    Control(Standin(), {{"withdraw", "Teaching"}});
    QDir(prog_ + QStringLiteral("TmpFiles")).removeRecursively();
    for (int i = 0; i < c.files; ++i) {
      qjson::Json extra = qjson::Json::object();
      if (i == c.failing) extra = {{"Fault", c.fault}, {"DropAfter", 5000}};
      // Each file has its own size and its own digit as content: f2 has 20002 bytes, well beyond
      // the 5000 given as DropAfter.
      Publish(QStringLiteral("f%1.bin").arg(i), QStringLiteral("<qov_relativepath>"),
              QByteArray(20000 + i, char('0' + i)), QString(), extra);
    }
    WriteAll(prog_ + QStringLiteral("f0.bin"), "old");
    WriteIni();
    const TRun run = Run();
    EXPECT_EQ(run.boxes, QStringList{c.box}) << c.name;
    // This holds even where f0 itself arrived intact: no file is put in place until the whole list
    // has been downloaded.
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
  // With no length announced the launcher cannot compare the size against a header, so the test
  // compares the content byte for byte, on a file large enough to arrive in many pieces.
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
  // A failure here ends the run with a box and without the main program, unlike a bad entry in the
  // list, which is merely left out.
  EXPECT_EQ(run.boxes, QStringList{kTitle + QStringLiteral("\t连接服务器超时")});
  EXPECT_TRUE(run.log.contains(QStringLiteral("====GetUrlFileSize:")));
  EXPECT_FALSE(QFile::exists(prog_ + QStringLiteral("h.bin")));
  EXPECT_FALSE(StubStarted());
}

TEST_F(LauncherProgram, HostileListsWriteNothingOutsideAndStartTheMainProgram) {
  const QString outside = root_ + QStringLiteral("outside");
  QDir().mkpath(outside);
  // Each entry is one the launcher has to refuse. For the climbing name, prog/ followed by "../x"
  // would end as x directly under root_. The last case is harmless in its path and is refused only
  // because its digest is empty.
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
    // The entry's own target is checked, since an empty TmpFiles folder alone would not show that
    // nothing was written elsewhere.
    EXPECT_FALSE(QFile::exists(c.mustNotExist)) << c.name;
    EXPECT_TRUE(Pending().isEmpty()) << c.name;
    // The entry is left out and said so; the list it came in is still read.
    EXPECT_TRUE(run.log.contains(QStringLiteral("====BuildUpgradeList:skipped ") + c.fileName)) << c.name;
    EXPECT_EQ(StubArgs().size(), 1) << c.name;
  }
  // A refused query (wrong password) is no reason to stay away from the main program either.
  for (auto& [k, v] : ini_)
    if (k == QLatin1String("APPPwd")) v = EncryptStr(QStringLiteral("wrong"), Standin().Keys().DefaultKey);
  // The changed password is so far only in ini_, and the file on disk is the one the last run
  // wrote back, so it has to be written anew.
  WriteIni();
  QFile::remove(prog_ + QStringLiteral("stub-args.txt"));
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty());
  EXPECT_EQ(StubArgs().size(), 1);
}

TEST_F(LauncherProgram, AFolderThatCannotTakeItsFileStopsTheWholeReplacement) {
  WriteIni();
  // Found only when the files go in: the list itself was sound.
  const struct {
    const char* name;
    // block sets up the obstacle just before the run and unblock clears it right after, so that
    // the next case starts without it and the folder can be removed.
    std::function<void()> block, unblock;
  } cases[] = {
      {"a folder where the file goes", [&] { QDir().mkpath(prog_ + QStringLiteral("locked/two.txt")); },
       [&] { QDir(prog_ + QStringLiteral("locked")).removeRecursively(); }},
      // Permissions do not stop root.
      {"a folder without write permission",
       [&] {
         // The folder exists but is left with read and search rights only, so no file can be
         // created in it or renamed into it.
         QDir().mkpath(prog_ + QStringLiteral("locked"));
         QFile::setPermissions(prog_ + QStringLiteral("locked"), QFile::ReadOwner | QFile::ExeOwner);
       },
       [&] {
         QFile::setPermissions(prog_ + QStringLiteral("locked"),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         QDir(prog_ + QStringLiteral("locked")).removeRecursively();
       }},
  };
  for (const auto& c : cases) {
    if (::geteuid() == 0 && QByteArray(c.name).contains("permission")) continue;
    SCOPED_TRACE(c.name);
    Control(Standin(), {{"withdraw", "Teaching"}});
    QFile::remove(prog_ + QStringLiteral("stub-args.txt"));
    // Both cases look for the same log text, and the log grows from run to run, so the second
    // would otherwise be satisfied by the first one's entry.
    QFile::remove(prog_ + QStringLiteral("logs/Vardel_") +
                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    // one.txt could be replaced without trouble and comes before two.txt. It must still read "old
    // one" afterwards, because one file that cannot go in holds back the whole set.
    Publish(QStringLiteral("one.txt"), QStringLiteral("<qov_relativepath>"), "new one");
    Publish(QStringLiteral("two.txt"), QStringLiteral("<qov_relativepath>locked"), "new two");
    WriteAll(prog_ + QStringLiteral("one.txt"), "old one");
    c.block();
    const TRun run = Run();
    c.unblock();
    // Unlike a failed download, a failed replacement shows no box: it is only logged, and the main
    // program starts with the old files.
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
    EXPECT_EQ(ReadAll(prog_ + QStringLiteral("one.txt")), QByteArray("old one"));
    EXPECT_TRUE(run.log.contains(QStringLiteral("====ReplaceUpgradedFiles:two.txt")))
        << run.log.toStdString();
    EXPECT_EQ(StubArgs().size(), 1);
  }
}

TEST_F(LauncherProgram, APublishedLauncherReplacesTheCopyWithoutABatchOrAKill) {
  WriteIni();
  // A sleeping process named like the launcher, from another folder.
  const QString elsewhere = root_ + QStringLiteral("other/");
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), elsewhere + QStringLiteral("Vardel")));
  // Runs under the launcher's name throughout the update; the last checks see that it is still
  // alive, so the update does not end processes by name.
  QProcess sleeper;
  sleeper.start(elsewhere + QStringLiteral("Vardel"), {QStringLiteral("60")});
  ASSERT_TRUE(sleeper.waitForStarted());
  // Any bytes that differ from the installed launcher would do here, as the test only compares
  // them afterwards. The high version makes the entry count as newer.
  const QByteArray newLauncher = ReadAll(QStringLiteral("/bin/true"));
  Publish(QStringLiteral("Vardel"), QStringLiteral("<qov_relativepath>"), newLauncher,
          QStringLiteral("99.0.0.0"));
  const QByteArray front = ReadAll(prog_ + QStringLiteral("Vardel"));
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
  // Published under the front's name, the launcher itself is the image beside the front.
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("Vardel.bin")), newLauncher);
  // The image has to be executable, or the front could not start it the next time.
  EXPECT_NE(QFileInfo(prog_ + QStringLiteral("Vardel.bin")).permissions() & QFile::ExeOwner, 0);
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("Vardel")), front);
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
  // Files that a launcher might once have left under its own name. They are not in the published
  // list, so they must not be picked up merely because they lie in the folder.
  QDir().mkpath(prog_ + QStringLiteral("TmpFiles"));
  WriteAll(prog_ + QStringLiteral("TmpFiles/Vardel.Upd"), "stale");
  WriteAll(prog_ + QStringLiteral("TmpFiles/Vardel"), "stale bare");
  const QByteArray before = ReadAll(prog_ + QStringLiteral("Vardel"));
  // Gives the launcher something to install, so that the replacement really takes place with the
  // stale files present.
  Publish(QStringLiteral("a.txt"), QStringLiteral("<qov_relativepath>"), "a");
  const TRun run = Run();
  EXPECT_TRUE(run.boxes.isEmpty());
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("Vardel")), before);
  EXPECT_EQ(ReadAll(prog_ + QStringLiteral("a.txt")), QByteArray("a"));
  EXPECT_EQ(StubArgs().size(), 1);
}

// A program with a front, as the build installs "Teaching": the front under the program's name and
// the program's image beside it. Whichever of the two names a publisher gives the program's own
// file, it is installed as the image and the front stays; only a front takes the front's place. So
// the program started with a parameter by its name shows the parameter on no command line once its
// front has run, after every kind of update.
TEST_F(LauncherProgram, AnUpdateUnderAFrontsNameInstallsTheImageAndKeepsTheFront) {
  WriteIni();
  // This program is only a file in the folder being updated; the launcher still starts the stub as
  // its main program. The tag keeps its name apart from other tests'.
  const QString program = QStringLiteral("Teaching") + mainApp_.right(6);
  const QString frontPath = prog_ + program;
  const QString imagePath = frontPath + QStringLiteral(".bin");
  const QByteArray front = ReadAll(qovtest::BinDir() + QStringLiteral("/Teaching"));
  // The images: sleep, which keeps running with what it is given; the installed one has a byte more.
  const QByteArray image = ReadAll(QStringLiteral("/bin/sleep"));
  // The additional byte makes size and digest differ from the published image, so there is
  // something to update. It follows the end of the executable and does not keep it from running,
  // which the third case needs, as the old image stays there.
  const QByteArray oldImage = image + '\n';
  ASSERT_FALSE(front.isEmpty());
  ASSERT_FALSE(image.isEmpty());
  // In the first two cases the published bytes are no front and end in the .bin file, whichever
  // name they came under. In the third they are a front, so the image must still be oldImage.
  const struct {
    const char* What;
    QString Name;
    QByteArray Bytes;
    QString Version;
    QByteArray Image;  // the image afterwards
  } cases[] = {
      {"the program under the front's name", program, image, QString(), image},
      {"the program under the image's name", program + QStringLiteral(".bin"), image, QString(), image},
      {"a front under the front's name", program, front, QStringLiteral("99.0.0.0"), oldImage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Control(Standin(), {{"withdraw", "Teaching"}});
    // The previous case may have replaced the image, so both files are put back to the same
    // starting state.
    WriteAll(frontPath, front);
    WriteAll(imagePath, oldImage);
    for (const QString& f : {frontPath, imagePath})
      QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Publish(c.Name, QStringLiteral("<qov_relativepath>"), c.Bytes, c.Version);
    const TRun run = Run();
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
    EXPECT_EQ(StubArgs().size(), 1);
    EXPECT_EQ(ReadAll(frontPath), front);
    EXPECT_EQ(ReadAll(imagePath), c.Image);
    EXPECT_TRUE(Pending().isEmpty()) << Pending().join(',').toStdString();

    // A random value, so that finding it on a command line cannot be a coincidence.
    const QByteArray secret = "portal-parameter-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray path = QFile::encodeName(frontPath);
    QByteArrayList envList;
    for (const QString& e : Env().toStringList()) envList << e.toLocal8Bit();
    // No loader mark is asked for, so an empty one is passed, and the watch ends as soon as the
    // parameter has gone from the command line.
    const qovtest::TCommandLineWatch w =
        qovtest::WatchCommandLine(path, {path, secret, "30"}, envList, secret, QByteArray(),
                                  [](const qovtest::TCommandLineWatch& seen) { return seen.gone; });
    EXPECT_TRUE(w.started);
    EXPECT_TRUE(w.gone);
    EXPECT_FALSE(w.seenAfterGone);
    // sleep gives up at once when its arguments are not a valid time, so a process that is still
    // running got arguments it could use.
    EXPECT_FALSE(w.exited) << w.errorOutput.toStdString();
  }
}

// An upgrade list as the service may publish it, and what must come of it, byte for byte.
TEST_F(LauncherProgram, EveryEntryIsInstalledOnItsOwnAndOnlyWhereItBelongs) {
  struct TPublished {
    QString name, path;
    QByteArray bytes;
  };
  struct TListCase {
    const char* name;
    QList<TPublished> entries;
    // Run after publishing, with the entries' IDs: what someone planted beforehand.
    std::function<void(const QList<qint64>& ids)> plant;
    QList<std::pair<QString, QByteArray>> installed;  // full path -> bytes
    QStringList absent;                               // full paths nothing may reach
    QStringList logged;                               // texts of today's log
  };
  const QString outside = root_ + QStringLiteral("outside/");
  const QString temp = QovTempRoot() + QLatin1Char('/');
  const QString common = xdg_ + QStringLiteral("Qov/");
  // With an empty root, temp would be just "/" and a case below would look for its file in the
  // root of the file system.
  ASSERT_FALSE(QovTempRoot().isEmpty());
  const QString tmpFiles = prog_ + QStringLiteral("TmpFiles/");
  // Each case mixes what must arrive with what must not. A bad entry is skipped alone and its
  // neighbours are installed; but two entries for one target leave both out, since neither can be
  // preferred. Two files of one name for different folders are no such conflict and must not
  // overwrite each other while they wait in TmpFiles.
  const QList<TListCase> cases = {
      {"two entries of one name for two folders",
       {{"dup.txt", "<qov_relativepath>one", "the first folder's bytes"},
        {"dup.txt", "<qov_relativepath>two", "the second folder's, of another size"}},
       {},
       {{prog_ + "one/dup.txt", "the first folder's bytes"},
        {prog_ + "two/dup.txt", "the second folder's, of another size"}},
       {},
       {}},
      {"a folder that is a link to elsewhere",
       {{"x.txt", "<qov_relativepath>linked", "must not get out"},
        {"keep.txt", "<qov_relativepath>", "kept"}},
       [&](const QList<qint64>&) { ASSERT_TRUE(QFile::link(outside, prog_ + QStringLiteral("linked"))); },
       {{prog_ + "keep.txt", "kept"}},
       {outside + "x.txt"},
       {"====BuildUpgradeList:skipped x.txt: "}},
      {"a link planted in TmpFiles where the download goes",
       {{"p.txt", "<qov_relativepath>", "the published bytes"}},
       [&](const QList<qint64>& ids) {
         // A download that wrote through the link would change this file, which is why it is
         // listed under installed with its old bytes.
         WriteAll(outside + QStringLiteral("victim"), "the victim's own bytes");
         UpgradeFileInfo e;
         // The name of a waiting file depends on the entry's position and its ID, and the ID is
         // known only after publishing. That is why plant runs after Publish and is given the IDs.
         e.FileID = ids[0];
         QDir().mkpath(tmpFiles);
         ASSERT_TRUE(QFile::link(outside + QStringLiteral("victim"), tmpFiles + PendingFileName(0, e)));
       },
       {{prog_ + "p.txt", "the published bytes"}, {outside + "victim", "the victim's own bytes"}},
       {},
       {}},
      {"bad entries among good ones",
       {{"g1.txt", "<qov_relativepath>", "g1"},
        {"bad-system.txt", "<qov_systempath>tmp", "bad"},
        {"bad-none.txt", "Skins", "bad"},
        {"g2.txt", "<qov_tmppath>work", "g2"},
        {"g3.txt", "<qov_commpath>lists", "g3"}},
       {},
       {{prog_ + "g1.txt", "g1"}, {temp + "work/g2.txt", "g2"}, {common + "lists/g3.txt", "g3"}},
       {"/tmp/bad-system.txt", prog_ + "bad-none.txt", prog_ + "Skins/bad-none.txt"},
       {"====BuildUpgradeList:skipped bad-system.txt: ", "====BuildUpgradeList:skipped bad-none.txt: "}},
      {"a file where the entry's folder should be",
       {{"y.txt", "<qov_relativepath>notafolder", "y"}, {"ok.txt", "<qov_relativepath>", "ok"}},
       [&](const QList<qint64>&) { WriteAll(prog_ + QStringLiteral("notafolder"), "a file"); },
       {{prog_ + "ok.txt", "ok"}, {prog_ + "notafolder", "a file"}},
       {},
       {"====BuildUpgradeList:skipped y.txt: "}},
      {"one target named twice",
       {{"t.txt", "<qov_relativepath>", "one"}, {"t.txt", "<qov_relativepath>", "two"}},
       {},
       {},
       {prog_ + "t.txt"},
       {"====Send:two entries name the one target " + QFileInfo(prog_).canonicalFilePath() + "/t.txt"}},
  };
  WriteIni();
  QDir().mkpath(outside);
  for (const TListCase& c : cases) {
    SCOPED_TRACE(c.name);
    Control(Standin(), {{"withdraw", "Teaching"}});
    QDir(tmpFiles).removeRecursively();
    QFile::remove(prog_ + QStringLiteral("logs/Vardel_") +
                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    QList<qint64> ids;
    for (const TPublished& e : c.entries) ids << Publish(e.name, e.path, e.bytes);
    if (c.plant) c.plant(ids);
    // Taken after planting, so that the victim counts as already there and only what the launcher
    // adds would make a difference.
    const QStringList outsideBefore = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The first pass installs and the second must find the same list current. The obstacle is
    // planted once, before both.
    for (int pass = 0; pass < 2; ++pass) {
      QFile::remove(prog_ + QStringLiteral("stub-args.txt"));
      QMap<QString, QDateTime> times;
      // Noted before the run. In the first pass these may be times of files not yet there, so they
      // are compared only in the second.
      for (const auto& [path, bytes] : c.installed) times[path] = QFileInfo(path).lastModified();
      const TRun run = Run();
      EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('|').toStdString();
      for (const auto& [path, bytes] : c.installed) {
        EXPECT_EQ(ReadAll(path), bytes) << path.toStdString();
        // Had a planted link been renamed into place, reading through it could still give the
        // right bytes; the target has to be a file of its own.
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        // The second start finds it current and leaves it alone.
        if (pass == 1) {
          EXPECT_EQ(QFileInfo(path).lastModified(), times[path]) << path.toStdString();
        }
      }
      for (const QString& path : c.absent) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
      for (const QString& text : c.logged) EXPECT_TRUE(run.log.contains(text)) << text.toStdString();
      // Nothing is left in "TmpFiles", and nothing new appeared beside the victim.
      EXPECT_TRUE(Pending().isEmpty()) << Pending().join(',').toStdString();
      EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
      EXPECT_EQ(StubArgs().size(), 1);
    }
  }
}

// Every process's command line on this machine, by process ID.
QMap<qint64, QByteArray> CommandLines() {
  QMap<qint64, QByteArray> lines;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    // /proc also holds folders that are no processes; only names that are numbers throughout are
    // taken.
    const qint64 id = pid.toLongLong(&isPid);
    if (!isPid) continue;
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // A process may end between the listing and this line; it is then left out. The arguments in
    // the content are separated by NUL bytes, not blanks.
    if (f.open(QIODevice::ReadOnly)) lines[id] = f.readAll();
  }
  return lines;
}

// Copies a folder with its subfolders. Hidden files are not listed and so not copied, and a file
// that exists at the target is left as it is, because QFile::copy does not overwrite.
void CopyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (fi.isDir())
      CopyTree(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
    else
      QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
  }
}

// The launcher runs while this test reads every process's command line as often as it can: the
// parameter must show on none but the launcher's own, and there only before the launcher hid it.
struct TWatch {
  // Also serves as the clock: the two fields below hold sample numbers, so comparing them tells
  // which came first. A last showing in sample 1 and a first main program in sample 7 is the
  // wanted order; -1 means not seen.
  int samples = 0;
  QStringList leaks;        // "pid: command line" of every other process that showed it
  int lastOwnShowing = -1;  // the last sample in which the launcher's own line showed it
  int firstMainSeen = -1;   // the first sample in which the main program ran
};

TWatch WatchLauncher(QProcess& launcher, const QByteArray& param, const QByteArray& mainPath,
                     const std::function<bool()>& done) {
  TWatch w;
  QDeadlineTimer deadline(120000);
  while (!deadline.hasExpired() && !(launcher.state() == QProcess::NotRunning && done())) {
    const QMap<qint64, QByteArray> lines = CommandLines();
    // QProcess gives 0 once the launcher has ended, so from then on any process that shows the
    // parameter counts as a leak.
    const qint64 own = launcher.processId();
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
      // Matches the start of the command line. A script such as the stub runs with its
      // interpreter's name in front and is not recognised here, so only the part with the real
      // main program uses this field.
      if (w.firstMainSeen < 0 && it.value().startsWith(mainPath)) w.firstMainSeen = w.samples;
      if (!it.value().contains(param)) continue;
      if (it.key() == own)
        w.lastOwnShowing = w.samples;
      else
        w.leaks << QStringLiteral("%1: %2").arg(it.key()).arg(
            QString::fromLocal8Bit(it.value()).replace(QChar(0), QChar(' ')));
    }
    ++w.samples;
    // Besides pausing for a moment, this lets QProcess notice that the launcher has ended, as no
    // event loop runs here.
    launcher.waitForFinished(1);
  }
  return w;
}

TEST_F(LauncherProgram, TheParameterIsOnNoCommandLineItIsHandedDownInTheEnvironment) {
  // The launcher writes the parameter itself: from its first moment to the main program's, no
  // command line shows it.
  WriteIni();
  const QString key = Standin().Keys().StartupKey;
  // Worked out beforehand, since the watch must know what to look for before the launcher has
  // written it.
  const QString written = EncryptStr(
      QStringLiteral(" 〖〗").repeated(7) + QStringLiteral("http://127.0.0.1〖〗%1〖〗127.0.0.1〖〗%2")
                                                .arg(Standin().HttpPort())
                                                .arg(Standin().FilePort()),
      key);
  {
    QProcess p;
    p.setProcessEnvironment(Env());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(prog_ + QStringLiteral("Vardel"), QStringList());
    ASSERT_TRUE(p.waitForStarted());
    const TWatch w = WatchLauncher(p, written.toLatin1(), QFile::encodeName(prog_ + mainApp_),
                                   [&] { return StubStarted(); });
    // Empty leaks mean something only if command lines were really read while the launcher ran.
    EXPECT_GT(w.samples, 1);
    EXPECT_TRUE(w.leaks.isEmpty()) << w.leaks.join('\n').toStdString();
    // The launcher made this parameter itself, so even its own command line must not show it in
    // any sample.
    EXPECT_EQ(w.lastOwnShowing, -1);
    EXPECT_EQ(StubArgs(), QStringList{written});
  }

  // A portal's parameter that signs a teacher on, through the real main program: the launcher hides
  // it at once, the main program never shows it, and signs the teacher on with it.
  const QString teaching = QStringLiteral("Teaching") + mainApp_.right(6);
  ASSERT_TRUE(qovtest::CopyProgram(qovtest::BinDir() + QStringLiteral("/Teaching"), prog_ + teaching));
  CopyTree(qovtest::BinDir() + QStringLiteral("/Images"), prog_ + QStringLiteral("Images"));
  CopyTree(qovtest::BinDir() + QStringLiteral("/LibAV"), prog_ + QStringLiteral("LibAV"));
  QProcess tool;
  // Builds the database for the real main program with the key file that lies in the same program
  // folder.
  tool.start(QStringLiteral(QOV_RUVDBMAKE), {QStringLiteral("--keys"), prog_ + QStringLiteral("Qov_Keys.ini"),
                                             QStringLiteral("--schema"), QStringLiteral(QOV_RUVDB_SCHEMA),
                                             QStringLiteral("--out"), prog_ + QStringLiteral("RuvDB.abs")});
  ASSERT_TRUE(tool.waitForFinished(60000) && tool.exitCode() == 0);
  for (auto& [k, v] : ini_)
    if (k == QLatin1String("StartMainApp")) v = teaching;
  WriteIni();
  qovhttp::TRequest r;
  r.url = Standin().HttpBase() + QStringLiteral("/__standin/startup");
  r.body = R"({"sso":"teacher01"})";
  r.contentType = "application/json";
  qjson::Json reply;
  ASSERT_TRUE(qjson::ParseObject(qovhttp::Post(r).body, reply));
  const QString portal = qjson::Text(reply, "StartupParam");
  ASSERT_FALSE(portal.isEmpty());
  // How many sign-on results the stand-in, as the portal, has had reported back.
  const auto posts = [&] {
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    qovhttp::TRequest q;
    q.url = Standin().HttpBase() + QStringLiteral("/__standin/ssoresult");
    qovhttp::GetToFile(q, body, 1 << 20, {});
    qjson::Json j;
    qjson::ParseObject(body.data(), j);
    return qjson::Int(j, "Posts");
  };
  const qint64 before = posts();
  QFile::remove(root_ + QStringLiteral("boxes.log"));
  QProcess p;
  p.setProcessEnvironment(Env());
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(prog_ + QStringLiteral("Vardel"), {portal});
  ASSERT_TRUE(p.waitForStarted());
  // As the launcher names it: its own folder, resolved.
  const QByteArray mainPath = QFile::encodeName(QFileInfo(prog_ + teaching).canonicalFilePath());
  const TWatch w = WatchLauncher(p, portal.toLatin1(), mainPath, [&] { return posts() > before; });
  // The main program is ended by its process ID once it has signed on.
  const QMap<qint64, QByteArray> now = CommandLines();
  // The main program is no child of this test, so there is no QProcess to end it with. Matching by
  // the start of the path also finds an image beside the front, whose name is the same with .bin
  // after it.
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (it.value().startsWith(mainPath)) ::kill(pid_t(it.key()), SIGKILL);
  EXPECT_GT(posts(), before) << "the main program did not sign on with the parameter it was handed";
  EXPECT_TRUE(w.leaks.isEmpty()) << w.leaks.join('\n').toStdString();
  // Without a sighting of the main program there would be no moment to compare the launcher's last
  // showing with.
  ASSERT_GE(w.firstMainSeen, 0);
  // The launcher's own line may show the parameter at first, because the portal passes it there,
  // but not in the sample where the main program appears or later. A value of -1, not caught at
  // all, passes too.
  EXPECT_LT(w.lastOwnShowing, w.firstMainSeen);
  EXPECT_EQ(ReadAll(root_ + QStringLiteral("boxes.log")), QByteArray());
}

}  // namespace
