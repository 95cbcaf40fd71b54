// Replays the fuzz regressions of tests/data/foundation in every build, clang or not.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestEnv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzRegressions, EveryStoredInputRunsCleanly) {
  // QOV_FUZZ_CORPUS is a string literal set at build time; it should name the inputs of the fuzz
  // target linked into this program.
  const QDir dir(qovtest::DataDir() + QStringLiteral("/foundation/") + QStringLiteral(QOV_FUZZ_CORPUS));
  const QStringList files = dir.entryList(QDir::Files);
  // A wrong or missing folder also lists no files, and without this check the loop would pass
  // having run nothing.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()), 0)
        << name.toStdString();
  }
}

}  // namespace
