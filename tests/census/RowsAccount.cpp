// The account's windows after the signed-in rows: the personal centre's dialogs, a sign-out and the
// login window shown again, the box of a second start over it, and the first sign-in of new users
// with its guides.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "CensusRows.h"
#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "ShellTestSupport.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UGuideFrm.h"
#include "UnitPreSelectSubjectGrade.h"
#include "UUserInfoGuid.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "UnitPreForms.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uChangeUserName.h"
#include "uLoading.h"
#include "uLogin.h"
#include "uPicButton.h"
#include "uResetHeadIcon.h"
#include "uShellGlobals.h"
#include "uSite.h"
#include "uUserCenter.h"
#include "uUserQuestion.h"
#include "uVars.h"
#include "unitMain.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {


// What the census answers for the user where a question only leads to the window of a row (the
// sign-out's "确定要注销吗？", the centre's "您已设置密保，确认修改？") or confirms what a row's end
// fills in: OK, as the user who asked for it answers.
TMsgBoxAnswer AnswerOk(const TMsgBoxCall&) {
  TMsgBoxAnswer a;
  a.Button = QMessageBox::Ok;
  return a;
}

// Runs act once, as soon as ready() holds; the timer goes with the call that set it up.
class TWhen {
 public:
  TWhen(std::function<bool()> ready, std::function<void()> act) {
    QObject::connect(&FTimer, &QTimer::timeout, [this, ready, act] {
      if (!ready()) return;
      FTimer.stop();
      act();
    });
    FTimer.start(20);
  }

 private:
  QTimer FTimer;
};

// Shown and placed by the window manager: keys and clicks through the X server land in it.
bool OnScreen(QWidget* w) {
  return w && w->isVisible() && x11wm::Mapped(w);
}

// The main window in front, as the user brings it from the portal.
bool MainWindowUp() {
  if (!frmMain) return false;
  if (!frmMain->isVisible() && frmSite && frmSite->isVisible()) frmSite->btnRuv->click();
  x11wm::Activate(frmMain);
  return x11wm::Until([] { return frmMain->isVisible() && frmMain->isActiveWindow(); });
}

// The personal centre opened from the main window as the program opens it (modally); act runs once
// it shows, and the centre closes once the window act opened (shown() true) has gone again.
void InUserCentre(const std::function<void(TfrmUserCenter*)>& act, const std::function<bool()>& shown) {
  if (!MainWindowUp()) return;
  TWhen when([] { return OnScreen(frmUserCenter); }, [act] { act(frmUserCenter); });
  QTimer watch;
  bool seen = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!frmUserCenter || !frmUserCenter->isVisible()) return;
    const bool shows = shown();
    seen = seen || shows;
    if (seen && !shows) frmUserCenter->reject();
  });
  watch.start(20);
  frmMain->btn_PerInfo->click();
}

// A click on a tab of the centre through the X server, as the user changes pages.
void ClickTab(TfrmUserCenter* centre, QWidget* page) {
  QTabBar* bar = centre->pc_Main->tabBar();
  TX11Input().Click(bar, bar->tabRect(centre->pc_Main->indexOf(page)).center());
}

TfrmUserCenter* CentreWithHeadPicker() {
  return frmUserCenter && frmUserCenter->ChildForm && frmUserCenter->ChildForm->isVisible()
             ? frmUserCenter.data()
             : nullptr;
}

TfrmUserCenter* CentreOnSecurityPage() {
  return frmUserCenter && frmUserCenter->isVisible() &&
                 frmUserCenter->pc_Main->currentWidget() == frmUserCenter->tabSecurity
             ? frmUserCenter.data()
             : nullptr;
}

// ---- The sign-out and the sign-in after it --------------------------------------------------------

const QString kNewUserIdName = QStringLiteral("440524188001010014");

// Fills in the login window and presses its login button, as the user signs in.
void SignInAs(const QString& account, const QString& password) {
  frmLogin->cbb_UserAccount->setText(account);
  frmLogin->edt_UserPassword->setText(password);
  frmLogin->btn_Login->click();
}

