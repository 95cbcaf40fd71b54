// The editor, the viewer and the shared action set, driven offscreen like a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>

#include "RvMessages.h"
#include "RvPrinting.h"
#include "RvTestDocs.h"
#include "RvfFormat.h"
#include "TRvEditView.h"
#include "TRvEditor.h"
#include "TRvTableSizeGrid.h"
#include "dmActionsAlpha.h"

namespace {

// Gives a test its own action set, hidden parent window and temporary folder. Callbacks stand in
// for the dialogs, so a test sets nextFile and saveAnswer before it triggers an action and then
// reads askedTitle, errors or opened to see what happened.
class RvEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The title and filter are kept for later checks, and nextFile comes back as if the user had
    // picked it. The same path answers repeated questions until a test changes it.
    actions.AskFileName = [this](TrvActionsResource::FileKind, const QString& title, const QString& filter) {
      askedTitle = title;
      askedFilter = filter;
      return nextFile;
    };
    actions.ShowError = [this](const QString& t) { errors << t; };
    actions.AskSave = [this](const QString&) { return saveAnswer; };
    // The opener is set through a static call and not on one editor, so links followed in a
    // TRvReadView that a test builds itself also land in opened.
    TRvEditor::SetLinkOpener([this](const QUrl& u) { opened << u; });
  }

  // The new view becomes the target of the shared actions, so in a test with two views the one
  // made last receives what Trigger does until SetEditor is called again. The view gets window as
  // its parent and is not deleted by the tests.
  TRvEditView* NewView() {
    auto* v = new TRvEditView(&window);
    v->resize(600, 400);
    v->show();
    actions.SetEditor(v->Editor());
    return v;
  }
  void Type(TRvEditor* e, const QString& text) { QTest::keyClicks(e, text); }
  void Key(TRvEditor* e, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(e, k, m); }
  // The result of Action is used without a null check, so the name has to be one the action set
  // knows.
  void Trigger(const char* name) { actions.Action(QString::fromLatin1(name))->trigger(); }

  // Members are destroyed in reverse order, so actions goes away before window and the views
  // parented to it. Window itself is never shown, which matters to tests that ask about
  // visibility.
  QWidget window;
  TrvActionsResource actions;
  QTemporaryDir dir;
  QString nextFile, askedTitle, askedFilter;
  QStringList errors;
  QList<QUrl> opened;
  int saveAnswer = QMessageBox::Cancel;
};

