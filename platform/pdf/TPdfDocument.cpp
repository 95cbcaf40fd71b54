/*
 * Opens a PDF with Poppler and serves its pages, tiles, text, links, outline and searches from one
 * worker thread, so that the owner's thread does not wait for rendering. The request methods post
 * closures or replace the wanted tile set. Worker::Run takes urgent jobs first, then tiles, then
 * later jobs, and answers return as queued calls that emit signals on the owner's thread. Open and
 * Close advance a generation number, and an answer carrying an older one is dropped before its
 * signal. The worker's mutex guards the queues and tile sets; the caches and page sizes belong to
 * the owner's thread.
 */
#include "TPdfDocument.h"

#include <poppler-qt6.h>

#include <QMetaObject>

#include <algorithm>
#include <atomic>

size_t qHash(const TPdfTileKey& key, size_t seed) {
  return qHashMulti(seed, key.Page, key.DpiX100, key.Rotation, key.Rect.x(), key.Rect.y(), key.Rect.width(),
                    key.Rect.height());
}

namespace {

Poppler::Page::Rotation ToRotation(int quarterTurns) {
  // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
  // then 3, which is Rotate270; 5 gives 1, which is Rotate90.
  switch (((quarterTurns % 4) + 4) % 4) {
    case 1:
      return Poppler::Page::Rotate90;
    case 2:
      return Poppler::Page::Rotate180;
    case 3:
      return Poppler::Page::Rotate270;
    default:
      return Poppler::Page::Rotate0;
  }
}

// Tiles of one page at one resolution and rotation are rendered together, in one pass over the
// page: each pass of Poppler's sets up its renderer and the page's fonts anew, which costs more than
// the drawing of a small tile. A pass covers at most this many pixels...
constexpr qint64 kMaxPassPixels = 4LL * 1024 * 1024;
// ...and at most this many times the tiles' own area, so that tiles far apart are not joined.
constexpr double kMaxPassWaste = 1.25;

// One side is widened before the multiplication, so a large joined rectangle cannot overflow int.
qint64 Area(const QRect& r) {
  return qint64(r.width()) * r.height();
}

bool SamePass(const TPdfTileKey& a, const TPdfTileKey& b) {
  return a.Page == b.Page && a.DpiX100 == b.DpiX100 && a.Rotation == b.Rotation;
}

// The tile's part of the pass's image, copied out: the pass's image goes at once, where a large image
// kept alive by one small tile in the cache would leave the heap holding far more than the cache.
QImage TileOf(const QImage& pass, const QRect& area, const QRect& tile) {
  // Moves the tile from page to image coordinates: in a pass whose area starts at (512, 0), a tile
  // at (768, 256) is copied from (256, 256).
  return pass.copy(tile.translated(-area.topLeft()));
}

// Walks the outline depth first. The budget is passed by reference, so it bounds the nodes of the
// whole tree and not those of one level; when it runs out, the nodes read so far are kept.
void ReadOutline(const QVector<Poppler::OutlineItem>& items, int depth, int& budget,
                 QList<TPdfOutlineNode>& out) {
  for (const auto& item : items) {
    if (budget <= 0) return;
    --budget;
    TPdfOutlineNode node;
    node.Title = item.name();
    const auto dest = item.destination();
    // Poppler counts pages from 1, TargetPage from 0. An entry that leads to another file or to no
    // page keeps the node's default target.
    if (dest && item.externalFileName().isEmpty() && dest->pageNumber() > 0)
      node.TargetPage = dest->pageNumber() - 1;
    // A hostile outline may nest without end (or loop): it is read to a bounded depth.
    if (item.hasChildren() && depth + 1 < TPdfDocument::kMaxOutlineDepth)
      ReadOutline(item.children(), depth + 1, budget, node.Children);
    out.append(std::move(node));
  }
}

}  // namespace