// The sign-out as the user asks for it, from the window in front (the main window's "注销" or the
// portal's), its question answered with OK. It returns once the login window that it shows modally
// has gone again; act runs once that window shows.
void SignOut(const std::function<void()>& act) {
  QAbstractButton* button = nullptr;
  if (frmMain && frmMain->isVisible())
    button = frmMain->btn_loginout;
  else if (frmSite && frmSite->isVisible())
    button = frmSite->img_LoginOut;
  if (!button || !frmLogin) return;
  // The user signs out of a window that has finished loading.
  x11wm::Until([] {
    return !(frmSite && frmSite->tmr_GetData->isActive()) && !(frmLoading && frmLoading->isVisible());
  });
  SetMsgBoxHook(&AnswerOk);
  WhenLoginShows([act] {
    SetMsgBoxHook({});
    act();
  });
  button->click();
  SetMsgBoxHook({});
}

// Gives account an identity number for its name, as an account imported from a school's records
// carries one, so that its next sign-in asks for a new name first.
void NameByIdentityNumber(const TRun& run, const QString& account) {
  QString reason;
  if (ResApi.login(account, EncryptStr(run.standin->Keys().InitialPassword), reason)) {
    rUserIDList user;
    user.UserID = CurUserInfo.ID;
    user.UserName = kNewUserIdName;
    RuvApi.UpdateUserName(user, reason);
    ResApi.loginout();
  }
  CurUserInfo = TUserInfo();
  RuvApi.SetLoginID(QString());
}

// The guides of a first sign-in filled in as a new user completes them; each returns whether it was
// there to fill.
bool CompleteNameChange(QWidget* w) {
  auto* dlg = qobject_cast<TfrmChangeUserName*>(w);
  if (!dlg) return false;
  dlg->edt_NewUserName->setText(QStringLiteral("teacher22"));
  SetMsgBoxHook(&AnswerOk);
  dlg->sButton1->click();
  SetMsgBoxHook({});
  return true;
}

bool CompleteQuestions(QWidget* w) {
  auto* dlg = qobject_cast<TGuideFrm*>(w);
  if (!dlg) return false;
  const QString answers[] = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
  for (int i = 0; i < 3; ++i) {
    auto* list = dlg->findChild<QComboBox*>(QStringLiteral("ComboBox_q_%1").arg(i + 1));
    auto* answer = dlg->findChild<QLineEdit*>(QStringLiteral("LabeledEdit_a_%1").arg(i + 1));
    if (!list || !answer) return false;
    list->setCurrentIndex(i);
    answer->setText(answers[i]);
  }
  SetMsgBoxHook(&AnswerOk);
  dlg->Button_AddVerify->click();
  SetMsgBoxHook({});
  return true;
}

bool CompleteProfile(QWidget* w) {
  auto* dlg = qobject_cast<TUserInfoFormGuid*>(w);
  if (!dlg) return false;
  if (dlg->edt_Mobile->text().trimmed().size() != 11) dlg->edt_Mobile->setText(QStringLiteral("13800009999"));
  if (dlg->edt_Mail->text().trimmed().isEmpty()) dlg->edt_Mail->setText(QStringLiteral("new@school.example"));
  if (dlg->edt_QQ->text().trimmed().size() < 5) dlg->edt_QQ->setText(QStringLiteral("800999"));
  SetMsgBoxHook(&AnswerOk);
  dlg->btn_OK->click();
  SetMsgBoxHook({});
  return true;
}

// The guide of a row's own (className) is left to the row's checks; the guides before and after it
// are completed as they come.
class TGuides {
 public:
  explicit TGuides(const char* own) {
    QObject::connect(&FTimer, &QTimer::timeout, [own] {
      for (const char* guide : {"TfrmChangeUserName", "TGuideFrm", "TUserInfoFormGuid"}) {
        if (qstrcmp(guide, own) == 0) continue;
        QWidget* w = VisibleWindow(guide);
        if (!OnScreen(w)) continue;
        if (!CompleteNameChange(w) && !CompleteQuestions(w)) CompleteProfile(w);
        return;
      }
    });
    FTimer.start(20);
  }

 private:
  QTimer FTimer;
};

