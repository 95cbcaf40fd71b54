// Replays the stored-state fuzz corpus (and its kept crashes) through the loader in the normal build.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "LumenoLib_TLB.h"
#include "TestEnv.h"

TEST(ControlStateCorpus, EveryInputLoadsOrIsRefusedAndValidOnesRoundTrip) {
  const QDir dir(qovtest::DataDir() + "/fuzz/fuzz_control_state");
  const QStringList files = dir.entryList(QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    std::uint32_t cx = 0, cy = 0;
    const HRESULT hr = LoadControlState(bytes, &cx, &cy);
    if (bytes.size() < 12) {
      EXPECT_EQ(hr, E_FAIL) << name.toStdString();
    }
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(SaveControlState(cx, cy).mid(4), bytes.mid(4, 8)) << name.toStdString();
    }
  }
}
