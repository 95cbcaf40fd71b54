#include "TPdfDocument.h"

#include <poppler-qt6.h>

#include <QMetaObject>

#include <atomic>

size_t qHash(const TPdfTileKey& key, size_t seed) {
  return qHashMulti(seed, key.Page, key.DpiX100, key.Rotation, key.Rect.x(), key.Rect.y(), key.Rect.width(),
                    key.Rect.height());
}

namespace {

Poppler::Page::Rotation ToRotation(int quarterTurns) {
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

void ReadOutline(const QVector<Poppler::OutlineItem>& items, int depth, int& budget,
                 QList<TPdfOutlineNode>& out) {
  for (const auto& item : items) {
    if (budget <= 0) return;
    --budget;
    TPdfOutlineNode node;
    node.Title = item.name();
    const auto dest = item.destination();
    if (dest && item.externalFileName().isEmpty() && dest->pageNumber() > 0)
      node.TargetPage = dest->pageNumber() - 1;
    // A hostile outline may nest without end (or loop): it is read to a bounded depth.
    if (item.hasChildren() && depth + 1 < TPdfDocument::kMaxOutlineDepth)
      ReadOutline(item.children(), depth + 1, budget, node.Children);
    out.append(std::move(node));
  }
}

}  // namespace

struct TPdfDocument::Worker {
  std::thread Thread;
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Stop = false;
  std::deque<std::function<void()>> Jobs;
  std::deque<TPdfTileKey> Tiles;
  QSet<TPdfTileKey> Queued;
  QSet<TPdfTileKey> Wanted;
  TPdfTileKey Rendering;
  bool IsRendering = false;
  // Everything below is touched by the worker thread only.
  std::unique_ptr<Poppler::Document> Doc;
  std::unique_ptr<Poppler::Page> CurrentPage;
  int CurrentIndex = -1;

  Poppler::Page* PageAt(int index) {
    if (!Doc || index < 0 || index >= Doc->numPages()) return nullptr;
    if (index != CurrentIndex || !CurrentPage) {
      CurrentPage = Doc->page(index);
      CurrentIndex = CurrentPage ? index : -1;
    }
    return CurrentPage.get();
  }

  void Reset(std::unique_ptr<Poppler::Document> doc) {
    CurrentPage.reset();
    CurrentIndex = -1;
    Doc = std::move(doc);
  }

  bool IsWanted(const TPdfTileKey& key) {
    std::lock_guard lock(Mutex);
    return !Stop && Wanted.contains(key);
  }

  struct AbortContext {
    Worker* Owner;
    TPdfTileKey Key;
  };
  static bool ShouldAbort(const QVariant& payload) {
    auto* context = static_cast<AbortContext*>(payload.value<void*>());
    return !context->Owner->IsWanted(context->Key);
  }

