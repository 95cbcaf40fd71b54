// The PDF document class on its own: tiles cover exactly what is asked, tiles nobody wants any more
// are not rendered, the cache stays within its bound, and a hostile outline is read to a bounded depth.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TPdfDocument.h"
#include "TestEnv.h"

namespace {

// Drives TPdfDocument through its asynchronous interface, over fixture files and PDFs built in
// memory. A call on the document starts the work, a signal brings the result, and a spy or lambda
// attached beforehand collects it while the test runs the event loop. Cases that need an open file
// go through OpenAndWait first. The tile cases hand over a list of keys, wait until PendingTiles
// reaches zero and then look the same keys up in the cache.
QString Fixture(const char* name) {
  return qovtest::DataDir() + QStringLiteral("/pdf/") + QString::fromLatin1(name);
}

// The spy is attached before Open so that the signal cannot slip past it. A time-out returns false
// and leaves pages alone; a signal with a result other than Ok also returns false, but pages is
// written by then.
bool OpenAndWait(TPdfDocument& doc, const QString& file, int* pages = nullptr) {
  QSignalSpy opened(&doc, &TPdfDocument::Opened);
  doc.Open(file);
  if (!opened.wait(10000)) return false;
  if (pages) *pages = opened.at(0).at(2).toInt();
  return opened.at(0).at(1).value<TPdfOpenResult>() == TPdfOpenResult::Ok;
}

TEST(TPdfDocumentTiles, TilesCoverTheAskedAreaWithinThePage) {
  struct Case {
    QSize page;
    QRect area;
    QList<QRect> tiles;
  };
  // Tiles are cells of a 512-pixel grid laid from the page's corner and cut at its edge. On a
  // 600-wide page the second column starts at 512 and is 88 wide. An area from x 1020 to 1029
  // crosses 1024 and so takes two columns. At 1990 the cell is number 3, from 1536, with 2000 -
  // 1536 = 464 left. An area off the page, or an empty page, gives no tiles.
  const Case cases[] = {
      {{100, 100}, {0, 0, 100, 100}, {{0, 0, 100, 100}}},
      {{600, 300}, {0, 0, 600, 300}, {{0, 0, 512, 300}, {512, 0, 88, 300}}},
      {{2000, 2000}, {600, 600, 10, 10}, {{512, 512, 512, 512}}},
      {{2000, 2000}, {1020, 0, 10, 1}, {{512, 0, 512, 512}, {1024, 0, 512, 512}}},
      {{2000, 2000}, {-50, -50, 20, 20}, {}},
      {{2000, 2000}, {1990, 1990, 100, 100}, {{1536, 1536, 464, 464}}},
      {{0, 0}, {0, 0, 10, 10}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.x() << "," << c.area.y());
    EXPECT_EQ(TPdfDocument::TilesFor(c.page, c.area), c.tiles);
  }
}

TEST(TPdfDocumentTiles, OnlyWantedTilesAreRenderedAndTheCacheStaysBounded) {
  // A cache of 2 MiB holds two 512 x 512 tiles.
  TPdfDocument doc(nullptr, 2 * 1024 * 1024);
  ASSERT_TRUE(OpenAndWait(doc, Fixture("three-pages.pdf")));
  QList<TPdfTileKey> superseded, wanted;
  // The superseded tiles are all on page 0 and the wanted ones on page 1, so the page in a
  // finished key tells which list it came from.
  for (int y = 0; y < 8; ++y) superseded.append({0, 60000, 0, QRect(0, y * 512, 512, 512)});
  for (int x = 0; x < 6; ++x) wanted.append({1, 60000, 0, QRect(x * 512, 0, 512, 512)});
  QSignalSpy ready(&doc, &TPdfDocument::TileReady);
  doc.SetWantedTiles(superseded);
  // The second list replaces the first instead of adding to it, so what is still queued from page
  // 0 has to drop out.
  doc.SetWantedTiles(wanted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return doc.PendingTiles() == 0; }, 20000));
  // One more turn of the event loop lets a TileReady still queued reach the spy before the
  // counting.
  QTest::qWait(0);
  int stale = 0;
  for (const auto& args : ready) stale += args.at(1).value<TPdfTileKey>().Page == 0;
  // At most the tile that had started before the change is finished.
  EXPECT_LE(stale, 1);
  EXPECT_GE(ready.size() - stale, 6);
  EXPECT_LE(doc.CacheBytes(), doc.CacheLimit());
  // Six tiles at 4 bytes a pixel need 6 MiB, three times the limit, so only the last one is looked
  // up; the earlier ones may have been pushed out.
  EXPECT_NE(doc.CachedTile(wanted.last()), nullptr);
  EXPECT_EQ(doc.CachedTile(wanted.last())->size(), QSize(512, 512));
}

