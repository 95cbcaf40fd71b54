#pragma once
// A teacher signed in against the suite's stand-in as the post-login sequence leaves the program
// (user records, dictionaries) over the suite's own local database; every box is recorded and
// answered through the message-box hook.
#include <gtest/gtest.h>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "QovJson.h"
#include "QovTransport.h"
#include "QuorinCryptUit.h"
#include "ShellTestSupport.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"

namespace hometest {

inline std::string S(const QString& s) {
  return s.toStdString();
}

class SignedInTest : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    boxes_ = std::make_unique<shelltest::TBoxes>();
    SignIn("teacher01");
  }
  void TearDown() override {
    boxes_.reset();
    ResApi.loginout();
    SingleSignOn = false;
    StandinTest::TearDown();
  }

  void SignIn(const QString& account, const QString& password = QString()) {
    ResApi.loginout();
    SingleSignOn = false;
    const QString pwd = password.isEmpty() ? standin().Keys().InitialPassword : password;
    QString error;
    CurUserInfo = TUserInfo();
    ASSERT_TRUE(ResApi.login(account, EncryptStr(pwd), error)) << S(error);
    CurLoginInfo.UserName = account;
    CurLoginInfo.loginFlag = true;
    CurUserInfo.Password = EncryptStr(pwd);
    CurUserInfo.KeepPasswod = true;
    CurRuvUser = rUser();
    ASSERT_TRUE(RuvApi.GetRuvUserInfo(CurUserInfo.ID, CurRuvUser, error)) << S(error);
    DownloadSubjectList(SubjectList, true);
    DownloadGradeList(GradeList, true);
    LoadBaseData();
    DownloadTeacherInfoList(CurUserInfo.ID, CurRuvUser.TeacherList, true);
  }

  // The plain body the stand-in last received on a path; an empty object when it saw none.
  qjson::Json Sent(const QString& path) {
    const qjson::Json last = standin().LastRequest(path);
    if (!qjson::Bool(last, "Seen")) return qjson::Json::object();
    qjson::Json body = qjson::Json::object();
    qjson::ParseObject(qjson::Text(last, "Plain"), body);
    return body;
  }
  bool Seen(const QString& path) { return qjson::Bool(standin().LastRequest(path), "Seen"); }

  std::unique_ptr<shelltest::TBoxes> boxes_;
};

}  // namespace hometest
