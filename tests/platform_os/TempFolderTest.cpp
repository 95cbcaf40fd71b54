/*
 * Checks the per-user temporary folder from QovTempRoot and the two deleting functions, DeleteTree
 * and EmptyFolder, on the real file system. The TempFolder fixture clears the root's path before
 * and after each of its tests, so each starts with nothing there and can put a folder, a link or a
 * file in its place. The deleting tests build their own trees under the test environment's folder
 * and check what must survive as well as what must go.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TempFolder.h"
#include "TestEnv.h"

namespace {

QString Tmp() {
  return qEnvironmentVariable("TMPDIR");
}
// Works out the expected path independently of QovTempRoot: with TMPDIR=/tmp/t and user ID 1000 it
// is /tmp/t/orvanta-1000. TMPDIR has to be set, or the path would start at the file system's root.
QString Root() {
  return Tmp() + QStringLiteral("/orvanta-") + QString::number(getuid());
}

// The parent folder must exist already, since QFile does not create it.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: remove takes away a plain file or the link itself, so removeRecursively
    // never starts from a link left by a test. On a real folder remove simply fails, and the next
    // line deletes it.
    QFile::remove(Root());
    QDir(Root()).removeRecursively();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(TempFolder, IsCreatedPrivateUnderTmpdir) {
  const QString root = QovTempRoot();
  ASSERT_EQ(root, Root());
  struct stat st;
  // lstat does not follow links, so a symlink to a folder would fail the S_ISDIR check.
  ASSERT_EQ(lstat(QFile::encodeName(root).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 07777 also covers the setuid, setgid and sticky bits, so the mode must be exactly
  // 0700.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(QovTempRoot(), root);  // a second call takes the same folder
}

TEST_F(TempFolder, LooserPermissionsAreTightened) {
  ASSERT_TRUE(QDir().mkpath(Root()));
  // A separate chmod is needed because the umask limits the mode mkpath gives, while chmod sets
  // 0777 as asked.
  chmod(QFile::encodeName(Root()).constData(), 0777);
  ASSERT_EQ(QovTempRoot(), Root());
  struct stat st;
  ASSERT_EQ(stat(QFile::encodeName(Root()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(TempFolder, RefusesAPlantedSymlink) {
  const QString elsewhere = qovtest::EnvRoot() + QStringLiteral("/planted");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  // The link leads to an existing folder, so a check that followed links would accept it.
  ASSERT_TRUE(QFile::link(elsewhere, Root()));
  EXPECT_TRUE(QovTempRoot().isEmpty());
  QDir(elsewhere).removeRecursively();
}

TEST_F(TempFolder, RefusesAPlainFile) {
  Touch(Root());
  EXPECT_TRUE(QovTempRoot().isEmpty());
}

TEST(DeleteTree, RefusesEmptyAndRootPaths) {
  // "//" and "/." are other spellings of the root, "." is the current folder, and QDir also takes
  // an empty path as the current folder.
  for (const QString& p : {QString(), QStringLiteral(" "), QStringLiteral("/"), QStringLiteral("//"),
                           QStringLiteral("/."), QStringLiteral(".")})
    EXPECT_FALSE(DeleteTree(p)) << p.toStdString();
  for (const QString& p : {QString(), QStringLiteral("/")}) EXPECT_FALSE(EmptyFolder(p));
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/")));
}

TEST(DeleteTree, RemovesLinksWithoutFollowingThem) {
  const QString base = qovtest::EnvRoot() + QStringLiteral("/del");
  const QString outside = base + QStringLiteral("/outside");
  const QString tree = base + QStringLiteral("/tree");
  ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/keep")));
  Touch(outside + QStringLiteral("/keep.txt"));
  ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/a/b")));
  Touch(tree + QStringLiteral("/a/b/f.txt"));
  Touch(tree + QStringLiteral("/g.txt"));
  // One link leads to a folder and lies deep in the tree, the other leads to a file and lies at
  // its top, so both kinds are met during the delete.
  ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/a/dirlink")));
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), tree + QStringLiteral("/filelink")));

  EXPECT_TRUE(DeleteTree(tree));
  EXPECT_FALSE(QFileInfo::exists(tree));
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep")));
  EXPECT_TRUE(DeleteTree(tree));  // nothing there is success

  // A symlink given as the tree itself goes; its target stays.
  const QString link = base + QStringLiteral("/link");
  ASSERT_TRUE(QFile::link(outside, link));
  EXPECT_TRUE(DeleteTree(link));
  // isSymLink looks at the link itself, whereas exists would report on its target.
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
  QDir(base).removeRecursively();
}

TEST(EmptyFolder, KeepsTheFolderAndRefusesASymlink) {
  const QString base = qovtest::EnvRoot() + QStringLiteral("/empty");
  const QString folder = base + QStringLiteral("/work");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
  Touch(folder + QStringLiteral("/sub/x"));
  Touch(folder + QStringLiteral("/y"));
  EXPECT_TRUE(EmptyFolder(folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // Hidden and System are named because isEmpty leaves such entries out by default and could call
  // a folder empty that still holds them.
  EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));

  // Gives the folder something to lose, so that the refusal through the link can be seen to have
  // deleted nothing.
  Touch(folder + QStringLiteral("/z"));
  ASSERT_TRUE(QFile::link(folder, base + QStringLiteral("/alias")));
  EXPECT_FALSE(EmptyFolder(base + QStringLiteral("/alias")));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/z")));
  QDir(base).removeRecursively();
}

}  // namespace
