#pragma once
// The program's state for window tests, as the program block builds it, over a private copy of
// the program folder and the real stand-in: AppDir, the configuration, the local database.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "CommonIntf.h"
#include "QovTransport.h"
#include "QuorinCryptUit.h"
#include "ShellTestSupport.h"
#include "StandinFixture.h"
#include "TestEnv.h"
#include "UApiIntf.h"
#include "iniconfig.h"
#include "uDataModule.h"
#include "uLogin.h"
#include "uPicButton.h"
#include "uShellGlobals.h"
#include "uStartupParam.h"
#include "unitMain.h"

namespace shelltest {

class ShellWindowsTest : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    dir_ = CopyProgramFolder(false);
    AppDir = AppPath = dir_;
    IniOptions = new TIniOptions(dir_);
    DataModuleMain = new TDataModuleMain(nullptr, false);
    DataModuleMain->AppDir = dir_;
    DataModuleMain->Password = ProgramKeys().DbPassword;
    ASSERT_TRUE(DataModuleMain->ConnectDataBase());
    // The program folder's database may remember accounts of a demo run.
    DataModuleMain->ExecuteSQL(QStringLiteral("delete from LoginList"));
    CurLoginInfo = TLoginInfo();
    CurUserInfo = TUserInfo();
    SingleSignOn = false;
    ResApi.LoginKey.clear();
    terminated_ = entered_ = 0;
    ShellTerminate = [this] { ++terminated_; };
    TfrmLogin::EnterSystemHook = [this] {
      ++entered_;
      if (frmMain) frmMain->show();
    };
    SetShellUserPower(QStringLiteral("1000"));
  }

  void TearDown() override {
    delete frmMain.data();
    delete frmLogin.data();
    TfrmLogin::EnterSystemHook = nullptr;
    delete DataModuleMain;
    DataModuleMain = nullptr;
    delete IniOptions;
    IniOptions = nullptr;
    StandinTest::TearDown();
  }

  // A start-up parameter for the stand-in (optionally with a signed-on user ID).
  QString Param(const QString& userId = QStringLiteral(" ")) const {
    QStringList f(11, QStringLiteral(" "));
    f[3] = userId;
    f[7] = QStringLiteral("http://127.0.0.1");
    f[8] = QString::number(standin().HttpPort());
    f[9] = QStringLiteral("127.0.0.1");
    f[10] = QString::number(standin().FilePort());
    return uStartupParam::MakeStartupParam(f, QovKeys().StartupKey);
  }

  QString Password() const { return standin().Keys().InitialPassword; }

  // One remembered account, as the login window stores it.
  void Remember(const QString& account, const QString& password, bool keep, bool autoLogin) {
    DataModuleMain->ExecuteSQL(
        QStringLiteral("insert into LoginList (UserAccount, UserPassword, KeepPassword, AutoLogin, UserIcon) "
                       "values (:a, :p, :k, :l, '')"),
        {{QStringLiteral("a"), EncryptStr(account, QovKeys().AccountKey)},
         {QStringLiteral("p"), EncryptStr(password)},
         {QStringLiteral("k"), keep ? 1 : 0},
         {QStringLiteral("l"), autoLogin ? 1 : 0}});
  }

  QStringList RememberedAccounts() {
    QStringList names;
    TQuery q;
    DataModuleMain->QuerySQL(q, QStringLiteral("select UserAccount from LoginList order by ID desc"));
    for (; !q.Eof(); q.Next()) names.append(DecryptStr(q.Fields(0).AsString(), QovKeys().AccountKey));
    return names;
  }

  TfrmLogin* ShowLogin() {
    frmLogin = new TfrmLogin;
    frmLogin->show();
    return frmLogin;
  }

  // Signs teacher01 in through the login window and shows the main window.
  void SignIn() {
    frmMain = new TfrmMain({Param()});
    ASSERT_TRUE(frmMain->StartupOk());
    TfrmLogin* login = ShowLogin();
    login->cbb_UserAccount->setText(QStringLiteral("teacher01"));
    login->edt_UserPassword->setText(Password());
    login->chk_KeepPassword->setChecked(true);
    login->btn_Login->click();
    ASSERT_TRUE(CurLoginInfo.loginFlag);
    ASSERT_TRUE(frmMain->isVisible());
  }

  QString dir_;
  int terminated_ = 0;
  int entered_ = 0;
};

}  // namespace shelltest