// Takes one document through typing, styling, a table, saving and loading into a second view. The
// captions are collected on the way to check how the file name and the modified mark are shown.
TEST_F(RvEditorTest, EditSaveAndReopenALessonDocument) {
  TRvEditView* view = NewView();
  TRvEditor* e = view->Editor();
  TRvDocument* d = e->RvDocument();
  d->AppendSection(QStringLiteral("教学目标"));
  // The block after the heading is the one that accepts text; the heading itself refuses typing,
  // as the next test shows.
  QTextCursor c(d->CheckpointBlocks()[0].next());
  e->setTextCursor(c);
  Type(e, QStringLiteral("Learn fractions"));
  // Bold on "fractions" through the action, which adds a text style.
  c = e->textCursor();
  // The cursor stands after the last typed letter, so one word back with the anchor kept selects
  // the nine letters of "fractions".
  c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
  e->setTextCursor(c);
  Trigger("rvActionBold");
  QString err;
  // The selection still covers "fractions" here. Finding "Learn fractions" in the reopened text
  // later also proves that inserting the table did not replace the selected word.
  ASSERT_TRUE(actions.InsertTable(e, 2, 2));
  Type(e, QStringLiteral("cell"));

  QStringList captions;
  QObject::connect(&actions, &TrvActionsResource::DocumentFileChanged, &window,
                   [&](TRvEditor*, const QString& f, bool m) {
                     captions << TrvActionsResource::DocCaption(f, m, QStringLiteral("教案信息"));
                   });
  // The name has no extension on purpose: the file is expected as lesson.rvf, so saving has to add
  // the suffix.
  nextFile = dir.filePath(QStringLiteral("lesson"));
  Trigger("rvActionSaveAs");
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(askedTitle, QStringLiteral("保存文档到磁盘"));
  EXPECT_EQ(askedFilter, rvmsg::RvfFilter());
  EXPECT_EQ(actions.Action(QStringLiteral("rvActionSaveAs"))->statusTip(), QStringLiteral("保存文档到磁盘"));
  EXPECT_EQ(actions.Action(QStringLiteral("rvActionSave"))->statusTip(), QStringLiteral("保存文档到磁盘"));
  const QString saved = dir.filePath(QStringLiteral("lesson.rvf"));
  ASSERT_TRUE(QFile::exists(saved));
  EXPECT_FALSE(d->IsModified());
  ASSERT_FALSE(captions.isEmpty());
  EXPECT_EQ(captions.last(), QStringLiteral("lesson.rvf - 教案信息"));

  // From here the actions work on this second view, so the open below loads into it and leaves the
  // first document as the reference for comparison.
  TRvEditView* other = NewView();
  int afterOpen = 0;
  // Marking the document modified after loading must reach the caption, which is why the last
  // caption checked carries "(*)" while the one after saving did not.
  actions.AfterOpen = [&](TRvEditor* ed) {
    ++afterOpen;
    ed->RvDocument()->SetModified(true);
  };
  nextFile = saved;
  Trigger("rvActionOpen");
  EXPECT_EQ(afterOpen, 1);
  TRvDocument* r = other->Document();
  EXPECT_EQ(r->CheckpointNames(), QStringList{QStringLiteral("教学目标")});
  EXPECT_TRUE(r->Doc()->toPlainText().contains(QStringLiteral("Learn fractions")));
  EXPECT_TRUE(r->Doc()->toPlainText().contains(QStringLiteral("cell")));
  const int at = r->Doc()->toPlainText().indexOf(QStringLiteral("fractions"));
  QTextCursor probe(r->Doc());
  // QTextCursor::charFormat describes the character before the position, so two places into the
  // word reads a letter of "fractions" and not the blank before it.
  probe.setPosition(at + 2);
  EXPECT_GE(probe.charFormat().fontWeight(), QFont::Bold);
  EXPECT_GE(r->TextStyleNoOf(probe.charFormat()), 7);
  // Equal bytes are a stronger check than equal text: anything that loading drops or reorders and
  // that saving writes would show here.
  EXPECT_EQ(r->SaveToBytes(), d->SaveToBytes());
  EXPECT_EQ(captions.last(), QStringLiteral("lesson.rvf (*) - 教案信息"));
}

