// Replays a fuzz target's committed inputs (its seeds and the crashes kept as regressions) in
// every build, clang or not: each must run to its end. QOV_FUZZ_CORPUS is the folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzReplay, EveryCommittedInputRunsCleanly) {
  const QDir dir(QStringLiteral(QOV_FUZZ_CORPUS));
  const QStringList files = dir.entryList(QDir::Files);
  ASSERT_FALSE(files.isEmpty()) << QOV_FUZZ_CORPUS;
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0)
        << name.toStdString();
  }
}

}  // namespace
