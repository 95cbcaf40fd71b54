// The keys of the sign-in's windows under a window manager, given through the X server as a person
// gives them, each window opened modally by its real opener: Escape in the login window closes an
// open account list and otherwise ends nothing; Escape in the guides that a first sign-in forces
// on the user ends nothing either (only their close box does what their refusal does); the
// forgotten-password dialog starts in the first answer, goes from row to row with Tab and asks for
// the reset on Enter; the portal's region chooser takes the keyboard in its search box.
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "CommonIntf_Ruv.h"
#include "QuorinCryptUit.h"
#include "ShellFixture.h"
#include "TreeKeys.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UForget.h"
#include "UGuideFrm.h"
#include "UUserInfoGuid.h"
#include "UnitSystemConfig.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uChangeUserName.h"
#include "uLoading.h"
#include "uSite.h"

using namespace shelltest;

namespace {

// What a person waits for a window to take the keyboard, no more.
constexpr int kKeyboardMs = 2000;

// The activations of a window that the toolkit hands out while it lives.
class TActivations : public QObject {
 public:
  explicit TActivations(QWidget* w) : w_(w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == w_ && e->type() == QEvent::WindowActivate) ++count;
    return false;
  }

 private:
  QWidget* w_;
};

class KeysTest : public ShellWindowsTest {
 protected:
  void SetUp() override {
    if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (KeysOnX11)";
    ShellWindowsTest::SetUp();
    frmMain = new TfrmMain({Param()});
    ASSERT_TRUE(frmMain->StartupOk());
    frmSite = new TfrmSite;
    RuvApi.SetLoginID(QString());
  }
  void TearDown() override {
    if (!x11wm::UnderWindowManager()) return;
    delete frmSite.data();
    ShellWindowsTest::TearDown();
  }

  // Runs act once, on the event loop, when a modal window whose class is named className is the
  // active window and has the X server's keyboard; the bound only ends a hang.
  void WhenModal(const char* className, std::function<void(QDialog*)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, className, act] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d || !d->inherits(className) || !d->isActiveWindow() || !input_.HasKeyboard(d)) return;
      timer->stop();
      timer->deleteLater();
      act(d);
    });
    timer->start(20);
  }

  // Presses Escape in window and waits until the toolkit has handed the key out.
  void Escape(QWidget* window) {
    const TKeyLog::TKey key = PressAndRead(input_, window, Qt::Key_Escape);
    EXPECT_NE(key.to, nullptr) << "Escape reached no widget";
    QCoreApplication::processEvents();
  }

  // Signs teacher01 in as a person does; the portal then shows with the keyboard, its data loaded.
  void SignInToThePortal() {
    // The portal is what the signed-in user sees first; the main window waits for its button.
    TfrmLogin::EnterSystemHook = [this] { ++entered_; };
    TBoxes boxes;
    frmLogin = new TfrmLogin;
    QPointer<TfrmLogin> login = frmLogin.data();
    WhenModal("TfrmLogin", [&](QDialog*) {
      login->cbb_UserAccount->setText(QStringLiteral("teacher01"));
      login->edt_UserPassword->setText(Password());
      input_.Click(login->btn_Login, login->btn_Login->rect().center());
    });
    login->exec();
    ASSERT_TRUE(CurLoginInfo.loginFlag) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(WaitFor([&] { return frmSite->isVisible() && !frmLoading; }));
    ASSERT_TRUE(WaitFor([&] { return frmSite->isActiveWindow() && !frmSite->tmr_GetData->isActive(); }));
  }

  // Opens the region chooser by its button, as a person does: it then has the keyboard.
  void OpenTheChooser() {
    input_.Click(frmSite->btn_DeptDrop, frmSite->btn_DeptDrop->rect().center());
    ASSERT_TRUE(WaitFor([&] { return frmSelectDept && frmSelectDept->isVisible(); }))
        << "the chooser did not open";
    ASSERT_TRUE(WaitFor([&] { return frmSelectDept->isActiveWindow() && input_.HasKeyboard(frmSelectDept); },
                        kKeyboardMs))
        << "the chooser has not the keyboard";
  }

  // Runs act once, on the event loop, when a message box is the active window with the X server's
  // keyboard; boxAnswered_ is set once it has gone.
  void WhenBox(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, act] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isActiveWindow() || !input_.HasKeyboard(box)) return;
      timer->stop();
      timer->deleteLater();
      QPointer<QMessageBox> gone = box;
      act(box);
      WaitFor([&] { return !gone || !gone->isVisible(); }, kKeyboardMs);
      boxAnswered_ = !gone || !gone->isVisible();
    });
    timer->start(20);
  }

  TX11Input input_;
  bool boxAnswered_ = false;
};

