// The PDF viewer on the hand-written fixtures of tests/data/pdf: opening and its failures, the
// bookmark tree, the page box, zoom and rotation, the three tools, search, printing, and a page that
// renders slowly while the user-interface thread goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

#include "TPdfViewComponent.h"
#include "TestEnv.h"
#include "UnitFunctionsUi.h"
#include "uPDFForm.h"

namespace {

QString Fixture(const char* name) {
  return qovtest::DataDir() + QStringLiteral("/pdf/") + QString::fromLatin1(name);
}

// Fixture with a form of its own for each test, shown on the screen, and with message boxes
// recorded instead of displayed. Open loads a document and waits for its data; the small helpers
// translate between page points, characters and positions in the paint box.
struct PdfFixture : ::testing::Test {
  QList<TMsgBoxCall> boxes;
  TPDFForm form;

  void SetUp() override {
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append(call);
      return DefaultMsgBoxAnswer(call);
    });
    form.resize(900, 700);
    form.show();
    // The tests compare paint-box sizes, scroll ranges and visibility, which are settled only when
    // the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  void TearDown() override { SetMsgBoxHook({}); }

  // Null until the form has opened something and again after InClosePDFFile, so the helpers built
  // on it need an open document.
  TPdfViewComponent* View() const { return form.FPdfViewObject; }

  // Opens and waits until the first page, its characters and links and the outline are there.
  bool Open(const QString& file) {
    if (!form.InOpenPDFFile(file, false)) return false;
    // The view object is there only after InOpenPDFFile, so the spies cannot be set earlier. That
    // is soon enough, since loading reports its result through the event loop.
    QSignalSpy opened(View(), &TPdfViewComponent::Opened);
    QSignalSpy outline(View()->Doc, &TPdfDocument::OutlineReady);
    if (!opened.wait(10000) || !opened.at(0).at(0).toBool()) return false;
    // The outline may arrive while the test still waits for Opened. A plain wait would then look
    // for a second signal and time out.
    if (outline.isEmpty() && !outline.wait(10000)) return false;
    return QTest::qWaitFor([&] { return View()->Doc->KnownPageInfo(0) != nullptr; }, 10000);
  }
  // Returns once no tile is outstanding. Tests that grab or copy pixels call it first, because a
  // tile still in work would be missing from the picture.
  bool WaitRendered() {
    return QTest::qWaitFor([&] { return View()->Doc->PendingTiles() == 0; }, 20000);
  }
  // The centre of a page rectangle (points) in paint-box pixels.
  QPoint At(const QRectF& points) const {
    // PageToDevice places the rectangle on the whole zoomed page; the scroll offsets turn that
    // into a position in the visible box. With both bars at 300, a centre at (400, 400) lands at
    // (100, 100).
    const QRectF device = View()->PageToDevice(points);
    return device.center().toPoint() -
           QPoint(form.scrlbx1->horizontalScrollBar()->value(), form.scrlbx1->verticalScrollBar()->value());
  }
  // The box of the n-th occurrence of ch on the shown page.
  int CharIndex(QChar ch, int n = 0) const {
    // Counts n down on matching characters only, since the comparison stands before the decrement.
    // In "Chapter One apple", n = 1 skips the a of Chapter and finds the one of apple. The result
    // is -1 if there is no such character or the page's data is not loaded.
    const TPdfPageInfo* info = View()->Doc->KnownPageInfo(View()->PageNum);
    for (int i = 0; info && i < info->Chars.size(); ++i)
      if (info->Chars[i].Char == ch && n-- == 0) return i;
    return -1;
  }
  // Checks neither the index nor the page data, so an index from CharIndex must not be -1 here.
  QRectF CharBox(int index) const { return View()->Doc->KnownPageInfo(View()->PageNum)->Chars[index].Box; }
};

// Flattens the tree depth first into one line per bookmark: two spaces per level, the title, and
// the page stored in the item. Pages count from 1 there and 0 means no target, so "Section A.1" at
// depth 2 with page 2 gives "    Section A.1 2".
QStringList TreeRows(QTreeWidgetItem* item, int depth = 0) {
  QStringList rows{QString(depth * 2, u' ') + item->text(0) + QStringLiteral(" ") +
                   QString::number(item->data(0, Qt::UserRole).toInt())};
  for (int i = 0; i < item->childCount(); ++i) rows += TreeRows(item->child(i), depth + 1);
  return rows;
}

