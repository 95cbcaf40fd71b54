#pragma once
// A PDF document for the viewer and the printer. One worker thread owns the Poppler document and makes
// every Poppler call; requests are queued, results come back as queued signals that carry the
// generation of the open they belong to, so the user-interface thread never waits on Poppler.
//
// Rendering is by tiles of the page at a resolution and rotation. A tile that nobody wants any more
// (SetWantedTiles) is dropped before it starts or stopped through Poppler's abort callback. The wanted
// tiles of a page go through Poppler together, in one pass. Finished tiles sit in a cache bounded in
// bytes.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Page coordinates are points (1/72 inch) of the unrotated page, origin at the top left.
struct TPdfChar {
  QChar Char;
  QRectF Box;
};

struct TPdfLink {
  QRectF Area;
  int TargetPage = -1;  // 0-based; -1 for a link that leaves the document
  QString Url;
};

struct TPdfPageInfo {
  int Page = -1;
  QSizeF Size;
  QList<TPdfChar> Chars;
  QList<TPdfLink> Links;
};

struct TPdfOutlineNode {
  QString Title;
  int TargetPage = -1;  // 0-based; -1 without a target in this document
  QList<TPdfOutlineNode> Children;
};

enum class TPdfOpenResult { Ok, Failed, Locked, NoPages };

// One tile of a rendered page: the page at DpiX100 / 100 dots per inch, turned Rotation quarter turns
// clockwise; Rect is the tile's place in that rendered page, in pixels.
struct TPdfTileKey {
  int Page = 0;
  int DpiX100 = 0;
  int Rotation = 0;
  QRect Rect;
  bool operator==(const TPdfTileKey& o) const {
    return Page == o.Page && DpiX100 == o.DpiX100 && Rotation == o.Rotation && Rect == o.Rect;
  }
};
size_t qHash(const TPdfTileKey& key, size_t seed = 0);

class TPdfDocument : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTileSize = 512;
  static constexpr qint64 kDefaultCacheBytes = 128LL * 1024 * 1024;
  static constexpr int kMaxOutlineDepth = 32;
  static constexpr int kMaxOutlineNodes = 10000;

  explicit TPdfDocument(QObject* parent = nullptr, qint64 cacheBytes = kDefaultCacheBytes);
  ~TPdfDocument() override;

  // Starts loading; Opened follows. Reads the cross-reference and the first page only.
  void Open(const QString& fileName);
  void Close();
  quint64 Generation() const { return FGeneration; }
  bool IsOpen() const { return FPageCount > 0; }
  int PageCount() const { return FPageCount; }

  // The page's size in points when it is known (the first page after opening, others after their
  // PageInfoReady); an invalid size otherwise.
  QSizeF KnownPageSize(int page) const { return FPageSizes.value(page); }
  const TPdfPageInfo* KnownPageInfo(int page) const;

  void RequestPageInfo(int page);
  void RequestOutline();
  // All matches of text on the page, in points.
  void RequestSearch(int page, const QString& text, bool caseSensitive, bool wholeWords);
  // A whole page, not cached and never dropped (printing, export); returns the request's number.
  int RequestPageImage(int page, double dpi, int rotation);

  // The tiles the viewer needs now; anything else still queued or rendering is dropped. Tiles in the
  // cache are not asked for again.
  void SetWantedTiles(const QList<TPdfTileKey>& wanted);
  const QImage* CachedTile(const TPdfTileKey& key) const { return FCache.object(key); }
  qint64 CacheBytes() const { return FCache.totalCost(); }
  qint64 CacheLimit() const { return FCache.maxCost(); }
  int PendingTiles() const { return FPendingTiles.size(); }

  // The tiles that cover a page of that size in pixels and meet the rectangle.
  static QList<QRect> TilesFor(const QSize& pageSize, const QRect& area);

 signals:
  void Opened(quint64 generation, TPdfOpenResult result, int pageCount);
  void PageInfoReady(quint64 generation, int page);
  void OutlineReady(quint64 generation, const QList<TPdfOutlineNode>& outline);
  void SearchReady(quint64 generation, int page, const QString& text, const QList<QRectF>& matches);
  void TileReady(quint64 generation, const TPdfTileKey& key);
  void PageImageReady(quint64 generation, int request, const QImage& image);

 private:
  struct Worker;
  // Opening, closing and whole pages go before the tiles (Post); a page's text and links, the outline
  // and searches after them (PostLater), so that only Poppler's drawing stands between a page and
  // the screen.
  void Post(std::function<void()> job);
  void PostLater(std::function<void()> job);

  std::unique_ptr<Worker> FWorker;
  quint64 FGeneration = 0;
  int FPageCount = 0;
  int FNextRequest = 1;
  QHash<int, QSizeF> FPageSizes;
  // Only the pages looked at lately keep their characters and links, so memory does not grow with
  // the pages visited.
  QCache<int, TPdfPageInfo> FPageInfos{16};
  QSet<int> FInfoRequested;
  QSet<TPdfTileKey> FPendingTiles;
  QCache<TPdfTileKey, QImage> FCache;
};