TEST_F(RvEditorTest, HeadingRefusesTypingDeletingAndSplitting) {
  TRvEditor* e = NewView()->Editor();
  TRvDocument* d = e->RvDocument();
  d->AppendSection(QStringLiteral("教学目标"));
  d->AppendSection(QStringLiteral("教学重点"));
  const QString before = d->Doc()->toPlainText();
  // The second heading is used so that there is a paragraph above it to join with. Its title has
  // four characters, so head is its start and head + 4 its end.
  const int head = d->CheckpointBlocks()[1].position();
  struct Case {
    int pos;
    std::function<void()> act;
  };
  const Case cases[] = {
      {head + 2, [&] { Type(e, QStringLiteral("xy")); }},
      {head, [&] { Type(e, QStringLiteral("a")); }},
      {head + 2, [&] { Key(e, Qt::Key_Return); }},
      {head + 2, [&] { Key(e, Qt::Key_Backspace); }},
      {head + 2, [&] { Key(e, Qt::Key_Delete); }},
      {head, [&] { Key(e, Qt::Key_Backspace); }},   // would join the heading to the paragraph above
      {head + 4, [&] { Key(e, Qt::Key_Delete); }},  // would pull the next paragraph into it
      {head + 1, [&] { Trigger("rvActionItalic"); }},
  };
  // The cases share one document. Each starts from the same text because the ones before it are
  // expected to have changed nothing, so after a failure the later cases may fail as a
  // consequence.
  for (const Case& c : cases) {
    QTextCursor cur(d->Doc());
    cur.setPosition(c.pos);
    e->setTextCursor(cur);
    c.act();
    EXPECT_EQ(d->Doc()->toPlainText(), before) << c.pos;
  }
  // A selection over the whole heading must resist formatting and cutting as well. The text
  // comparison catches the cut, and the style number of the first fragment catches the bold.
  QTextCursor sel(d->Doc());
  sel.setPosition(head);
  sel.setPosition(head + 4, QTextCursor::KeepAnchor);
  e->setTextCursor(sel);
  Trigger("rvActionBold");
  Key(e, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(d->Doc()->toPlainText(), before);
  EXPECT_EQ(d->TextStyleNoOf(d->CheckpointBlocks()[1].begin().fragment().charFormat()), rvstyle::tsIndex);

  // Enter at the heading's end opens a plain paragraph below it.
  QTextCursor end(d->CheckpointBlocks()[1]);
  end.movePosition(QTextCursor::EndOfBlock);
  e->setTextCursor(end);
  Key(e, Qt::Key_Return);
  Type(e, QStringLiteral("ok"));
  // In Qt a new block normally takes over the format of the one it was split from, so the
  // heading's checkpoint property and text style have to be removed explicitly. Otherwise "ok"
  // would count as a third section.
  const QTextBlock below = d->CheckpointBlocks()[1].next();
  EXPECT_EQ(below.text(), QStringLiteral("ok"));
  EXPECT_FALSE(below.blockFormat().hasProperty(rvstyle::Checkpoint));
  EXPECT_EQ(d->TextStyleNoOf(below.begin().fragment().charFormat()), rvstyle::tsNormal);
  EXPECT_EQ(d->CheckpointNames().size(), 2);
}

// One way to end a typed word: a label for the test name and the key press that does it.
struct LinkEnd {
  const char* name;
  std::function<void(TRvEditor*)> press;
};

class TypedAddress : public RvEditorTest, public ::testing::WithParamInterface<LinkEnd> {};

TEST_P(TypedAddress, BecomesALinkWhenTheWordEnds) {
  TRvEditor* e = NewView()->Editor();
  Type(e, QStringLiteral("see www.example.com"));
  EXPECT_TRUE(e->RvDocument()->LinkAt(6).isEmpty());
  GetParam().press(e);
  // Text typed after the ending key shows whether the link format leaks onward. The address has an
  // "x" of its own in "example", so the check below looks for the last one.
  Type(e, QStringLiteral("x"));
  TRvDocument* d = e->RvDocument();
  EXPECT_EQ(d->LinkAt(6), QStringLiteral("http://www.example.com"));
  EXPECT_TRUE(d->LinkAt(2).isEmpty());
  const int x = d->Doc()->toPlainText().lastIndexOf(QLatin1Char('x'));
  EXPECT_TRUE(d->LinkAt(x).isEmpty());
}

// The label becomes the suffix of the test name, so it has to be unique and made of letters,
// digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Ends, TypedAddress,
    ::testing::Values(LinkEnd{"enter", [](TRvEditor* e) { QTest::keyClick(e, Qt::Key_Return); }},
                      LinkEnd{"tab", [](TRvEditor* e) { QTest::keyClick(e, Qt::Key_Tab); }},
                      LinkEnd{"blank", [](TRvEditor* e) { QTest::keyClicks(e, QStringLiteral(" ")); }},
                      LinkEnd{"comma", [](TRvEditor* e) { QTest::keyClicks(e, QStringLiteral(",")); }},
                      LinkEnd{"semicolon", [](TRvEditor* e) { QTest::keyClicks(e, QStringLiteral(";")); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RvEditorTest, ViewerFollowsOnlyWebAndMailLinks) {
  TRvReadView view(&window);
  view.resize(500, 300);
  view.show();
  TRvEditor* e = view.Editor();
  TRvDocument* d = e->RvDocument();
  const char* targets[] = {"file:///etc/passwd", "qov://open/1", "javascript:alert(1)",
                           "https://example.org/x", "mailto:t@example.org"};
  QTextCursor c(d->Doc());
  // Each link gets a block of its own, so the block number in the click loop equals the index in
  // targets. The final insertBlock leaves an empty sixth block, which is not clicked.
  for (const char* t : targets) {
    d->InsertHyperlink(c, QStringLiteral("LINKLINK"), QString::fromLatin1(t));
    c.insertBlock();
  }
  for (int i = 0; i < 5; ++i) {
    QTextCursor at(d->Doc()->findBlockByNumber(i));
    // Three characters into "LINKLINK" keeps the click well inside the link text and away from its
    // edges.
    at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    const QPoint p = e->cursorRect(at).center();
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, p);
  }
  // Of five clicks, the first three must not reach the opener. The assertion stops the test before
  // the indexing below if the count is wrong.
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/x")));
  EXPECT_EQ(opened[1], QUrl(QStringLiteral("mailto:t@example.org")));
  // Typing in the viewer changes nothing.
  const QString before = d->Doc()->toPlainText();
  Type(e, QStringLiteral("abc"));
  Key(e, Qt::Key_Backspace);
  EXPECT_EQ(d->Doc()->toPlainText(), before);
}

TEST_F(RvEditorTest, CopyCarriesOwnFormatHtmlAndText) {
  TRvEditor* from = NewView()->Editor();
  TRvDocument* d = from->RvDocument();
  rvtest::FillRich(*d);
  from->selectAll();
  // The caller owns the returned data, hence the unique_ptr. It is released further down because
  // the clipboard takes ownership of what it is given.
  std::unique_ptr<QMimeData> mime(from->SelectionMimeData());
  ASSERT_TRUE(mime);
  EXPECT_TRUE(mime->hasFormat(TRvEditor::MimeType()));
  EXPECT_TRUE(mime->hasHtml());
  EXPECT_TRUE(mime->text().contains(QStringLiteral("教学过程")));

  // Creating the second view also makes it the current editor, so the paste goes there and not
  // back into the source.
  TRvEditor* to = NewView()->Editor();
  QApplication::clipboard()->setMimeData(mime.release());
  Trigger("rvActionPaste");
  TRvDocument* t = to->RvDocument();
  EXPECT_EQ(t->CheckpointNames(), d->CheckpointNames());
  EXPECT_EQ(t->Pictures().size(), 2);
  EXPECT_TRUE(t->Doc()->toPlainText().contains(QStringLiteral("merged")));

  // Plain text from elsewhere arrives as normal text.
  auto* plain = new QMimeData;
  plain->setText(QStringLiteral("outside"));
  QApplication::clipboard()->setMimeData(plain);
  // The cursor is moved to the end first, so that the plain text must be the last thing in the
  // document.
  to->moveCursor(QTextCursor::End);
  Trigger("rvActionPaste");
  EXPECT_TRUE(t->Doc()->toPlainText().endsWith(QStringLiteral("outside")));
}

TEST_F(RvEditorTest, PastedPageCannotMakeTheEditorReadLocalFiles) {
  TRvEditor* e = NewView()->Editor();
  const QString secret = dir.filePath(QStringLiteral("secret.png"));
  {
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A real picture is written, so an empty picture list later cannot be explained by a missing
    // or undecodable file.
    f.write(rvtest::Png(5, 5));
  }
  auto* m = new QMimeData;
  m->setHtml(QStringLiteral("<p>x<img src=\"%1\"></p>").arg(QUrl::fromLocalFile(secret).toString()));
  QApplication::clipboard()->setMimeData(m);
  Trigger("rvActionPaste");
  // The check looks at the model and not at the visible text, because a picture that had been read
  // in would appear in its picture list.
  rvf::Document model = e->RvDocument()->ToModel();
  EXPECT_TRUE(model.pictures.isEmpty());
}

// PasteTarget overrides the current editor: pane is current when the action fires, yet the text
// must arrive in lesson and pane must stay empty.
TEST_F(RvEditorTest, PasteGoesToTheWindowsPasteTarget) {
  TRvEditor* lesson = NewView()->Editor();
  TRvEditor* pane = NewView()->Editor();
  actions.PasteTarget = [lesson] { return lesson; };
  auto* m = new QMimeData;
  m->setText(QStringLiteral("pasted"));
  QApplication::clipboard()->setMimeData(m);
  actions.SetEditor(pane);
  Trigger("rvActionPaste");
  EXPECT_EQ(lesson->toPlainText(), QStringLiteral("pasted"));
  EXPECT_TRUE(pane->toPlainText().isEmpty());
}

TEST_F(RvEditorTest, MainProgramHandlersServeTheLessonPlanEditor) {
  TRvEditor* lesson = NewView()->Editor();
  TRvEditor* pane = NewView()->Editor();
  // The handler captures this pointer by reference, so assigning it later changes the paste target
  // without registering the handlers again. While it is null, pasting falls back to the current
  // editor.
  QPointer<TRvEditor> lessonEditor;  // no lesson-plan editor yet
  int rebuilt = 0;
  actions.UseLessonEditorHandlers([&]() -> TRvEditor* { return lessonEditor; }, [&] { ++rebuilt; });
  auto* m = new QMimeData;
  m->setText(QStringLiteral("pasted"));
  QApplication::clipboard()->setMimeData(m);
  actions.SetEditor(pane);
  Trigger("rvActionPaste");
  EXPECT_EQ(pane->toPlainText(), QStringLiteral("pasted"));

  lessonEditor = lesson;
  Trigger("rvActionPaste");
  EXPECT_EQ(lesson->toPlainText(), QStringLiteral("pasted"));
  EXPECT_EQ(pane->toPlainText(), QStringLiteral("pasted"));

  TRvDocument src;
  src.AppendSection(QStringLiteral("教学目标"));
  const QString path = dir.filePath(QStringLiteral("open.rvf"));
  QString err;
  ASSERT_TRUE(src.SaveToFile(path, &err));
  // The paste above changed the lesson document, so its flag is cleared first. The flag found set
  // at the end must then come from opening a file, even though that file went into pane.
  lesson->RvDocument()->SetModified(false);
  ASSERT_TRUE(actions.OpenFile(pane, path, &err));
  EXPECT_EQ(rebuilt, 1);
  EXPECT_TRUE(lesson->RvDocument()->IsModified());
}

// Cancel keeps the document open, No lets it close without a file, and Yes writes the file and
// lets it close.
TEST_F(RvEditorTest, ClosingAModifiedDocumentAsksToSave) {
  TRvEditor* e = NewView()->Editor();
  Type(e, QStringLiteral("draft"));
  ASSERT_TRUE(e->RvDocument()->IsModified());
  const struct {
    int answer;
    bool canClose;
    bool fileWritten;
  } cases[] = {
      {QMessageBox::Cancel, false, false}, {QMessageBox::No, true, false}, {QMessageBox::Yes, true, true}};
  int n = 0;
  for (const auto& c : cases) {
    saveAnswer = c.answer;
    // A new name for each case (close1.rvf to close3.rvf) keeps the existence check from seeing a
    // file written by another case.
    nextFile = dir.filePath(QStringLiteral("close%1.rvf").arg(++n));
    EXPECT_EQ(actions.CanCloseDoc(e), c.canClose) << c.answer;
    EXPECT_EQ(QFile::exists(nextFile), c.fileWritten) << c.answer;
    // Saving gives the document a name and clears its modified flag. Both are reset so that the
    // next case starts again with an unnamed, changed document.
    e->RvDocument()->SetFileName({});
    e->RvDocument()->SetModified(true);
  }
}

// The five style templates the new-document action offers, pinned row by row.
TEST(RvActionsStyleTemplates, FiveTemplatesOfNewDocuments) {
  // The Hyperlink row is the exception: it is character-only, with no font name and zero points,
  // and sets just underline and colour.
  const struct {
    const char* name;
    const char* font;
    double points;
    bool bold, italic, underline;
    QColor color;
    int before, after;
    bool keepWithNext;
    int outline;
    bool charOnly;
  } rows[] = {
      {"Normal", "Arial", 10, false, false, false, Qt::black, 0, 0, false, 0, false},
      {"heading 1", "Arial", 16, true, false, false, Qt::black, 16, 4, true, 1, false},
      {"heading 2", "Arial", 14, true, true, false, Qt::black, 0, 0, false, 2, false},
      {"heading 3", "Arial", 13, true, false, false, Qt::black, 0, 0, false, 3, false},
      {"Hyperlink", "", 0, false, false, true, Qt::blue, 0, 0, false, 0, true},
  };
  const QVector<TRvStyleTemplate> t = TrvActionsResource::DefaultStyleTemplates();
  // The size has to match before the loop, because the index runs over t but also reads rows.
  ASSERT_EQ(t.size(), int(std::size(rows)));
  for (int i = 0; i < t.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const auto& r = rows[i];
    EXPECT_EQ(t[i].name, QLatin1String(r.name));
    EXPECT_EQ(t[i].font, QLatin1String(r.font));
    EXPECT_DOUBLE_EQ(t[i].points, r.points);
    EXPECT_EQ(t[i].bold, r.bold);
    EXPECT_EQ(t[i].italic, r.italic);
    EXPECT_EQ(t[i].underline, r.underline);
    EXPECT_EQ(t[i].color, r.color);
    EXPECT_EQ(t[i].spaceBefore, r.before);
    EXPECT_EQ(t[i].spaceAfter, r.after);
    EXPECT_EQ(t[i].keepWithNext, r.keepWithNext);
    EXPECT_EQ(t[i].outlineLevel, r.outline);
    EXPECT_EQ(t[i].charOnly, r.charOnly);
  }
}

// This test does not use the fixture, whose AskSave callback would answer in place of the message
// box that is being checked here.
TEST(RvActionsUnattended, BoxesGoToTheLogAndTakeTheirDefault) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("boxes.log"));
  qputenv("QOV_MSGBOX_LOG", log.toUtf8());
  TrvActionsResource actions;  // the platform's own dialogs
  TRvEditor e;
  const QString path = dir.filePath(QStringLiteral("draft.rvf"));
  // With a file name already set, answering yes can save straight away without a file dialog.
  e.RvDocument()->SetFileName(path);
  e.RvDocument()->AppendSection(QStringLiteral("教学目标"));
  EXPECT_TRUE(actions.CanCloseDoc(&e));  // the default answer saves
  // The variable belongs to the whole process, so it is removed before later tests run.
  qunsetenv("QOV_MSGBOX_LOG");
  EXPECT_TRUE(QFile::exists(path));
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The log must hold exactly one line: the title, a tab, the question and a line break, read as
  // UTF-8.
  EXPECT_EQ(
      QString::fromUtf8(f.readAll()),
      QStringLiteral("提示\t") + rvmsg::SaveQuestion(QStringLiteral("draft.rvf")) + QStringLiteral("\n"));
}

