// The rich-text reader on real ".rvf" files written by the rich-text layer: which names it opens,
// the section index and its navigation, read-only and editable documents, a damaged file, links.
#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include "TRvDocument.h"
#include "TRvEditor.h"
#include "UnitFileReader.h"
#include "UnitFunctionsUi.h"
#include "dmActionsAlpha.h"
#include "uRvfReader.h"

namespace {

// Drives the reader form end to end on documents that the tests write themselves into a temporary
// directory. WriteLesson builds and saves a document, InOpenRvfFile loads it, and the checks then
// read the form's public widgets through Text and Index. Message boxes and followed links are
// diverted into the lists boxes and opened, so a test can count them. Both diversions are set
// outside the fixture object, so SetUp installs them for each test and TearDown takes them away
// again.
struct RvfReaderTest : ::testing::Test {
  QTemporaryDir dir;
  QList<TMsgBoxCall> boxes;
  QList<QUrl> opened;
  std::unique_ptr<TfrmRvfReader> reader;

  void SetUp() override {
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append(call);
      return DefaultMsgBoxAnswer(call);
    });
    TRvEditor::SetLinkOpener([this](const QUrl& u) { opened.append(u); });
    reader = std::make_unique<TfrmRvfReader>();
    // The fixed size keeps the viewport far shorter than the 30 filler lines of one section, which
    // the scrolling checks depend on.
    reader->resize(800, 500);
    reader->show();
  }
  void TearDown() override {
    // The reader goes first, while the hooks still work. They capture this fixture and must be
    // cleared before it is destroyed.
    reader.reset();
    SetMsgBoxHook({});
    TRvEditor::SetLinkOpener({});
  }

  // A lesson document with the given sections, each with a line of text and room below it, so that
  // the later sections lie outside the first screen.
  QString WriteLesson(const QString& name, const QStringList& sections, const QString& link = {}) {
    TRvDocument doc;
    doc.Clear();
    QTextCursor c(doc.Doc());
    c.insertText(QStringLiteral("有理数的加法"));
    if (!link.isEmpty()) {
      c.insertBlock();
      doc.InsertHyperlink(c, QStringLiteral("LINKLINK"), link);
    }
    for (const QString& s : sections) {
      doc.AppendSection(s);
      // A fresh cursor moved to the end after each AppendSection puts the filler below the section
      // just added, not below an earlier one.
      QTextCursor end(doc.Doc());
      end.movePosition(QTextCursor::End);
      // The comma makes both calls the loop body: a new block, then its text, giving the section
      // name followed by 0 to 29.
      for (int i = 0; i < 30; ++i) end.insertBlock(), end.insertText(s + QString::number(i));
    }
    const QString path = dir.filePath(name);
    QString error;
    // A fatal ASSERT needs a void function, so a failed save is only recorded here and the path is
    // still returned.
    EXPECT_TRUE(doc.SaveToFile(path, &error)) << error.toStdString();
    return path;
  }

  QString Text() const { return reader->RichViewEdit1->document()->toPlainText(); }
  QStringList Index() const {
    QStringList names;
    for (int i = 0; i < reader->lstIndex->count(); ++i) names << reader->lstIndex->item(i)->text();
    return names;
  }
};

TEST_F(RvfReaderTest, OnlyNamesEndingInRvfOpen) {
  const QString lesson = WriteLesson(QStringLiteral("教案.rvf"), {QStringLiteral("教学目标")});
  const QString other = dir.filePath(QStringLiteral("教案.rvf.txt"));
  // The copy holds a valid document, so a refusal can only come from its name.
  ASSERT_TRUE(QFile::copy(lesson, other));
  for (const QString& name : {other, dir.filePath(QStringLiteral("教案.doc")), QString()}) {
    EXPECT_FALSE(reader->InOpenRvfFile(name, true)) << name.toStdString();
    EXPECT_FALSE(reader->RvfIsOpen);
    EXPECT_TRUE(reader->OpenedFileName.isEmpty());
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(reader->lstIndex->count(), 0);
  }
  // The factory refuses such a name outright; an upper-case ending opens.
  QWidget panel;
  EXPECT_EQ(CreateRvfReader(&panel, other, true), nullptr);
  const QString upper = dir.filePath(QStringLiteral("LESSON.RVF"));
  ASSERT_TRUE(QFile::copy(lesson, upper));
  QWidget* viewer = CreateRvfReader(&panel, upper, true);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(qobject_cast<TfrmRvfReader*>(viewer)->lstIndex->count(), 1);
  CloseRvfReader(viewer);
  // Refused names are turned down silently, without a message box.
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RvfReaderTest, ReadOnlyDocumentIgnoresTypingAndItsIndexNavigates) {
  const QStringList sections = {QStringLiteral("教学目标"), QStringLiteral("教学重点"),
                                QStringLiteral("教学过程"), QStringLiteral("作业布置")};
  const QString path = WriteLesson(QStringLiteral("课堂实录.rvf"), sections);
  ASSERT_TRUE(reader->InOpenRvfFile(path, true));
  EXPECT_TRUE(reader->RvfIsOpen);
  EXPECT_TRUE(reader->RvfReadOnly);
  EXPECT_EQ(Index(), sections);
  EXPECT_EQ(reader->windowTitle(), QStringLiteral("课堂实录.rvf - 教案信息"));

  const QString before = Text();
  TRvEditor* e = reader->RichViewEdit1;
  e->setFocus();
  QTest::keyClicks(e, QStringLiteral("abc"));
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClick(e, Qt::Key_Return);
  EXPECT_EQ(Text(), before);
  // Checked besides the text, since an edit that was undone would leave the text equal but could
  // still mark the document.
  EXPECT_FALSE(e->RvDocument()->IsModified());

  QScrollBar* bar = e->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), 0);
  QListWidget* list = reader->lstIndex;
  // The row is made current before its rectangle is taken, so the list has scrolled it into view
  // and the clicks land on it.
  list->setCurrentRow(2);
  const QRect row = list->visualItemRect(list->item(2));
  // A double click is a press, a release and the double click on the same row.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  const int third = bar->value();
  EXPECT_GT(third, 0);
  // Row 2 must lead to checkpoint 2, the third section. The tolerance of 2 pixels absorbs rounding
  // of the position to a whole scroll value.
  EXPECT_NEAR(third, int(e->RvDocument()->CheckpointY(2)), 2);
  list->setCurrentRow(0);
  // Calls the handler directly for row 0, whose section lies above the third, so the bar must move
  // back up.
  reader->lstIndexDblClick();
  EXPECT_LT(bar->value(), third);

  // The index button hides and shows the index.
  reader->btnIndex->click();
  EXPECT_FALSE(reader->pnlIndex->isVisible());
  reader->btnIndex->click();
  EXPECT_TRUE(reader->pnlIndex->isVisible());
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RvfReaderTest, DocumentWithoutCheckpointsHasAnEmptyIndex) {
  // With no sections the file holds just the title line, so opening succeeds while the index has
  // no rows.
  const QString path = WriteLesson(QStringLiteral("plain.rvf"), {});
  ASSERT_TRUE(reader->InOpenRvfFile(path, true));
  EXPECT_TRUE(Text().startsWith(QStringLiteral("有理数的加法")));
  EXPECT_EQ(reader->lstIndex->count(), 0);
}