  void Run(TPdfDocument* owner);
  void RenderTile(TPdfDocument* owner, quint64 generation, const TPdfTileKey& key);
  std::atomic<quint64> Generation{0};
};

void TPdfDocument::Worker::Run(TPdfDocument* owner) {
  for (;;) {
    std::function<void()> job;
    TPdfTileKey tile;
    bool haveTile = false;
    {
      std::unique_lock lock(Mutex);
      Wake.wait(lock, [this] { return Stop || !Jobs.empty() || !Tiles.empty(); });
      if (Stop) break;
      if (!Jobs.empty()) {
        job = std::move(Jobs.front());
        Jobs.pop_front();
      } else {
        tile = Tiles.front();
        Tiles.pop_front();
        Queued.remove(tile);
        haveTile = Wanted.contains(tile);
        Rendering = tile;
        IsRendering = haveTile;
      }
    }
    if (job) {
      job();
    } else if (haveTile) {
      RenderTile(owner, Generation.load(), tile);
      std::lock_guard lock(Mutex);
      IsRendering = false;
    }
  }
  Reset(nullptr);
}

void TPdfDocument::Worker::RenderTile(TPdfDocument* owner, quint64 generation, const TPdfTileKey& key) {
  Poppler::Page* page = PageAt(key.Page);
  if (!page) return;
  AbortContext context{this, key};
  const double dpi = key.DpiX100 / 100.0;
  QImage image = page->renderToImage(dpi, dpi, key.Rect.x(), key.Rect.y(), key.Rect.width(),
                                     key.Rect.height(), ToRotation(key.Rotation), nullptr, nullptr,
                                     &Worker::ShouldAbort, QVariant::fromValue<void*>(&context));
  if (image.isNull() || !IsWanted(key)) return;
  QMetaObject::invokeMethod(
      owner,
      [owner, generation, key, image = std::move(image)]() mutable {
        owner->FPendingTiles.remove(key);
        if (generation != owner->FGeneration) return;
        const qint64 bytes = image.sizeInBytes();
        owner->FCache.insert(key, new QImage(std::move(image)), bytes);
        emit owner->TileReady(generation, key);
      },
      Qt::QueuedConnection);
}

TPdfDocument::TPdfDocument(QObject* parent, qint64 cacheBytes) : QObject(parent), FWorker(new Worker) {
  FCache.setMaxCost(cacheBytes);
  FWorker->Thread = std::thread([this] { FWorker->Run(this); });
}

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

void TPdfDocument::Open(const QString& fileName) {
  Close();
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
      result = TPdfOpenResult::Locked;
      doc.reset();
    } else {
      doc->setRenderHint(Poppler::Document::Antialiasing);
      doc->setRenderHint(Poppler::Document::TextAntialiasing);
      doc->setRenderHint(Poppler::Document::HideAnnotations);
      count = doc->numPages();
      worker->Reset(std::move(doc));
      if (Poppler::Page* first = count > 0 ? worker->PageAt(0) : nullptr) {
        firstSize = first->pageSizeF();
      } else {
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
  FInfoRequested.clear();
  FPendingTiles.clear();
  FCache.clear();
  {
    std::lock_guard lock(FWorker->Mutex);
    FWorker->Wanted.clear();
    FWorker->Tiles.clear();
    FWorker->Queued.clear();
  }
  Worker* worker = FWorker.get();
  Post([worker] { worker->Reset(nullptr); });
}

const TPdfPageInfo* TPdfDocument::KnownPageInfo(int page) const {
  return FPageInfos.object(page);
}

void TPdfDocument::RequestPageInfo(int page) {
  if (page < 0 || page >= FPageCount || FPageInfos.contains(page) || FInfoRequested.contains(page)) return;
  FInfoRequested.insert(page);
  const quint64 generation = FGeneration;
  Worker* worker = FWorker.get();
  Post([this, worker, generation, page] {
    Poppler::Page* p = worker->PageAt(page);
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
        if (word->hasSpaceAfter()) {
          info.Chars.append({u' ', QRectF(box.right(), box.top(), 0, box.height())});
        } else if (i + 1 < words.size() && words[i + 1]->boundingBox().top() >= box.bottom()) {
          info.Chars.append({u'\n', QRectF(box.right(), box.top(), 0, box.height())});
        }
      }
      for (const auto& link : p->links()) {
        TPdfLink entry;
        const QRectF area = link->linkArea().normalized();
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
  Post([this, worker, generation] {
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

void TPdfDocument::RequestSearch(int page, const QString& text, bool caseSensitive, bool wholeWords) {
  const quint64 generation = FGeneration;
  Worker* worker = FWorker.get();
  Post([this, worker, generation, page, text, caseSensitive, wholeWords] {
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

void TPdfDocument::SetWantedTiles(const QList<TPdfTileKey>& wanted) {
  QSet<TPdfTileKey> fresh;
  for (const auto& key : wanted)
    if (!FCache.contains(key)) fresh.insert(key);
  {
    std::lock_guard lock(FWorker->Mutex);
    FWorker->Wanted = fresh;
    for (const auto& key : wanted) {
      if (!fresh.contains(key) || FWorker->Queued.contains(key)) continue;
      if (FWorker->IsRendering && FWorker->Rendering == key) continue;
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
  for (int y = visible.top() / kTileSize * kTileSize; y <= visible.bottom(); y += kTileSize) {
    for (int x = visible.left() / kTileSize * kTileSize; x <= visible.right(); x += kTileSize) {
      tiles.append(
          QRect(x, y, qMin(kTileSize, pageSize.width() - x), qMin(kTileSize, pageSize.height() - y)));
    }
  }
  return tiles;
}
