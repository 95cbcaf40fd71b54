/*
 * Checks how the key file is written, loaded and refused. Most tests put a file under the test
 * environment's root, load it with LoadKeyFile and look at the result, the keys and the error
 * text, which is partly matched in Chinese. WriteRaw and Replace produce hand-made files from one
 * good sample, while WriteFreshKeyFile and the QovKeyGen tool produce random ones. Tests use
 * different file names, so they do not disturb each other.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "QovKeys.h"
#include "TestEnv.h"

namespace {

QString KeyPath(const char* name) {
  return qovtest::EnvRoot() + QStringLiteral("/") + QString::fromUtf8(name);
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void WriteRaw(const QString& path, const QByteArray& bytes) {
  // A file an earlier row left read-only is made anew: only root may write through its mode.
  QFile::remove(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  // The mode of a new file depends on the umask, and the loader refuses a file open to group or
  // others, so the mode is set outright.
  chmod(QFile::encodeName(path).constData(), 0600);
}

// Every value here is acceptable, so a row that changes one of them is refused for that value
// alone. DefaultKey has 64 characters and StartupKey 7.
const QByteArray kGood =
    "[Keys]\n"
    "DefaultKey=0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ:)\n"
    "StartupKey=Ab1!x?z\n"
    "AccountKey=QWERTY\n"
    "DbPassword=abc12345\n"
    "InitialPassword=123456\n";

// Copies the good sample with one value changed. A null value drops the whole line, while an empty
// but non-null one keeps it: "" for DbPassword leaves "DbPassword=", which is how the tests tell a
// missing key from an empty one.
QByteArray Replace(const char* key, const QByteArray& value) {
  QByteArray out;
  for (const QByteArray& line : kGood.split('\n')) {
    // The sample ends in a line feed, so the split yields an empty last piece that would add a
    // blank line.
    if (line.isEmpty()) continue;
    // The equals sign makes the whole key name match, not just the start of a longer one.
    if (line.startsWith(QByteArray(key) + '=')) {
      if (!value.isNull()) out += QByteArray(key) + '=' + value + '\n';
    } else {
      out += line + '\n';
    }
  }
  return out;
}

TEST(QovKeys, FreshFileIsPrivateAndLoads) {
  const QString path = KeyPath("fresh.ini");
  QString error;
  ASSERT_TRUE(WriteFreshKeyFile(path, error)) << error.toStdString();
  struct stat st;
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TQovKeys a;
  ASSERT_TRUE(LoadKeyFile(path, a, error)) << error.toStdString();
  EXPECT_EQ(a.DefaultKey.size(), 64);
  // Writes to the same path again, so this also checks that an existing file is replaced.
  ASSERT_TRUE(WriteFreshKeyFile(path, error));
  TQovKeys b;
  ASSERT_TRUE(LoadKeyFile(path, b, error));
  EXPECT_NE(a.DefaultKey, b.DefaultKey);  // random each time
  // Compared as one joined text: it is enough that one of the three differs, as a single short
  // value could repeat by chance.
  EXPECT_NE(a.StartupKey + a.AccountKey + a.DbPassword, b.StartupKey + b.AccountKey + b.DbPassword);
}

TEST(QovKeys, GoodFileLoadsEveryValue) {
  const QString path = KeyPath("good.ini");
  WriteRaw(path, kGood);
  TQovKeys keys;
  QString error;
  ASSERT_TRUE(LoadKeyFile(path, keys, error)) << error.toStdString();
  EXPECT_EQ(keys.StartupKey, QStringLiteral("Ab1!x?z"));
  EXPECT_EQ(keys.AccountKey, QStringLiteral("QWERTY"));
  EXPECT_EQ(keys.DbPassword, QStringLiteral("abc12345"));
  EXPECT_EQ(keys.InitialPassword, QStringLiteral("123456"));
}

// Each row names a text the error must contain, so a refusal for some other reason does not pass.
// The non-ASCII StartupKey has 7 characters, as many as the good one, and is written as split
// literals so that its digits do not join the last hex escape.
TEST(QovKeys, MalformedFilesAreClearErrors) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* mentions;
  } cases[] = {
      {"no section", "DefaultKey=x\n", "Keys"},
      {"missing key", Replace("AccountKey", QByteArray()), "缺少 AccountKey"},
      {"default key too short", Replace("DefaultKey", "short"), "DefaultKey"},
      {"startup key too long", Replace("StartupKey", "12345678"), "StartupKey"},
      {"account key lower case", Replace("AccountKey", "qwerty"), "AccountKey"},
      {"db password upper case", Replace("DbPassword", "ABC12345"), "DbPassword"},
      {"initial password letters", Replace("InitialPassword", "12345a"), "InitialPassword"},
      {"non-ascii key",
       Replace("StartupKey",
               "\xE4\xB8\xAD"
               "123456"),
       "StartupKey"},
      {"empty value", Replace("DbPassword", ""), "DbPassword 应为"},  // present, so not "missing"
  };
  for (const auto& c : cases) {
    const QString path = KeyPath("bad.ini");
    WriteRaw(path, c.bytes);
    TQovKeys keys;
    // A marker that must survive: a failed load may not leave half-read values in the caller's
    // keys.
    keys.DbPassword = QStringLiteral("unchanged");
    QString error;
    EXPECT_FALSE(LoadKeyFile(path, keys, error)) << c.name;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.mentions))) << c.name << ": " << error.toStdString();
    EXPECT_EQ(keys.DbPassword, QStringLiteral("unchanged")) << c.name;
  }
}

// In these rows a file loads only if group and others have no permission bits at all: 0700 is
// accepted, but 0610 is refused for the group's execute bit alone.
TEST(QovKeys, FileThatOthersMayReadOrChangeIsRefused) {
  const QString path = KeyPath("loose.ini");
  const struct {
    mode_t mode;
    bool loads;
  } cases[] = {{0600, true},  {0400, true},  {0644, false}, {0640, false}, {0660, false},
               {0604, false}, {0602, false}, {0620, false}, {0700, true},  {0610, false}};
  for (const auto& c : cases) {
    WriteRaw(path, kGood);
    // Must follow WriteRaw, which leaves the mode at 0600.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.mode), 0);
    TQovKeys keys;
    QString error;
    EXPECT_EQ(LoadKeyFile(path, keys, error), c.loads) << std::oct << c.mode;
    if (!c.loads) {
      EXPECT_TRUE(error.contains(path)) << error.toStdString();
      EXPECT_TRUE(error.contains(QStringLiteral("chmod 600"))) << error.toStdString();
      EXPECT_TRUE(keys.DefaultKey.isEmpty());
    }
  }
}

TEST(QovKeys, FileOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  const QString path = KeyPath("foreign.ini");
  WriteRaw(path, kGood);
  // The mode stays 0600 and root can read the file anyway, so only the owner can be the reason for
  // the refusal.
  ASSERT_EQ(chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
  TQovKeys keys;
  QString error;
  EXPECT_FALSE(LoadKeyFile(path, keys, error));
  EXPECT_TRUE(error.contains(QStringLiteral("其他用户"))) << error.toStdString();
  EXPECT_TRUE(error.contains(path));
}

TEST(QovKeys, MissingFileIsAnError) {
  TQovKeys keys;
  QString error;
  EXPECT_FALSE(LoadKeyFile(KeyPath("absent.ini"), keys, error));
  EXPECT_TRUE(error.contains(QStringLiteral("absent.ini")));
}

TEST(QovKeys, WhatIsNotAFileInItsPlaceIsSaid) {
  const QString folder = KeyPath("folder-key.ini");
  const QString pipe = KeyPath("pipe-key.ini");
  const QString file = KeyPath("plain-key.ini");
  ASSERT_TRUE(QDir().mkpath(folder));
  // mkfifo fails if the name is already taken, for example by a pipe left from an earlier run.
  QFile::remove(pipe);
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  WriteRaw(file, kGood);
  const struct {
    QString path;
    const char* said;
  } cases[] = {
      {KeyPath("no-such-folder/key.ini"), "密钥文件不存在"},
      {file + QStringLiteral("/key.ini"), "密钥文件不存在"},  // a file where a folder should be
      {folder, "密钥文件无法读取"},
      {pipe, "密钥文件无法读取"},  // refused at once, not waiting for a writer
  };
  for (const auto& c : cases) {
    TQovKeys keys;
    QString error;
    EXPECT_FALSE(LoadKeyFile(c.path, keys, error)) << c.path.toStdString();
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.said))) << error.toStdString();
    EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
  }
}

// Runs the tool three times on one path: the first run creates the file, the second must keep it,
// and the third, without the option, must replace it. Comparing DefaultKey shows which happened.
TEST(QovKeys, ToolWritesOnlyWhenMissing) {
  const QString tool = qovtest::BinDir() + QStringLiteral("/QovKeyGen");
  const QString path = KeyPath("tool.ini");
  // A file left from an earlier run would be kept by --if-missing, and the first run would then
  // prove nothing.
  QFile::remove(path);
  ASSERT_EQ(QProcess::execute(tool, {QStringLiteral("--if-missing"), path}), 0);
  TQovKeys first;
  QString error;
  ASSERT_TRUE(LoadKeyFile(path, first, error)) << error.toStdString();
  // Leaving the file alone still counts as success, so the exit code is 0 here too.
  ASSERT_EQ(QProcess::execute(tool, {QStringLiteral("--if-missing"), path}), 0);
  TQovKeys second;
  ASSERT_TRUE(LoadKeyFile(path, second, error));
  EXPECT_EQ(first.DefaultKey, second.DefaultKey);
  ASSERT_EQ(QProcess::execute(tool, {path}), 0);
  ASSERT_TRUE(LoadKeyFile(path, second, error));
  EXPECT_NE(first.DefaultKey, second.DefaultKey);
}

// Reads the real file beside the built programs rather than one made by a test, so it depends on
// the build having put it there with acceptable permissions.
TEST(QovKeys, TheBuildGaveTheProgramFolderAKeyFile) {
  TQovKeys keys;
  QString error;
  EXPECT_TRUE(LoadKeyFile(qovtest::BinDir() + QStringLiteral("/Qov_Keys.ini"), keys, error))
      << error.toStdString();
}

}  // namespace
