// The login window against the real stand-in: input checks, sign-in, remembered accounts,
// completion, deletion and the automatic sign-in of the first showing.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "QovHttp.h"
#include "ShellFixture.h"
#include "uPicButton.h"

namespace shelltest {
namespace {

using namespace uLogin;

class LoginWindowTest : public ShellWindowsTest {
 protected:
  // The stand-in signs teacher01 on as the outside portal would; the parameter names the user.
  QString SingleSignOnParam() {
    qovhttp::TRequest req;
    req.url = standin().HttpBase() + QStringLiteral("/__standin/startup");
    req.body = R"({"sso":"teacher01"})";
    req.contentType = "application/json";
    const qovhttp::TResponse resp = qovhttp::Post(req);
    qjson::Json reply;
    EXPECT_TRUE(resp.ok && qjson::ParseObject(resp.body, reply));
    return qjson::Text(reply, "StartupParam");
  }
};

TEST_F(LoginWindowTest, InputChecksNameWhatIsMissingAndFocusIt) {
  TBoxes boxes;
  TfrmLogin* login = ShowLogin();
  ASSERT_TRUE(login->ImagesOk());
  const struct {
    const char* account;
    const char* password;
    QString message;
    QWidget* focus;
  } cases[] = {
      {"", "", kNeedBoth, login->cbb_UserAccount},
      {"  ", "   ", kNeedBoth, login->cbb_UserAccount},
      {"teacher01", "", kNeedPassword, login->edt_UserPassword},
      {"", "secret", kNeedAccount, login->cbb_UserAccount},
  };
  for (const auto& c : cases) {
    boxes.calls.clear();
    login->cbb_UserAccount->setText(QString::fromUtf8(c.account));
    login->edt_UserPassword->setText(QString::fromUtf8(c.password));
    login->btn_Login->click();
    ASSERT_EQ(boxes.Texts(), QStringList{c.message}) << c.account << "/" << c.password;
    EXPECT_EQ(boxes.calls.first().Kind, TMsgBoxKind::Info);
    EXPECT_EQ(login->focusWidget(), c.focus) << c.account << "/" << c.password;
    EXPECT_EQ(login->Notebook_Login->currentWidget(), login->Page_Login);
  }
  EXPECT_EQ(entered_, 0);
}

TEST_F(LoginWindowTest, WrongPasswordKeepsTheWindowOnTheInputPage) {
  TBoxes boxes;
  TfrmLogin* login = ShowLogin();
  login->cbb_UserAccount->setText(QStringLiteral("teacher01"));
  login->edt_UserPassword->setText(QStringLiteral("not-the-password"));
  login->btn_Login->click();
  ASSERT_EQ(boxes.calls.size(), 1);
  EXPECT_EQ(boxes.calls.first().Kind, TMsgBoxKind::Info);
  // The reason the platform gives for a wrong password, word for word.
  EXPECT_EQ(boxes.calls.first().Text, QStringLiteral("登录密码有误！"));
  EXPECT_TRUE(login->isVisible());
  EXPECT_EQ(login->Notebook_Login->currentWidget(), login->Page_Login);
  EXPECT_FALSE(login->btn_Login->isHidden());
  EXPECT_FALSE(login->btn_Cancel->isHidden());
  EXPECT_TRUE(login->btn_CancelLogin->isHidden());
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_EQ(entered_, 0);
  EXPECT_TRUE(RememberedAccounts().isEmpty());
}

TEST_F(LoginWindowTest, SignInEntersTheSystemAndRemembersTheAccount) {
  TBoxes boxes;
  TfrmLogin* login = ShowLogin();
  login->cbb_UserAccount->setText(QStringLiteral("teacher01"));
  login->edt_UserPassword->setText(Password());
  login->chk_KeepPassword->setChecked(true);
  login->btn_Login->click();
  EXPECT_TRUE(boxes.calls.isEmpty()) << boxes.Texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(CurLoginInfo.loginFlag);
  EXPECT_EQ(entered_, 1);
  EXPECT_EQ(login->result(), int(QDialog::Accepted));
  EXPECT_FALSE(login->isVisible());
  EXPECT_EQ(CurUserInfo.RealName, QStringLiteral("王老师"));
  EXPECT_EQ(RememberedAccounts(), QStringList{QStringLiteral("teacher01")});
  ASSERT_EQ(login->Userinfos.size(), 1);
  EXPECT_EQ(login->Userinfos.first().sPassword, Password());
  EXPECT_TRUE(login->Userinfos.first().Remember);
  ResApi.loginout();
}

// A stand-in of its own, so that the sign-out it sees is the cancel's.
class LoginCancelTest : public ShellWindowsTest {};

TEST_F(LoginCancelTest, CancelDuringTheSignInSlidesBackAndClosesTheServerSession) {
  // The sign-in request waits on the server; the cancel is clicked while it waits and the key that
  // comes back afterwards is signed out again.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/UserPortal/User/Login"), QStringLiteral("delay"), 2000));
  TBoxes boxes;
  TfrmLogin* login = ShowLogin();
  login->cbb_UserAccount->setText(QStringLiteral("teacher01"));
  login->edt_UserPassword->setText(Password());
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (login->btn_CancelLogin->isHidden()) return;
    poll.stop();
    login->btn_CancelLogin->click();
  });
  poll.start(10);
  login->btn_Login->click();
  EXPECT_TRUE(boxes.calls.isEmpty()) << boxes.Texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(login->CancelLogin);
  EXPECT_TRUE(LoginCancelFlag);
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_EQ(entered_, 0);
  EXPECT_TRUE(login->isVisible());
  EXPECT_EQ(login->Notebook_Login->currentWidget(), login->Page_Login);
  EXPECT_FALSE(login->btn_Login->isHidden());
  EXPECT_TRUE(login->btn_CancelLogin->isHidden());
  EXPECT_TRUE(ResApi.LoginKey.isEmpty());
  EXPECT_TRUE(standin().LastRequest(QStringLiteral("/UserPortal/User/Logout")).value("Seen", false));
  // The sequence stopped right after the sign-in call: no question request went out.
  for (const char* path : {"/UserPortal/User/QueryAllConfirmingQuestion",
                           "/UserPortal/User/QueryUserConfirmingQuestion", "/RuvAPI/RuvUser/GetRuvUserInfo"})
    EXPECT_FALSE(standin().LastRequest(QLatin1String(path)).value("Seen", true)) << path;
}