TEST_F(KeysTest, EscapeInTheLoginWindowClosesTheAccountListAndEndsNothing) {
  Remember(QStringLiteral("teacher01"), Password(), true, false);
  Remember(QStringLiteral("teacher02"), Password(), false, false);
  TBoxes boxes;
  frmLogin = new TfrmLogin;
  QPointer<TfrmLogin> login = frmLogin.data();
  bool ran = false;
  WhenModal("TfrmLogin", [&](QDialog*) {
    ran = true;
    const struct {
      const char* name;
      bool listOpen;
    } cases[] = {{"the account list closed", false},
                 {"the account list open", true},
                 {"the account list closed again", false}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.listOpen) {
        input_.Click(login->btn_AccountDrop, login->btn_AccountDrop->rect().center());
        ASSERT_TRUE(WaitFor([&] { return login->lst_UserAccount->isVisible(); }, kKeyboardMs));
      }
      Escape(login);
      ASSERT_TRUE(login && login->isVisible()) << "Escape ended the login window";
      EXPECT_FALSE(login->lst_UserAccount->isVisible());
      EXPECT_EQ(terminated_, 0);
      if (c.listOpen) {
        EXPECT_EQ(QApplication::focusWidget(), login->cbb_UserAccount);
      }
    }
    // The cancel button alone ends it.
    input_.Click(login->btn_Cancel, login->btn_Cancel->rect().center());
    EXPECT_TRUE(WaitFor([&] { return !login->isVisible(); }, kKeyboardMs));
    if (login->isVisible()) login->reject();
  });
  const int result = login->exec();
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_TRUE(boxes.calls.isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(KeysTest, TheForgottenPasswordDialogStartsInTheFirstAnswerTabsByRowsAndEnterAsks) {
  TBoxes boxes;
  frmLogin = new TfrmLogin;
  QPointer<TfrmLogin> login = frmLogin.data();
  bool ran = false, asked = false;
  WhenModal("TfrmLogin", [&](QDialog*) {
    login->cbb_UserAccount->setText(QStringLiteral("teacher01"));
    WhenModal("TFormForget", [&](QDialog* d) {
      ran = true;
      auto* f = static_cast<TFormForget*>(d);
      // A check that stops the case early still ends the dialog's loop.
      const auto end = qScopeGuard([f, &asked] {
        if (f->isVisible()) f->reject();
        asked = true;
      });
      const struct {
        QLineEdit* box;
        const char* typed;
      } rows[] = {{f->lbledt_a1, "x"},
                  {f->lbledt_a2, "y"},
                  {f->lbledt_a3, "z"},
                  {f->lbledt_newpwd, "abcdef"},
                  {f->lbledt_newpwd2, "abcdef"}};
      for (const auto& row : rows) {
        SCOPED_TRACE(row.box->objectName().toStdString());
        if (row.box != f->lbledt_a1) PressAndRead(input_, f, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, row.box) << (focus ? focus->objectName().toStdString() : "no widget");
        input_.Type(f, QString::fromLatin1(row.typed));
        EXPECT_TRUE(WaitFor([&] { return row.box->text() == QLatin1String(row.typed); }, kKeyboardMs))
            << row.box->text().toStdString();
      }
      boxes.calls.clear();
      PressAndRead(input_, f, Qt::Key_Return);
      // "确定" checked the answers with the server, which refused them.
      EXPECT_TRUE(WaitFor([&] { return !boxes.calls.isEmpty(); }));
      EXPECT_EQ(boxes.Texts(), QStringList{UForget::kWrongAnswers});
      input_.Click(f->btn_cancle, f->btn_cancle->rect().center());
      EXPECT_TRUE(WaitFor([&] { return !f->isVisible(); }, kKeyboardMs));
    });
    input_.Click(login->lbl_ForgetPassword, login->lbl_ForgetPassword->rect().center());
    EXPECT_TRUE(WaitFor([&] { return asked; }, 60000));
    login->reject();
  });
  login->exec();
  EXPECT_TRUE(ran);
  EXPECT_EQ(terminated_, 0);
}

// Each guide as the sign-in of its user brings it; what its close box does is what its refusal
// does: the profile and the new user name end the program, the question set-up ends the sign-in.
TEST_F(KeysTest, EscapeInTheGuidesOfAFirstSignInEndsNothing) {
  const QString password = Password();
  const auto withQuestions = [password](const QString& account) {
    QString reason;
    ASSERT_TRUE(ResApi.login(account, EncryptStr(password), reason)) << reason.toStdString();
    ASSERT_TRUE(ResApi.UpdateQuestion(1, 2, 3, QStringLiteral("您母亲的姓名是？"), QStringLiteral("甲"),
                                      QStringLiteral("您父亲的姓名是？"), QStringLiteral("乙"),
                                      QStringLiteral("您的出生地是？"), QStringLiteral("丙"), reason))
        << reason.toStdString();
    ResApi.loginout();
  };
  const QString idName = QStringLiteral("440524188001010014");
  const struct {
    const char* guide;
    const char* className;
    QString account;
    std::function<void()> prepare;
    bool endsProgram;
  } cases[] = {
      {"question set-up", "TGuideFrm", QStringLiteral("school01"), [] {}, false},
      {"profile", "TUserInfoFormGuid", QStringLiteral("teacher02"),
       [&] { withQuestions(QStringLiteral("teacher02")); }, true},
      {"new user name", "TfrmChangeUserName", idName,
       [&] {
         QString reason;
         ASSERT_TRUE(ResApi.login(QStringLiteral("county01"), EncryptStr(password), reason))
             << reason.toStdString();
         rUserIDList user;
         user.UserID = CurUserInfo.ID;
         user.UserName = idName;
         ASSERT_TRUE(RuvApi.UpdateUserName(user, reason)) << reason.toStdString();
         ResApi.loginout();
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guide);
    c.prepare();
    CurUserInfo = TUserInfo();
    CurLoginInfo = TLoginInfo();
    RuvApi.SetLoginID(QString());
    terminated_ = 0;
    TBoxes boxes;
    frmLogin = new TfrmLogin;
    QPointer<TfrmLogin> login = frmLogin.data();
    bool guided = false;
    WhenModal("TfrmLogin", [&](QDialog*) {
      WhenModal(c.className, [&](QDialog* guide) {
        QPointer<QDialog> g = guide;
        Escape(guide);
        EXPECT_TRUE(g && g->isVisible()) << "Escape closed the guide";
        EXPECT_EQ(terminated_, 0);
        // The window manager's close box.
        input_.Chord(guide, Qt::Key_Alt, Qt::Key_F4);
        EXPECT_TRUE(WaitFor([&] { return !g || !g->isVisible(); }, kKeyboardMs));
        if (g && g->isVisible()) g->reject();
        guided = true;
      });
      login->cbb_UserAccount->setText(c.account);
      login->edt_UserPassword->setText(password);
      input_.Click(login->btn_Login, login->btn_Login->rect().center());
      EXPECT_TRUE(WaitFor([&] { return guided; }, 60000));
      if (login && login->isVisible()) login->reject();
    });
    login->exec();
    EXPECT_TRUE(guided);
    EXPECT_FALSE(CurLoginInfo.loginFlag);
    EXPECT_EQ(terminated_ > 0, c.endsProgram) << terminated_;
    delete frmLogin.data();
    if (!ResApi.LoginKey.isEmpty()) ResApi.loginout();
  }
}

// The question set-up of a first sign-in has no default button: Enter on "添加验证", reached by
// the keyboard, presses it as Space does (its first check answers, an answer left empty).
TEST_F(KeysTest, EnterOnTheFocusedButtonOfTheQuestionSetUpPressesIt) {
  const QString password = Password();
  CurUserInfo = TUserInfo();
  CurLoginInfo = TLoginInfo();
  RuvApi.SetLoginID(QString());
  TBoxes boxes;
  frmLogin = new TfrmLogin;
  QPointer<TfrmLogin> login = frmLogin.data();
  bool pressed = false;
  WhenModal("TfrmLogin", [&](QDialog*) {
    WhenModal("TGuideFrm", [&](QDialog* dialog) {
      auto* guide = static_cast<TGuideFrm*>(dialog);
      QPointer<QDialog> g = guide;
      for (QComboBox* list : {guide->ComboBox_q_1, guide->ComboBox_q_2, guide->ComboBox_q_3})
        list->setCurrentIndex(list == guide->ComboBox_q_1 ? 0 : list == guide->ComboBox_q_2 ? 1 : 2);
      EXPECT_TRUE(TabTo(input_, guide->Button_AddVerify)) << "Tab did not reach 添加验证";
      input_.Key(guide, Qt::Key_Return);
      pressed = WaitFor([&] { return boxes.Texts().contains(UGuideFrm::kNeedAnswer); }, 10000);
      if (g && g->isVisible()) g->reject();
    });
    login->cbb_UserAccount->setText(QStringLiteral("school01"));
    login->edt_UserPassword->setText(password);
    input_.Click(login->btn_Login, login->btn_Login->rect().center());
    WaitFor([&] { return pressed || (login && !login->isVisible()); }, 60000);
    if (login && login->isVisible()) login->reject();
  });
  login->exec();
  EXPECT_TRUE(pressed) << boxes.Texts().join('|').toStdString();
  delete frmLogin.data();
  if (!ResApi.LoginKey.isEmpty()) ResApi.loginout();
}

// After the sign-in the portal's region chooser, opened by its button, takes the keyboard at once
// in its tree of departments: the first key pressed moves through the tree.
TEST_F(KeysTest, TheRegionChooserTakesTheKeyboardInItsTree) {
  ASSERT_NO_FATAL_FAILURE(SignInToThePortal());
  ASSERT_NO_FATAL_FAILURE(OpenTheChooser());
  QWidget* focus = QApplication::focusWidget();
  EXPECT_EQ(focus, frmSelectDept->tv_DeptTree) << (focus ? focus->objectName().toStdString() : "no widget");
  QTreeWidgetItem* before = frmSelectDept->tv_DeptTree->currentItem();
  input_.Key(frmSelectDept, Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return frmSelectDept->tv_DeptTree->currentItem() != before; }, kKeyboardMs))
      << "Down did not move through the tree";
}

