// Main of every test program: private XDG folders and temporary folder, then a QApplication
// on the offscreen platform so that GUI tests drive real windows without a screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "TestEnv.h"

namespace qovtest {
void SetEnvRoot(const QString& root);
}

int main(int argc, char** argv) {
  QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qovtest-XXXXXX"));
  if (!root.isValid()) return 2;
  const QString r = root.path();
  for (const char* sub : {"runtime", "data", "config", "cache", "tmp"}) QDir().mkpath(r + "/" + sub);
  QFile::setPermissions(r + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", (r + "/runtime").toUtf8());
  qputenv("XDG_DATA_HOME", (r + "/data").toUtf8());
  qputenv("XDG_CONFIG_HOME", (r + "/config").toUtf8());
  qputenv("XDG_CACHE_HOME", (r + "/cache").toUtf8());
  qputenv("TMPDIR", (r + "/tmp").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  qovtest::SetEnvRoot(r);

  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