TEST_F(LoginWindowTest, CheckBoxesFollowEachOther) {
  TfrmLogin* login = ShowLogin();
  login->chk_AutoLogin->setChecked(true);
  EXPECT_TRUE(login->chk_KeepPassword->isChecked());
  login->chk_KeepPassword->setChecked(false);
  EXPECT_FALSE(login->chk_AutoLogin->isChecked());
}

TEST_F(LoginWindowTest, RememberedAccountsFillCompleteAndDelete) {
  Remember(QStringLiteral("teacher01"), QStringLiteral("p-one"), true, false);
  Remember(QStringLiteral("zhang.san"), QString(), false, false);
  TBoxes boxes;
  TfrmLogin* login = ShowLogin();
  // The newest account fills the boxes; the list holds the newest first.
  EXPECT_EQ(login->cbb_UserAccount->text(), QStringLiteral("zhang.san"));
  ASSERT_EQ(login->lst_UserAccount->count(), 2);
  EXPECT_EQ(login->lst_UserAccount->item(0)->text(), QStringLiteral("zhang.san"));

  // Typing the start of an account in another case completes it as the list writes it.
  login->cbb_UserAccount->clear();
  login->cbb_UserAccount->setFocus();
  QTest::keyClicks(login->cbb_UserAccount, QStringLiteral("TEA"));
  EXPECT_EQ(login->cbb_UserAccount->text(), QStringLiteral("teacher01"));
  EXPECT_EQ(login->cbb_UserAccount->selectedText(), QStringLiteral("cher01"));
  EXPECT_EQ(login->edt_UserPassword->text(), QStringLiteral("p-one"));
  EXPECT_TRUE(login->chk_KeepPassword->isChecked());

  // An account that is not listed clears the password and the flags.
  login->cbb_UserAccount->setText(QStringLiteral("nobody"));
  EXPECT_TRUE(login->edt_UserPassword->text().isEmpty());
  EXPECT_FALSE(login->chk_KeepPassword->isChecked());

  // Deleting the account in the box: asked first, then the row, the boxes and the flags go.
  login->cbb_UserAccount->setText(QStringLiteral("teacher01"));
  login->btn_AccountDrop->click();
  ASSERT_TRUE(login->lst_UserAccount->isVisible());
  ASSERT_EQ(login->lst_UserAccount->currentItem()->text(), QStringLiteral("teacher01"));
  EXPECT_TRUE(login->img_DeleteUserAccount->isVisible());
  boxes.answers = {{QMessageBox::Cancel, {}}};
  login->img_DeleteUserAccount->click();
  EXPECT_EQ(RememberedAccounts().size(), 2);
  boxes.calls.clear();
  login->btn_AccountDrop->click();
  login->img_DeleteUserAccount->click();
  ASSERT_EQ(boxes.Texts(), QStringList{kAskDelete});
  EXPECT_EQ(RememberedAccounts(), QStringList{QStringLiteral("zhang.san")});
  EXPECT_FALSE(login->lst_UserAccount->isVisible());
  EXPECT_EQ(login->lst_UserAccount->count(), 1);
  EXPECT_TRUE(login->cbb_UserAccount->text().isEmpty());
  EXPECT_TRUE(login->edt_UserPassword->text().isEmpty());
  EXPECT_FALSE(login->chk_KeepPassword->isChecked());
}