// The first sign-in of account through the login window shown again after a sign-out, with the
// guides it brings; the row's own guide waits for its checks and its end.
void FirstSignIn(const TRun& run, const QString& account, const char* own,
                 const std::function<void()>& prepare = {}) {
  TGuides guides(own);
  const QString password = run.standin->Keys().InitialPassword;
  SignOut([account, password, prepare] {
    if (prepare) prepare();
    // Pressed once the sign-out's own work has returned, as the user does.
    QTimer::singleShot(0, [account, password] { SignInAs(account, password); });
  });
}

// ---- The box of a second start ---------------------------------------------------------------------

QWidget* AlreadyRunningBox() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->text() == kAlreadyRunning)
      return box;
  return nullptr;
}

// A start of the program from its own folder while this one runs, as a user starts it again: a
// process of its own on the same desktop, which finds the program's guard held.
struct TSecondStart {
  QProcess process;
  qint64 pid = 0;
};

void StartAgain(TSecondStart& second, const QString& param) {
  static const QString folder = shelltest::CopyProgramFolder(true);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Its boxes and dialogs show as they do for a user.
  env.remove(QStringLiteral("QOV_MSGBOX_LOG"));
  env.remove(QStringLiteral("QOV_FILEDIALOG_ANSWER"));
  second.process.setProcessEnvironment(env);
  second.process.setProcessChannelMode(QProcess::ForwardedChannels);
  second.process.start(folder + QStringLiteral("Teaching"), {param});
  if (!second.process.waitForStarted()) return;
  second.pid = second.process.processId();
  // Its box waits for the user; the census answers it (a bound on a hang only).
  x11wm::Until([&] { return second.process.state() == QProcess::NotRunning; }, 150000);
  if (second.process.state() != QProcess::NotRunning) {
    second.process.kill();
    second.process.waitForFinished();
  }
  second.pid = 0;
}

// The window of the process that the window manager manages, or 0.
WId WindowOf(const TSecondStart& second) {
  if (second.pid <= 0) return 0;
#if QOV_HAVE_XCB
  for (quint32 w : x11wm::Values(x11wm::Root(), "_NET_CLIENT_LIST"))
    if (x11wm::Values(w, "_NET_WM_PID").value(0) == quint32(second.pid)) return w;
#endif
  return 0;
}

}  // namespace

