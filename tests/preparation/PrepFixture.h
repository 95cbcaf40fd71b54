#pragma once
// A teacher signed in against the stand-in with the dictionaries, lesson types and system
// parameters loaded, every box recorded through the message-box hook, and the lesson-preparation
// windows freed after each test.
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "HomeFixture.h"
#include "UnitFileUploading.h"
#include "UnitPreForms.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitPreTaskInfoPlus.h"
#include "iniconfig.h"

namespace preptest {

using hometest::S;

class PrepTest : public hometest::SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    LoadLessonTypeList(QString());
    LoadSystemParamList();
  }
  void TearDown() override {
    delete frmPreTaskInfo.data();
    frmPreTaskInfo.clear();
    delete frmPreTask.data();
    frmPreTask.clear();
    // A save left running by a window that closed ends with its test, never in the next one.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmFileUploading*>(w)) delete w;
    SignedInTest::TearDown();
  }
  // The options the file transfers read point at the stand-in's file server; where no options
  // were read yet, they are made in folder.
  void UseStandinFileServer(const QString& folder) {
    if (!IniOptions) IniOptions = new TIniOptions(folder + QLatin1Char('/'));
    IniOptions->iSvrIP = QStringLiteral("127.0.0.1");
    IniOptions->iSvrPort = standin().FilePort();
  }
  void SignInAs(const QString& account) {
    SignIn(account);
    LoadLessonTypeList(QString());
    LoadSystemParamList();
  }

  // The task window as an opener leaves it, shown without its modal loop.
  TfrmPreTaskInfo* OpenInfo(qint64 taskID, const QString& state, FormOptState opt) {
    if (!frmPreTaskInfo) frmPreTaskInfo = new TfrmPreTaskInfo;
    frmPreTaskInfo->lblTaskState->setText(state);
    frmPreTaskInfo->btnExportPacks->hide();
    frmPreTaskInfo->btnLoadPacks->hide();
    frmPreTaskInfo->OptState = opt;
    frmPreTaskInfo->CurrentTaskID = taskID;
    frmPreTaskInfo->show();
    return frmPreTaskInfo;
  }
  void CloseInfo() {
    delete frmPreTaskInfo.data();
    frmPreTaskInfo.clear();
  }
  // The server's switch, set by the administrator.
  void SetServerParam(const QString& name, const QString& value) {
    SignIn(QStringLiteral("admin01"));
    QString error;
    lSystemParam list;
    ASSERT_TRUE(RuvApi.GetSystemParamList(list, error)) << S(error);
    for (rSystemParam& p : list)
      if (p.Param == name) p.Value = value;
    ASSERT_TRUE(RuvApi.UpdateSystemParam(list, error)) << S(error);
    SignInAs(QStringLiteral("teacher01"));
  }
  QStringList BoxTexts() const { return boxes_->Texts(); }
  // A task of the signed-in teacher in grade 7 mathematics; finished, it is one of his packages.
  static qint64 NewTask(const QString& name, bool finished = false) {
    rTask t;
    t.PreparingName = name;
    t.ResourceKind = 1;
    t.Subject = 2;
    t.Grade = 7;
    QString error;
    const qint64 id = RuvApi.CreateTaskPackage(t, error);
    EXPECT_GT(id, 0) << S(error);
    if (finished) {
      EXPECT_TRUE(RuvApi.UpdateTaskState(id, 1, error)) << S(error);
    }
    return id;
  }
};

// Runs act once ready() holds, from the event loop (a modal window's loop, for example); the
// window's own web calls wait in nested loops, so a single shot could come too early.
// A task made from package template 2, whose plan was never saved; its ID (a failure is the test's).
inline qint64 TemplateTask(const QString& name) {
  rTask t;
  t.PreparingName = name;
  t.ResourceKind = 1;
  t.TemplateID = 2;
  QString error;
  const qint64 id = RuvApi.CreateTaskByTemplate(t, error);
  EXPECT_GT(id, 0) << S(error);
  return id;
}

// The task window as the task list opens it for a task in preparation, with packing hidden; the
// caller runs it (exec) and frees it through frmPreTaskInfo.
inline TfrmPreTaskInfo* NewTaskWindow(qint64 task) {
  frmPreTaskInfo = new TfrmPreTaskInfo;
  TfrmPreTaskInfo* w = frmPreTaskInfo;
  w->lblTaskState->setText(TfrmPreTaskInfo::kStateRunning);
  w->btnExportPacks->hide();
  w->btnLoadPacks->hide();
  w->OptState = sNormal;
  w->CurrentTaskID = task;
  return w;
}

inline void WhenReady(std::function<bool()> ready, std::function<void()> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, ready, act] {
    if (!ready()) return;
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start(10);
}

inline QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->child(i)->text(0) == text) return parent->child(i);
  return nullptr;
}

}  // namespace preptest