// State shared between the owner's thread and the worker thread. Mutex covers Stop, both job
// queues and the tile containers down to Rendering.
struct TPdfDocument::Worker {
  std::thread Thread;
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Stop = false;
  std::deque<std::function<void()>> Jobs;
  std::deque<std::function<void()>> LaterJobs;  // run when no wanted tile waits
  std::deque<TPdfTileKey> Tiles;
  // The same keys as Tiles, for a quick test against queuing a tile twice; the two must change
  // together.
  QSet<TPdfTileKey> Queued;
  // The latest request as a whole. A queued tile that has left this set is discarded when TakePass
  // reaches it, and a running pass with none of its tiles here is aborted.
  QSet<TPdfTileKey> Wanted;
  // The tiles of the pass under way, which are in neither Tiles nor Queued; SetWantedTiles looks
  // here so as not to queue them again.
  QSet<TPdfTileKey> Rendering;
  // Everything below is touched by the worker thread only.
  std::unique_ptr<Poppler::Document> Doc;
  std::unique_ptr<Poppler::Page> CurrentPage;
  int CurrentIndex = -1;

  // Keeps the last page open, so successive jobs on one page load it once. The pointer holds until
  // PageAt is asked for another page or Reset runs. It is null without a document, for an index
  // out of range, or when Poppler cannot load the page.
  Poppler::Page* PageAt(int index) {
    if (!Doc || index < 0 || index >= Doc->numPages()) return nullptr;
    if (index != CurrentIndex || !CurrentPage) {
      CurrentPage = Doc->page(index);
      CurrentIndex = CurrentPage ? index : -1;
    }
    return CurrentPage.get();
  }

  void Reset(std::unique_ptr<Poppler::Document> doc) {
    // The page goes before the document it was made from.
    CurrentPage.reset();
    CurrentIndex = -1;
    Doc = std::move(doc);
  }

  // The tiles of the list still wanted.
  QList<TPdfTileKey> StillWanted(const QList<TPdfTileKey>& keys) {
    std::lock_guard lock(Mutex);
    QList<TPdfTileKey> wanted;
    if (!Stop)
      for (const auto& key : keys)
        if (Wanted.contains(key)) wanted.append(key);
    return wanted;
  }
  bool AnyWanted(const QList<TPdfTileKey>& keys) {
    std::lock_guard lock(Mutex);
    return !Stop &&
           std::any_of(keys.begin(), keys.end(), [this](const auto& key) { return Wanted.contains(key); });
  }

  struct AbortContext {
    Worker* Owner;
    QList<TPdfTileKey> Keys;
    bool Aborted = false;
  };
  // Poppler calls this during a render, with a pointer to the context on RenderPass's stack.
  // Aborted stays set once it is true: a tile wanted again a moment later must not make a
  // half-drawn image pass for a finished one.
  static bool ShouldAbort(const QVariant& payload) {
    auto* context = static_cast<AbortContext*>(payload.value<void*>());
    context->Aborted = context->Aborted || !context->Owner->AnyWanted(context->Keys);
    return context->Aborted;
  }

  // Takes the next wanted tile off the queue with the queued tiles that one pass renders with it.
  // Called with the mutex held.
  QList<TPdfTileKey> TakePass();
  void Run(TPdfDocument* owner);
  void RenderPass(TPdfDocument* owner, quint64 generation, const QList<TPdfTileKey>& keys);
  std::atomic<quint64> Generation{0};
};