// Opening a file that cannot be read must leave the present section in place, and a later save
// under that same path must be refused so the unreadable file is not overwritten.
TEST_F(RvEditorTest, FailedOpenKeepsTheDocumentAndItsFileSafe) {
  TRvEditor* e = NewView()->Editor();
  e->RvDocument()->AppendSection(QStringLiteral("原有章节"));
  const QString broken = dir.filePath(QStringLiteral("broken.rvf"));
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QovRvfDocument\n\x01\x00garbage");
  }
  // The path stays the same for both actions, so Save As is pointed at the very file that failed
  // to load. The No answer lets the open go ahead without saving the current section.
  nextFile = broken;
  saveAnswer = QMessageBox::No;
  Trigger("rvActionOpen");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(e->RvDocument()->CheckpointNames(), QStringList{QStringLiteral("原有章节")});
  Trigger("rvActionSaveAs");
  ASSERT_EQ(errors.size(), 2);
  EXPECT_EQ(errors[1], rvmsg::NotOverFailedLoad(broken));
}

TEST_F(RvEditorTest, PrintsToAPdfWithTheDocumentsMargins) {
  TRvEditor* e = NewView()->Editor();
  rvtest::FillRich(*e->RvDocument());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
  printer.setOutputFileName(pdf);
  QString err;
  ASSERT_TRUE(RvPrint(*e->RvDocument(), &printer, &err)) << err.toStdString();
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // A PDF also has "/Type /Pages" nodes for its page tree. Requiring a line break or blank after
  // "Page" leaves those out, so the sum counts pages.
  EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
  EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 20, 0.5);
}

