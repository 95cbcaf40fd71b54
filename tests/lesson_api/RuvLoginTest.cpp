// The lesson-preparation client's own sign-in against the stand-in's user portal.
#include <gtest/gtest.h>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf_Ruv.h"

namespace {

using qovtest::StandinTest;

class RuvLoginTest : public StandinTest {};

TEST_F(RuvLoginTest, SignsInAndRefusesWrongAnswers) {
  const QString right = EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey);
  struct Case {
    const char* what;
    QString name, pwd;
    const char* fault;
    bool ok;
    QString error;
  };
  const Case cases[] = {
      {"right password", "school01", right, "", true, "unchanged"},
      {"wrong password", "school01", "00", "", false, UApiIntf_Ruv::kLoginFailedMessage},
      {"unknown account", "nobody", right, "", false, UApiIntf_Ruv::kLoginFailedMessage},
      {"empty reply", "school01", right, "badtag", false, "unchanged"},
  };
  SingleSignOn = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin().SetFault("/UserPortal/User/Login", c.fault);
    CurUserInfo = TUserInfo();
    // Six characters, so the length check of 36 below passes only if the login stored an ID of its
    // own.
    RuvApi.SetLoginID("before");
    QString error = "unchanged";
    EXPECT_EQ(RuvApi.login(c.name, c.pwd, error), c.ok);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(CurUserInfo.Name, c.ok ? c.name : QString());
    if (c.ok) {
      EXPECT_EQ(RuvApi.LoginID().size(), 36);
      EXPECT_EQ(CurUserInfo.Department.Name, QStringLiteral("青山区实验中学"));
    }
  }
  // The last row sent this request; the "Ruv:" prefix is added by login, not by the caller.
  EXPECT_EQ(qjson::Text(standin().LastRequest("/UserPortal/User/Login"), "Plain"),
            QStringLiteral("{\"name\":\"Ruv:school01\",\"pwd\":\"%1\"}").arg(right));
}

}  // namespace
