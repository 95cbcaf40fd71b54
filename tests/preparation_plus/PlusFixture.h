#pragma once
// A signed-in teacher whose file transfers go to the stand-in's file server, with the viewers
// prepared before the application starts.
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "PrepFixture.h"
#include "TestEnv.h"
#include "ViewerStartup.h"
#include "iniconfig.h"

namespace plustest {

inline const bool kViewersPrepared = [] {
  PrepareViewersBeforeApplication();
  return true;
}();

class PlusTest : public preptest::PrepTest {
 protected:
  void SetUp() override {
    PrepTest::SetUp();
    options_ = std::make_unique<TIniOptions>(qovtest::EnvRoot() + "/prog/");
    options_->iSvrIP = "127.0.0.1";
    options_->iSvrPort = standin().FilePort();
    IniOptions = options_.get();
  }
  void TearDown() override {
    PrepTest::TearDown();
    IniOptions = nullptr;
  }
  // A task window made as the task list makes it for a running task of the teacher's own: without
  // a parent; exec() shows it modally.
  static TfrmPreTaskInfo* NewRunningInfo() {
    frmPreTaskInfo = new TfrmPreTaskInfo;
    TfrmPreTaskInfo* w = frmPreTaskInfo;
    w->lblTaskState->setText(QStringLiteral("任务进展状态：进行中"));
    w->btnExportPacks->hide();
    w->btnLoadPacks->hide();
    w->OptState = sNormal;
    w->CurrentTaskID = 1001;
    return w;
  }

  std::unique_ptr<TIniOptions> options_;
};

}  // namespace plustest