QList<TPdfTileKey> TPdfDocument::Worker::TakePass() {
  QList<TPdfTileKey> pass;
  // Drops tiles that are no longer wanted until one is found to start the pass; an empty result
  // means the queue has been drained.
  while (pass.isEmpty() && !Tiles.empty()) {
    const TPdfTileKey first = Tiles.front();
    Tiles.pop_front();
    Queued.remove(first);
    if (Wanted.contains(first)) pass.append(first);
  }
  if (pass.isEmpty()) return pass;
  QList<TPdfTileKey> others;
  for (const auto& key : Tiles)
    if (SamePass(key, pass.first()) && Wanted.contains(key)) others.append(key);
  // Most often the tiles wanted make one rectangle (the view and its margin) and go in one pass;
  // otherwise they join one by one as long as the pass stays small and dense.
  QRect area = pass.first().Rect;
  qint64 tilesArea = Area(area);
  for (const auto& key : others) {
    area |= key.Rect;
    tilesArea += Area(key.Rect);
  }
  // With 256 by 256 tiles, two side by side cover 131072 pixels and join to exactly that, so they
  // share a pass. Two touching only at a corner join to 262144, above 131072 * 1.25 = 163840, and
  // do not.
  if (Area(area) <= kMaxPassPixels && Area(area) <= tilesArea * kMaxPassWaste) {
    pass += others;
  } else {
    area = pass.first().Rect;
    tilesArea = Area(area);
    for (const auto& key : others) {
      const QRect joined = area | key.Rect;
      const qint64 joinedTiles = tilesArea + Area(key.Rect);
      // A tile that does not fit stays queued for a later pass, and the ones after it are still
      // tried.
      if (Area(joined) > kMaxPassPixels || Area(joined) > joinedTiles * kMaxPassWaste) continue;
      area = joined;
      tilesArea = joinedTiles;
      pass.append(key);
    }
  }
  // Starts at 1 because the first tile was taken off the queue above. The others were only read,
  // so they are removed here from Tiles and Queued alike.
  for (qsizetype i = 1; i < pass.size(); ++i) {
    Queued.remove(pass[i]);
    Tiles.erase(std::find(Tiles.begin(), Tiles.end(), pass[i]));
  }
  return pass;
}

void TPdfDocument::Worker::Run(TPdfDocument* owner) {
  for (;;) {
    std::function<void()> job;
    QList<TPdfTileKey> pass;
    {
      std::unique_lock lock(Mutex);
      Wake.wait(lock, [this] { return Stop || !Jobs.empty() || !Tiles.empty() || !LaterJobs.empty(); });
      // Jobs still queued at this point are not run.
      if (Stop) break;
      if (!Jobs.empty()) {
        job = std::move(Jobs.front());
        Jobs.pop_front();
      } else if (pass = TakePass(); !pass.isEmpty()) {
        // Set under the same lock that took the tiles off the queue, so SetWantedTiles finds each
        // of them either queued or rendering.
        Rendering = QSet<TPdfTileKey>(pass.begin(), pass.end());
      } else if (!LaterJobs.empty()) {
        job = std::move(LaterJobs.front());
        LaterJobs.pop_front();
      }
    }
    // Neither holds when the queue had only unwanted tiles and no later job waited; the loop then
    // goes back to sleep.
    if (job) {
      job();
    } else if (!pass.isEmpty()) {
      RenderPass(owner, Generation.load(), pass);
      std::lock_guard lock(Mutex);
      Rendering.clear();
    }
  }
  // Poppler's objects are released on the thread that used them.
  Reset(nullptr);
}

void TPdfDocument::Worker::RenderPass(TPdfDocument* owner, quint64 generation,
                                      const QList<TPdfTileKey>& keys) {
  const TPdfTileKey& first = keys.first();
  Poppler::Page* page = PageAt(first.Page);
  if (!page) return;
  QRect area;
  for (const auto& key : keys) area |= key.Rect;
  AbortContext context{this, keys};
  // The key holds the resolution as whole hundredths, so 15050 means 150.5 dpi.
  const double dpi = first.DpiX100 / 100.0;
  const QImage image = page->renderToImage(dpi, dpi, area.x(), area.y(), area.width(), area.height(),
                                           ToRotation(first.Rotation), nullptr, nullptr, &Worker::ShouldAbort,
                                           QVariant::fromValue<void*>(&context));
  if (context.Aborted) {
    // Stopped half-way: a tile wanted again meanwhile is rendered afresh.
    std::lock_guard lock(Mutex);
    // SetWantedTiles skips tiles found in Rendering, so a tile wanted again during this pass has
    // to be put back here or nobody would queue it.
    for (const auto& key : keys)
      if (Wanted.contains(key) && !Queued.contains(key)) {
        Queued.insert(key);
        Tiles.push_front(key);
      }
    return;
  }
  // Tiles are cut out by pixel position, which holds only if the image has exactly the size asked
  // for.
  if (image.isNull() || image.size() != area.size()) return;
  QList<QPair<TPdfTileKey, QImage>> tiles;
  // Asks again after the render, so tiles that went out of view meanwhile do not push useful ones
  // out of the cache.
  for (const auto& key : StillWanted(keys)) tiles.append({key, TileOf(image, area, key.Rect)});
  if (tiles.isEmpty()) return;
  QMetaObject::invokeMethod(
      owner,
      [owner, generation, tiles = std::move(tiles)]() mutable {
        for (auto& [key, tile] : tiles) owner->FPendingTiles.remove(key);
        if (generation != owner->FGeneration) return;
        for (auto& [key, tile] : tiles) {
          // Taken before the move below empties the tile. The cache owns the new image and counts
          // its cost in bytes.
          const qint64 bytes = tile.sizeInBytes();
          owner->FCache.insert(key, new QImage(std::move(tile)), bytes);
          emit owner->TileReady(generation, key);
        }
      },
      Qt::QueuedConnection);
}