TEST_F(PdfFixture, OpensAtTheFirstPageWithTheNestedBookmarkTree) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  TPdfViewComponent* view = View();
  EXPECT_EQ(view->PageCount, 3);
  EXPECT_EQ(view->PageNum, 0);
  EXPECT_EQ(view->ZoomFactor, 100);
  EXPECT_EQ(view->Rotate, 0);
  EXPECT_EQ(view->ToolState, TToolState::HandTool);
  EXPECT_EQ(form.PDFCurentPageEdt->text(), QStringLiteral("1"));
  EXPECT_EQ(form.PDFTotalPageEdt->text(), QStringLiteral("3"));
  EXPECT_FALSE(form.PDFFirstPage->isEnabled());
  EXPECT_FALSE(form.PDFPreviousPage->isEnabled());
  EXPECT_TRUE(form.PDFNextPage->isEnabled());
  EXPECT_TRUE(form.PDFLastPage->isEnabled());
  EXPECT_TRUE(form.scrlbx2->isVisible());
  ASSERT_EQ(form.PDFTreeView->topLevelItemCount(), 1);
  QTreeWidgetItem* root = form.PDFTreeView->topLevelItem(0);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(TreeRows(root), (QStringList{"Bookmarks 0", "  Part A 1", "    Section A.1 2",
                                         "    Section A.2 3", "      Deep 3", "  Part B 3"}));
  EXPECT_EQ(form.PDFTreeView->editTriggers(), QAbstractItemView::NoEditTriggers);

  // This is Section A.1, which carries page 2. The view counts from 0, so its PageNum becomes 1
  // while the page box shows 2.
  form.PDFTreeView->setCurrentItem(root->child(0)->child(0));
  EXPECT_EQ(view->PageNum, 1);
  EXPECT_EQ(form.PDFCurentPageEdt->text(), QStringLiteral("2"));
  form.PDFTreeView->setCurrentItem(root);  // no target: nothing happens
  EXPECT_EQ(view->PageNum, 1);
  form.PDFTreeView->setCurrentItem(root->child(1));  // through a GoTo action
  EXPECT_EQ(view->PageNum, 2);
  EXPECT_FALSE(form.PDFNextPage->isEnabled());

  form.PDFFirstPage->click();
  EXPECT_EQ(view->PageNum, 0);
  // Three clicks from page 0 of three pages: the third has nowhere to go, and the view stays at
  // index 2.
  form.PDFNextPage->click();
  form.PDFNextPage->click();
  form.PDFNextPage->click();
  EXPECT_EQ(view->PageNum, 2);
  form.PDFPreviousPage->click();
  EXPECT_EQ(view->PageNum, 1);
  EXPECT_TRUE(boxes.isEmpty());

  // Opening in the same form again also checks that the first document's bookmarks are cleared
  // away.
  ASSERT_TRUE(Open(Fixture("no-outline.pdf")));
  EXPECT_FALSE(form.scrlbx2->isVisible());
  EXPECT_EQ(form.PDFTreeView->topLevelItemCount(), 0);
}

TEST_F(PdfFixture, FilesThatDoNotLoadGiveTheOpenFailure) {
  const char* files[] = {"truncated.pdf", "locked.pdf", "zero-pages.pdf", "missing.pdf"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    boxes.clear();
    // The call succeeds even for a damaged or missing file, because loading goes on in the
    // background. The failure comes afterwards as Opened with false, together with one box.
    ASSERT_TRUE(form.InOpenPDFFile(Fixture(file), false));
    QSignalSpy opened(View(), &TPdfViewComponent::Opened);
    ASSERT_TRUE(opened.wait(10000));
    EXPECT_FALSE(opened.at(0).at(0).toBool());
    EXPECT_EQ(View()->PageCount, 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("打开PDF文件失败!"));
    EXPECT_FALSE(form.PDFNextPage->isEnabled());
  }
  // A name that does not end in .pdf is turned away at once through the return value, with no
  // signal to wait for.
  EXPECT_FALSE(form.InOpenPDFFile(Fixture("three-pages.pdf.txt"), false));

  boxes.clear();
  // A view made without a form has nothing to draw on. It reports this during the call itself,
  // with another text than for a bad file.
  TPdfViewComponent orphan(nullptr);
  orphan.OpenPDFFromFile(Fixture("three-pages.pdf"));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("PDF显示失败!"));
}