TEST_F(RvEditorTest, CheckpointsAreMarkedInRedOnlyWhenAsked) {
  TRvEditor* e = NewView()->Editor();
  e->RvDocument()->AppendSection(QStringLiteral("教学目标"));
  // Draws the viewport into an image and counts pixels of exactly pure red. The first count has to
  // be zero, otherwise the second would not prove that the marks caused the red.
  auto redPixels = [e] {
    const QImage img = e->viewport()->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  EXPECT_EQ(redPixels(), 0);
  e->SetShowCheckpoints(true);
  EXPECT_GT(redPixels(), 0);
}

TEST_F(RvEditorTest, TableSizeGridInsertsTheChosenTable) {
  TRvEditor* e = NewView()->Editor();
  std::unique_ptr<QMenu> menu(actions.CreateTableSizeMenu(&window));
  // The menu is shown before the click so that the grid inside it is laid out and can take mouse
  // events.
  menu->popup(QPoint(0, 0));
  auto* grid = menu->findChild<TRvTableSizeGrid*>();
  ASSERT_NE(grid, nullptr);
  // With cells of 18 pixels the click is at x = 41 and y = 23. Whole-number division gives column
  // index 2 and row index 1, which is three columns and two rows.
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier,
                    QPoint(18 * 2 + 5, 18 * 1 + 5));  // 2 rows, 3 columns
  QTextTable* t = e->textCursor().currentTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows(), 2);
  EXPECT_EQ(t->columns(), 3);
}

