#pragma once
// The lesson-plan editor's tests share this: a signed-in teacher whose transfers go to the
// stand-in's file server, the editor's actions made as the main window makes them, and every file
// dialog noted and answered by LocalSaveAnswer. The transfer window's timings and the server's
// faults go back to their defaults after each test.
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCursor>

#include "PrepFixture.h"
#include "TRvEditor.h"
#include "UnitFileUploading.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "dmActionsAlpha.h"
#include "uEntity.h"
#include "uFileDialog.h"

namespace lessontest {

class LessonPlanTest : public preptest::PrepTest {
 protected:
  void SetUp() override {
    setUp_ = true;
    PrepTest::SetUp();
    UseStandinFileServer(work_.path());
    actions_ = new TrvActionsResource;
    ConfigureLessonActions(actions_);
    SetFileDialogHook([this](const TFileDialogCall& c) {
      dialogs_ << c.Caption;
      return LocalSaveAnswer();
    });
  }
  void TearDown() override {
    // A test that skipped before its set-up has nothing to undo.
    if (!setUp_) return;
    TfrmFileUploading::DefaultTickMs = 1000;
    TfrmFileUploading::DefaultStallLimitMs = 3000;
    TransTimingsForTest() = TransTimings();
    standin().SetFileFault(QString());
    delete frmFileUploading.data();
    PrepTest::TearDown();
    SetFileDialogHook({});
    delete actions_;
  }
  // Where the local save goes when it is offered: by default nowhere (the dialog is cancelled).
  virtual QString LocalSaveAnswer() { return QString(); }

  static void Type(TfrmPreTaskInfoLesson_new* e, const QString& text) {
    QTextCursor c(e->RichViewEdit1->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
  }

  QTemporaryDir work_;
  TrvActionsResource* actions_ = nullptr;
  QStringList dialogs_;

 private:
  bool setUp_ = false;
};

}  // namespace lessontest