// The region chooser goes as a drop-down goes: a click anywhere into the portal puts it away and
// leaves the portal the keyboard (a key pressed then is the portal's), as does Escape or a second
// press of its button, and the next press of the button opens it again. What gives the portal the
// keyboard without a click (the task bar, a box of the chooser answered) leaves the chooser open
// with the keyboard.
TEST_F(KeysTest, AClickIntoThePortalClosesTheRegionChooser) {
  ASSERT_NO_FATAL_FAILURE(SignInToThePortal());
  TfrmSite* site = frmSite;
  const auto inside = [](QWidget* w) { return w->rect().center(); };
  const struct {
    const char* name;
    std::function<void()> act;
    bool closes;  // else the chooser keeps the keyboard
  } cases[] = {
      {"a click into 精品备课包",
       [&] {
         input_.Click(site->AdvGrid_ChoicePacksList->viewport(),
                      inside(site->AdvGrid_ChoicePacksList->viewport()));
       },
       true},
      {"a click into 热门备课包",
       [&] {
         input_.Click(site->AdvGrid_HotPacksList->viewport(), inside(site->AdvGrid_HotPacksList->viewport()));
       },
       true},
      {"a click into 最新共享备课包",
       [&] {
         input_.Click(site->AdvGrid_NewSharedPacksList->viewport(),
                      inside(site->AdvGrid_NewSharedPacksList->viewport()));
       },
       true},
      {"a click into the ranking",
       [&] { input_.Click(site->AdvGrid_Ranking->viewport(), inside(site->AdvGrid_Ranking->viewport())); },
       true},
      {"a click into the chart", [&] { input_.Click(site->chart_Regional, inside(site->chart_Regional)); },
       true},
      {"a click into the banner",
       [&] {
         input_.Click(site->img_Banner,
                      QPoint(site->img_Banner->width() / 2, site->img_Banner->height() / 2));
       },
       true},
      {"Escape in the chooser", [&] { input_.Key(frmSelectDept, Qt::Key_Escape); }, true},
      {"a second press of ▼", [&] { input_.Click(site->btn_DeptDrop, inside(site->btn_DeptDrop)); }, true},
      {"the task bar activates the portal",
       [&] {
         // The chooser has the keyboard already: what counts is after the portal's activation.
         TActivations activations(site);
         x11wm::Activate(site);
         EXPECT_TRUE(WaitFor([&] { return activations.count > 0; })) << "the portal was not activated";
       },
       false},
      {"a box of the chooser answered with Enter",
       [&] {
         // "查询" with an empty name asks for one in a box; Enter answers it.
         QTimer::singleShot(0, site,
                            [this] { WhenBox([this](QWidget* box) { input_.Key(box, Qt::Key_Return); }); });
         input_.Click(frmSelectDept->btn_Query, inside(frmSelectDept->btn_Query));
         EXPECT_TRUE(WaitFor([&] { return boxAnswered_; })) << "no box came";
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenTheChooser());
    boxAnswered_ = false;
    c.act();
    if (c.closes) {
      EXPECT_TRUE(WaitFor(
          [&] { return !frmSelectDept->isVisible() && site->isActiveWindow() && input_.HasKeyboard(site); },
          kKeyboardMs))
          << "the chooser is open: " << frmSelectDept->isVisible()
          << ", the portal active: " << site->isActiveWindow();
      // Nothing hands the keyboard back to a chooser that has gone: the next key is the portal's.
      const TKeyLog::TKey key = PressAndRead(input_, site, Qt::Key_Down);
      EXPECT_TRUE(key.to && key.to->window() == site) << "Down went to " << key.toName.toStdString();
      EXPECT_FALSE(frmSelectDept->isVisible());
      // The next press of the button opens it again.
      ASSERT_NO_FATAL_FAILURE(OpenTheChooser());
    } else {
      EXPECT_TRUE(WaitFor(
          [&] { return frmSelectDept->isActiveWindow() && input_.HasKeyboard(frmSelectDept); }, kKeyboardMs))
          << "the chooser has not the keyboard back";
      const TKeyLog::TKey key = PressAndRead(input_, frmSelectDept, Qt::Key_Down);
      EXPECT_TRUE(key.to && key.to->window() == frmSelectDept) << "Down went to " << key.toName.toStdString();
    }
    site->CloseChooser();
    x11wm::Activate(site);
    ASSERT_TRUE(WaitFor([&] { return site->isActiveWindow() && input_.HasKeyboard(site); }));
  }
}

// The portal's full-screen chart and the settings window have no default, and their buttons are
// no auto-default ones: Enter on the focused button pressed nothing. It presses that button, as
// Space does. Each window is opened as its opener opens it: modally, from the portal's "全屏查看"
// and from the main window's "系统设置".
TEST_F(KeysTest, EnterOnTheFocusedButtonOfTheFullScreenChartAndTheSettingsPressesIt) {
  ASSERT_NO_FATAL_FAILURE(SignInToThePortal());
  TBoxes boxes;
  const struct {
    const char* caption;
    const char* className;
    std::function<void()> open;
    std::function<QPushButton*(QDialog*)> button;
  } cases[] = {
      {"全屏查看 / 退出全屏（Esc）", "TfrmRegionalPacksReport", [] { frmSite->btn_FullScreen->click(); },
       [](QDialog* d) { return static_cast<TfrmRegionalPacksReport*>(d)->btn_ExitFullScreen; }},
      {"系统设置 / 应用", "TfrmSystemConfig", [] { frmMain->mi_SystemConfig->trigger(); },
       [](QDialog* d) { return static_cast<TfrmSystemConfig*>(d)->btnApply; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    bool focused = false, opened = false;
    int pressed = 0;
    WhenModal(c.className, [&](QDialog* d) {
      opened = true;
      QPointer<QDialog> dialog = d;
      QPushButton* button = c.button(d);
      QObject::connect(button, &QPushButton::clicked, d, [&pressed] { ++pressed; });
      focused = TabTo(input_, button);
      input_.Key(d, Qt::Key_Return);
      WaitFor([&] { return pressed > 0; }, 10000);
      if (dialog && dialog->isVisible()) dialog->reject();
    });
    c.open();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(focused);
    EXPECT_EQ(pressed, 1) << "Enter on the focused button pressed it " << pressed << " times";
  }
}

// The cases above on a private X server with openbox.
TEST(KeysOnX11, TheSignInWindowsKeysUnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("KeysTest.*"), QStringLiteral("7 tests"));
}

}  // namespace