// The tiles wanted together go through Poppler in one pass and are cut from it: each one shows its
// own part of the page, a tile off the grid too.
TEST(TPdfDocumentTiles, TilesRenderedTogetherEachShowTheirPartOfThePage) {
  TPdfDocument doc;
  ASSERT_TRUE(OpenAndWait(doc, Fixture("three-pages.pdf")));
  QSignalSpy whole(&doc, &TPdfDocument::PageImageReady);
  doc.RequestPageImage(0, 72, 0);
  ASSERT_TRUE(whole.wait(10000));
  const QImage page = whole.at(0).at(2).value<QImage>();
  ASSERT_EQ(page.size(), QSize(612, 792));
  QList<TPdfTileKey> keys;
  // A 612 x 792 page gives four tiles: 512 x 512, 100 x 512, 512 x 280 and 100 x 280. The 7200 in
  // the key matches the 72 of the page image, so both have the same pixel grid.
  for (const QRect& r : TPdfDocument::TilesFor(page.size(), page.rect())) keys.append({0, 7200, 0, r});
  // This rectangle lies wholly inside the first grid tile, so the same pixels have to be delivered
  // twice, under two keys.
  keys.append({0, 7200, 0, QRect(40, 60, 300, 100)});
  doc.SetWantedTiles(keys);
  ASSERT_TRUE(QTest::qWaitFor([&] { return doc.PendingTiles() == 0; }, 10000));
  for (const TPdfTileKey& key : keys) {
    SCOPED_TRACE(testing::Message() << key.Rect.x() << "," << key.Rect.y() << " " << key.Rect.width());
    const QImage* tile = doc.CachedTile(key);
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->size(), key.Rect.size());
    const QImage part = page.copy(key.Rect).convertToFormat(tile->format());
    int differing = 0, ink = 0;
    for (int y = 0; y < tile->height(); ++y)
      for (int x = 0; x < tile->width(); ++x) {
        // Grey values may differ by up to 40, which leaves room for small differences in edge
        // smoothing between the two renderings.
        differing += qAbs(qGray(tile->pixel(x, y)) - qGray(part.pixel(x, y))) > 40;
        ink += qGray(part.pixel(x, y)) < 128;
      }
    // Fewer than one pixel in a hundred may differ: for the 300 x 100 tile that is at most 299 of
    // 30000.
    EXPECT_LT(differing, tile->width() * tile->height() / 100);
    if (key.Rect.topLeft() == QPoint(0, 0)) EXPECT_GT(ink, 0);  // the page's text is in it
  }
  // The four grid tiles add up to exactly one page, so the bound is the wanted tiles and nothing
  // more: a cached copy of the whole pass would exceed it.
  EXPECT_LE(doc.CacheBytes(), qint64(612 * 792 + 300 * 100) * 4);
}

// What the screen waits for goes first: a page's text, the outline and a search come after the
// tiles wanted, even those of another page.
TEST(TPdfDocumentTiles, WantedTilesGoBeforeTextOutlineAndSearch) {
  TPdfDocument doc;
  ASSERT_TRUE(OpenAndWait(doc, Fixture("three-pages.pdf")));
  QStringList order;
  // All four signals write to one list, because separate spies would not show the order between
  // different signals.
  QObject::connect(&doc, &TPdfDocument::TileReady, [&] { order << QStringLiteral("tile"); });
  QObject::connect(&doc, &TPdfDocument::PageInfoReady, [&] { order << QStringLiteral("text"); });
  QObject::connect(&doc, &TPdfDocument::OutlineReady, [&] { order << QStringLiteral("outline"); });
  QObject::connect(&doc, &TPdfDocument::SearchReady, [&] { order << QStringLiteral("search"); });
  QList<TPdfTileKey> keys;
  for (int page : {0, 1})
    for (const QRect& r : TPdfDocument::TilesFor(QSize(612, 792), QRect(0, 0, 612, 792)))
      keys.append({page, 7200, 0, r});
  doc.SetWantedTiles(keys);
  doc.RequestPageInfo(2);
  doc.RequestOutline();
  doc.RequestSearch(2, QStringLiteral("Page"), false, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == keys.size() + 3; }, 10000));
  // Two pages of four tiles fill the first eight places; the order of the three entries after them
  // is left open.
  EXPECT_EQ(order.mid(0, keys.size()), QStringList(keys.size(), QStringLiteral("tile")))
      << order.join(' ').toStdString();
}