TEST_F(PdfFixture, ThePageBoxTakesOnlyPagesOfTheDocument) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  struct Case {
    const char* typed;
    const char* message;
    int page;
  };
  const Case cases[] = {
      {"0", "页码范围:1~3！", 0},  {"abc", "请输入整数!", 0}, {"4", "页码范围:1~3！", 0},
      {"-1", "页码范围:1~3！", 0}, {"", "请输入整数!", 0},    {" 2 ", nullptr, 1},
      {"3", nullptr, 2},           {"2.5", "请输入整数!", 2},
  };
  // The cases run in order on one document, and refused input keeps the page of the case before.
  // That is why "2.5" expects index 2: it is the page that "3" has just opened. Surrounding spaces
  // are accepted, so " 2 " leads to index 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.clear();
    form.PDFCurentPageEdt->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(form.PDFCurentPageEdt, Qt::Key_Return);
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_EQ(boxes[0].Text, QString::fromUtf8(c.message));
    } else {
      EXPECT_TRUE(boxes.isEmpty());
    }
    EXPECT_EQ(View()->PageNum, c.page);
  }
}

TEST_F(PdfFixture, ZoomIndexesFitsAndTheZoomOutFloor) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  TPdfViewComponent* view = View();
  const double dpi = form.PDFPaintBox->logicalDpiY();
  const int port_w = form.PDFPaintBox->width(), port_h = form.PDFPaintBox->height();
  // A page 612 points wide takes 612 / 72 * dpi * zoom / 100 pixels; solved for the zoom, this
  // gives the formula. At 96 dpi a box of 816 pixels gives exactly 100. Cutting off the fraction
  // keeps the page from becoming wider than the box.
  const int fitWidth = int(std::trunc(port_w * 7200.0 / dpi / 612));
  // The whole page fits only if both sides do, so the smaller of the two zooms counts; 792 is the
  // page's height in points.
  const int fitPage = qMin(fitWidth, int(std::trunc(port_h * 7200.0 / dpi / 792)));
  const std::pair<int, int> cases[] = {{0, 500}, {1, 200},      {2, 150},     {3, 100}, {4, 75},  {5, 50},
                                       {6, 25},  {7, fitWidth}, {8, fitPage}, {9, 100}, {-1, 100}};
  for (auto [index, zoom] : cases) {
    SCOPED_TRACE(index);
    view->ChangeZoom(3 == index ? 0 : 3);  // start elsewhere
    view->ChangeZoom(index);
    EXPECT_EQ(view->ZoomFactor, zoom);
    // The expected size is computed from points again and rounded once at the end. At 96 dpi and
    // 100 percent, 612 points give 816 pixels.
    EXPECT_EQ(view->sizex, int(std::nearbyint(612 / 72.0 * dpi * zoom / 100)));
    EXPECT_EQ(view->sizey, int(std::nearbyint(792 / 72.0 * dpi * zoom / 100)));
    EXPECT_EQ(form.scrlbx1->ContentSize(), QSize(view->sizex, view->sizey));
  }
  form.PDFZoomBox->setCurrentIndex(1);
  // QComboBox emits activated only when a user chooses an entry, not on setCurrentIndex, so the
  // test sends the signal itself.
  emit form.PDFZoomBox->activated(1);
  EXPECT_EQ(view->ZoomFactor, 200);

  view->ZoomTo(37);
  // A step is 25, and stepping down stops at 25: 37 would become 12 and is held at 25 instead. A
  // zoom already below that, such as the 20 further down, is left alone and not raised.
  view->ZoomOut();
  EXPECT_EQ(view->ZoomFactor, 25);
  view->ZoomOut();
  EXPECT_EQ(view->ZoomFactor, 25);
  view->ZoomTo(20);
  view->ZoomOut();
  EXPECT_EQ(view->ZoomFactor, 20);
  view->ZoomTo(100);
  view->ZoomIn();
  EXPECT_EQ(view->ZoomFactor, 125);
  view->ZoomTo(10000);
  view->ZoomIn();
  EXPECT_EQ(view->ZoomFactor, 10025);
  // Growing stops only where the page would leave the scroll range.
  view->ZoomTo(view->MaxZoomFactor());
  const int top = view->ZoomFactor;
  // At the largest zoom a further step has to change nothing. The page is then more than 100
  // million pixels high but still below half of INT_MAX, which leaves room for sums of positions
  // in an int.
  view->ZoomIn();
  EXPECT_EQ(view->ZoomFactor, top);
  EXPECT_GT(view->sizey, 100000000);
  EXPECT_LT(view->sizey, INT_MAX / 2);
}

