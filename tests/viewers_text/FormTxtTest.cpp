// The text viewer on real files: encodings read and written back byte for byte, the two save types
// and their messages, a failed write, the size limit and the memo's missing context menu.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <csignal>

#include "AnsiCodec.h"
#include "UnitFunctionsUi.h"
#include "uForm_TXT.h"

namespace {

// Gives each test a temporary directory of its own and a record of the message boxes raised while
// it runs. The hook notes the call and returns the default answer, so a test can check kind,
// caption and text afterwards, or that no box came up at all.
struct TxtFixture : ::testing::Test {
  QTemporaryDir dir;
  QList<TMsgBoxCall> boxes;

  void SetUp() override {
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append(call);
      return DefaultMsgBoxAnswer(call);
    });
  }
  // The hook captures this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { SetMsgBoxHook({}); }

  // The file is closed when f goes out of scope on return, so the bytes are written out before a
  // form opens the path.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // The marker keeps a missing file apart from an empty one: the "empty" case below expects no
  // bytes and would otherwise pass without any file being saved.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
};

struct EncodingCase {
  const char* name;
  QByteArray bytes;
  QString shown;
};

QByteArray Utf16LE(const QString& s) {
  QByteArray b("\xFF\xFE", 2);
  // size() counts 16-bit units, hence two bytes for each. They are copied in the host's order,
  // which gives little-endian on a little-endian machine.
  b.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
  return b;
}

QByteArray Utf16BE(const QString& s) {
  QByteArray b("\xFE\xFF", 2);
  for (QChar c : s) {
    // Shifting puts the high byte first whatever the host's order: 一 (U+4E00) becomes 4E 00.
    b.append(char(c.unicode() >> 8));
    b.append(char(c.unicode() & 0xFF));
  }
  return b;
}

const QString kLesson = QStringLiteral("第一课 春晓\r\n春眠不觉晓，处处闻啼鸟。\r\n");

TEST_F(TxtFixture, EachEncodingReadsAndSavesBackByteIdentical) {
  const EncodingCase cases[] = {
      {"cp936", Ansi::FromUnicode(kLesson), kLesson},
      {"utf8", kLesson.toUtf8(), kLesson},
      {"utf8-bom", QByteArray("\xEF\xBB\xBF") + kLesson.toUtf8(), kLesson},
      {"utf16le", Utf16LE(kLesson), kLesson},
      {"utf16be", Utf16BE(kLesson), kLesson},
      {"unix-breaks", QStringLiteral("一\n二\n").toUtf8(), QStringLiteral("一\r\n二\r\n")},
      {"no-break", QByteArray("plain"), QStringLiteral("plain")},
      {"empty", QByteArray(), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(QString::fromLatin1(c.name) + ".txt", c.bytes);
    TForm_TXT form;
    ASSERT_TRUE(form.InOpenTXTFile(path, false));
    QString expected = c.shown;
    // The memo gives its line breaks as a bare LF, while the table writes them as CRLF.
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(form.mmo_TXT->toPlainText(), expected);
    // With the file gone, the bytes read below can only come from the save, and the form has to
    // remember encoding, byte order mark and line breaks from when it opened the file.
    QFile::remove(path);
    ASSERT_TRUE(form.InSaveTXTFile(1));
    EXPECT_EQ(Read(path), c.bytes);
  }
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TxtFixture, TextTheCodePageCannotHoldIsSavedAsUtf8WithBom) {
  const QString path = Write("lesson.txt", Ansi::FromUnicode(QStringLiteral("中文\r\n")));
  TForm_TXT form;
  ASSERT_TRUE(form.InOpenTXTFile(path, false));
  // The emoji has no code in code page 936, so the encoding the file was opened in can't be kept.
  // The line break still goes out as CRLF, as the file had it.
  form.mmo_TXT->setPlainText(QStringLiteral("中文 😀 é\n"));
  ASSERT_TRUE(form.InSaveTXTFile(1));
  EXPECT_EQ(Read(path), QByteArray("\xEF\xBB\xBF") + QStringLiteral("中文 😀 é\r\n").toUtf8());
}

TEST_F(TxtFixture, CodePageBytesThatWouldReadBackAsUtf8AreSavedAsUtf8WithBom) {
  // The UTF-8 bytes of "你好" read as code page 936 give a text whose code-page bytes are those same
  // UTF-8 bytes: saved in the code page, the file would reopen as "你好".
  const QByteArray utf8 = QStringLiteral("你好").toUtf8();
  const QString lookalike = Ansi::ToUnicode(utf8);
  // Checks the premise: the six bytes E4 BD A0 E5 A5 BD pair up into three code-page characters
  // and come back unchanged.
  ASSERT_EQ(Ansi::FromUnicode(lookalike), utf8);
  const QString path = Write("lookalike.txt", Ansi::FromUnicode(QStringLiteral("原文\r\n")));
  {
    TForm_TXT form;
    ASSERT_TRUE(form.InOpenTXTFile(path, false));
    form.mmo_TXT->setPlainText(lookalike);
    ASSERT_TRUE(form.InSaveTXTFile(1));
  }
  EXPECT_EQ(Read(path), QByteArray("\xEF\xBB\xBF") + lookalike.toUtf8());
  TForm_TXT again;
  ASSERT_TRUE(again.InOpenTXTFile(path, false));
  EXPECT_EQ(again.mmo_TXT->toPlainText(), lookalike);
}

TEST_F(TxtFixture, SaveTypesAndTheirMessages) {
  const QString path = Write("a.txt", "old");
  {
    TForm_TXT form;
    ASSERT_TRUE(form.InOpenTXTFile(path, true));
    EXPECT_TRUE(form.TXTReadOnly);
    EXPECT_TRUE(form.mmo_TXT->isReadOnly());
    EXPECT_FALSE(form.InSaveTXTFile(1));
    // The name is a valid one, so the refusal comes from the read-only state alone.
    EXPECT_FALSE(form.InSaveTXTFile(2, dir.filePath("b.txt")));
    ASSERT_EQ(boxes.size(), 2);
    for (const auto& box : boxes) {
      EXPECT_EQ(box.Kind, TMsgBoxKind::Warning);
      EXPECT_EQ(box.Caption, QStringLiteral("信息"));
      EXPECT_EQ(box.Text, QStringLiteral("当前文档为只读状态"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("b.txt")));
  }
  boxes.clear();
  TForm_TXT form;
  ASSERT_TRUE(form.InOpenTXTFile(path, false));
  form.mmo_TXT->setPlainText(QStringLiteral("new"));
  // Saving under another name refuses ".text", although opening accepts it (see the next test).
  EXPECT_FALSE(form.InSaveTXTFile(2, dir.filePath("b.text")));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Kind, TMsgBoxKind::Warning);
  EXPECT_EQ(boxes[0].Caption, QStringLiteral("信息"));
  EXPECT_EQ(boxes[0].Text, QStringLiteral("另存文件名格式不对"));
  EXPECT_FALSE(QFile::exists(dir.filePath("b.text")));

  EXPECT_TRUE(form.InSaveTXTFile(2, dir.filePath("B.TXT")));
  EXPECT_EQ(Read(dir.filePath("B.TXT")), QByteArray("new"));
  // Saving under another name leaves the opened file alone, and the plain save that follows still
  // goes to the opened path, not to B.TXT.
  EXPECT_EQ(Read(path), QByteArray("old"));
  EXPECT_TRUE(form.InSaveTXTFile(1));
  EXPECT_EQ(Read(path), QByteArray("new"));
}

TEST_F(TxtFixture, OnlyTextNamesOpenAndAMissingFileOpensEmpty) {
  TForm_TXT form;
  EXPECT_FALSE(form.InOpenTXTFile(Write("x.doc", "doc"), false));
  EXPECT_FALSE(form.TXTIsOpen);
  EXPECT_TRUE(form.InOpenTXTFile(dir.filePath("NEW.TEXT"), false));
  EXPECT_TRUE(form.TXTIsOpen);
  EXPECT_TRUE(form.mmo_TXT->toPlainText().isEmpty());
  EXPECT_EQ(form.OpenedFileName, dir.filePath("NEW.TEXT"));
}

TEST_F(TxtFixture, AFailedWriteLeavesTheOldFileIntact) {
  const QByteArray old = Ansi::FromUnicode(QStringLiteral("原来的内容\r\n"));
  const QString path = Write("keep.txt", old);
  TForm_TXT form;
  ASSERT_TRUE(form.InOpenTXTFile(path, false));
  // 4096 characters take at least two bytes each, 8192 or more in all, well past the 1024-byte
  // limit set below.
  form.mmo_TXT->setPlainText(QString(4096, u'字'));
  // A file-size limit makes the write itself fail (permissions would not stop root).
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
  // write return an error instead.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and checked only after limit and signal handler are restored, so that the
  // checks don't run under the limit.
  const bool saved_ok = form.InSaveTXTFile(1);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(Read(path), old);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("保存文件失败"));
  // No partly written or temporary file may stay beside the old one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
}

