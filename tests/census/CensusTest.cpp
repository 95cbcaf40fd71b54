// The census of the suite's windows under a window manager: each window of Teaching, Tessaly,
// Quillon and Vardel opened from its real opener as its program opens it, against the real
// stand-in, with keys through the X server. The table is printed; a row that falls short fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <iostream>

#include "Census.h"
#include "CommonIntf.h"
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

namespace {

using census::MovesTo;
using census::NoDefault;
using census::Presses;
using census::TAwaiting;
using census::TCheck;
using census::TEscape;
using census::TRow;

// Checks that fail until the change of another branch is merged; emptied once they are.
const QList<TAwaiting> kAwaitingOtherBranches = {};

// Faults the census found that are not mended yet, each with what it saw.
const QList<TAwaiting> kNotMendedYet = {
    {"选择区域", TCheck::Box, "a box over the region chooser leaves it without the keyboard"},
    {"选择区域", TCheck::Minimise, "the region chooser and the portal do not go down together"},
};

class WindowCensus : public qovtest::StandinTest {
 protected:
  static void SetUpTestSuite() {
    // The stand-in only where the census runs: the run that starts the X server needs none.
    if (x11wm::UnderWindowManager()) StandinTest::SetUpTestSuite();
  }
  void SetUp() override {
    if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (WindowCensusOnX11)";
    StandinTest::SetUp();
    PrepareDesktop();
  }

  // A start-up parameter for the stand-in, as the launcher writes it.
  QString Param() const {
    QStringList f(11, QStringLiteral(" "));
    f[7] = QStringLiteral("http://127.0.0.1");
    f[8] = QString::number(standin().HttpPort());
    f[9] = QStringLiteral("127.0.0.1");
    f[10] = QString::number(standin().FilePort());
    return uStartupParam::MakeStartupParam(f, QovKeys().StartupKey);
  }