TGroups AccountRows(const TRun& run) {
  const QString password = run.standin->Keys().InitialPassword;
  const auto signBackIn = [password](QWidget*) { SignInAs(QStringLiteral("teacher01"), password); };
  const auto second = std::make_shared<TSecondStart>();
  const auto param = run.param;
  TGroups groups;

  // The personal centre's own windows, teacher01 signed in with the main window up.
  groups << TRowGroup{
      .rows =
          {
              {.window = QStringLiteral("密保"),
               .opener = QStringLiteral("个人中心 安全设置 设置"),
               .caption = QStringLiteral("验证密保"),
               .openerWindow = Global(frmUserCenter),
               .open =
                   [] {
                     InUserCentre(
                         [](TfrmUserCenter* centre) {
                           ClickTab(centre, centre->tabSecurity);
                           if (!x11wm::Until([centre] { return CentreOnSecurityPage() != nullptr; })) return;
                           // The question that leads to the wizard is answered OK until the wizard shows.
                           SetMsgBoxHook(&AnswerOk);
                           TX11Input().Click(centre->btn_SetMB, centre->btn_SetMB->rect().center());
                         },
                         [] {
                           const bool shows = UserQuestionForm && UserQuestionForm->isVisible();
                           if (shows) SetMsgBoxHook({});
                           return shows;
                         });
                     SetMsgBoxHook({});
                   },
               .className = "TUserQuestionForm",
               .typedInto = "edt_a1",
               .escape = TEscape::Closes,
               .enter = Presses("btn_OK")},
              {.window = QStringLiteral("修改头像"),
               .opener = QStringLiteral("个人中心 更换头像"),
               .caption = QStringLiteral("个人中心"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     InUserCentre(
                         [](TfrmUserCenter* centre) {
                           TX11Input().Click(centre->btn_ResetHeadIcon,
                                             centre->btn_ResetHeadIcon->rect().center());
                         },
                         [] { return CentreWithHeadPicker() != nullptr; });
                   },
               .find = []() -> QWidget* { return CentreWithHeadPicker(); },
               // Only buttons: a letter takes no text.
               .escape = TEscape::Closes},
              // The picker's "上传头像" asks for the picture file in the toolkit's file dialog.
              {.window = QStringLiteral("上传头像"),
               .opener = QStringLiteral("修改头像 上传头像"),
               .caption = uResetHeadIcon::kCaption,
               .openerWindow = Global(frmUserCenter),
               .open =
                   [] {
                     InUserCentre(
                         [](TfrmUserCenter* centre) {
                           TX11Input().Click(centre->btn_ResetHeadIcon,
                                             centre->btn_ResetHeadIcon->rect().center());
                           if (!x11wm::Until([] { return CentreWithHeadPicker() != nullptr; })) return;
                           QPushButton* browse = frmUserCenter->ChildForm->btn_browser;
                           TX11Input().Click(browse, browse->rect().center());
                         },
                         [] { return VisibleWindow("QFileDialog") != nullptr; });
                   },
               .className = "QFileDialog",
               .typedInto = "fileNameEdit",
               .escape = TEscape::Closes,
               .enter = ChoosesNothing()},
              {.window = QStringLiteral("修改密码"),
               .opener = QStringLiteral("个人中心 安全设置"),
               .caption = QStringLiteral("个人中心"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     InUserCentre([](TfrmUserCenter* centre) { ClickTab(centre, centre->tabSecurity); },
                                  [] { return CentreOnSecurityPage() != nullptr; });
                   },
               .find = []() -> QWidget* { return CentreOnSecurityPage(); },
               .typedInto = "edt_OldPwd",
               .escape = TEscape::Closes,
               // Enter moves on to the next field, as the centre does everywhere.
               .enter = MovesTo("edt_NewPwd")},
              {.window = QStringLiteral("授课年级学科设置（个人中心）"),
               .opener = QStringLiteral("个人中心 授课年级学科 设置"),
               .caption = QStringLiteral("授课年级学科设置"),
               .openerWindow = Global(frmUserCenter),
               .open =
                   [] {
                     InUserCentre(
                         [](TfrmUserCenter* centre) {
                           ClickTab(centre, centre->tabSubjectGrade);
                           if (!x11wm::Until([centre] { return centre->btn_SubjectGrade->isVisible(); })) return;
                           TX11Input().Click(centre->btn_SubjectGrade, centre->btn_SubjectGrade->rect().center());
                         },
                         [] { return frmPreSelectSubjectGrade && frmPreSelectSubjectGrade->isVisible(); });
                   },
               .className = "TfrmPreSelectSubjectGrade",
               .escape = TEscape::Closes},
          },
  };

  // A sign-out: the login window shows again, and a second start's box stands over it.
  groups << TRowGroup{
      .rows =
          {
              {.window = QStringLiteral("登录（注销后）"),
               .opener = QStringLiteral("注销"),
               .caption = QStringLiteral("在线Orvanta"),
               .open = [] { SignOut([] {}); },
               .className = "TfrmLogin",
               .typedInto = "cbb_UserAccount",
               .escape = TEscape::Stays,
               .enter = MovesTo("edt_UserPassword"),
               .end = signBackIn},
              // The program block's box, raised by the same call over the stay-on-top login window as
              // a second start raises it over the first start's.
              {.window = QStringLiteral("客户端已运行！"),
               .opener = QStringLiteral("第二次启动"),
               .caption = kMsgCaption,
               .openerWindow = Global(frmLogin),
               .open =
                   [password] {
                     QTimer watch;
                     bool seen = false;
                     QObject::connect(&watch, &QTimer::timeout, [&] {
                       const bool shows = AlreadyRunningBox() != nullptr;
                       seen = seen || shows;
                       if (seen && !shows && frmLogin && frmLogin->isVisible()) {
                         watch.stop();
                         SignInAs(QStringLiteral("teacher01"), password);
                       }
                     });
                     watch.start(20);
                     SignOut([] { QTimer::singleShot(0, &ShowAlreadyRunning); });
                   },
               .find = &AlreadyRunningBox,
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              // The program started again by the user while the login window waits: the second
              // process's own box, over the stay-on-top login window of the first.
              {.window = QStringLiteral("客户端已运行！（第二个进程）"),
               .opener = QStringLiteral("再次启动程序"),
               .caption = kMsgCaption,
               .openerWindow = Global(frmLogin),
               .open =
                   [second, param, password] {
                     SignOut([second, param, password] {
                       QTimer::singleShot(0, [second, param, password] {
                         StartAgain(*second, param());
                         SignInAs(QStringLiteral("teacher01"), password);
                       });
                     });
                   },
               .escape = TEscape::Closes,
               .enter = Presses("OK"),
               .end =
                   [second](QWidget*) {
                     if (second->process.state() != QProcess::NotRunning) second->process.kill();
                   },
               .foreign = [second] { return WindowOf(*second); }},
          },
  };

  // New users' first sign-in: each guide is the row of a user who meets it; the guides before and
  // after it are completed as the user would.
  const auto newUser = [run](const QString& account, const char* own, std::function<void()> prepare = {}) {
    return [run, account, own, prepare] { FirstSignIn(run, account, own, prepare); };
  };
  groups << TRowGroup{
      .rows =
          {
              {.window = QStringLiteral("更改用户名"),
               .opener = QStringLiteral("登录 身份证号账号"),
               .caption = QStringLiteral("更改用户名"),
               .openerWindow = Global(frmLogin),
               .open = newUser(kNewUserIdName, "TfrmChangeUserName",
                               [run] { NameByIdentityNumber(run, QStringLiteral("teacher02")); }),
               .className = "TfrmChangeUserName",
               .typedInto = "edt_NewUserName",
               // Leaving the name unchanged would end the program: Escape does nothing.
               .escape = TEscape::Stays,
               .enter = Presses("sButton1"),
               .end = [](QWidget* w) { CompleteNameChange(w); }},
              {.window = QStringLiteral("引导界面"),
               .opener = QStringLiteral("登录 无密保账号"),
               .caption = QStringLiteral("引导界面"),
               .openerWindow = Global(frmLogin),
               .open = newUser(QStringLiteral("school01"), "TGuideFrm"),
               .className = "TGuideFrm",
               // The keyboard starts in the first list of questions, which takes no text.
               .escape = TEscape::Stays,
               .end = [](QWidget* w) { CompleteQuestions(w); }},
              {.window = QStringLiteral("个人资料"),
               .opener = QStringLiteral("登录 资料不全账号"),
               .caption = QStringLiteral("个人资料"),
               .openerWindow = Global(frmLogin),
               .open = newUser(QStringLiteral("county01"), "TUserInfoFormGuid"),
               .className = "TUserInfoFormGuid",
               // The keyboard starts at the sex buttons, before the contact fields.
               .escape = TEscape::Stays,
               .end = [](QWidget* w) { CompleteProfile(w); }},
              // The profile guide's "浏览" asks for the user's picture; once it has gone the guide
              // is completed as the user would.
              {.window = QStringLiteral("个人资料 浏览"),
               .opener = QStringLiteral("个人资料 浏览"),
               .caption = QStringLiteral("打开"),
               .openerWindow = [] { return VisibleWindow("TUserInfoFormGuid"); },
               .open =
                   [run] {
                     TWhen browse([] { return OnScreen(VisibleWindow("TUserInfoFormGuid")); },
                                  [] {
                                    auto* guide = static_cast<TUserInfoFormGuid*>(VisibleWindow("TUserInfoFormGuid"));
                                    TX11Input().Click(guide->btn_Browser, guide->btn_Browser->rect().center());
                                  });
                     bool seen = false;
                     TWhen complete(
                         [&seen] {
                           seen = seen || VisibleWindow("QFileDialog") != nullptr;
                           return seen && !VisibleWindow("QFileDialog") && VisibleWindow("TUserInfoFormGuid");
                         },
                         [] { CompleteProfile(VisibleWindow("TUserInfoFormGuid")); });
                     FirstSignIn(run, QStringLiteral("city01"), "TUserInfoFormGuid");
                   },
               .className = "QFileDialog",
               .typedInto = "fileNameEdit",
               .escape = TEscape::Closes,
               .enter = ChoosesNothing()},
          },
  };
  return groups;
}

}  // namespace census
