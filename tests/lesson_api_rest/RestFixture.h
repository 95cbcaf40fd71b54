#pragma once
// One stand-in per suite; each test signs in as the account it names (teacher01 by default) and
// reads what the stand-in last received.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"

namespace lessonrest_test {

// Demo accounts of the stand-in.
inline constexpr qint64 kTeacher01 = 101, kTeacher02 = 102, kSchoolReviewer = 201, kCountyReviewer = 301,
                        kCityReviewer = 401;

class SignedInTest : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SignIn("teacher01");
  }
  void TearDown() override {
    ResApi.loginout();
    StandinTest::TearDown();
  }
  void SignIn(const QString& account) {
    ResApi.loginout();
    SingleSignOn = false;
    QString error;
    ASSERT_TRUE(ResApi.login(
        account, EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey), error))
        << account.toStdString() << ": " << error.toStdString();
  }
  // The plain request body that the stand-in last received on a path below /RuvAPI/.
  QString Sent(const QString& path) {
    return qjson::Text(standin().LastRequest(QStringLiteral("/RuvAPI/") + path), "Plain");
  }
};

template <class L>
std::vector<qint64> IdsOf(const L& list) {
  std::vector<qint64> ids;
  for (const auto& e : list) ids.push_back(e.ID);
  std::sort(ids.begin(), ids.end());
  return ids;
}

inline std::string S(const QString& s) {
  return s.toStdString();
}

}  // namespace lessonrest_test
