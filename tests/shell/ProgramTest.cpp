// The Teaching program itself, run from a private copy of the program folder with every message
// box written to a file: the guard, the start-up parameter's refusals and the login pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QWidget>

#include "CommandLineWatch.h"
#include "LockFile.h"
#include "QuorinCryptUit.h"
#include "ShellTestSupport.h"
#include "TestEnv.h"
#include "uStartupParam.h"
#include "X11Input.h"
#include "X11WindowManager.h"

namespace shelltest {
namespace {

using namespace uStartupParam;

struct TRun {
  int exitCode = -1;
  QStringList boxes;  // caption TAB text
};

// handed: the parameter in the environment, as the launcher hands it down (null: none).
TRun RunTeaching(const QString& folder, const QStringList& args, const QString& handed = QString()) {
  const QString log = folder + QStringLiteral("boxes.log");
  QFile::remove(log);
  QProcess p;
  QProcessEnvironment env = UnattendedEnvironment(log);
  if (!handed.isNull()) env.insert(QString::fromLatin1(kHandedParamVariable), handed);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(folder + QStringLiteral("Teaching"), args);
  TRun run;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  run.exitCode = p.exitCode();
  run.boxes = ReadBoxLog(log);
  return run;
}

QString Box(const QString& text) {
  return QStringLiteral("提示\t") + text;
}

QString GoodParam() {
  QStringList f(11, QStringLiteral(" "));
  f[7] = QStringLiteral("http://127.0.0.1");
  f[8] = QStringLiteral("9");
  f[9] = QStringLiteral("127.0.0.1");
  f[10] = QStringLiteral("9");
  return MakeStartupParam(f, ProgramKeys().StartupKey);
}

TEST(TeachingProgram, SecondStartSaysSoAndCreatesNothing) {
  const QString folder = CopyProgramFolder(true);
  TNamedGuard running(QStringLiteral("Qov_Ruv"));
  ASSERT_TRUE(running.TryAcquire());
  const TRun run = RunTeaching(folder, {GoodParam()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.boxes, QStringList{Box(QStringLiteral("客户端已运行！"))});
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Qov_Ruv.ini")));
  EXPECT_FALSE(QDir(folder + QStringLiteral("logs")).exists());
}

// The windows the window manager manages, with the titles they carry (_NET_WM_NAME).
QList<QPair<WId, QString>> ManagedWindows() {
  QList<QPair<WId, QString>> windows;
#if QOV_HAVE_XCB
  xcb_connection_t* c = x11wm::Connection();
  if (!c) return windows;
  for (quint32 w : x11wm::Values(x11wm::Root(), "_NET_CLIENT_LIST")) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, x11wm::Atom("_NET_WM_NAME"), x11wm::Atom("UTF8_STRING"), 0, 1024), nullptr);
    QString title;
    if (reply) {
      title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                xcb_get_property_value_length(reply));
      free(reply);
    }
    windows.append({WId(w), title});
  }
#endif
  return windows;
}

// A second start, and a launcher started while the program runs, show their box while the first
// start's login window stays on top of everything: the box must stand in front of that window and
// take Enter without a click. Run under openbox below.
TEST(TeachingProgramUnderWindowManager, TheBoxBesideARunningProgramTakesEnterAtOnce) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (TeachingProgramOnX11)";
  const QString folder = CopyProgramFolder(true);
  ASSERT_TRUE(qovtest::CopyProgram(qovtest::BinDir() + QStringLiteral("/Vardel"), folder + QStringLiteral("Vardel")));
  {
    // The launcher's settings for a start that finds the main program running.
    QFile ini(folder + QStringLiteral("QovTirvUpdate.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Base]\nMyMutex=Qov_Vardel_BesideLogin\nStartMainApp=Teaching\n"
                             "APPCode=Apps/Teaching\nAPPPwd=%1\nAppTitle=在线Orvanta\n")
                  .arg(EncryptStr(QStringLiteral("launcher-pw"), ProgramKeys().DefaultKey))
                  .toUtf8());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QOV_MSGBOX_LOG"));
  env.remove(QString::fromLatin1(x11wm::kWindowManagerVariable));
  // The guards of these starts alone: another run of the programs on this machine holds its own.
  const QString runtime = folder + QStringLiteral("run");
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

  const struct {
    const char* program;
    QStringList args;
  } cases[] = {
      {"Teaching", {GoodParam()}},  // "客户端已运行！"
      {"Vardel", {}},               // "主程序已经运行"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // The windows of the case before are gone.
    ASSERT_TRUE(x11wm::Until([] { return ManagedWindows().isEmpty(); }));
    // The first start, its login window waiting for the user.
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(folder + QStringLiteral("Teaching"), {GoodParam()});
    ASSERT_TRUE(first.waitForStarted());
    const auto stopFirst = qScopeGuard([&] {
      first.kill();
      first.waitForFinished();
    });
    WId login = 0;
    ASSERT_TRUE(x11wm::Until([&] {
      const auto windows = ManagedWindows();
      if (!windows.isEmpty()) login = windows.first().first;
      return login != 0 && x11wm::ActiveWindow() == login;
    }));
    TX11Input input;
    ASSERT_TRUE(input.ThroughServer());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(folder + QString::fromLatin1(c.program), c.args);
    ASSERT_TRUE(p.waitForStarted());
    const auto stop = qScopeGuard([&] {
      if (p.state() == QProcess::NotRunning) return;
      p.kill();
      p.waitForFinished();
    });
    WId box = 0;
    ASSERT_TRUE(x11wm::Until([&] {
      for (const auto& [w, title] : ManagedWindows())
        if (title.startsWith(QStringLiteral("提示"))) box = w;
      return box != 0 || p.state() == QProcess::NotRunning;
    }));
    ASSERT_NE(box, WId(0)) << "the start ended without its box";
    // What a person waits for a box to take the keyboard, no more.
    EXPECT_TRUE(x11wm::Until([&] { return x11wm::ActiveWindow() == box; }, 2000)) << "the box is not active";
    const QList<WId> stacking = x11wm::Stacking();
    EXPECT_GT(stacking.indexOf(box), stacking.indexOf(login)) << "the box is behind the login window";
    input.Key(nullptr, Qt::Key_Return);
    EXPECT_TRUE(x11wm::Until([&] { return p.state() == QProcess::NotRunning; }, 10000))
        << "Return did not answer the box";
    EXPECT_EQ(p.exitCode(), 0);
  }
}