TPdfDocument::TPdfDocument(QObject* parent, qint64 cacheBytes) : QObject(parent), FWorker(new Worker) {
  FCache.setMaxCost(cacheBytes);
  // Started last, because Run uses the worker and this object from its first moment.
  FWorker->Thread = std::thread([this] { FWorker->Run(this); });
}

// Stop is set under the mutex so that the worker cannot miss it between testing its condition and
// falling asleep. A render in progress ends through ShouldAbort, while a running job is waited
// for. The join must come before the members go, as the jobs use this object.
TPdfDocument::~TPdfDocument() {
  {
    std::lock_guard lock(FWorker->Mutex);
    FWorker->Stop = true;
  }
  FWorker->Wake.notify_all();
  FWorker->Thread.join();
}

void TPdfDocument::Post(std::function<void()> job) {
  {
    std::lock_guard lock(FWorker->Mutex);
    FWorker->Jobs.push_back(std::move(job));
  }
  FWorker->Wake.notify_one();
}

// For work that may wait behind the tiles on view. Close throws these jobs away, unlike those of
// Post.
void TPdfDocument::PostLater(std::function<void()> job) {
  {
    std::lock_guard lock(FWorker->Mutex);
    FWorker->LaterJobs.push_back(std::move(job));
  }
  FWorker->Wake.notify_one();
}

void TPdfDocument::Open(const QString& fileName) {
  Close();
  // Close has already advanced the number once, so opening at generation 4 closes as 5 and opens
  // as 6.
  const quint64 generation = ++FGeneration;
  FWorker->Generation = generation;
  Worker* worker = FWorker.get();
  Post([this, worker, generation, fileName] {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(fileName);
    TPdfOpenResult result = TPdfOpenResult::Ok;
    int count = 0;
    QSizeF firstSize;
    if (!doc) {
      result = TPdfOpenResult::Failed;
    } else if (doc->isLocked()) {
      // A document that needs a password is not kept, so later jobs find no document.
      result = TPdfOpenResult::Locked;
      doc.reset();
    } else {
      doc->setRenderHint(Poppler::Document::Antialiasing);
      doc->setRenderHint(Poppler::Document::TextAntialiasing);
      doc->setRenderHint(Poppler::Document::HideAnnotations);
      count = doc->numPages();
      // Must come before PageAt, which reads the worker's document.
      worker->Reset(std::move(doc));
      if (Poppler::Page* first = count > 0 ? worker->PageAt(0) : nullptr) {
        firstSize = first->pageSizeF();
      } else {
        // Covers both a document without pages and one whose first page cannot be loaded.
        result = TPdfOpenResult::NoPages;
        count = 0;
        worker->Reset(nullptr);
      }
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, result, count, firstSize] {
          if (generation != FGeneration) return;
          FPageCount = count;
          if (firstSize.isValid()) FPageSizes.insert(0, firstSize);
          emit Opened(generation, result, count);
        },
        Qt::QueuedConnection);
  });
}