TEST_F(LoginWindowTest, AutomaticSignInOnlyOnTheFirstShowing) {
  Remember(QStringLiteral("teacher01"), Password(), true, true);
  TBoxes boxes;
  TfrmLogin* login = ShowLogin();
  ASSERT_TRUE(WaitFor([&] { return entered_ == 1; }));
  EXPECT_TRUE(CurLoginInfo.loginFlag);
  EXPECT_FALSE(login->isVisible());

  // Shown again (as after a logout): the boxes are filled, nothing signs in by itself.
  CurLoginInfo.loginFlag = false;
  ResApi.loginout();
  login->show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(entered_, 1);
  EXPECT_EQ(login->cbb_UserAccount->text(), QStringLiteral("teacher01"));
  EXPECT_EQ(login->edt_UserPassword->text(), Password());
  EXPECT_TRUE(login->chk_AutoLogin->isChecked());
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(LoginWindowTest, SingleSignOnStartsAtOnceWithTheParameterAccount) {
  frmMain = new TfrmMain({SingleSignOnParam()});
  ASSERT_TRUE(frmMain->StartupOk());
  ASSERT_TRUE(SingleSignOn);
  EXPECT_EQ(ParamAccount, QStringLiteral("teacher01"));

  TBoxes boxes;
  TfrmLogin* login = ShowLogin();
  EXPECT_EQ(login->cbb_UserAccount->text(), QStringLiteral("teacher01"));
  EXPECT_TRUE(login->edt_UserPassword->text().isEmpty());
  ASSERT_TRUE(WaitFor([&] { return entered_ == 1; }))
      << boxes.Texts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(CurLoginInfo.loginFlag);
  EXPECT_EQ(CurUserInfo.RealName, QStringLiteral("王老师"));
  const qjson::Json seen = standin().LastRequest(QStringLiteral("/UserPortal/User/QueryUserInfo"));
  EXPECT_TRUE(qjson::Bool(seen, "HasCredential"));
  EXPECT_FALSE(qjson::Bool(seen, "HasIdentity"));
}

TEST_F(LoginWindowTest, FailedSignInRepliesShowWhatWentWrong) {
  const QString login = QStringLiteral("/UserPortal/User/Login");
  const QString badReply = QStringLiteral("服务器返回的数据无法识别。");
  // A reply too short to hold its length word reads as a broken connection, as every request does;
  // a reply of no bytes came back and said nothing, and a refusal shows the server's own words.
  const QString timeOut = QStringLiteral("连接服务器超时。");
  const std::pair<const char*, QString> cases[] = {{"garbage", badReply},
                                                   {"overlong", badReply},
                                                   {"badtag", badReply},
                                                   {"empty", badReply},
                                                   {"envelope", QStringLiteral("测试故障：服务器处理失败。")},
                                                   {"short", timeOut},
                                                   {"negative", timeOut}};
  for (const auto& [kind, text] : cases) {
    ASSERT_TRUE(standin().SetFault(login, QString::fromLatin1(kind)));
    TBoxes boxes;
    TfrmLogin* w = ShowLogin();
    w->cbb_UserAccount->setText(QStringLiteral("teacher01"));
    w->edt_UserPassword->setText(Password());
    w->btn_Login->click();
    EXPECT_FALSE(CurLoginInfo.loginFlag) << kind;
    EXPECT_EQ(boxes.Texts(), QStringList{text}) << kind;
    delete frmLogin.data();
  }
  standin().ClearFaults();
}

TEST_F(LoginWindowTest, SingleSignOnEndsWhenItsSessionSignsOut) {
  const QString param = SingleSignOnParam();
  frmMain = new TfrmMain({param});
  ASSERT_TRUE(SingleSignOn);
  TBoxes boxes;
  ShowLogin();
  ASSERT_TRUE(WaitFor([&] { return entered_ == 1; }))
      << boxes.Texts().join(QStringLiteral(" | ")).toStdString();
  const qint64 id = CurUserInfo.ID;
  TUserInfo info;
  QString error;
  ASSERT_TRUE(ResApi.QueryUserInfo(id, info, error));

  // Signing out ends the grant: the bare "Credential" of that user acts as nobody any more, and
  // the same parameter given again does not sign in.
  ResApi.loginout();
  EXPECT_FALSE(ResApi.QueryUserInfo(id, info, error));
  CurLoginInfo = TLoginInfo();  // the program's shutdown is not what this test looks at
  delete frmMain.data();
  delete frmLogin.data();
  frmMain = new TfrmMain({param});
  ASSERT_TRUE(SingleSignOn);
  ShowLogin();
  ASSERT_TRUE(WaitFor([&] { return !boxes.calls.isEmpty() || entered_ == 2; }));
  EXPECT_EQ(entered_, 1);
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  SingleSignOn = false;
}

}  // namespace
}  // namespace shelltest