TEST(TeachingProgramOnX11, TheBoxBesideARunningProgramTakesEnterAtOnce) {
  x11wm::RunUnderWindowManager(QStringLiteral("TeachingProgramUnderWindowManager.*"), QStringLiteral("1 test"));
}

TEST(TeachingProgram, StartUpParameterLeavesTheCommandLineAtOnce) {
  const QString folder = CopyProgramFolder(true);
  const QString param = GoodParam();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QOV_MSGBOX_LOG"), folder + QStringLiteral("boxes.log"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(folder + QStringLiteral("Teaching"), {param});
  ASSERT_TRUE(p.waitForStarted());
  // The settings file is written after the arguments were taken: from then on only the program's
  // name is left, and the program goes on with the parameter it read (its login window waits).
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(folder + QStringLiteral("Qov_Ruv.ini")); }, 30000));
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
  ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
  const QByteArray seen = cmdline.readAll();
  EXPECT_FALSE(seen.contains(param.toUtf8().left(16))) << seen.toStdString();
  EXPECT_TRUE(seen.startsWith(QFile::encodeName(folder + QStringLiteral("Teaching"))));
  EXPECT_EQ(p.state(), QProcess::Running);
  p.kill();
  p.waitForFinished();
  QFile boxes(folder + QStringLiteral("boxes.log"));
  EXPECT_FALSE(boxes.exists() && boxes.size() > 0);
}

// The program's own command line read alone, sample after sample from the moment of exec: the
// parameter is gone before the program's image is executed (the image's dynamic loader says when it
// maps the toolkit, asked to), never comes back, and the image goes on with the parameter its front
// handed down.
TEST(TeachingProgram, TheParameterIsOffTheCommandLineBeforeTheProgramsImageRuns) {
  const QString folder = CopyProgramFolder(true);
  const QByteArray param = GoodParam().toLatin1();
  QProcessEnvironment env = UnattendedEnvironment(folder + QStringLiteral("boxes.log"));
  QByteArrayList envList{qovtest::kLoaderDebug};
  for (const QString& e : env.toStringList()) envList << e.toLocal8Bit();
  const QByteArray program = QFile::encodeName(folder + QStringLiteral("Teaching"));
  // The settings file is written once the program has read its parameter.
  const qovtest::TCommandLineWatch w =
      qovtest::WatchCommandLine(program, {program, param}, envList, param, qovtest::kImageLoaderMark,
                                [&](const qovtest::TCommandLineWatch&) {
                                  return QFile::exists(folder + QStringLiteral("Qov_Ruv.ini"));
                                });
  ASSERT_TRUE(w.started);
  EXPECT_FALSE(w.exited) << w.errorOutput.right(2000).toStdString();
  EXPECT_TRUE(w.markSeen);
  EXPECT_TRUE(w.gone);
  EXPECT_FALSE(w.seenAfterMark);
  EXPECT_FALSE(w.seenAfterGone);
  // A good parameter: the login window waits, no box.
  QFile boxes(folder + QStringLiteral("boxes.log"));
  EXPECT_FALSE(boxes.exists() && boxes.size() > 0);
}

