#pragma once
// What the upload tests share: teacher01 signed in to the real stand-in's resource side, with the
// local database's upload queue empty and the root of the teacher's space as the target folder;
// for the upload manager in the test program, also the options that point its transfers at the
// stand-in's file server and every box it shows noted.
#include <gtest/gtest.h>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QObject>
#include <QStringList>

#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TestEnv.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "uDataModule.h"

namespace uploadtest {

class TeacherUploadTest : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SignInAndEmptyTheQueue();
  }
  void TearDown() override {
    if (!ResApi.LoginKey.isEmpty()) ResApi.loginout();
    StandinTest::TearDown();
  }
  void SignInAndEmptyTheQueue() {
    SingleSignOn = false;
    QString error;
    const QString pwd = EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey);
    ASSERT_TRUE(ResApi.login("teacher01", pwd, error)) << error.toStdString();
    CurLoginInfo.UserName = "teacher01";
    // What an earlier test queued, and the trigger one of them left to refuse requests.
    DataModuleMain->ExecuteSQL("delete from UploadTask", {});
    DataModuleMain->ExecuteSQL("delete from UploadRequest", {});
    DataModuleMain->ExecuteSQL("delete from UploadTaskTarget", {});
    DataModuleMain->ExecuteSQL("drop trigger if exists NoUploadRequest", {});
    TDirInfo root;
    ResApi.QueryDirectoryInfo(root, SPACETYPE);
    folder_ = root.DirID;
  }
  // The test's own folder for the files it uploads: name below the test root.
  void MakeWork(const QString& name) {
    work_ = qovtest::EnvRoot() + "/" + name;
    ASSERT_TRUE(QDir().mkpath(work_));
  }
  // A file of the test's folder holding data; its path.
  QString WriteFile(const QString& name, const QByteArray& data) {
    QFile f(work_ + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return f.fileName();
  }

  qint64 folder_ = 0;
  QString work_;
};

class UploadManagerTest : public TeacherUploadTest {
 protected:
  static void SetUpTestSuite() {
    StandinTest::SetUpTestSuite();
    ini_ = new TIniOptions(qovtest::EnvRoot() + "/ini/");
  }
  static void TearDownTestSuite() {
    delete ini_;
    ini_ = nullptr;
    IniOptions = nullptr;
    StandinTest::TearDownTestSuite();
  }
  void SetUp() override {
    StandinTest::SetUp();
    IniOptions = ini_;
    ini_->iSvrIP = "127.0.0.1";
    ini_->iSvrPort = standin().FilePort();
    SignInAndEmptyTheQueue();
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes_.append(call.Text);
      asked_.append(call.Text + "@" + call.Caption);
      return DefaultMsgBoxAnswer(call);
    });
  }
  void TearDown() override {
    SetMsgBoxHook({});
    TeacherUploadTest::TearDown();
  }

  inline static TIniOptions* ini_ = nullptr;
  QStringList boxes_;
  QStringList asked_;  // every box as text@caption
};

// The window that queued uploads: what their completions told it.
struct Catcher : QObject {
  QStringList payloads;
  QList<qint64> ids;
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_DONE) return QObject::event(e);
    payloads.append(static_cast<TTransferDoneEvent*>(e)->payload);
    ids.append(static_cast<TTransferDoneEvent*>(e)->sourceId);
    return true;
  }
};

}  // namespace uploadtest