TEST_F(PdfFixture, AQuarterTurnSwapsTheRanges) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  TPdfViewComponent* view = View();
  const QSize upright(view->sizex, view->sizey);
  ASSERT_LT(upright.width(), upright.height());
  // Pairs each turn with the page size expected after it. An odd number of quarter turns swaps
  // width and height, an even number restores them.
  const std::pair<void (TPdfViewComponent::*)(), QSize> turns[] = {
      {&TPdfViewComponent::RotateClock, upright.transposed()},
      {&TPdfViewComponent::RotateClock, upright},
      {&TPdfViewComponent::RotateCounterClock, upright.transposed()},
      {&TPdfViewComponent::RotateCounterClock, upright},
      {&TPdfViewComponent::RotateCounterClock, upright.transposed()},
  };
  // Rotation counts quarter turns clockwise from 0 to 3: 0, 1, 2, then back over 1 to 0, and one
  // more turn back wraps to 3.
  const int rotations[] = {1, 2, 1, 0, 3};
  for (int i = 0; i < 5; ++i) {
    (view->*turns[i].first)();
    EXPECT_EQ(view->Rotate, rotations[i]);
    EXPECT_EQ(QSize(view->sizex, view->sizey), turns[i].second);
    // The bar covers what does not fit: the page's size less the box's, or 0 when the page is
    // smaller than the box.
    EXPECT_EQ(form.scrlbx1->horizontalScrollBar()->maximum(),
              qMax(0, view->sizex - form.PDFPaintBox->width()));
    EXPECT_EQ(form.scrlbx1->verticalScrollBar()->maximum(),
              qMax(0, view->sizey - form.PDFPaintBox->height()));
  }
  // The title line sits at the top of the upright page; turned clockwise it is at the right edge.
  view->ZoomTo(25);
  // The table ended at rotation 3, so one clockwise turn wraps to 0. The next one gives the single
  // quarter turn that is examined below.
  view->RotateClock();
  ASSERT_EQ(view->Rotate, 0);
  view->RotateClock();
  // The grab would show missing tiles as empty areas, so the new zoom and rotation have to be
  // fully rendered first.
  ASSERT_TRUE(WaitRendered());
  const QImage shot = form.PDFPaintBox->grab(QRect(0, 0, view->sizex, view->sizey)).toImage();
  // True as soon as one pixel of the rectangle is darker than 100. The loops include right() and
  // bottom() because QRect counts those as its last column and row.
  auto darkIn = [&](const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(shot.pixel(x, y)) < 100) return true;
    return false;
  };
  EXPECT_TRUE(darkIn(QRect(view->sizex * 3 / 4, 0, view->sizex / 4, view->sizey / 2)));
  EXPECT_FALSE(darkIn(QRect(0, 0, view->sizex / 2, view->sizey)));
}