TEST_F(RvEditorTest, StatusBarShowsTheLinkUnderThePointer) {
  TRvEditView* view = NewView();
  TRvEditor* e = view->Editor();
  QTextCursor c(e->document());
  e->RvDocument()->InsertHyperlink(c, QStringLiteral("LINKLINKLINK"), QStringLiteral("https://example.org/"));
  QTextCursor at(e->document());
  at.setPosition(4);
  const QPointF p = e->cursorRect(at).center();
  // The move event is sent straight to the viewport with no button held, so the test does not
  // depend on where the real pointer is.
  QMouseEvent move(QEvent::MouseMove, p, e->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(e->viewport(), &move);
  EXPECT_EQ(view->StatusBar()->currentMessage(), QStringLiteral("https://example.org/"));
  view->BeginProgress(QStringLiteral("正在保存文档..."));
  // The window is never shown, so isVisible would be false in any case. isVisibleTo asks whether
  // the bar would appear if the view did.
  EXPECT_TRUE(view->Progress()->isVisibleTo(view));
  EXPECT_EQ(view->StatusBar()->currentMessage(), QStringLiteral("正在保存文档..."));
  view->EndProgress();
  EXPECT_FALSE(view->Progress()->isVisibleTo(view));
}

TEST_F(RvEditorTest, ReadOnlyViewStillNavigatesToSections) {
  TRvReadView view(&window);
  view.resize(400, 200);
  view.show();
  TRvEditor* e = view.Editor();
  // Thirty sections in a view 200 pixels high overflow it, so there is something to scroll, and
  // five sections remain below the target.
  for (int i = 0; i < 30; ++i) e->RvDocument()->AppendSection(QStringLiteral("章节%1").arg(i));
  QApplication::processEvents();
  ASSERT_TRUE(e->ScrollToCheckpoint(25));
  EXPECT_GT(e->verticalScrollBar()->value(), 0);
  EXPECT_EQ(e->verticalScrollBar()->value(), int(e->RvDocument()->CheckpointY(25)));
  EXPECT_EQ(e->textCursor().block().text(), QStringLiteral("章节25"));
  // Sections are numbered from 0, so 29 is the last and 30 is one past the end, which must be
  // reported as a failure.
  EXPECT_FALSE(e->ScrollToCheckpoint(30));
}

TEST_F(RvEditorTest, ToolBarsCarryTheSharedActions) {
  const struct {
    TrvActionsResource::Bar bar;
    const char* name;
    const char* action;
  } cases[] = {{TrvActionsResource::Bar::Main, "Main", "rvActionInsertTable"},
               {TrvActionsResource::Bar::Formatting, "Formatting", "rvActionParaColor"},
               {TrvActionsResource::Bar::Table, "Table", "rvActionTableMergeCells"},
               {TrvActionsResource::Bar::CellBorders, "Cell Borders", "rvActionTableCellColor"}};
  for (const auto& c : cases) {
    QToolBar* tb = actions.CreateToolBar(c.bar, &window);
    EXPECT_EQ(tb->objectName(), QString::fromLatin1(c.name));
    EXPECT_TRUE(tb->actions().contains(actions.Action(QString::fromLatin1(c.action)))) << c.name;
  }
  // Two bars over two editors share one set of actions: bold acts on the current editor.
  TRvEditor* first = NewView()->Editor();
  TRvEditor* second = NewView()->Editor();
  Type(second, QStringLiteral("x"));
  second->selectAll();
  // The bold action has to follow the editor set here. The text check on the first editor confirms
  // that typing did not reach it.
  actions.SetEditor(second);
  Trigger("rvActionBold");
  QTextCursor probe(second->document());
  probe.setPosition(1);
  EXPECT_GE(probe.charFormat().fontWeight(), QFont::Bold);
  EXPECT_TRUE(first->toPlainText().isEmpty());
}

// The rows of a picture that hold ink.
QList<bool> InkRows(const QImage& picture) {
  QList<bool> rows;
  for (int y = 0; y < picture.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < picture.width() && !ink; ++x) ink = qAlpha(picture.pixel(x, y)) > 64;
    rows << ink;
  }
  return rows;
}

