#pragma once
// A signed-in teacher against the real stand-in, and the two views a test of an operation needs:
// the request body the server received and the rows the local cache holds.
#include <gtest/gtest.h>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "uDataModule.h"

namespace opstest {

class OpsTest : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SingleSignOn = false;
    SignIn("teacher01");
  }
  void TearDown() override {
    if (!ResApi.LoginKey.isEmpty()) ResApi.loginout();
    StandinTest::TearDown();
  }
  void SignIn(const QString& name) {
    if (!ResApi.LoginKey.isEmpty()) ResApi.loginout();
    QString error;
    const QString pwd = EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey);
    ASSERT_TRUE(ResApi.login(name, pwd, error)) << error.toStdString();
    CurLoginInfo.UserName = name;
  }
  // The deciphered request text of the last call to path ("/TirvAPI/..." or "/UserPortal/...").
  static QString Plain(const QString& path) { return qjson::Text(standin().LastRequest(path), "Plain"); }
  static bool Seen(const QString& path) { return qjson::Bool(standin().LastRequest(path), "Seen"); }
  // One number from the local database.
  static qint64 CacheCount(const QString& sql, const TSqlParams& params = {}) {
    if (!DataModuleMain) return -1;
    TQuery q;
    DataModuleMain->QuerySQL(q, sql, params);
    return q.Eof() ? -1 : q.Fields(0).AsLargeInt();
  }
};

}  // namespace opstest