void TPdfDocument::Close() {
  ++FGeneration;
  FWorker->Generation = FGeneration;
  FPageCount = 0;
  FPageSizes.clear();
  FPageInfos.clear();
  // The requests behind these marks are dropped or outdated; a mark left here would block the same
  // page number in the next document.
  FInfoRequested.clear();
  FPendingTiles.clear();
  FCache.clear();
  {
    std::lock_guard lock(FWorker->Mutex);
    // Also makes a render in progress abort at its next check.
    FWorker->Wanted.clear();
    FWorker->Tiles.clear();
    FWorker->Queued.clear();
    FWorker->LaterJobs.clear();  // their answers would belong to the document closed
  }
  Worker* worker = FWorker.get();
  // Posted rather than done here, since only the worker thread may touch the document.
  Post([worker] { worker->Reset(nullptr); });
}

// Null when the page has not been read or has been evicted. The cache keeps ownership, so the
// pointer should not be held across a return to the event loop.
const TPdfPageInfo* TPdfDocument::KnownPageInfo(int page) const {
  return FPageInfos.object(page);
}

void TPdfDocument::RequestPageInfo(int page) {
  // The page count is 0 until Opened is emitted, so earlier requests are ignored, as are repeats
  // of a known or pending page.
  if (page < 0 || page >= FPageCount || FPageInfos.contains(page) || FInfoRequested.contains(page)) return;
  FInfoRequested.insert(page);
  const quint64 generation = FGeneration;
  Worker* worker = FWorker.get();
  PostLater([this, worker, generation, page] {
    Poppler::Page* p = worker->PageAt(page);
    // If the page cannot be loaded this goes back empty with an invalid size, which still clears
    // the pending mark.
    TPdfPageInfo info;
    info.Page = page;
    if (p) {
      info.Size = p->pageSizeF();
      const auto words = p->textList();
      for (size_t i = 0; i < words.size(); ++i) {
        const auto& word = words[i];
        const QString text = word->text();
        for (int c = 0; c < text.size(); ++c) info.Chars.append({text[c], word->charBoundingBox(c)});
        const QRectF box = word->boundingBox();
        // Separators get a box of zero width at the word's right edge. A line break is added only
        // if the next word starts at or below this one's bottom: after a box from 100 to 112, a
        // top of 114 gives one and a top of 105 does not.
        if (word->hasSpaceAfter()) {
          info.Chars.append({u' ', QRectF(box.right(), box.top(), 0, box.height())});
        } else if (i + 1 < words.size() && words[i + 1]->boundingBox().top() >= box.bottom()) {
          info.Chars.append({u'\n', QRectF(box.right(), box.top(), 0, box.height())});
        }
      }
      for (const auto& link : p->links()) {
        TPdfLink entry;
        const QRectF area = link->linkArea().normalized();
        // Poppler gives link areas as fractions of the page: a left edge of 0.25 on a page 600
        // wide becomes 150.
        entry.Area = QRectF(area.left() * info.Size.width(), area.top() * info.Size.height(),
                            area.width() * info.Size.width(), area.height() * info.Size.height());
        if (link->linkType() == Poppler::Link::Goto) {
          const auto* go = static_cast<const Poppler::LinkGoto*>(link.get());
          if (go->isExternal() || go->destination().pageNumber() <= 0) continue;
          entry.TargetPage = go->destination().pageNumber() - 1;
        } else if (link->linkType() == Poppler::Link::Browse) {
          entry.Url = static_cast<const Poppler::LinkBrowse*>(link.get())->url();
        } else {
          continue;
        }
        info.Links.append(entry);
      }
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, info = std::move(info)]() mutable {
          if (generation != FGeneration) return;
          // Copied out because info is moved into the cache before the signal needs the number.
          const int page = info.Page;
          FInfoRequested.remove(page);
          if (info.Size.isValid()) FPageSizes.insert(page, info.Size);
          FPageInfos.insert(page, new TPdfPageInfo(std::move(info)));
          emit PageInfoReady(generation, page);
        },
        Qt::QueuedConnection);
  });
}