// "上划线" shows a letter under a thin bar: not a table-border picture (the cell-border tools'
// "top border" reads as the same grid as "无边框" at tool-bar size), with the desktop's icon theme
// as the program loads it and without any theme.
TEST(RvActionsPictures, OverlineIsALetterUnderABarNotATableGrid) {
  // The theme name is copied when the guard is made and put back on every way out, including the
  // early return of a failed ASSERT.
  const auto restore = qScopeGuard([theme = QIcon::themeName()] { QIcon::setThemeName(theme); });
  for (const QString& name : {QStringLiteral("breeze"), QStringLiteral("no-such-theme")}) {
    SCOPED_TRACE(name.toStdString());
    QIcon::setThemeName(name);
    // The action set is built after the theme is switched, so each round looks at icons created
    // under that theme.
    TrvActionsResource actions;
    const QIcon overline = actions.Action(QStringLiteral("rvActionOverline"))->icon();
    ASSERT_FALSE(overline.isNull());
    EXPECT_FALSE(overline.name().startsWith(QStringLiteral("format-border")))
        << overline.name().toStdString();
    const QImage picture = overline.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.height(), 22);
    const QList<bool> ink = InkRows(picture);
    // The rows are read from the top as bar, gap, letter. With ink in rows 3 and 4, none in row 5
    // and ink again from row 6, bar is 3, gap is 5 and letter is 6, so the bar is 2 rows thick. A
    // search that finds nothing gives -1 and fails the assertion after it.
    const int bar = int(ink.indexOf(true));
    ASSERT_GE(bar, 0);
    const int gap = int(ink.indexOf(false, bar));
    ASSERT_GT(gap, bar);
    EXPECT_LE(gap - bar, 3) << "a thin bar";
    const int letter = int(ink.indexOf(true, gap));
    ASSERT_GT(letter, gap) << "a letter below the bar";
    EXPECT_GE(ink.mid(letter).count(true), 8) << "a letter below the bar";
    int barWidth = 0;
    for (int x = 0; x < picture.width(); ++x) barWidth += qAlpha(picture.pixel(x, bar)) > 64;
    EXPECT_GE(barWidth, 11) << "the bar spans the letter";
  }
}