// The front finds the program's image beside its own file, also when it is started through a link
// from elsewhere (a desktop's menu); without the image it says so and ends, showing no box.
TEST(TeachingProgram, TheFrontStartsTheImageBesideItsOwnFile) {
  const QString folder = CopyProgramFolder(true);
  QStringList noServer(11, QStringLiteral(" "));
  noServer[9] = QStringLiteral("127.0.0.1");
  noServer[10] = QStringLiteral("9600");
  const QString param = MakeStartupParam(noServer, ProgramKeys().StartupKey);
  const QString links = folder + QStringLiteral("links/");
  ASSERT_TRUE(QDir().mkpath(links));
  ASSERT_TRUE(QFile::link(folder + QStringLiteral("Teaching"), links + QStringLiteral("Teaching")));
  const QString log = folder + QStringLiteral("boxes.log");
  const auto run = [&](const QString& program, int& exitCode, QByteArray& errors) {
    QFile::remove(log);
    QProcess p;
    p.setProcessEnvironment(UnattendedEnvironment(log));
    p.start(program, {param});
    if (!p.waitForFinished(60000)) p.kill();
    exitCode = p.exitCode();
    errors = p.readAllStandardError();
    return ReadBoxLog(log);
  };
  int exitCode = -1;
  QByteArray errors;
  EXPECT_EQ(run(links + QStringLiteral("Teaching"), exitCode, errors), QStringList{Box(kServerMessage)});
  EXPECT_EQ(exitCode, 0);
  const QByteArray image = QFile::encodeName(QFileInfo(folder + QStringLiteral("Teaching.bin")).canonicalFilePath());
  ASSERT_TRUE(QFile::remove(folder + QStringLiteral("Teaching.bin")));
  EXPECT_EQ(run(folder + QStringLiteral("Teaching"), exitCode, errors), QStringList());
  EXPECT_EQ(exitCode, 127);
  EXPECT_TRUE(errors.contains(image)) << errors.toStdString();
  EXPECT_FALSE(errors.contains(param.toLatin1()));
}

TEST(TeachingProgram, TheParameterHandedInTheEnvironmentIsTakenBeforeTheArgument) {
  const QString folder = CopyProgramFolder(true);
  QStringList noServer(11, QStringLiteral(" "));
  noServer[9] = QStringLiteral("127.0.0.1");
  noServer[10] = QStringLiteral("9600");
  const struct {
    const char* name;
    QStringList args;
    QString handed;
    QString message;
  } cases[] = {
      {"handed alone", {}, MakeStartupParam(noServer, ProgramKeys().StartupKey), kServerMessage},
      {"handed before a good argument", {GoodParam()}, QStringLiteral("garbled"), kMalformedMessage},
      {"an empty variable hands nothing", {}, QStringLiteral(""), kMissingMessage},
  };
  for (const auto& c : cases) {
    const TRun run = RunTeaching(folder, c.args, c.handed);
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(run.boxes, QStringList{Box(c.message)}) << c.name;
  }
  // A good one is taken, and gone from the environment the program keeps.
  const QString param = GoodParam();
  QProcess p;
  QProcessEnvironment env = UnattendedEnvironment(folder + QStringLiteral("boxes.log"));
  env.insert(QString::fromLatin1(kHandedParamVariable), param);
  QFile::remove(folder + QStringLiteral("boxes.log"));
  QFile::remove(folder + QStringLiteral("Qov_Ruv.ini"));  // written once the parameter was taken
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(folder + QStringLiteral("Teaching"), QStringList());
  ASSERT_TRUE(p.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(folder + QStringLiteral("Qov_Ruv.ini")); }, 30000));
  QFile environ(QStringLiteral("/proc/%1/environ").arg(p.processId()));
  ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
  EXPECT_FALSE(environ.readAll().contains(param.toUtf8().left(16)));
  EXPECT_EQ(p.state(), QProcess::Running);
  p.kill();
  p.waitForFinished();
  QFile boxes(folder + QStringLiteral("boxes.log"));
  EXPECT_FALSE(boxes.exists() && boxes.size() > 0);
}