TEST_F(PdfFixture, TheHandToolFollowsGoToLinksOnly) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  const TPdfPageInfo* info = View()->Doc->KnownPageInfo(0);
  ASSERT_EQ(info->Links.size(), 2);
  // The order of the links in the file is not relied on: the one with a target page is the go-to
  // link, and the other one has a web address.
  const TPdfLink* go = info->Links[0].TargetPage >= 0 ? &info->Links[0] : &info->Links[1];
  const TPdfLink* uri = go == &info->Links[0] ? &info->Links[1] : &info->Links[0];
  EXPECT_EQ(go->TargetPage, 2);
  EXPECT_EQ(uri->Url, QStringLiteral("http://example.com/"));
  // The go-to link covers the second line: 102..130 points from the top.
  EXPECT_NEAR(go->Area.top(), 102, 0.5);
  EXPECT_NEAR(go->Area.bottom(), 130, 0.5);
  // Both points are computed while page 0 is shown and before any click, because At depends on the
  // current page position and scroll offsets.
  const QPoint goAt = At(go->Area), uriAt = At(uri->Area);
  QWidget* box = form.PDFPaintBox;

  QTest::mouseMove(box, uriAt);
  EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(box, QPoint(5, 5));
  EXPECT_EQ(box->cursor().shape(), Qt::OpenHandCursor);

  // A click on the web link leaves the page as it is; only the click on the go-to link after it
  // changes the page.
  QTest::mouseClick(box, Qt::LeftButton, {}, uriAt);
  EXPECT_EQ(View()->PageNum, 0);
  QTest::mouseClick(box, Qt::LeftButton, {}, goAt);
  EXPECT_EQ(View()->PageNum, 2);
  EXPECT_EQ(form.PDFCurentPageEdt->text(), QStringLiteral("3"));

  // Dragging scrolls both bars by the distance moved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return View()->Doc->KnownPageInfo(2) != nullptr; }, 10000));
  // At 400 percent the page is much larger than the box, so both bars have room for the values set
  // below.
  View()->ZoomTo(400);
  auto* h = form.scrlbx1->horizontalScrollBar();
  auto* v = form.scrlbx1->verticalScrollBar();
  h->setValue(300);
  v->setValue(300);
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(400, 400));
  // Built by hand so that it carries the held left button, without which the move would be no
  // drag. The pointer goes 60 pixels left and 20 up, and the page follows it, so the bars rise
  // from 300 to 360 and 320.
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 380), box->mapToGlobal(QPointF(340, 380)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &move);
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(340, 380));
  EXPECT_EQ(h->value(), 360);
  EXPECT_EQ(v->value(), 320);
}

// Presses and moves in four even steps, the last one exactly on the target, but does not release.
// The caller can thus look at the state during the drag and sends the release itself.
void Drag(QWidget* box, QPoint from, QPoint to) {
  QTest::mousePress(box, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 4; ++step) {
    const QPointF at = from + (to - from) * step / 4.0;
    QMouseEvent move(QEvent::MouseMove, at, box->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box, &move);
  }
}

TEST_F(PdfFixture, TheTextToolCopiesWhatItHighlights) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  TPdfViewComponent* view = View();
  form.ExecuteCommand(QStringLiteral("SelectPDFText"));
  EXPECT_EQ(form.PDFPaintBox->cursor().shape(), Qt::IBeamCursor);
  // The comparison respects case, so the small h is found inside Chapter and the capital O at the
  // start of One.
  const int from = CharIndex(u'h');  // "C[h]apter One apple"
  const int to = CharIndex(u'O');    // "Chapter [O]ne"
  ASSERT_GE(from, 0);
  ASSERT_GT(to, from);
  Drag(form.PDFPaintBox, At(CharBox(from)), At(CharBox(to)));
  // The highlight is exactly the inclusive range.
  QList<QRectF> expected;
  // Characters with a box of no width are left out, because the highlight holds no rectangle for
  // them.
  for (int i = from; i <= to; ++i)
    if (CharBox(i).width() > 0) expected.append(CharBox(i));
  ASSERT_EQ(view->rtSelectArray.size(), expected.size());
  for (int i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(view->rtSelectArray[i].left, expected[i].left());
    EXPECT_DOUBLE_EQ(view->rtSelectArray[i].right, expected[i].right());
  }
  QTest::mouseRelease(form.PDFPaintBox, Qt::LeftButton, {}, At(CharBox(to)));
  // Releasing the button copies the text, including the characters at both ends, and then removes
  // the highlight. The selection must therefore be checked before the release, as above.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hapter O"));
  EXPECT_TRUE(view->rtSelectArray.isEmpty());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("您选中的内容已复制到剪贴板"));

  // Backwards over two lines, ending 8 points left of the first character: outside every box but
  // inside the tolerance.
  boxes.clear();
  const int lineTwo = CharIndex(u'G');  // "Go to page three"
  const QRectF first = CharBox(0);
  // At takes the centre of the box, so moving it by half its width reaches the left edge, and the
  // further 8 are the distance beyond it. Although the drag runs backwards, the text is expected
  // in reading order with a line break between the lines.
  const QPoint beside = At(first.translated(-first.width() / 2 - 8, 0));
  Drag(form.PDFPaintBox, At(CharBox(lineTwo)), beside);
  QTest::mouseRelease(form.PDFPaintBox, Qt::LeftButton, {}, beside);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Chapter One apple\nG"));
  ASSERT_EQ(boxes.size(), 1);
}

