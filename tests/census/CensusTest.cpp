// The census of the suite's windows under a window manager: each window of Teaching, Tessaly,
// Quillon and Vardel opened from its real opener as its program opens it, against the real
// stand-in, with keys through the X server. The table is printed; a row that falls short fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QProcessEnvironment>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <iostream>

#include "CensusRows.h"
#include "CommonIntf.h"
#include "LockFile.h"
#include "PrivateXvfb.h"
#include "QovKeys.h"
#include "ShellTestSupport.h"
#include "StandinFixture.h"
#include "TestEnv.h"
#include "Unit3Unicode.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "UnitPreForms.h"
#include "UnitPrePacks.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "UnitPromptBox.h"
#include "UnitResForms.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "dmActionsAlpha.h"
#include "iniconfig.h"
#include "uDataCacheUi.h"
#include "uDataModule.h"
#include "uDesktop.h"
#include "uFormInfo.h"
#include "uLogin.h"
#include "uPicButton.h"
#include "uProgramTitle.h"
#include "uShellGlobals.h"
#include "uSite.h"
#include "uStartupParam.h"
#include "uVars.h"
#include "unitMain.h"
#include "unitSharePrepare.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

QWidget* InputDialog() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->objectName() == QLatin1String("InputTextDialog")) return top;
  return nullptr;
}

TFirstInputOnly::TFirstInputOnly() : FTimer(new QTimer) {
  QObject::connect(FTimer, &QTimer::timeout, [this] {
    QWidget* shown = InputDialog();
    if (!shown) return;
    if (!FHad) {
      FFirst = shown;
      FHad = true;
    } else if (shown != FFirst) {
      static_cast<QDialog*>(shown)->reject();
    }
  });
  FTimer->start(20);
}

TFirstInputOnly::~TFirstInputOnly() {
  delete FTimer;
}

void RunLogin() {
  if (!frmLogin) frmLogin = new TfrmLogin;
  frmLogin->exec();
}

void WhenLoginShows(std::function<void()> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // Shown and placed by the window manager: a click through the X server lands where it aims.
    if (!frmLogin || !frmLogin->isVisible() || !x11wm::Mapped(frmLogin)) return;
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start(20);
}

bool OnPackagePage() {
  frmMain->actPacks->trigger();
  if (!x11wm::Until([] { return frmPrePacks && frmPrePacks->trlPacks->topLevelItemCount() > 0; }))
    return false;
  frmPrePacks->trlPacks->setCurrentItem(frmPrePacks->trlPacks->topLevelItem(0));
  return x11wm::Until([] { return SelectedPackageID != -1; });
}

}  // namespace census

namespace {

using census::Global;
using census::MovesTo;
using census::Presses;
using census::RunLogin;
using census::TEscape;
using census::TGroups;
using census::TRow;
using census::WhenLoginShows;

class WindowCensus : public qovtest::StandinTest {
 protected:
  static void SetUpTestSuite() {
    // The stand-in only where the census runs: the run that starts the X server needs none.
    if (x11wm::UnderWindowManager()) StandinTest::SetUpTestSuite();
  }
  void SetUp() override {
    if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (WindowCensusOnX11)";
    // The file dialogs start in the home and the working folder, and their rows press Enter there:
    // what they save lands in the census's own folder.
    const QString home = qovtest::EnvRoot() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    QDir::setCurrent(home);
    StandinTest::SetUp();
    PrepareDesktop();
  }

  // A start-up parameter for the stand-in, as the launcher writes it.
  static QString Param() {
    QStringList f(11, QStringLiteral(" "));
    f[7] = QStringLiteral("http://127.0.0.1");
    f[8] = QString::number(standin().HttpPort());
    f[9] = QStringLiteral("127.0.0.1");
    f[10] = QString::number(standin().FilePort());
    return uStartupParam::MakeStartupParam(f, QovKeys().StartupKey);
  }

  census::TRun Run() {
    return {.standin = &standin(), .param = &Param, .teachingRuns = [this] { return TeachingRuns(); }};
  }

