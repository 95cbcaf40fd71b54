#pragma once
// One stand-in and one local database per suite, signed in as admin01; every box goes through
// the message-box layer's hook into a list, answered by the test (OK and the input dialog's
// preset value unless it says otherwise).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctionsUi.h"
#include "UnitRefDataCommon.h"
#include "uDataModule.h"

namespace refdata_test {

struct TBox {
  TMsgBoxKind Kind;
  QString Text;
};

class RefDataTest : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SignIn("admin01");
    LoginCancelFlag = false;
    boxes.clear();
    answers.clear();
    inputs.clear();
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append({call.Kind, call.Text});
      TMsgBoxAnswer a = DefaultMsgBoxAnswer(call);
      if (call.Kind == TMsgBoxKind::Input) {
        if (inputs.isEmpty()) {
          a.Button = QMessageBox::Cancel;
        } else {
          a.Value = inputs.takeFirst();
          a.Button = QMessageBox::Ok;
        }
      } else if (!answers.isEmpty()) {
        a.Button = answers.takeFirst();
      }
      return a;
    });
  }
  void TearDown() override {
    SetMsgBoxHook({});
    RefDataDialogHook = {};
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
  static void Exec(const QString& sql, const TSqlParams& params = {}) {
    DataModuleMain->ExecuteSQL(sql, params);
  }
  static int Count(const QString& sql, const TSqlParams& params = {}) {
    TQuery q;
    DataModuleMain->QuerySQL(q, sql, params);
    return q.Eof() ? -1 : q.Fields(0).AsInteger();
  }
  static QString Text(const QString& sql, const TSqlParams& params = {}) {
    TQuery q;
    DataModuleMain->QuerySQL(q, sql, params);
    return q.Eof() ? QString() : q.Fields(0).AsString();
  }
  // The plain JSON body the stand-in last received on "/RuvAPI/" + operation; empty when none.
  QJsonObject Sent(const QString& operation) {
    const QString plain = qjson::Text(standin().LastRequest(QStringLiteral("/RuvAPI/") + operation), "Plain");
    return QJsonDocument::fromJson(plain.toUtf8()).object();
  }
  bool Seen(const QString& operation) {
    return qjson::Bool(standin().LastRequest(QStringLiteral("/RuvAPI/") + operation), "Seen");
  }
  QStringList Texts() const {
    QStringList t;
    for (const TBox& b : boxes) t << b.Text;
    return t;
  }

  QList<TBox> boxes;
  QList<QMessageBox::StandardButton> answers;
  QStringList inputs;
};

}  // namespace refdata_test