TEST(TeachingProgram, RefusedTemporaryFolderSaysSo) {
  const QString folder = CopyProgramFolder(true);
  const QString tmp = folder + QStringLiteral("tmp");
  const QString root = tmp + QStringLiteral("/orvanta-") + QString::number(getuid());
  const QString elsewhere = folder + QStringLiteral("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_TRUE(QDir().mkpath(tmp));
  ASSERT_TRUE(QFile::link(elsewhere, root));  // planted: a symlink where the private folder goes
  qputenv("TMPDIR", tmp.toUtf8());
  const TRun run = RunTeaching(folder, {GoodParam()});
  qputenv("TMPDIR", (qovtest::EnvRoot() + QStringLiteral("/tmp")).toUtf8());
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.boxes.size(), 1);
  EXPECT_TRUE(run.boxes.first().contains(root)) << run.boxes.first().toStdString();
  EXPECT_FALSE(run.boxes.first().contains(QStringLiteral("客户端已运行"))) << run.boxes.first().toStdString();
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST(TeachingProgram, StartUpRefusalsShowOneMessageAndEnd) {
  const QString folder = CopyProgramFolder(true);
  QStringList wrongKey(11, QStringLiteral(" "));
  wrongKey[7] = wrongKey[9] = wrongKey[10] = QStringLiteral("1");
  QStringList noServer(11, QStringLiteral(" "));
  noServer[9] = QStringLiteral("127.0.0.1");
  noServer[10] = QStringLiteral("9600");
  const struct {
    const char* name;
    QStringList args;
    QString message;
  } cases[] = {
      {"no argument", {}, kMissingMessage},
      {"blank argument", {QStringLiteral("  ")}, kBlankMessage},
      {"garbled", {QStringLiteral("\u4e2d\u6587-not-a-parameter")}, kMalformedMessage},
      {"another key", {MakeStartupParam(wrongKey, QStringLiteral("zzzzzzz"))}, kMalformedMessage},
      {"no server", {MakeStartupParam(noServer, ProgramKeys().StartupKey)}, kServerMessage},
  };
  for (const auto& c : cases) {
    const TRun run = RunTeaching(folder, c.args);
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(run.boxes, QStringList{Box(c.message)}) << c.name;
  }
  // The settings file was made with its defaults before any window, the skin key written too.
  QString skin;
  QFile ini(folder + QStringLiteral("Qov_Ruv.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(ini.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("SkinName=默认皮肤"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("在线Orvanta"))) << text.toStdString();
}

TEST(TeachingProgram, MissingOrMisSizedPicturesEndTheProgram) {
  const struct {
    const char* name;
    const char* file;
    QSize size;  // empty: the file is removed
    QString message;
  } cases[] = {
      {"missing frame", "Frame_Bottom.png", QSize(),
       QStringLiteral("缺少必要的图片资源，程序将被强制关闭！")},
      {"missing button", "Btn_Cancel1.png", QSize(),
       QStringLiteral("缺少必要的图片资源，程序将被强制关闭！")},
      {"button too small", "Btn_Close0.png", QSize(30, 22),
       QStringLiteral("图片资源尺寸有误，程序将被强制关闭！")},
      {"button too tall", "Btn_Login1.png", QSize(77, 36),
       QStringLiteral("图片资源尺寸有误，程序将被强制关闭！")},
  };
  for (const auto& c : cases) {
    const QString folder = CopyProgramFolder(true);
    const QString path = folder + QStringLiteral("Images/") + QLatin1String(c.file);
    ASSERT_TRUE(QFile::remove(path)) << c.name;
    if (!c.size.isEmpty()) {
      QImage img(c.size, QImage::Format_ARGB32);
      img.fill(Qt::red);
      ASSERT_TRUE(img.save(path, "PNG")) << c.name;
    }
    const TRun run = RunTeaching(folder, {GoodParam()});
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(run.boxes, QStringList{Box(c.message)}) << c.name;
  }
}

TEST(ProgramPictures, TheBuildDrawsEveryPictureAtItsSize) {
  const QString images = qovtest::BinDir() + QStringLiteral("/Images/");
  const struct {
    const char* file;
    QSize size;  // empty: any size
  } cases[] = {
      {"Frame_Title.png", {}},        {"Frame_Product.png", {}},        {"Frame_LoginInfo.png", {}},
      {"Frame_Bottom.png", {}},       {"Btn_Minimized0.png", {30, 22}}, {"Btn_Minimized1.png", {30, 22}},
      {"Btn_Close0.png", {36, 22}},   {"Btn_Close1.png", {36, 22}},     {"Btn_Login0.png", {77, 35}},
      {"Btn_Login1.png", {77, 35}},   {"Btn_Cancel0.png", {77, 35}},    {"Btn_Cancel1.png", {77, 35}},
      {"Btn_Setup0.png", {16, 16}},   {"Btn_Setup1.png", {16, 16}},     {"Banner.gif", {600, 100}},
      {"BannerRight.gif", {20, 100}}, {"QovPacks.ico", {48, 48}},       {"QovRvfFile.ico", {48, 48}},
  };
  for (const auto& c : cases) {
    QImage img;
    ASSERT_TRUE(img.load(images + QLatin1String(c.file))) << c.file;
    if (!c.size.isEmpty()) {
      EXPECT_EQ(img.size(), c.size) << c.file;
    }
  }
  // The banner is the product picture: its left part is not one flat colour.
  QImage banner(images + QStringLiteral("Banner.gif"));
  EXPECT_NE(banner.pixel(5, 5), banner.pixel(590, 95));
}

}  // namespace
}  // namespace shelltest
