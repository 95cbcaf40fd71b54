/*
 * Lays the pages of a PDF out in one column and paints them from cached tiles. Opening a file, a
 * resize or a newly read page size leads to Relayout, which sets the scale, the page tops and the
 * scroll range; UpdateWanted then tells the document which tiles to render, and a finished tile
 * brings a repaint. paintEvent draws what the cache holds and renders nothing itself. Both must
 * work out tiles and resolution by the same arithmetic, or the painted keys would miss the cache.
 */
#include "TPdfPagesView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

TPdfPagesView::TPdfPagesView(QWidget* parent) : QAbstractScrollArea(parent), FDoc(new TPdfDocument(this)) {
  setObjectName(QStringLiteral("LumenoPdfView"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(false);
  connect(FDoc, &TPdfDocument::Opened, this, &TPdfPagesView::OnOpened);
  connect(FDoc, &TPdfDocument::TileReady, this, [this](quint64 generation, const TPdfTileKey&) {
    // A report for a file opened earlier carries an older generation and is ignored.
    if (generation == FDoc->Generation()) viewport()->update();
  });
  connect(FDoc, &TPdfDocument::PageInfoReady, this, [this](quint64 generation, int) {
    if (generation == FDoc->Generation()) Relayout();
  });
}

void TPdfPagesView::Open(const QString& pdfFile) {
  FPageCount = 0;
  FFirstPainted = false;
  FDoc->Open(pdfFile);
}

void TPdfPagesView::OnOpened(quint64 generation, TPdfOpenResult result, int pageCount) {
  if (generation != FDoc->Generation()) return;
  const bool ok = result == TPdfOpenResult::Ok && pageCount > 0;
  FPageCount = ok ? pageCount : 0;
  Relayout();
  emit Opened(ok);
}

QSizeF TPdfPagesView::PagePoints(int page) const {
  // Until a page's own size is read, the first page's stands in (most documents have one size).
  QSizeF s = FDoc->KnownPageSize(page);
  if (!s.isValid()) s = FDoc->KnownPageSize(0);
  if (!s.isValid() || s.isEmpty()) s = QSizeF(595, 842);
  return s;
}

double TPdfPagesView::Dpr() const {
  return qMax(1.0, devicePixelRatioF());
}

int TPdfPagesView::Dpi100() const {
  // Hundredths of a dot per inch as a whole number, so tile keys compare exactly: scale 1.5 at
  // pixel ratio 2 gives 1.5 * 72 * 2 * 100 = 21600.
  return qRound(FScale * 72.0 * Dpr() * 100.0);
}

void TPdfPagesView::Relayout() {
  FTops.clear();
  FContentHeight = 0;
  if (FPageCount <= 0) {
    verticalScrollBar()->setRange(0, 0);
    viewport()->update();
    return;
  }
  const double width = qMax(1, viewport()->width() - 2 * kGap);
  // The first page's width sets the scale for the whole document. A viewport 816 wide leaves 800;
  // a page of 595 by 842 points then gets scale 1.3445 and height 1132, so the second page starts
  // at 8 + 1132 + 8 = 1148.
  FScale = width / qMax(1.0, PagePoints(0).width());
  int y = kGap;
  for (int p = 0; p < FPageCount; ++p) {
    FTops.append(y);
    y += qRound(PagePoints(p).height() * FScale) + kGap;
  }
  FContentHeight = y;
  verticalScrollBar()->setRange(0, qMax(0, FContentHeight - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(qMax(1, viewport()->height() / 20));
  // Asked for here too, because a new scale changes the keys even when the scroll position stays.
  UpdateWanted();
  viewport()->update();
}

QRect TPdfPagesView::PageRect(int page) const {
  if (page < 0 || page >= FTops.size()) return {};
  const QSizeF pt = PagePoints(page);
  return QRect(kGap, FTops[page], qRound(pt.width() * FScale), qRound(pt.height() * FScale));
}

void TPdfPagesView::UpdateWanted() {
  if (FPageCount <= 0) return;
  const int top = verticalScrollBar()->value();
  const int h = viewport()->height();
  // The visible part first, then one screen ahead.
  const QRect near(0, top, viewport()->width(), h);
  const QRect ahead(0, top + h, viewport()->width(), h);
  const double dpr = Dpr();
  const int dpi100 = Dpi100();
  QList<TPdfTileKey> wanted;
  for (const QRect& area : {near, ahead}) {
    for (int p = 0; p < FPageCount; ++p) {
      const QRect page = PageRect(p);
      // Tops grow with the page number, so no later page can reach this area.
      if (page.top() > area.bottom()) break;
      const QRect hit = page.intersected(area);
      if (hit.isEmpty()) continue;
      if (!FDoc->KnownPageSize(p).isValid()) FDoc->RequestPageInfo(p);
      const QSize pixels(qRound(page.width() * dpr), qRound(page.height() * dpr));
      const QRect local = hit.translated(-page.topLeft());
      const QRect devLocal(qFloor(local.x() * dpr), qFloor(local.y() * dpr), qCeil(local.width() * dpr),
                           qCeil(local.height() * dpr));
      for (const QRect& r : TPdfDocument::TilesFor(pixels, devLocal)) {
        const TPdfTileKey key{p, dpi100, 0, r};
        // A tile that crosses from the visible area into the one below turns up twice; its first,
        // more urgent place is kept.
        if (!wanted.contains(key)) wanted.append(key);
      }
    }
  }
  FDoc->SetWantedTiles(wanted);
}

void TPdfPagesView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
  if (FPageCount <= 0) return;
  const int top = verticalScrollBar()->value();
  const double dpr = Dpr();
  const int dpi100 = Dpi100();
  const QRect visible(0, top, viewport()->width(), viewport()->height());
  bool firstComplete = true, firstSeen = false;
  for (int page = 0; page < FPageCount; ++page) {
    const QRect rect = PageRect(page);
    if (rect.top() > visible.bottom()) break;
    if (!rect.intersects(visible)) continue;
    const QRect shown = rect.translated(0, -top);
    p.fillRect(shown, Qt::white);
    const QSize pixels(qRound(rect.width() * dpr), qRound(rect.height() * dpr));
    const QRect local = rect.intersected(visible).translated(-rect.topLeft());
    const QRect devLocal(qFloor(local.x() * dpr), qFloor(local.y() * dpr), qCeil(local.width() * dpr),
                         qCeil(local.height() * dpr));
    for (const QRect& r : TPdfDocument::TilesFor(pixels, devLocal)) {
      const QImage* tile = FDoc->CachedTile({page, dpi100, 0, r});
      if (!tile) {
        // Missing tiles leave the white page showing; the signal below waits until a repaint finds
        // none missing on page 0.
        if (page == 0) firstComplete = false;
        continue;
      }
      const QRectF target(shown.x() + r.x() / dpr, shown.y() + r.y() / dpr, r.width() / dpr,
                          r.height() / dpr);
      p.drawImage(target, *tile);
    }
    if (page == 0) firstSeen = true;
  }
  if (firstSeen && firstComplete && !FFirstPainted) {
    FFirstPainted = true;
    emit FirstPagePainted();
  }
}

void TPdfPagesView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

void TPdfPagesView::scrollContentsBy(int, int) {
  UpdateWanted();
  // Nothing is shifted on screen: the paint starts again from the new scroll value.
  viewport()->update();
}
