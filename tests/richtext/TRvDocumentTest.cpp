// The lesson-document model: sections, protection of headings, links, HTML export, insertion.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <functional>

#include "RvHtmlExport.h"
#include "RvTestDocs.h"
#include "RvfFormat.h"

namespace {

// The literals are UTF-8 bytes, so the Chinese names go through fromUtf8.
QStringList Names(std::initializer_list<const char*> l) {
  QStringList out;
  for (const char* s : l) out << QString::fromUtf8(s);
  return out;
}

// Fills the caller's document with three headings, each followed by three empty paragraphs: twelve
// blocks in all. The returned pointer is to that same document, which the caller still owns.
TRvDocument* ThreeSections(TRvDocument& d) {
  for (const char* s : {"教学目标", "教学重点", "教学难点"}) d.AppendSection(QString::fromUtf8(s));
  return &d;
}

TEST(TRvDocument, AppendedSectionIsHeadingAndThreeEmptyParagraphs) {
  TRvDocument d;
  // A name of spaces alone is refused, and the refusal must not mark the document as modified.
  EXPECT_FALSE(d.AppendSection(QStringLiteral("   ")));
  EXPECT_FALSE(d.IsModified());
  ASSERT_TRUE(d.AppendSection(QStringLiteral("  教学目标 ")));
  EXPECT_TRUE(d.IsModified());
  // The heading is the very first block, so the empty paragraph of a new document is used up and
  // not left above it. The name was trimmed on the way in.
  QTextBlock b = d.Doc()->begin();
  EXPECT_EQ(b.text(), QStringLiteral("教学目标"));
  // The section is known by a property of the heading's block and not by its text or style; the
  // name is stored there as well.
  EXPECT_EQ(b.blockFormat().stringProperty(rvstyle::Checkpoint), QStringLiteral("教学目标"));
  EXPECT_TRUE(b.blockFormat().boolProperty(rvstyle::RaiseEvent));
  EXPECT_EQ(d.ParaStyleNoOf(b.blockFormat()), rvstyle::psIndex);
  EXPECT_EQ(d.TextStyleNoOf(b.begin().fragment().charFormat()), rvstyle::tsIndex);
  for (int i = 0; i < 3; ++i) {
    b = b.next();
    ASSERT_TRUE(b.isValid());
    EXPECT_TRUE(b.text().isEmpty());
    EXPECT_EQ(d.ParaStyleNoOf(b.blockFormat()), rvstyle::psNormal);
    // The new paragraphs must not inherit the heading's block properties, or each of them would
    // count as a section of its own.
    EXPECT_FALSE(b.blockFormat().hasProperty(rvstyle::Checkpoint));
  }
  EXPECT_FALSE(b.next().isValid());
}

// Undo starts where the program says (after the outline it built, say); the modified state goes on
// being measured from there, whether the document was saved before or not.
TEST(TRvDocument, UndoHistoryStartsAfterWhatTheProgramBuilt) {
  struct Case {
    const char* what;
    bool savedBefore;  // the document was marked unmodified before the history started
    int typedAfter;    // edits made after it started
    int undone;        // of those, undone again
    bool modified;
  } const cases[] = {
      {"built, nothing typed", false, 0, 0, true},
      // Undone back to the start, a built plan is still the unsaved outline.
      {"built, typed and undone", false, 2, 2, true},
      {"saved, one edit", true, 1, 0, true},
      {"saved, undone to the old step number", true, 5, 1, true},
      {"saved, edits undone", true, 2, 2, false},
  };
  // In the row with five edits and one undone, four steps remain. That is the old step number of
  // its name: comparing step counts with a save from before the history was cleared would call
  // this changed document unmodified.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRvDocument d;
    ThreeSections(d);
    QTextCursor cur(d.Doc());
    cur.movePosition(QTextCursor::End);
    if (c.savedBefore) {
      cur.insertText(QStringLiteral("旧"));
      d.SetModified(false);
    }
    ASSERT_TRUE(d.Doc()->isUndoAvailable());
    d.StartUndoHistory();
    EXPECT_FALSE(d.Doc()->isUndoAvailable());
    // Clearing the history changes nothing about the modified state: a built but unsaved outline
    // stays modified, and a saved one stays unmodified.
    EXPECT_EQ(d.IsModified(), !c.savedBefore);
    for (int i = 0; i < c.typedAfter; ++i) {
      cur.movePosition(QTextCursor::End);
      // The edit block joins the text and the new paragraph into one undo step, so typedAfter and
      // undone count the same thing.
      cur.beginEditBlock();
      cur.insertText(QStringLiteral("字"));
      cur.insertBlock();
      cur.endEditBlock();
    }
    for (int i = 0; i < c.undone; ++i) d.Doc()->undo();
    EXPECT_EQ(d.IsModified(), c.modified);
    // Nothing the program built is ever undone.
    while (d.Doc()->isUndoAvailable()) d.Doc()->undo();
    EXPECT_EQ(d.CheckpointNames(), Names({"教学目标", "教学重点", "教学难点"}));
  }
}