  // Teaching's state as its program block builds it before the login window runs.
  void StartTeaching() {
    // The program's single-instance guard, held as the program block holds it: a second start
    // finds the program running.
    ASSERT_TRUE(guard_.TryAcquire());
    const QString dir = shelltest::CopyProgramFolder(false);
    AppDir = AppPath = TransAppPath = dir;
    IniOptions = new TIniOptions(dir);
    SetProgramTitle(IniOptions->iAppTitle);
    QApplication::setQuitOnLastWindowClosed(false);
    ShellTerminate = [this] { ++terminated_; };
    InstallDataModuleMessages();
    DataModuleMain = new TDataModuleMain(nullptr, false);
    DataModuleMain->AppDir = dir;
    DataModuleMain->Password = shelltest::ProgramKeys().DbPassword;
    ASSERT_TRUE(DataModuleMain->ConnectDataBase());
    DataModuleMain->ExecuteSQL(QStringLiteral("delete from LoginList"));
    CurLoginInfo = TLoginInfo();
    CurUserInfo = TUserInfo();
    rvActionsResource = new TrvActionsResource(qApp);
    rvActionsResource->setObjectName(QStringLiteral("rvActionsResource"));
    ConfigureLessonActions(rvActionsResource);
    frmSite = new TfrmSite;
    frmMain = new TfrmMain({Param()});
    ASSERT_TRUE(frmMain->StartupOk());
    Form_PromptBox = new TForm_PromptBox;
  }

  bool TeachingRuns() const { return terminated_ == 0; }

  // The part of the census this run makes (QOV_CENSUS_PART, 1 to kCensusParts); every part when 0.
  static int Part() { return qEnvironmentVariableIntValue("QOV_CENSUS_PART"); }

  // teacher01 signs in through the login window; its portal comes up.
  void SignIn() {
    WhenLoginShows([] {
      frmLogin->cbb_UserAccount->setText(QStringLiteral("teacher01"));
      frmLogin->edt_UserPassword->setText(standin().Keys().InitialPassword);
      frmLogin->btn_Login->click();
    });
    RunLogin();
  }

  // While a row is being worked on, QOV_CENSUS_ONLY (a pattern of window names) runs only the rows
  // it names and the windows they open from; the census itself always runs every row.
  static QList<TRow> Chosen(const QList<TRow>& rows) {
    const QString only = QString::fromUtf8(qgetenv("QOV_CENSUS_ONLY"));
    if (only.isEmpty()) return rows;
    const QRegularExpression pattern(only);
    QList<TRow> chosen;
    for (const TRow& row : rows)
      if (row.staysOpen || pattern.match(row.window).hasMatch()) chosen << row;
    return chosen;
  }

  // Runs each group's rows with the group's own faults not mended yet.
  void RunGroups(const TGroups& groups) {
    for (const census::TRowGroup& group : groups) {
      const census::TAlive alive =
          group.alive ? group.alive : census::TAlive([this] { return TeachingRuns(); });
      results_ << census::RunRows(Chosen(group.rows), group.notMended, alive);
      if (group.after) group.after();
    }
  }

  // The rows a group would have run, reported as not reached.
  void NotReached(const TGroups& groups, const QString& why) {
    for (const census::TRowGroup& group : groups)
      for (const TRow& row : group.rows) {
        census::TRowResult skipped;
        skipped.window = row.window;
        skipped.opener = row.opener;
        skipped.failure = why;
        results_ << skipped;
      }
  }