void TPdfDocument::RequestOutline() {
  const quint64 generation = FGeneration;
  Worker* worker = FWorker.get();
  PostLater([this, worker, generation] {
    QList<TPdfOutlineNode> outline;
    if (worker->Doc) {
      int budget = kMaxOutlineNodes;
      ReadOutline(worker->Doc->outline(), 0, budget, outline);
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, outline = std::move(outline)] {
          if (generation == FGeneration) emit OutlineReady(generation, outline);
        },
        Qt::QueuedConnection);
  });
}

// Every call is queued and answered, even with no matches; page and text come back with the answer
// so that the receiver can tell which search it belongs to.
void TPdfDocument::RequestSearch(int page, const QString& text, bool caseSensitive, bool wholeWords) {
  const quint64 generation = FGeneration;
  Worker* worker = FWorker.get();
  PostLater([this, worker, generation, page, text, caseSensitive, wholeWords] {
    QList<QRectF> matches;
    if (Poppler::Page* p = worker->PageAt(page)) {
      Poppler::Page::SearchFlags flags;
      if (!caseSensitive) flags |= Poppler::Page::IgnoreCase;
      if (wholeWords) flags |= Poppler::Page::WholeWords;
      matches = p->search(text, flags);
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, page, text, matches = std::move(matches)] {
          if (generation == FGeneration) emit SearchReady(generation, page, text, matches);
        },
        Qt::QueuedConnection);
  });
}

// Goes through Post, ahead of waiting tiles. The number returned identifies the answer in
// PageImageReady, which carries a null image if the page cannot be loaded and is not emitted at
// all once the document is closed or replaced.
int TPdfDocument::RequestPageImage(int page, double dpi, int rotation) {
  const int request = FNextRequest++;
  const quint64 generation = FGeneration;
  Worker* worker = FWorker.get();
  Post([this, worker, generation, request, page, dpi, rotation] {
    QImage image;
    if (Poppler::Page* p = worker->PageAt(page))
      image = p->renderToImage(dpi, dpi, -1, -1, -1, -1, ToRotation(rotation));
    QMetaObject::invokeMethod(
        this,
        [this, generation, request, image = std::move(image)] {
          if (generation == FGeneration) emit PageImageReady(generation, request, image);
        },
        Qt::QueuedConnection);
  });
  return request;
}

// Replaces the previous request instead of adding to it, so the caller passes the full list each
// time.
void TPdfDocument::SetWantedTiles(const QList<TPdfTileKey>& wanted) {
  QSet<TPdfTileKey> fresh;
  for (const auto& key : wanted)
    if (!FCache.contains(key)) fresh.insert(key);
  {
    std::lock_guard lock(FWorker->Mutex);
    FWorker->Wanted = fresh;
    // Walks the list and not the set, which has no order, so tiles are queued in the caller's
    // order.
    for (const auto& key : wanted) {
      if (!fresh.contains(key) || FWorker->Queued.contains(key)) continue;
      if (FWorker->Rendering.contains(key)) continue;
      FWorker->Queued.insert(key);
      FWorker->Tiles.push_back(key);
    }
  }
  FPendingTiles = fresh;
  FWorker->Wake.notify_one();
}

QList<QRect> TPdfDocument::TilesFor(const QSize& pageSize, const QRect& area) {
  QList<QRect> tiles;
  const QRect visible = area.intersected(QRect(QPoint(0, 0), pageSize));
  if (visible.isEmpty()) return tiles;
  // Rounds down to the tile grid; bottom and right are inclusive, hence "<=". If kTileSize were
  // 256, an area from x 300 to 599 on a page 600 wide would give tiles at 256 and 512, the last
  // one cut to 88.
  for (int y = visible.top() / kTileSize * kTileSize; y <= visible.bottom(); y += kTileSize) {
    for (int x = visible.left() / kTileSize * kTileSize; x <= visible.right(); x += kTileSize) {
      tiles.append(
          QRect(x, y, qMin(kTileSize, pageSize.width() - x), qMin(kTileSize, pageSize.height() - y)));
    }
  }
  return tiles;
}