TEST_F(RvEditorTest, FindUndoAndRedoThroughTheActions) {
  TRvEditor* e = NewView()->Editor();
  Type(e, QStringLiteral("alpha beta alpha"));
  e->moveCursor(QTextCursor::Start);
  ASSERT_TRUE(actions.FindNext(e, QStringLiteral("alpha"), {}));
  ASSERT_TRUE(actions.FindNext(e, QStringLiteral("alpha"), {}));
  // "alpha beta alpha" has matches at 0 and 11. The second search lands on 11, and the third finds
  // nothing because the search does not wrap round.
  EXPECT_EQ(e->textCursor().selectionStart(), 11);
  EXPECT_FALSE(actions.FindNext(e, QStringLiteral("alpha"), {}));
  // Both words are replaced although the cursor stands at the last one, so the replacement covers
  // the whole document. A single undo brings both back, so it has to be one edit step.
  EXPECT_EQ(actions.ReplaceAll(e, QStringLiteral("alpha"), QStringLiteral("gamma"), {}), 2);
  EXPECT_EQ(e->toPlainText(), QStringLiteral("gamma beta gamma"));
  Trigger("rvActionUndo");
  EXPECT_EQ(e->toPlainText(), QStringLiteral("alpha beta alpha"));
  Trigger("rvActionRedo");
  EXPECT_EQ(e->toPlainText(), QStringLiteral("gamma beta gamma"));
}

TEST_F(RvEditorTest, UnitsDecideDocumentUnitsAndMarginUnits) {
  TRvEditor* e = NewView()->Editor();
  const struct {
    TRvUnit unit;
    rvf::Units doc;
    bool mm;
  } cases[] = {{TRvUnit::Pixels, rvf::uPixels, true}, {TRvUnit::Inch, rvf::uTwips, false},
               {TRvUnit::Cm, rvf::uTwips, true},      {TRvUnit::Points, rvf::uTwips, false},
               {TRvUnit::Mm, rvf::uTwips, true},      {TRvUnit::Picas, rvf::uTwips, false}};
  // All units are applied in turn to one document, so a switch must set both fields itself and
  // cannot rely on what the previous unit left.
  for (const auto& c : cases) {
    actions.SetDisplayUnit(c.unit);
    EXPECT_EQ(e->RvDocument()->Layout().units, c.doc) << int(c.unit);
    EXPECT_EQ(bool(e->RvDocument()->Layout().marginsInMm), c.mm) << int(c.unit);
  }
  // 20 mm survive the trip through inches.
  actions.SetDisplayUnit(TRvUnit::Mm);
  // By now the margins have left millimetres three times, for inches, points and picas. The
  // tolerance of 1 leaves room for rounding on the way.
  EXPECT_NEAR(e->RvDocument()->Layout().margins[0], 20, 1);
}

}  // namespace