  QList<census::TRowResult> results_;
  int terminated_ = 0;
  TNamedGuard guard_{QStringLiteral("Qov_Ruv")};
};

TEST_F(WindowCensus, EveryWindowMapsInFrontTakesItsKeysAndKeepsItsCaption) {
  StartTeaching();
  if (HasFatalFailure()) return;
  const census::TRun run = Run();

  // The login window at the program's start.
  const QList<TRow> login = {
      {.window = QStringLiteral("登录"),
       .opener = QStringLiteral("程序启动"),
       .caption = QStringLiteral("在线Orvanta"),
       .open = &RunLogin,
       .className = "TfrmLogin",
       .typedInto = "cbb_UserAccount",
       .escape = TEscape::Stays,
       .enter = MovesTo("edt_UserPassword")},
      {.window = QStringLiteral("忘记密码"),
       .opener = QStringLiteral("登录 忘记密码"),
       .caption = QStringLiteral("忘记密码"),
       .openerWindow = Global(frmLogin),
       .open =
           [] {
             WhenLoginShows([] {
               frmLogin->cbb_UserAccount->setText(QStringLiteral("teacher01"));
               TX11Input().Click(frmLogin->lbl_ForgetPassword, frmLogin->lbl_ForgetPassword->rect().center());
             });
             // Once the dialog has gone, however it went, the login window goes too: the sign-in
             // follows as a row of its own.
             QTimer watch;
             bool seen = false;
             QObject::connect(&watch, &QTimer::timeout, [&] {
               const bool shows = census::VisibleWindow("TFormForget") != nullptr;
               seen = seen || shows;
               if (seen && !shows && frmLogin) frmLogin->hide();
             });
             watch.start(20);
             RunLogin();
           },
       .className = "TFormForget",
       .typedInto = "lbledt_a1",
       .escape = TEscape::Closes,
       .enter = Presses("btn_ok")},
  };
  // The census runs in parts that can run side by side, each in a program of its own: the login
  // window's rows with the first part.
  const int part = Part();
  if (part == 0 || part == 1) RunGroups({{.rows = login}});

  // The sign-in: the portal comes up.
  const QList<TRow> signIn = {
      {.window = QStringLiteral("门户"),
       .opener = QStringLiteral("登录"),
       .caption = QStringLiteral("门户"),
       .open = [this] { SignIn(); },
       .find = []() -> QWidget* {
         return frmSite && frmSite->isVisible() && !(frmLogin && frmLogin->isVisible()) ? frmSite.data()
                                                                                        : nullptr;
       },
       .escape = TEscape::Stays,
       .staysOpen = true},
  };
  RunGroups({{.rows = signIn}});

  // Signed in: the main window first, then what it and the portal open.
  TGroups signedIn;
  if (part == 0 || part == 1)
    signedIn += census::MainWindowRows(run) + census::PreparationRows(run) + census::TaskDialogRows(run) +
                census::FileDialogRows(run);
  if (part == 2)
    // The windows the later rows open from, as the first part leaves them open (the main window).
    for (census::TRowGroup group : census::MainWindowRows(run)) {
      group.rows.removeIf([](const TRow& row) { return !row.staysOpen; });
      signedIn << group;
    }
  if (part == 0 || part == 2)
    signedIn += census::LibraryRows(run) + census::AdminRows(run) + census::ViewerRows(run) + census::PortalRows(run);
  // Without a session every later row would only wait on lists that never come.
  if (CurLoginInfo.loginFlag)
    RunGroups(signedIn);
  else
    NotReached(signedIn, QStringLiteral("not reached: the sign-in did not succeed"));

  if (part == 0 || part == 3) {
    RunGroups(census::AccountRows(run));
    RunGroups(census::ProgramRows(run));
    RunGroups(census::TessalyRows(run));
  }

  const QString table = census::Table(results_);
  std::cout << "\nWINDOW CENSUS\n" << table.toStdString() << "END OF CENSUS\n" << std::flush;
  const QStringList failures = census::Failures(results_);
  EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

// The census on a private X server with openbox, one part a case; the table it printed is shown
// here too. Each part has a CTest entry of its own, so that the parts run side by side.
class WindowCensusOnX11 : public ::testing::TestWithParam<int> {};

TEST_P(WindowCensusOnX11, EveryWindowOfTheSuiteUnderOpenbox) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  if (!TPrivateXvfb().Installed()) GTEST_SKIP() << "Xvfb is not installed";
  TChildRun run;
  QString why;
  QProcessEnvironment part;
  part.insert(QStringLiteral("QOV_CENSUS_PART"), QString::number(GetParam()));
  ASSERT_TRUE(RunThisProgramUnderOpenbox(QStringLiteral("WindowCensus.*"), &run, &why, 12 * 60 * 1000, part))
      << why.toStdString();
  const qsizetype from = run.output.indexOf(QStringLiteral("WINDOW CENSUS"));
  const qsizetype to = run.output.indexOf(QStringLiteral("END OF CENSUS"));
  if (from >= 0 && to > from) std::cout << run.output.mid(from, to - from).toStdString() << std::flush;
  // The child's own failures first: a long table can push them out of the tail.
  std::string failures;
  const QStringList lines = run.output.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].contains(QStringLiteral(": Failure")))
      for (qsizetype j = i; j < qMin(i + 6, lines.size()); ++j) failures += lines[j].toStdString() + "\n";
  const std::string tail = failures + run.output.right(6000).toStdString();
  ASSERT_TRUE(run.finished) << tail;
  ASSERT_FALSE(run.crashed) << tail;
  EXPECT_EQ(run.exitCode, 0) << tail;
  EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << tail;
}

INSTANTIATE_TEST_SUITE_P(Part, WindowCensusOnX11, ::testing::Values(1, 2, 3));

}  // namespace
