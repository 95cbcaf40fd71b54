#pragma once
// What the teaching window's tests share: the preview library registered per user in the test's
// private folders, and a signed-in teacher with the settings the window reads (the stand-in's file
// server, the tree's view style).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <dlfcn.h>

#include "CreateComponent.h"
#include "PrepFixture.h"
#include "TestEnv.h"
#include "UnitFileUploading.h"
#include "UnitTeaching.h"
#include "ViewerStartup.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"

namespace teachingtest {

// As the program does before its application object: shared GL contexts and the movie's scheme.
inline const bool kViewersPrepared = [] {
  PrepareViewersBeforeApplication();
  return true;
}();

inline constexpr qint64 kPackage = 3009;
inline constexpr int kConversionWaitMs = 120000;  // an upper bound for LibreOffice on a loaded machine

inline HRESULT InstallLumeno() {
  using DllInstallFn = HRESULT (*)(bool, const char16_t*);
  SetComponentFolder(qovtest::BinDir());
  void* lib = LoadComponentLibrary(qovtest::BinDir() + QStringLiteral("/libLumeno.so"));
  if (!lib) return E_FAIL;
  auto fn = reinterpret_cast<DllInstallFn>(dlsym(lib, "DllInstall"));
  return fn ? fn(true, u"user") : E_FAIL;
}

// Runs the teaching window modally, as the program opens it; boundMs only bounds a hang (the
// lesson is ended as failed).
inline void ExecLesson(TfrmTeaching* w, int boundMs = 6 * 60 * 1000) {
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, w, [w] {
    ADD_FAILURE() << "the lesson did not end";
    w->QDialog::reject();
  });
  guard.start(boundMs);
  w->exec();
}

class TeachingWindowTest : public preptest::PrepTest {
 protected:
  void SetUp() override {
    PrepTest::SetUp();
    UseStandinFileServer(work_.path());
    IniOptions->iContentViewStyle = 0;
    GetRuvUserConfig(*IniOptions, CurUserInfo.ID);
  }
  void TearDown() override {
    delete frmTeaching.data();
    frmTeaching.clear();
    delete frmFileUploading.data();
    standin().SetFileFault(QString());
    PrepTest::TearDown();
  }

  QTemporaryDir work_;
};

}  // namespace teachingtest