TEST_F(RvfReaderTest, EditableDocumentMarksItsCaptionWhenChanged) {
  const QString path = WriteLesson(QStringLiteral("教案.rvf"), {QStringLiteral("教学目标")});
  ASSERT_TRUE(reader->InOpenRvfFile(path, false));
  EXPECT_FALSE(reader->RvfReadOnly);
  // It opens at its beginning.
  EXPECT_EQ(reader->RichViewEdit1->verticalScrollBar()->value(), 0);
  EXPECT_EQ(reader->RichViewEdit1->textCursor().position(), 0);
  EXPECT_EQ(reader->windowTitle(), QStringLiteral("教案.rvf - 教案信息"));
  TRvEditor* e = reader->RichViewEdit1;
  e->setFocus();
  // Typing goes in at the cursor, so it is put at the start for the X to come before the title.
  e->moveCursor(QTextCursor::Start);
  QTest::keyClicks(e, QStringLiteral("X"));
  EXPECT_TRUE(Text().startsWith(QStringLiteral("X有理数")));
  // The mark stands between the file name and the suffix, and a single typed character is enough
  // to bring it up.
  EXPECT_EQ(reader->windowTitle(), QStringLiteral("教案.rvf (*) - 教案信息"));
}

TEST_F(RvfReaderTest, DamagedFileShowsTheLayersMessageAndStaysEmpty) {
  const QString good = WriteLesson(QStringLiteral("good.rvf"), {QStringLiteral("教学目标")});
  QFile in(good);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  // Three ways to fail: content of another kind, a real document cut at half its bytes, and a file
  // of zero length.
  const struct {
    const char* name;
    QByteArray content;
  } cases[] = {{"foreign.rvf", QByteArray("{\\rtf1 not ours}")},
               {"truncated.rvf", bytes.left(bytes.size() / 2)},
               {"empty.rvf", QByteArray()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A good document first, so that an empty reader afterwards shows the failed load cleared it.
    ASSERT_TRUE(reader->InOpenRvfFile(good, true));
    ASSERT_EQ(reader->lstIndex->count(), 1);
    // Emptied after the good load, so the one box counted below belongs to the damaged file.
    boxes.clear();
    const QString path = dir.filePath(QLatin1String(c.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    f.close();
    EXPECT_FALSE(reader->InOpenRvfFile(path, true));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Kind, TMsgBoxKind::Error);
    EXPECT_FALSE(boxes[0].Text.isEmpty());
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(reader->lstIndex->count(), 0);
    // After the failed load the path is also reported as blocked for saving, which keeps the file
    // from being overwritten by the empty document.
    EXPECT_TRUE(TRvDocument::SaveBlocked(path));
  }
}

TEST_F(RvfReaderTest, OnlyWebLinksOfADocumentAreFollowed) {
  // Both passes write the same file name, so the second document replaces the first and is loaded
  // into the same reader.
  for (const char* target : {"file:///etc/passwd", "https://example.org/lesson"}) {
    const QString path = WriteLesson(QStringLiteral("links.rvf"), {}, QString::fromLatin1(target));
    ASSERT_TRUE(reader->InOpenRvfFile(path, true));
    TRvEditor* e = reader->RichViewEdit1;
    // Block 0 is the title and block 1 the link line. Three characters into the eight of LINKLINK
    // puts the click well inside the link.
    QTextCursor at(e->document()->findBlockByNumber(1));
    at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, e->cursorRect(at).center());
  }
  // Counted after both passes: one entry, the web address, shows that the click on the file link
  // opened nothing.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/lesson")));
}

}  // namespace