// A PDF whose outline nests depth levels deep, each level one entry.
QByteArray NestedOutlinePdf(int depth) {
  QList<QByteArray> objects;
  // Position i in the list becomes object i + 1, so these four are objects 1 to 4 and the first
  // outline entry is object 5. The references in the texts rely on that order.
  objects << "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>"
          << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
          << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"
          << "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>";
  for (int i = 0; i < depth; ++i) {
    const int self = 5 + i;
    QByteArray item = "<< /Title (Level " + QByteArray::number(i) + ") /Parent " +
                      QByteArray::number(i == 0 ? 4 : self - 1) + " 0 R /Dest [3 0 R /Fit]";
    // The last entry gets no child, which ends the chain: with depth 3, object 5 points to 6, 6 to
    // 7, and 7 to nothing.
    if (i + 1 < depth)
      item += " /First " + QByteArray::number(self + 1) + " 0 R /Last " + QByteArray::number(self + 1) +
              " 0 R /Count 1";
    objects << item + " >>";
  }
  QByteArray out = "%PDF-1.4\n";
  QList<int> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, as the cross-reference table needs the
    // byte where it begins.
    offsets << out.size();
    out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const int xref = out.size();
  out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  // A table entry must be exactly 20 bytes: ten digits padded with zeros, then ten more characters
  // including the space before the line end.
  for (int off : offsets) out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

// An empty list counts 0 and an entry without children 1, so the result can be compared directly
// with the depth the file was built with.
int Depth(const QList<TPdfOutlineNode>& nodes) {
  int deepest = 0;
  for (const auto& n : nodes) deepest = qMax(deepest, 1 + Depth(n.Children));
  return deepest;
}

TEST(TPdfDocumentOutline, IsReadWithTargetsToABoundedDepth) {
  QTemporaryDir dir;
  for (int depth : {3, 200}) {
    SCOPED_TRACE(depth);
    const QString path = dir.filePath(QStringLiteral("nested%1.pdf").arg(depth));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(NestedOutlinePdf(depth));
    f.close();
    TPdfDocument doc;
    ASSERT_TRUE(OpenAndWait(doc, path));
    QSignalSpy outline(&doc, &TPdfDocument::OutlineReady);
    doc.RequestOutline();
    ASSERT_TRUE(outline.wait(10000));
    const auto nodes = outline.at(0).at(1).value<QList<TPdfOutlineNode>>();
    // A short outline has to come whole and a long one has to stop exactly at the limit, neither
    // earlier nor later.
    EXPECT_EQ(Depth(nodes), qMin(depth, TPdfDocument::kMaxOutlineDepth));
    ASSERT_FALSE(nodes.isEmpty());
    EXPECT_EQ(nodes[0].Title, QStringLiteral("Level 0"));
    EXPECT_EQ(nodes[0].TargetPage, 0);
  }
}

TEST(TPdfDocumentOpen, ReportsWhyAFileDoesNotOpen) {
  const std::pair<const char*, TPdfOpenResult> cases[] = {
      {"three-pages.pdf", TPdfOpenResult::Ok},      {"locked.pdf", TPdfOpenResult::Locked},
      {"truncated.pdf", TPdfOpenResult::Failed},    {"zero-pages.pdf", TPdfOpenResult::NoPages},
      {"no-such-file.pdf", TPdfOpenResult::Failed},
  };
  // One document serves all cases, and the good file comes first: a failed Open must therefore
  // also end the open state left by the file before it.
  TPdfDocument doc;
  for (auto [file, expected] : cases) {
    SCOPED_TRACE(file);
    QSignalSpy opened(&doc, &TPdfDocument::Opened);
    doc.Open(Fixture(file));
    ASSERT_TRUE(opened.wait(10000));
    EXPECT_EQ(opened.at(0).at(1).value<TPdfOpenResult>(), expected);
    EXPECT_EQ(doc.IsOpen(), expected == TPdfOpenResult::Ok);
  }
}

}  // namespace
