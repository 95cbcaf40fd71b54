#pragma once
// One stand-in per suite; each test signs in as the account it names (teacher01 by default).
#include <gtest/gtest.h>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"

namespace lessonbase_test {

// Records with only the fields a case cares about.
inline rUser Account(const QString& name, const QString& password) {
  rUser u;
  u.UserName = name;
  u.Password = password;
  return u;
}

inline rTeacherInfo TeacherPair(qint64 teacher, qint64 subject, qint64 grade) {
  rTeacherInfo t;
  t.TeacherID = teacher;
  t.SubjectID = subject;
  t.GradeID = grade;
  t.SubjectName = QStringLiteral("not sent");
  return t;
}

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
  // The plain request body that the stand-in last received on path.
  QString Sent(const QString& path) { return qjson::Text(standin().LastRequest(path), "Plain"); }
};

}  // namespace lessonbase_test