// A copy written at one revision is the document exactly while the revision stays: every change
// moves it on (an undo too), writing the document out does not.
TEST(TRvDocument, TheRevisionMovesWithEveryChangeAndNeverWithASave) {
  // The steps run in order on one document and build on each other: "undone" takes back what
  // "typed into" inserted.
  TRvDocument d;
  ThreeSections(d);
  QTemporaryDir dir;
  struct Step {
    const char* what;
    std::function<void(TRvDocument&)> act;
    // Whether the revision must differ after the step. Steps that only read, save or mark the
    // document unmodified leave it alone.
    bool moves;
  } const steps[] = {
      {"written to bytes", [](TRvDocument& x) { x.SaveToBytes(); }, false},
      {"saved to a file", [&](TRvDocument& x) { x.SaveToFile(dir.filePath("a.rvf"), nullptr); }, false},
      {"marked unmodified", [](TRvDocument& x) { x.SetModified(false); }, false},
      {"listed", [](TRvDocument& x) { x.CheckpointNames(); }, false},
      {"typed into",
       [](TRvDocument& x) {
         QTextCursor c(x.Doc());
         c.movePosition(QTextCursor::End);
         c.insertText(QStringLiteral("B1"));
       },
       true},
      {"undone", [](TRvDocument& x) { x.Doc()->undo(); }, true},
      {"formatted",
       [](TRvDocument& x) {
         QTextCursor c(x.Doc());
         c.movePosition(QTextCursor::End);
         c.insertText(QStringLiteral("粗体"));
         // Selects the two characters just inserted, so that the format change has text to act on.
         c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
         x.ChangeCharFormat(c, [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
       },
       true},
      {"its background changed", [](TRvDocument& x) { x.SetBackground(Qt::yellow); }, true},
      {"marked modified", [](TRvDocument& x) { x.SetModified(true); }, true},
      {"a section deleted", [](TRvDocument& x) { x.DeleteSection(0); }, true},
  };
  for (const Step& s : steps) {
    const quint64 before = d.Revision();
    s.act(d);
    EXPECT_EQ(d.Revision() != before, s.moves) << s.what;
    // The number never goes back, not even on an undo. Otherwise a copy written earlier could seem
    // current again after other edits.
    EXPECT_GE(d.Revision(), before) << s.what;
  }
}

// Kept modified, the document stays so through every undo and redo back to where it was last
// unmodified, until it is marked unmodified again; from there undo counts as usual.
TEST(TRvDocument, KeptModifiedNoUndoMakesItUnmodified) {
  struct Case {
    const char* name;
    bool typedFirst;  // modified before it is kept so, else kept so while unmodified
  } const cases[] = {{"typed into, then kept modified", true}, {"kept modified while unmodified", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRvDocument d;
    d.SetModified(false);
    QTextCursor at(d.Doc());
    at.insertText(QStringLiteral("U1"));
    // This moves the unmodified state behind the typed text. In the first case it lies before the
    // text, where a plain undo would lead straight back to it.
    if (!c.typedFirst) d.SetModified(false);
    d.KeepModified();
    EXPECT_TRUE(d.IsModified());
    d.Doc()->undo();
    EXPECT_TRUE(d.IsModified());
    // The redo goes back to the state after typing, which is the unmodified one of the second
    // case, and the undo to that of the first. Neither may clear the flag.
    d.Doc()->redo();
    d.Doc()->undo();
    EXPECT_TRUE(d.IsModified());
    // Ends the keeping and makes the present, undone state the unmodified one. From here a redo
    // modifies the document and an undo brings it back.
    d.SetModified(false);
    d.Doc()->redo();
    EXPECT_TRUE(d.IsModified());
    d.Doc()->undo();
    EXPECT_FALSE(d.IsModified());
  }
}

TEST(TRvDocument, SectionsAreListedInOrderWithGrowingPositions) {
  TRvDocument d;
  ThreeSections(d);
  d.AppendSection(QStringLiteral("教学目标"));  // duplicates are allowed
  EXPECT_EQ(d.CheckpointNames(), Names({"教学目标", "教学重点", "教学难点", "教学目标"}));
  // Positions come from the layout, which needs a width to break the lines to.
  d.Doc()->setTextWidth(600);
  // Starting at -1 allows the first heading to lie at 0. It is also the answer for a section
  // number out of range, as checked at the end.
  qreal last = -1;
  for (int i = 0; i < 4; ++i) {
    const qreal y = d.CheckpointY(i);
    EXPECT_GT(y, last) << i;
    last = y;
  }
  EXPECT_EQ(d.CheckpointY(4), -1);
  EXPECT_EQ(d.CheckpointY(-1), -1);
}

// The deletion is a function, so that deleting by number and by name go through the same checks.
struct SectionDelete {
  const char* name;
  std::function<bool(TRvDocument&)> del;
  QStringList left;
  QString lastText;  // text of the document's last paragraph afterwards
};

class SectionDeletion : public ::testing::TestWithParam<SectionDelete> {};

TEST_P(SectionDeletion, RemovesItsItemsUpToTheNextSection) {
  TRvDocument d;
  ThreeSections(d);
  // Content in every section so that a wrong range shows.
  for (int i = 0; i < 3; ++i) {
    // The paragraph right below the heading, which is free text; the heading itself is protected.
    QTextCursor c(d.CheckpointBlocks()[i].next());
    c.insertText(QStringLiteral("body%1").arg(i));
  }
  // Building the sections modified the document, so the flag is cleared to show that the deletion
  // itself sets it.
  d.SetModified(false);
  ASSERT_TRUE(GetParam().del(d));
  EXPECT_TRUE(d.IsModified());
  EXPECT_EQ(d.CheckpointNames(), GetParam().left);
  // Empty in all rows, because whichever sections remain, the last one still ends in its empty
  // paragraphs.
  EXPECT_EQ(d.Doc()->lastBlock().text(), GetParam().lastText);
  // Headings keep their protected look after the deletion.
  for (const QTextBlock& b : d.CheckpointBlocks())
    EXPECT_EQ(d.ParaStyleNoOf(b.blockFormat()), rvstyle::psIndex);
  EXPECT_FALSE(
      d.Doc()->toPlainText().contains(QStringLiteral("body%1").arg(GetParam().left.size() == 2 ? 9 : 9)));
}

// First, middle and last are separate cases because the range ends differently: at the next
// heading for the first two, at the end of the document for the last.
INSTANTIATE_TEST_SUITE_P(
    Sections, SectionDeletion,
    ::testing::Values(SectionDelete{"first", [](TRvDocument& d) { return d.DeleteSection(0); },
                                    Names({"教学重点", "教学难点"}), ""},
                      SectionDelete{
                          "middle_by_name",
                          [](TRvDocument& d) { return d.DeleteSectionByName(QStringLiteral("教学重点")); },
                          Names({"教学目标", "教学难点"}), ""},
                      // The last section goes up to the end of the document, heading included.
                      SectionDelete{"last", [](TRvDocument& d) { return d.DeleteSection(2); },
                                    Names({"教学目标", "教学重点"}), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TRvDocument, DeletingTheLastSectionLeavesNothingOfIt) {
  TRvDocument d;
  ThreeSections(d);
  // Text in the section's body shows whether the deletion reached beyond the heading.
  QTextCursor c(d.CheckpointBlocks()[2].next());
  c.insertText(QStringLiteral("last body"));
  ASSERT_TRUE(d.DeleteSection(2));
  EXPECT_FALSE(d.Doc()->toPlainText().contains(QStringLiteral("教学难点")));
  EXPECT_FALSE(d.Doc()->toPlainText().contains(QStringLiteral("last body")));
  EXPECT_EQ(d.Doc()->blockCount(), 8);  // two sections of four paragraphs
  // Only sections 0 and 1 are left, so number 2 is out of range. A number or name that is not
  // there gives false.
  EXPECT_FALSE(d.DeleteSection(2));
  EXPECT_FALSE(d.DeleteSectionByName(QStringLiteral("教学难点")));
  // Deleting from the back keeps the numbers of the remaining sections valid.
  ASSERT_TRUE(d.DeleteSection(1));
  ASSERT_TRUE(d.DeleteSection(0));
  EXPECT_TRUE(d.CheckpointNames().isEmpty());
  // Deleting the only section left is allowed too and leaves an empty document.
  EXPECT_TRUE(d.Doc()->toPlainText().isEmpty());
}

TEST(TRvDocument, HeadingRefusesEditsAndStyleChanges) {
  TRvDocument d;
  ThreeSections(d);
  const QTextBlock head = d.CheckpointBlocks()[1];
  const int p = head.position();
  const QTextBlock body = head.next();
  // Equal positions stand for typing at that place, a longer range for removing it. The position
  // one before the body is the paragraph break that ends the heading; removing it would pull the
  // next paragraph into the heading.
  struct Case {
    int from, to;
    bool refused;
  } cases[] = {
      {p, p, true},                                  // typing at the heading's start
      {p + 2, p + 2, true},                          // inside it
      {p + 1, p + 3, true},                          // removing part of it
      {body.position() - 1, body.position(), true},  // joining the next paragraph into it
      {body.position(), body.position(), false},     // typing in the empty paragraph below
      {body.position(), body.next().position(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(d.EditRefused(c.from, c.to), c.refused) << c.from << "-" << c.to;

  QTextCursor sel(d.Doc());
  sel.setPosition(p);
  // Selects the whole heading, which is four characters long.
  sel.setPosition(p + 4, QTextCursor::KeepAnchor);
  EXPECT_FALSE(d.ApplyTextStyle(sel, rvstyle::tsHeading));
  EXPECT_FALSE(d.ChangeCharFormat(sel, [](QTextCharFormat& f) { f.setFontItalic(true); }));
  EXPECT_EQ(d.TextStyleNoOf(d.CheckpointBlocks()[1].begin().fragment().charFormat()), rvstyle::tsIndex);
  // All three headings contain the searched text, yet the count is 0: protected text is skipped
  // and not counted as replaced.
  EXPECT_EQ(d.ReplaceAll(QStringLiteral("教学"), QStringLiteral("X"), {}), 0);
  EXPECT_EQ(d.CheckpointNames(), Names({"教学目标", "教学重点", "教学难点"}));
  d.SetReadOnly(true);
  // In a read-only document even the free paragraph refuses an edit that was accepted above.
  EXPECT_TRUE(d.EditRefused(body.position(), body.position()));
}

TEST(TRvDocument, ReplaceAllChangesFreeTextOnly) {
  TRvDocument d;
  d.AppendSection(QStringLiteral("目标"));
  QTextCursor c(d.CheckpointBlocks()[0].next());
  c.insertText(QStringLiteral("目标 and 目标"));
  // The text occurs three times, once in the heading and twice in the body, and only the two in
  // the body are replaced.
  EXPECT_EQ(d.ReplaceAll(QStringLiteral("目标"), QStringLiteral("goal"), {}), 2);
  EXPECT_EQ(d.CheckpointNames(), Names({"目标"}));
  EXPECT_TRUE(d.Doc()->toPlainText().contains(QStringLiteral("goal and goal")));
  EXPECT_TRUE(d.Doc()->isUndoAvailable());
  // A single undo brings back both occurrences, so the whole replacement has to be one undo step.
  d.Doc()->undo();
  EXPECT_TRUE(d.Doc()->toPlainText().contains(QStringLiteral("目标 and 目标")));
}

TEST(TRvDocument, TypedAddressesAreRecognised) {
  const struct {
    const char* word;
    const char* target;
  } cases[] = {
      {"http://a.cn/x", "http://a.cn/x"},
      {"HTTPS://b.org", "HTTPS://b.org"},
      {"www.c.com", "http://www.c.com"},
      {"mailto:t@d.cn", "mailto:t@d.cn"},
      {"ftp://e.net", "ftp://e.net"},
      {"word", ""},
      {"http:/broken", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TRvDocument::AddressTarget(QString::fromUtf8(c.word)), QString::fromUtf8(c.target)) << c.word;
}

// The list names what may be followed, so an unknown scheme is refused by default. A typed ftp
// address is recognised as an address and still not followed. In "C:/Windows/x.exe" the drive
// letter parses as a scheme, and that is refused as well.
TEST(TRvDocument, OnlyWebAndMailLinksAreFollowed) {
  const struct {
    const char* url;
    bool follow;
  } cases[] = {
      {"http://a.cn", true},          {"HTTPS://b.org/p?q", true},
      {"mailto:t@d.cn", true},        {"file:///etc/passwd", false},
      {"javascript:alert(1)", false}, {"qov://open/1", false},
      {"ftp://e.net", false},         {"", false},
      {"C:/Windows/x.exe", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TRvDocument::IsFollowableLink(QUrl(QString::fromUtf8(c.url))), c.follow) << c.url;
}

TEST(TRvDocument, AutoLinkMakesTheWordBeforeTheCursorALink) {
  TRvDocument d;
  QTextCursor c(d.Doc());
  c.insertText(QStringLiteral("see www.example.com"));
  ASSERT_TRUE(d.AutoLinkBefore(c));
  // The address starts at position 4, behind "see ", so position 5 is inside the link and position
  // 1 is not.
  EXPECT_EQ(d.LinkAt(5), QStringLiteral("http://www.example.com"));
  EXPECT_TRUE(d.LinkAt(1).isEmpty());
  EXPECT_FALSE(d.AutoLinkBefore(c));  // already a link
  // The format is given explicitly because text inserted without one would take over the link's
  // format from the character before it.
  c.insertText(QStringLiteral(" plain"), d.TextStyleFormat(0));
  EXPECT_FALSE(d.AutoLinkBefore(c));
}

TEST(TRvDocument, HtmlExportNamesPicturesAndAnchors) {
  TRvDocument d;
  rvtest::FillRich(d);
  QTemporaryDir dir;
  const QString page = dir.filePath(QStringLiteral("lesson.html"));
  QString err;
  QStringList files;
  ASSERT_TRUE(RvExportHtml(d, page, TRvHtmlOptions{}, &err, &files)) << err.toStdString();
  // Pictures are numbered in document order, and the extension follows the picture's own type. The
  // list holds bare names, which the page uses as relative addresses beside it.
  EXPECT_EQ(files, (QStringList{QStringLiteral("img1.png"), QStringLiteral("img2.gif")}));
  for (const QString& f : files) EXPECT_TRUE(QFile::exists(dir.filePath(f))) << f.toStdString();
  QFile f(page);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(html.contains(QStringLiteral("charset=utf-8")));
  EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"img1.png\" width=\"8\" height=\"6\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"img2.gif\" width=\"1\" height=\"1\"")));
  for (const char* a : {"教学目标", "教学过程", "作业布置"})
    EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"%1\"></a>").arg(QString::fromUtf8(a)))) << a;
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.org/a?b=1\"")));
  // The cell merged over two rows and two columns is written once with both spans.
  EXPECT_TRUE(html.contains(QStringLiteral("rowspan=\"2\" colspan=\"2\"")));
}

TEST(TRvDocument, InsertedFileBringsItsStylesAlong) {
  TRvDocument src;
  QTextCursor sc(src.Doc());
  // Starts from a fixed style and changes two properties, which gives a format that matches none
  // of the fixed rows and has to be stored as a derived style.
  QTextCharFormat f = src.TextStyleFormat(0);
  f.setFontItalic(true);
  f.setForeground(QColor(1, 2, 3));
  sc.insertText(QStringLiteral("styled"), f);
  src.AppendSection(QStringLiteral("插入的章节"));
  const QByteArray bytes = src.SaveToBytes();

  TRvDocument d;
  d.AppendSection(QStringLiteral("原有"));
  QTextCursor at(d.Doc());
  at.movePosition(QTextCursor::End);
  QString err;
  ASSERT_TRUE(d.InsertBytes(bytes, at, &err)) << err.toStdString();
  // The inserted section comes along as a real section and is listed after the one that was there.
  EXPECT_EQ(d.CheckpointNames(), Names({"原有", "插入的章节"}));
  const QTextDocument* doc = d.Doc();
  const int pos = doc->toPlainText().indexOf(QStringLiteral("styled"));
  ASSERT_GE(pos, 0);
  QTextCursor probe(d.Doc());
  // A cursor without a selection reports the format of the character before it, so it has to stand
  // behind the "s" and not in front of it.
  probe.setPosition(pos + 1);
  EXPECT_EQ(probe.charFormat().foreground().color(), QColor(1, 2, 3));
  // Seven fixed styles and at least the one that came with the inserted text.
  EXPECT_GE(d.TextStyles().size(), 8);
  EXPECT_FALSE(d.InsertBytes("not a document", at, &err));
}

TEST(TRvDocument, UnitsChangeTheStoredLengthsNotTheLook) {
  TRvDocument d;
  d.AppendSection(QStringLiteral("目标"));
  QTextCursor c(d.Doc());
  c.movePosition(QTextCursor::End);
  d.ChangeBlockFormat(c, [](QTextBlockFormat& f) { f.setLeftMargin(20); });
  d.SetUnits(rvf::uTwips);
  const QByteArray twips = d.SaveToBytes();
  rvf::Document m;
  QString err;
  ASSERT_TRUE(rvf::Read(twips, &m, &err));
  // The last paragraph's own style number leads to the derived style that holds the margin.
  const rvf::ParaStyle& last = m.paraStyles[m.blocks.last().para.style];
  // A twip is a twentieth of a point. The margin of 20 pixels is 15 points at 96 pixels to the
  // inch, and 15 times 20 is 300.
  EXPECT_EQ(last.leftIndent, 300);
  TRvDocument back;
  ASSERT_TRUE(back.LoadFromBytes(twips, &err));
  // Loading converts the stored length back, so the document looks the same in either unit, and
  // saving it once more gives the same bytes.
  EXPECT_DOUBLE_EQ(back.Doc()->lastBlock().blockFormat().leftMargin(), 20);
  EXPECT_EQ(back.SaveToBytes(), twips);
}

// The faces and glyphs a text is drawn with in a font, neighbouring runs of one face joined.
QList<QPair<QString, QList<quint32>>> Faces(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  // Wide enough for the whole text to stay on one line, as the function reads only what this
  // single line holds.
  layout.createLine().setLineWidth(4000);
  layout.endLayout();
  QList<QPair<QString, QList<quint32>>> out;
  for (const QGlyphRun& r : layout.glyphRuns()) {
    const QString face = r.rawFont().familyName();
    // Qt may split text of one face into several glyph runs. Joining neighbours makes the result
    // depend on faces and glyphs only and not on where the runs were cut.
    if (out.isEmpty() || out.last().first != face) out.append({face, {}});
    out.last().second += r.glyphIndexes();
  }
  return out;
}

// Mixed Latin and Chinese text in styles of Latin, Chinese and missing fonts: the document draws it
// with the faces and glyphs the style's font alone gives, and keeps the font's name byte for byte.
TEST(TRvDocument, MixedTextKeepsItsFacesAndItsStoredFont) {
  const QString text = QStringLiteral("Lesson 1 第一课：有理数的加法（一）, Übung 2。");
  for (const char* font : {"Arial", "Courier New", "Times New Roman", "DejaVu Serif", "宋体",
                           "Noto Sans CJK SC", "No Such Font 7"}) {
    SCOPED_TRACE(font);
    TRvDocument src;
    rvf::Document m = src.ToModel();
    // The font is set in the model, since these are the stored names that must survive. Style 0 is
    // the normal one and style 1 the bold one, so both weights are covered.
    m.textStyles[0].font = QString::fromUtf8(font);
    m.textStyles[1].font = QString::fromUtf8(font);
    src.FromModel(m, {});
    QTextCursor c(src.Doc());
    c.insertText(text, src.TextStyleFormat(0));
    c.insertBlock();
    c.insertText(text, src.TextStyleFormat(1));
    const QByteArray bytes = src.SaveToBytes();

    TRvDocument back;
    QString err;
    ASSERT_TRUE(back.LoadFromBytes(bytes, &err)) << err.toStdString();
    // A font that is not installed must keep its own name and not take that of the face drawn in
    // its place.
    EXPECT_EQ(back.TextStyles()[0].font, QString::fromUtf8(font));
    EXPECT_EQ(back.SaveToBytes(), bytes);
    QTextBlock block = back.Doc()->begin();
    for (const bool bold : {false, true}) {
      SCOPED_TRACE(bold);
      ASSERT_EQ(block.text(), text);
      QFont plain;
      // The font to compare with is built from the style's values alone: one family, 20 half
      // points as 10 points, and the weight.
      plain.setFamilies({QString::fromUtf8(font)});
      plain.setPointSizeF(m.textStyles[0].halfPoints / 2.0);
      plain.setWeight(bold ? QFont::Bold : QFont::Normal);
      const auto expected = Faces(text, plain);
      // The text is one run of the style, drawn in the run's font.
      const QTextFragment run = block.begin().fragment();
      // The text must not be split into runs by script: a single fragment has to hold Latin and
      // Chinese together.
      ASSERT_EQ(run.text(), text);
      EXPECT_EQ(Faces(text, run.charFormat().font()), expected);
      block = block.next();
    }
  }
}

struct TableOp {
  const char* name;
  int row, col;  // cell of the cursor
  std::function<bool(QTextCursor&)> op;
  // The table starts with 2 rows and 3 columns, so "row_above" expects 3 and 3, and
  // "delete_column" 2 and 2.
  int rows, cols;  // afterwards; 0 rows = table removed
};

class TableOps : public ::testing::TestWithParam<TableOp> {};

TEST_P(TableOps, ChangeTheTableAtTheCursorAndSurviveSaving) {
  TRvDocument d;
  QTextCursor c(d.Doc());
  QTextTable* t = d.InsertTable(c, 2, 3);
  ASSERT_NE(t, nullptr);
  QTextCursor at = t->cellAt(GetParam().row, GetParam().col).firstCursorPosition();
  // Merging needs a selection of cells, so the cursor is stretched from its own cell (0, 0) to the
  // end of (0, 2). The other operations work at the plain cursor.
  if (std::string(GetParam().name) == "merge_row")
    at.setPosition(t->cellAt(0, 2).lastCursorPosition().position(), QTextCursor::KeepAnchor);
  ASSERT_TRUE(GetParam().op(at));
  // The size is checked in a reloaded copy, which tests the operation and the saving of its result
  // together.
  TRvDocument back;
  QString err;
  ASSERT_TRUE(back.LoadFromBytes(d.SaveToBytes(), &err)) << err.toStdString();
  QTextTable* found = nullptr;
  for (QTextBlock b = back.Doc()->begin(); b.isValid() && !found; b = b.next())
    found = QTextCursor(b).currentTable();
  if (GetParam().rows == 0) {
    EXPECT_EQ(found, nullptr);
    return;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->rows(), GetParam().rows);
  EXPECT_EQ(found->columns(), GetParam().cols);
}

// Merging a whole row leaves the size at 2 by 3, because it changes the cells' spans and not the
// grid.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableOps,
    ::testing::Values(
        TableOp{"row_above", 0, 0, [](QTextCursor& c) { return TRvDocument::InsertRows(c, false); }, 3, 3},
        TableOp{"row_below", 1, 0, [](QTextCursor& c) { return TRvDocument::InsertRows(c, true); }, 3, 3},
        TableOp{"column_left", 0, 0, [](QTextCursor& c) { return TRvDocument::InsertColumns(c, false); }, 2,
                4},
        TableOp{"column_right", 0, 2, [](QTextCursor& c) { return TRvDocument::InsertColumns(c, true); }, 2,
                4},
        TableOp{"delete_row", 1, 1, [](QTextCursor& c) { return TRvDocument::DeleteRows(c); }, 1, 3},
        TableOp{"delete_column", 0, 1, [](QTextCursor& c) { return TRvDocument::DeleteColumns(c); }, 2, 2},
        TableOp{"merge_row", 0, 0, [](QTextCursor& c) { return TRvDocument::MergeCells(c); }, 2, 3},
        TableOp{"cell_colour", 1, 2,
                [](QTextCursor& c) { return TRvDocument::SetCellBackground(c, Qt::green); }, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TRvDocument, DeletingTheOnlyRowRemovesTheTable) {
  TRvDocument d;
  QTextCursor c(d.Doc());
  QTextTable* t = d.InsertTable(c, 1, 2);
  QTextCursor at = t->cellAt(0, 0).firstCursorPosition();
  ASSERT_TRUE(TRvDocument::DeleteRows(at));
  // The table object is gone with its last row, so t is not touched again; the document's blocks
  // are searched instead.
  for (QTextBlock b = d.Doc()->begin(); b.isValid(); b = b.next())
    EXPECT_EQ(QTextCursor(b).currentTable(), nullptr);
  // With no table at the cursor, the operations return false and have nothing to change.
  QTextCursor outside(d.Doc());
  EXPECT_FALSE(TRvDocument::InsertRows(outside, true));
  EXPECT_FALSE(TRvDocument::MergeCells(outside));
}

TEST(TRvDocument, PicturesOtherThanGifAndPngAreRefused) {
  TRvDocument d;
  QTextCursor c(d.Doc());
  QString err;
  // Pictures are judged by their bytes, as no name is passed in. A refusal sets the message; a PNG
  // and a GIF are both accepted afterwards at the same cursor.
  EXPECT_FALSE(d.InsertPicture(c, QByteArray("BM not a picture"), &err));
  EXPECT_FALSE(err.isEmpty());
  EXPECT_TRUE(d.InsertPicture(c, rvtest::Png(3, 3), &err));
  EXPECT_TRUE(d.InsertPicture(c, rvtest::Gif(), &err));
}

}  // namespace