TEST_F(PdfFixture, TheSnapshotCopiesTheFramedArea) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  TPdfViewComponent* view = View();
  // The snapshot takes what has been rendered, so the page has to be complete before it is framed.
  ASSERT_TRUE(WaitRendered());
  form.ExecuteCommand(QStringLiteral("SelectSnapShot"));
  EXPECT_EQ(form.PDFPaintBox->cursor().shape(), Qt::CrossCursor);
  // Dragged from the lower right to the upper left, so the frame must be put in order first. Both
  // corners count: 150 - 40 + 1 gives 111 and 120 - 60 + 1 gives 61.
  Drag(form.PDFPaintBox, QPoint(150, 120), QPoint(40, 60));
  EXPECT_FALSE(boxes.size());
  QTest::mouseRelease(form.PDFPaintBox, Qt::LeftButton, {}, QPoint(40, 60));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("您所截图形已复制至剪贴板!"));
  const QImage shot = QApplication::clipboard()->image();
  EXPECT_EQ(shot.size(), QSize(111, 61));
  // The title's ink is in the frame, and no dashed frame was copied with it.
  int dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 128;
  EXPECT_GT(dark, 20);
  // The middle of the left edge lies on the frame's line and holds no text, so pure white there
  // shows that the frame was left out of the copy.
  EXPECT_EQ(qGray(shot.pixel(0, shot.height() / 2)), 255);
  EXPECT_EQ(view->ToolState, TToolState::Snapshot);
}

TEST_F(PdfFixture, SearchHonoursCaseAndWholeWordsAndEnds) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  TPdfViewComponent* view = View();
  struct Case {
    const char* name;
    bool isCase, whole, back;
    QList<int> pages;  // the page of each successive match
  };
  // Of the two matches on page index 2, one is lost when case counts and the other when whole
  // words count, so with both options only the match on index 0 remains. The last entry of a row
  // shows the search starting over after its final match.
  const Case cases[] = {
      {"plain", false, false, false, {0, 2, 2, 0}},    {"case", true, false, false, {0, 2, 0}},
      {"whole", false, true, false, {0, 2, 0}},        {"case+whole", true, true, false, {0, 0}},
      {"backwards", false, false, true, {0, 2, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->GotoPage(1);
    view->GotoPage(1);
    view->FirstPage();
    QList<int> pages;
    for (int i = 0; i < c.pages.size(); ++i) {
      QSignalSpy done(view, &TPdfViewComponent::SearchDone);
      // Only the first call of a case starts a new search; the following ones go on from the match
      // before, which is how the list of pages comes about.
      view->FindText(QStringLiteral("apple"), c.isCase, c.whole, c.back, i == 0);
      // The result may be reported during the call or later, so the test waits only if nothing has
      // come yet.
      if (done.isEmpty()) {
        ASSERT_TRUE(done.wait(10000));
      }
      ASSERT_TRUE(done.at(0).at(0).toBool());
      pages.append(view->PageNum);
      ASSERT_EQ(view->rtFindArray.size(), 1);
    }
    EXPECT_EQ(pages, c.pages);
  }
  // The match box is the word on the page.
  view->FirstPage();
  QSignalSpy done(view, &TPdfViewComponent::SearchDone);
  view->FindText(QStringLiteral("apple"), true, true, false, true);
  ASSERT_TRUE(done.wait(10000));
  const MRect& m = view->rtFindArray[0];
  // The a of Chapter comes first on the page, so the second one is taken as the start of the word
  // that was searched for.
  const QRectF a = CharBox(CharIndex(u'a', 1));  // "Ch[a]pter One [a]pple"
  EXPECT_NEAR(m.left, a.left(), 1);
  EXPECT_EQ(boxes.size(), 0);

  QSignalSpy none(view, &TPdfViewComponent::SearchDone);
  // A word that does not occur ends the search with false and one box, and also clears the match
  // that the previous search left marked.
  view->FindText(QStringLiteral("zebra"), false, false, false, true);
  ASSERT_TRUE(none.wait(10000));
  EXPECT_FALSE(none.at(0).at(0).toBool());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("查找完毕:没有找到您要查找的内容!"));
  EXPECT_TRUE(view->rtFindArray.isEmpty());
  // "FindText" as a command does nothing: no control starts a search.
  form.ExecuteCommand(QStringLiteral("FindText"));
  EXPECT_EQ(boxes.size(), 1);
}