  // Teaching's state as its program block builds it before the login window runs.
  void StartTeaching() {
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

  // The login window as the program runs it: created once, modal.
  static void RunLogin() {
    if (!frmLogin) frmLogin = new TfrmLogin;
    frmLogin->exec();
  }

  // teacher01 signs in through the login window; its portal comes up.
  void SignIn() {
    WhenLoginShows([this] {
      frmLogin->cbb_UserAccount->setText(QStringLiteral("teacher01"));
      frmLogin->edt_UserPassword->setText(standin().Keys().InitialPassword);
      frmLogin->btn_Login->click();
    });
    RunLogin();
  }

  // Runs act once the login window shows.
  static void WhenLoginShows(std::function<void()> act) {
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

  QList<census::TRowResult> results_;
  int terminated_ = 0;
};

// The package page with its first package selected, as a teacher picks one before acting on it.
bool OnPackagePage() {
  frmMain->actPacks->trigger();
  if (!x11wm::Until([] { return frmPrePacks && frmPrePacks->trlPacks->topLevelItemCount() > 0; }))
    return false;
  frmPrePacks->trlPacks->setCurrentItem(frmPrePacks->trlPacks->topLevelItem(0));
  return x11wm::Until([] { return SelectedPackageID != -1; });
}

// The window of a global pointer, for the rows' openers.
template <class T>
std::function<QWidget*()> Global(QPointer<T>& global) {
  return [&global]() -> QWidget* { return global.data(); };
}

TEST_F(WindowCensus, EveryWindowMapsInFrontTakesItsKeysAndKeepsItsCaption) {
  const auto alive = [this] { return TeachingRuns(); };
  StartTeaching();
  if (HasFatalFailure()) return;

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
  results_ << census::RunRows(login, kAwaitingOtherBranches + kNotMendedYet, alive);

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
  results_ << census::RunRows(signIn, kAwaitingOtherBranches + kNotMendedYet, alive);

  // After the sign-in: the main window and what it and the portal open.
  const QList<TRow> teaching = {
      {.window = QStringLiteral("主窗口"),
       .opener = QStringLiteral("门户 备课"),
       .caption = QStringLiteral("在线Orvanta"),
       .openerWindow = Global(frmSite),
       .open = [] { frmSite->btnRuv->click(); },
       .className = "TfrmMain",
       .escape = TEscape::Stays,
       .staysOpen = true},
      {.window = QStringLiteral("关于"),
       .opener = QStringLiteral("主窗口 帮助 关于..."),
       .caption = QStringLiteral("关于"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->mi_About2->trigger(); },
       .className = "TfrmAbout",
       .escape = TEscape::Closes,
       .enter = Presses("btnOK")},
      {.window = QStringLiteral("个人中心"),
       .opener = QStringLiteral("主窗口 个人信息"),
       .caption = QStringLiteral("个人中心"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->btn_PerInfo->click(); },
       .className = "TfrmUserCenter",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("消息"),
       .opener = QStringLiteral("主窗口 消息"),
       .caption = QStringLiteral("消息"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->btn_optset->click(); },
       .className = "TfrmMessage",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("教案模板管理"),
       .opener = QStringLiteral("主窗口 设置 教案模板管理"),
       .caption = QStringLiteral("教案模板管理"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->mn2->trigger(); },
       .className = "TfrmPreTempLesson",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("备课包模板管理"),
       .opener = QStringLiteral("主窗口 设置 备课包模板管理"),
       .caption = QStringLiteral("备课包模板管理"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->mn1->trigger(); },
       .className = "TfrmPreTempPacks",
       .escape = TEscape::Closes},
      // The system administrator's settings, as the settings menu opens them.
      {.window = QStringLiteral("系统设置"),
       .opener = QStringLiteral("主窗口 设置 系统设置"),
       .caption = QStringLiteral("系统设置"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->mi_SystemConfig->trigger(); },
       .className = "TfrmSystemConfig",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("课程类型"),
       .opener = QStringLiteral("主窗口 设置 课程类型设置"),
       .caption = QStringLiteral("课程类型"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->mi_CourseType->trigger(); },
       .className = "TfrmCourseType",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("教材章节"),
       .opener = QStringLiteral("主窗口 设置 教材章节"),
       .caption = QStringLiteral("教材章节"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->N4->trigger(); },
       .className = "TfrmBooks",
       .typedInto = "edtFilter",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("新建备课任务"),
       .opener = QStringLiteral("主窗口 新建备课"),
       .caption = QStringLiteral("新建备课任务"),
       .openerWindow = Global(frmMain),
       .open = [] { frmMain->actStart->trigger(); },
       .className = "TfrmPreTaskNew1",
       .typedInto = "edtTaskName",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("备课任务详情"),
       .opener = QStringLiteral("备课任务页 编辑"),
       .caption = QStringLiteral("备课任务详情"),
       .openerWindow = Global(frmMain),
       .open =
           [] {
             frmMain->actTask->trigger();
             if (!x11wm::Until([] { return frmPreTask && frmPreTask->tlTask->topLevelItemCount() > 0; }))
               return;
             frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(0));
             frmPreTask->btnOpen->click();
           },
       .className = "TfrmPreTaskInfo",
       // The window holds the task's lesson plan and its uploads: Escape keeps them.
       .escape = TEscape::Stays},
      {.window = QStringLiteral("备课包详情"),
       .opener = QStringLiteral("备课包页 查看"),
       .caption = QStringLiteral("备课包详情"),
       .openerWindow = Global(frmMain),
       .open =
           [] {
             if (OnPackagePage()) frmPrePacks->btnView->click();
           },
       .className = "TfrmPreTaskInfo",
       .escape = TEscape::Stays},
      {.window = QStringLiteral("发表评论"),
       .opener = QStringLiteral("备课包页 发表评论"),
       .caption = QStringLiteral("发表评论"),
       .openerWindow = Global(frmMain),
       .open =
           [] {
             if (OnPackagePage()) frmPrePacks->btnPublish->click();
           },
       .className = "TfrmComment",
       .typedInto = "mmoContent",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("共享备课包"),
       .opener = QStringLiteral("备课包页 共享"),
       .caption = QStringLiteral("共享备课包"),
       .openerWindow = Global(frmMain),
       .open =
           [] {
             if (OnPackagePage()) frmPrePacks->btnShare->click();
           },
       .className = "TfrmSharePackage",
       .typedInto = "mmoDesc",
       .escape = TEscape::Closes},
      {.window = QStringLiteral("备课包授课"),
       .opener = QStringLiteral("主窗口 授课"),
       .caption = QStringLiteral("备课包授课"),
       .openerWindow = Global(frmMain),
       .open =
           [] {
             if (OnPackagePage()) frmMain->actTeach->trigger();
           },
       .className = "TfrmTeaching",
       // The lesson goes on: Escape never ends it.
       .escape = TEscape::Stays},
      // Last of Teaching's: the portal comes forward over the main window for it.
      {.window = QStringLiteral("选择区域"),
       .opener = QStringLiteral("门户 区域"),
       .caption = QStringLiteral("选择区域"),
       .openerWindow = Global(frmSite),
       .open =
           [] {
             x11wm::Activate(frmSite);
             x11wm::Until([] { return frmSite->isActiveWindow(); });
             frmSite->cbb_CurrentDeptRightButtonClick();
           },
       .className = "TfrmSelectDept",
       // The keyboard starts in the tree of departments, where a letter takes no text.
       .escape = TEscape::Closes},
  };
  // Without a session every later row would only wait on lists that never come.
  if (CurLoginInfo.loginFlag) {
    results_ << census::RunRows(teaching, kAwaitingOtherBranches + kNotMendedYet, alive);
  } else {
    for (const TRow& row : teaching) {
      census::TRowResult skipped;
      skipped.window = row.window;
      skipped.opener = row.opener;
      skipped.failure = QStringLiteral("not reached: the sign-in did not succeed");
      results_ << skipped;
    }
  }

  // Tessaly, started from the desktop without a package, as its program block starts it.
  QPointer<tessaly::TfrmTeaching> player;
  bool playerEnded = false;
  const QList<TRow> tessalyRows = {
      {.window = QStringLiteral("离线授课工具"),
       .opener = QStringLiteral("桌面 Tessaly"),
       .caption = QStringLiteral("离线授课工具"),
       .open =
           [&] {
             SetProgramTitle(tessaly::kPlayerCaption);
             SetErrorBoxCaption(tessaly::kErrorCaption);
             player = new tessaly::TfrmTeaching(QStringList());
             QObject::connect(player, &QDialog::finished, [&] { playerEnded = true; });
             player->show();
           },
       .find = [&]() -> QWidget* { return player.data(); },
       .escape = TEscape::Stays,
       .end = [&](QWidget*) { delete player.data(); }},
  };
  results_ << census::RunRows(tessalyRows, kAwaitingOtherBranches + kNotMendedYet,
                              [&] { return !playerEnded; });
  delete player.data();
  SetErrorBoxCaption(kMsgCaption);

  // Quillon, started with the name of a document that does not exist yet: a new, untitled one.
  std::unique_ptr<TQuillonProgram> quillon;
  const QString document = qovtest::EnvRoot() + QStringLiteral("/新文档.rvf");
  const QList<TRow> quillonRows = {
      {.window = QStringLiteral("Rvf文档编辑器"),
       .opener = QStringLiteral("桌面 新文档.rvf"),
       .caption = QStringLiteral("未命名.rvf - Rvf文档编辑器"),
       .open =
           [&] {
             quillon = StartQuillon({QStringLiteral("Quillon"), document});
           },
       .find = [&]() -> QWidget* { return quillon ? quillon->Window.get() : nullptr; },
       .typedInto = "RichViewEdit1",
       .escape = TEscape::Stays,
       // Closed without its save question: the census wrote nothing worth keeping.
       .end = [&](QWidget*) { quillon.reset(); }},
  };
  results_ << census::RunRows(quillonRows, kAwaitingOtherBranches + kNotMendedYet,
                              [&] { return quillon != nullptr; });
  quillon.reset();

  // Vardel's start window, as the launcher shows it while it picks its servers.
  QPointer<vardel::TFormInfo> start;
  const QList<TRow> vardelRows = {
      {.window = QStringLiteral("启动窗口"),
       .opener = QStringLiteral("桌面 Vardel"),
       .caption = QStringLiteral("在线Orvanta"),
       .open =
           [&] {
             SetProgramTitle(QStringLiteral("在线Orvanta"));
             start =
                 new vardel::TFormInfo(qovtest::BinDir() + QLatin1Char('/'), QStringLiteral("在线Orvanta"));
             start->setAttribute(Qt::WA_DeleteOnClose);
             start->show();
           },
       .find = [&]() -> QWidget* { return start.data(); },
       .escape = TEscape::Stays,
       .end = [&](QWidget*) { delete start.data(); }},
  };
  results_ << census::RunRows(vardelRows, kAwaitingOtherBranches + kNotMendedYet,
                              [&] { return !start.isNull(); });
  delete start.data();

  const QString table = census::Table(results_);
  std::cout << "\nWINDOW CENSUS\n" << table.toStdString() << "END OF CENSUS\n" << std::flush;
  const QStringList failures = census::Failures(results_);
  EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

// The census on a private X server with openbox; the table it printed is shown here too.
TEST(WindowCensusOnX11, EveryWindowOfTheSuiteUnderOpenbox) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  if (!TPrivateXvfb().Installed()) GTEST_SKIP() << "Xvfb is not installed";
  TChildRun run;
  QString why;
  ASSERT_TRUE(RunThisProgramUnderOpenbox(QStringLiteral("WindowCensus.*"), &run, &why)) << why.toStdString();
  const qsizetype from = run.output.indexOf(QStringLiteral("WINDOW CENSUS"));
  const qsizetype to = run.output.indexOf(QStringLiteral("END OF CENSUS"));
  if (from >= 0 && to > from) std::cout << run.output.mid(from, to - from).toStdString() << std::flush;
  const std::string tail = run.output.right(6000).toStdString();
  ASSERT_TRUE(run.finished) << tail;
  ASSERT_FALSE(run.crashed) << tail;
  EXPECT_EQ(run.exitCode, 0) << tail;
  EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << tail;
}

}  // namespace