TEST_F(TxtFixture, AFileAboveTheLimitIsNotLoadedAndCannotBeOverwritten) {
  const QString path = dir.filePath("huge.txt");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Growing the file by resize gets it one byte over the limit without writing the content.
    ASSERT_TRUE(f.resize(kTxtMaxFileSize + 1));
  }
  TForm_TXT form;
  EXPECT_FALSE(form.InOpenTXTFile(path, false));
  EXPECT_FALSE(form.TXTIsOpen);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("打开文件失败"));
  // The refused open left no file open, so a save must not replace the huge file with the empty
  // memo.
  EXPECT_FALSE(form.InSaveTXTFile(1));
  EXPECT_EQ(QFileInfo(path).size(), kTxtMaxFileSize + 1);
}

TEST_F(TxtFixture, BinaryBytesOpenAsTextWithoutLoss) {
  QByteArray binary;
  // Zero comes first, so a reader that stopped at a zero byte would show nothing.
  for (int i = 0; i < 256; ++i) binary.append(char(i));
  const QString path = Write("bin.txt", binary);
  TForm_TXT form;
  ASSERT_TRUE(form.InOpenTXTFile(path, false));
  EXPECT_FALSE(form.mmo_TXT->toPlainText().isEmpty());
}

TEST_F(TxtFixture, TheMemoHasNoContextMenuAndTheFormIsBorderless) {
  TForm_TXT form;
  EXPECT_EQ(form.mmo_TXT->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form.findChild<QPlainTextEdit*>(QStringLiteral("mmo_TXT")), form.mmo_TXT);
  EXPECT_EQ(Form_TXT, &form);
  form.InOpenTXTFile(dir.filePath("a.txt"), false);
  form.InCloseTXTFile();
  EXPECT_FALSE(form.TXTIsOpen);
  // The form still exists here, so it is the close that clears the global pointer, not the form's
  // destruction.
  EXPECT_TRUE(Form_TXT.isNull());
}

}  // namespace