TEST_F(PdfFixture, PrintingWritesTheChosenPages) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  QTemporaryDir dir;
  const QString out = dir.filePath("printed.pdf");
  // Output to a PDF file lets the test print without a device and read the result back. The
  // printer has to be set up before Print is called.
  form.Printer()->setOutputFormat(QPrinter::PdfFormat);
  form.Printer()->setOutputFileName(out);
  form.Printer()->setResolution(150);
  QSignalSpy finished(View(), &TPdfViewComponent::PrintFinished);
  View()->Print(1, 2, 3);
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_EQ(form.Printer()->docName(), Fixture("three-pages.pdf"));

  TPdfDocument printed;
  QSignalSpy opened(&printed, &TPdfDocument::Opened);
  printed.Open(out);
  ASSERT_TRUE(opened.wait(10000));
  // The third value of Opened is the number of pages, so two of the document's three pages were
  // printed.
  EXPECT_EQ(opened.at(0).at(2).toInt(), 2);
}

// A page that takes the renderer a while: many thin strokes.
QString MakeSlowPdf(const QString& path) {
  // At a resolution of 72 one unit of the painter is one point, so the coordinates below are page
  // points.
  QPdfWriter writer(path);
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.drawText(QPointF(72, 72), QStringLiteral("light page"));
  writer.newPage();
  painter.setPen(QPen(QColor(0, 0, 0, 40), 0.3));
  // The remainders spread the strokes over an area of 600 by 800 points in a fixed pattern; for i
  // = 1 the line runs from (1, 7) to (13, 1). The same page comes out on every run.
  for (int i = 0; i < 20000; ++i)
    painter.drawLine(QPointF(i % 600, (i * 7) % 800), QPointF((i * 13) % 600, i % 800));
  // The PDF is finished only when the painter ends, which has to happen before the caller opens
  // the path.
  painter.end();
  return path;
}

TEST_F(PdfFixture, TheUserInterfaceGoesOnWhileASlowPageRenders) {
  QTemporaryDir dir;
  ASSERT_TRUE(Open(MakeSlowPdf(dir.filePath("slow.pdf"))));
  TPdfViewComponent* view = View();
  view->ZoomTo(200);
  view->NextPage();
  // The tiles are requested as part of the page change, so they must be outstanding right after
  // it. Otherwise the page would be too quick for the rest of this test.
  ASSERT_GT(view->Doc->PendingTiles(), 0);
  // Events and paints are handled while the worker renders.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    // repaint draws at once instead of queuing, so a paint that waited for the renderer would hold
    // up the ticks as well.
    form.PDFPaintBox->repaint();
  });
  timer.start(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 10000));
  // Three ticks have passed and tiles are still outstanding, which shows that events were handled
  // during the rendering and not after it.
  EXPECT_GT(view->Doc->PendingTiles(), 0);
  timer.stop();
  // Going back supersedes the slow tiles: the light page is shown without waiting for them.
  // The spy is set before the page changes, and the bound only ends a hang: a slow tile already
  // inside Poppler cannot be cut short, and on a busy machine it may take longer than 20 s.
  QSignalSpy rendered(view, &TPdfViewComponent::PageRendered);
  view->PreviousPage();
  ASSERT_TRUE(rendered.count() > 0 || rendered.wait(120000));
  // The first page reported as rendered is index 0, so the slow page was not completed ahead of
  // it.
  EXPECT_EQ(rendered.at(0).at(0).toInt(), 0);
}

