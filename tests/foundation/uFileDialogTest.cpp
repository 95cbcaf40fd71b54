/*
 * Answers the file dialog calls in the two ways that need no user: by a hook set in the process,
 * which sees the call's details, and by QOV_FILEDIALOG_ANSWER, with the calls noted in the file
 * that QOV_MSGBOX_LOG names. Either way the answer is one string, which the many-files call splits
 * at line feeds. The first test takes its hook out before it checks what was recorded, so the
 * second starts with the environment alone.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "uFileDialog.h"

namespace {

// Sets an environment variable for one test and puts the old state back.
class ScopedEnv {
 public:
  // had_ is read before qputenv, after which the variable would count as set in any case. The name
  // is kept as a pointer, so it must outlive the object, as a literal does.
  ScopedEnv(const char* name, const QString& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    qputenv(name, value.toUtf8());
  }
  ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

TEST(FileDialogs, HookSeesEachCallAndGivesItsAnswer) {
  QList<TFileDialogCall> calls;
  SetFileDialogHook([&](const TFileDialogCall& c) {
    calls.append(c);
    return c.Kind == TFileDialogKind::OpenMany ? QStringLiteral("/a/1.txt\n/a/2.txt")
                                               : QStringLiteral("/a/x");
  });
  EXPECT_EQ(
      QovGetOpenFileName(nullptr, QStringLiteral("打开"), QStringLiteral("/a"), QStringLiteral("*.txt")),
      QStringLiteral("/a/x"));
  EXPECT_EQ(QovGetOpenFileNames(nullptr, QStringLiteral("多选")),
            (QStringList{QStringLiteral("/a/1.txt"), QStringLiteral("/a/2.txt")}));
  EXPECT_EQ(QovGetSaveFileName(nullptr, QStringLiteral("另存为"), QStringLiteral("/a/b.pdf")),
            QStringLiteral("/a/x"));
  EXPECT_EQ(QovGetExistingDirectory(nullptr, QStringLiteral("选择文件夹")), QStringLiteral("/a/x"));
  SetFileDialogHook({});
  // Stops here on a wrong count, as the indexes below would run past the list.
  ASSERT_EQ(calls.size(), 4);
  EXPECT_EQ(calls[0].Kind, TFileDialogKind::Open);
  EXPECT_EQ(calls[0].Caption, QStringLiteral("打开"));
  EXPECT_EQ(calls[0].Filter, QStringLiteral("*.txt"));
  EXPECT_EQ(calls[2].Kind, TFileDialogKind::Save);
  EXPECT_EQ(calls[2].Directory, QStringLiteral("/a/b.pdf"));
  EXPECT_EQ(calls[3].Kind, TFileDialogKind::Folder);
}

TEST(FileDialogs, EnvironmentAnswersAndLogsWithoutShowing) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("boxes.log"));
  ScopedEnv logEnv("QOV_MSGBOX_LOG", log);
  {
    ScopedEnv answer("QOV_FILEDIALOG_ANSWER", QStringLiteral("/tmp/课件.pptx"));
    EXPECT_EQ(QovGetOpenFileName(nullptr, QStringLiteral("选择上传文件")), QStringLiteral("/tmp/课件.pptx"));
  }
  {
    // Set but empty: the user cancelled.
    ScopedEnv answer("QOV_FILEDIALOG_ANSWER", QString());
    EXPECT_TRUE(QovGetExistingDirectory(nullptr, QStringLiteral("导出到")).isEmpty());
    EXPECT_TRUE(QovGetOpenFileNames(nullptr, QStringLiteral("多选")).isEmpty());
  }
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // One line per call: caption, tab, answer. A cancelled call leaves nothing after the tab.
  EXPECT_EQ(QString::fromUtf8(f.readAll()),
            QStringLiteral("选择上传文件\t/tmp/课件.pptx\n导出到\t\n多选\t\n"));
}

}  // namespace