TEST_F(PdfFixture, MemoryStaysBoundedAtTheLargestZoom) {
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  TPdfViewComponent* view = View();
  view->ZoomTo(view->MaxZoomFactor());
  auto* h = form.scrlbx1->horizontalScrollBar();
  auto* v = form.scrlbx1->verticalScrollBar();
  // Every stop brings other parts of an enormous page into view and so new tiles into the cache,
  // which has to let old ones go to stay within its limit.
  for (double f : {0.0, 0.1, 0.5, 0.99}) {
    h->setValue(int(h->maximum() * f));
    v->setValue(int(v->maximum() * f));
    ASSERT_TRUE(WaitRendered());
  }
  form.PDFPaintBox->repaint();
  EXPECT_LE(view->Doc->CacheBytes(), view->Doc->CacheLimit());
  // Tiles are stored under their resolution in hundredths of a dot per inch: 96 dpi at 100 percent
  // gives 9600. The value has to be computed as the view does it, or the lookup below finds
  // nothing.
  const int dpi100 = qRound(form.PDFPaintBox->logicalDpiY() * view->ZoomFactor / 100.0 * 100);
  const QRect port(h->value(), v->value(), form.PDFPaintBox->width(), form.PDFPaintBox->height());
  // Goes through the tiles that cover the visible part after the last scroll. They have to be in
  // the cache still, so making room must not throw out what is on the screen, and none may exceed
  // the tile size.
  for (const QRect& r : TPdfDocument::TilesFor(QSize(view->sizex, view->sizey), port)) {
    const QImage* tile = view->Doc->CachedTile({0, dpi100, 0, r});
    ASSERT_NE(tile, nullptr);
    EXPECT_LE(tile->width(), TPdfDocument::kTileSize);
    EXPECT_LE(tile->height(), TPdfDocument::kTileSize);
  }
}

TEST_F(PdfFixture, AZeroSizePageKeepsTheZoom) {
  ASSERT_TRUE(Open(Fixture("zero-size-page.pdf")));
  TPdfViewComponent* view = View();
  view->ZoomTo(150);
  // Fitting relates the size of the box to that of the page, which here would mean dividing by
  // nothing. The zoom has to stay positive, and the turn before the last fit tries it with the
  // sides exchanged.
  view->FitWidth();
  view->FitPage();
  view->RotateClock();
  view->FitPage();
  EXPECT_GT(view->ZoomFactor, 0);
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PdfFixture, EnteringThePaintBoxFocusesTheScrollBoxAndCommandsNeedAView) {
  // A form that has opened nothing has no view object, so a command has nothing to act on.
  TPDFForm bare;
  bare.ExecuteCommand(QStringLiteral("NextPage"));  // no view object: nothing happens
  EXPECT_EQ(bare.FPdfViewObject, nullptr);
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  // The enter event is sent directly, so the result does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), form.PDFPaintBox->mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(form.PDFPaintBox, &enter);
  EXPECT_TRUE(form.scrlbx1->hasFocus() || QApplication::focusWidget() == form.scrlbx1);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("PDF"));
  form.InClosePDFFile();
  EXPECT_EQ(form.FPdfViewObject, nullptr);
  EXPECT_FALSE(form.IsPDFOpen);
}

// However often a PDF without outline opens, and whether its viewer is on the screen yet (a tab
// not shown) or not, its bookmark tree stays hidden.
TEST_F(PdfFixture, APdfWithoutOutlineHidesItsTreeEveryTime) {
  for (const bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen ? "on the screen" : "not on the screen");
    // A hidden form stands for a tab that is not shown. Its children count as invisible anyway, so
    // the check below has to ask for something else.
    form.setVisible(onScreen);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i + 1);
      ASSERT_TRUE(Open(Fixture("no-outline.pdf")));
      // isHidden tells whether the tree's box itself was hidden, whatever the state of its
      // parents. isVisible would be false in a hidden form even if the box had wrongly been left
      // to appear later.
      EXPECT_TRUE(form.scrlbx2->isHidden());
      EXPECT_EQ(form.PDFTreeView->topLevelItemCount(), 0);
    }
  }
  // Showing the form brings back the children that were not hidden themselves, so a tree merely
  // covered by its hidden parent would appear here.
  form.show();
  EXPECT_FALSE(form.scrlbx2->isVisible());
  // A PDF with an outline shows it again.
  ASSERT_TRUE(Open(Fixture("three-pages.pdf")));
  EXPECT_TRUE(form.scrlbx2->isVisible());
}

}  // namespace
