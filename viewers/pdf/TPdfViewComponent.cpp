/*
 * Lays out one page at a zoom and rotation, fetches its tiles, paints them and handles the mouse,
 * searching and printing. Page number, zoom and rotation give a pixel size, the scroll position
 * picks the tiles to ask for, and each finished tile repaints its own rectangle. Requests to the
 * document are answered by signals connected in the constructor; the tile, search and print
 * handlers compare an answer with the current state before they use it. Three coordinate spaces
 * meet here: paint box pixels, page pixels at the current zoom and rotation, and unrotated points,
 * in which characters, links, matches and highlights are kept. BindControls must have run before a
 * document is opened.
 */
#include "TPdfViewComponent.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "UnitFunctionsUi.h"
#include "uPDFForm.h"

namespace {

// Rendered pages stay well inside the scroll bars' integer range.
constexpr double kMaxPagePixels = 1 << 30;
// Tiles this far beyond the viewport are rendered too, so that a small scroll shows no white.
constexpr int kViewMargin = 128;
// Measured in page points on each axis, so its size in pixels grows with the zoom: at 96 dpi and
// 100% it is about 13 pixels, at 200% about 27.
constexpr double kCharTolerance = 10.0;

// The rectangle with these two corners, both inside.
QRect FrameOf(const QPoint& a, const QPoint& b) {
  // QRect counts both corner pixels, so a drag from (8, 9) to (2, 3) gives left 2, top 3, width 7
  // and height 7, and equal corners give a 1 by 1 rectangle.
  return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
               QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
}

// With the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// RenderPage and UpdateWanted both round through this, so a page rendered ahead gets the same
// pixel size that it has once it is shown.
int RoundHalfEven(double v) {
  return int(std::nearbyint(v));
}

// Gives null for any other kind of scroll area. The callers use the result unchecked, so
// Scrollbox1 has to be a TPdfScrollBox.
TPdfScrollBox* ScrollBoxOf(QAbstractScrollArea* area) {
  return qobject_cast<TPdfScrollBox*>(area);
}

// Goes one call deeper for each level of the outline. An item made with a parent belongs to it, so
// clearing the tree deletes the whole branch.
void AddOutline(QTreeWidgetItem* parent, const QList<TPdfOutlineNode>& nodes) {
  for (const auto& node : nodes) {
    auto* item = new QTreeWidgetItem(parent, {node.Title});
    // The node keeps the 1-based target page; 0 (no target) is ignored when it is chosen.
    item->setData(0, Qt::UserRole, node.TargetPage + 1);
    AddOutline(item, node.Children);
  }
}

}  // namespace

// Touches no control, since those are bound at opening. Doc is a child object and is destroyed
// with this one; FForm is a guarded pointer that turns null when the form goes.
TPdfViewComponent::TPdfViewComponent(TPDFForm* form, QObject* parent)
    : QObject(parent), Doc(new TPdfDocument(this)), FForm(form) {
  connect(Doc, &TPdfDocument::Opened, this, &TPdfViewComponent::OnOpened);
  connect(Doc, &TPdfDocument::OutlineReady, this,
          [this](quint64, const QList<TPdfOutlineNode>& outline) { BuildBookmarkTree(outline); });
  connect(Doc, &TPdfDocument::PageInfoReady, this, [this](quint64, int page) {
    if (page == PageNum && FProvisionalSize) {
      RenderPage();
    } else if (page == PageNum + 1) {
      UpdateWanted();
    }
  });
  // A tile may finish after the user has turned the page, zoomed or rotated, and then it must not
  // be painted here. The resolution is compared as a whole number of hundredths, so no floating
  // point equality is involved: 96 dpi at 125% is 12000.
  connect(Doc, &TPdfDocument::TileReady, this, [this](quint64, const TPdfTileKey& key) {
    if (!PaintBoxPDF || key.Page != PageNum || key.Rotation != Rotate ||
        key.DpiX100 != qRound(RenderDpi() * 100))
      return;
    // Tile rectangles are in page pixels; taking off the scroll position gives the paint box area
    // to repaint.
    PaintBoxPDF->update(key.Rect.translated(-Scrollbox1->horizontalScrollBar()->value(),
                                            -Scrollbox1->verticalScrollBar()->value()));
    // Only tiles in the visible part count, not those of the margin. PageRendered can therefore
    // come more than once for a page, for instance when a margin tile arrives after the visible
    // part was already complete.
    bool complete = true;
    const QRect visible(Scrollbox1->horizontalScrollBar()->value(), Scrollbox1->verticalScrollBar()->value(),
                        PaintBoxPDF->width(), PaintBoxPDF->height());
    for (const QRect& r : TPdfDocument::TilesFor(QSize(sizex, sizey), visible))
      if (!Doc->CachedTile({PageNum, key.DpiX100, Rotate, r})) complete = false;
    if (complete) emit PageRendered(PageNum);
  });
  connect(Doc, &TPdfDocument::SearchReady, this,
          [this](quint64, int page, const QString& text, const QList<QRectF>& matches) {
            OnSearchReady(page, text, matches);
          });
  // Takes only the image last asked for, and only while a job is open. A null image leaves its
  // sheet blank but still counts, so the job goes on to its end.
  connect(Doc, &TPdfDocument::PageImageReady, this, [this](quint64, int request, const QImage& image) {
    if (request != FPrintRequest || !FPrintPainter || !FForm) return;
    QPrinter* printer = FForm->Printer();
    // begin() has already opened the first sheet, so a new one is started only for the pages after
    // it; otherwise the job would begin with an empty sheet.
    if (!FPrintFirst) printer->newPage();
    FPrintFirst = false;
    if (!image.isNull()) {
      const QRect page = FPrintPainter->viewport();
      // Fits the image into the printable area without distortion, at its top left: 600 by 800
      // pixels on an area of 1000 by 1000 become 750 by 1000.
      const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
      FPrintPainter->drawImage(QRect(page.topLeft(), fitted), image);
    }
    ++FPrintPage;
    PrintNext();
  });
}

// An unfinished print job is ended here without PrintFinished. The painter has to go while its
// printer still exists, which holds because the form deletes this object in its destructor body,
// before its own members go.
TPdfViewComponent::~TPdfViewComponent() {
  if (FPrintPainter) {
    FPrintPainter->end();
    delete FPrintPainter;
  }
  if (PaintBoxPDF) PaintBoxPDF->removeEventFilter(this);
}

// Runs at each opening, with FForm already checked by the callers. The controls stay the property
// of the form. Old connections are cut before new ones are made; without that, a second file would
// make each scroll or bookmark choice act twice.
void TPdfViewComponent::BindControls() {
  TreeBookMark = FForm->PDFTreeView;
  Splitter1 = FForm->Splitter1;
  Scrollbox1 = FForm->scrlbx1;
  PaintBoxPDF = FForm->PDFPaintBox;
  if (!ParentTabShet) ParentTabShet = FForm;
  TreeBookMark->clear();
  disconnect(TreeBookMark, nullptr, this, nullptr);
  connect(TreeBookMark, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { TreeBookMarkChange(item); });
  PaintBoxPDF->removeEventFilter(this);
  PaintBoxPDF->installEventFilter(this);
  disconnect(ScrollBoxOf(Scrollbox1), nullptr, this, nullptr);
  connect(ScrollBoxOf(Scrollbox1), &TPdfScrollBox::Scrolled, this, &TPdfViewComponent::UpdateWanted);
  connect(ScrollBoxOf(Scrollbox1), &TPdfScrollBox::Resized, this, &TPdfViewComponent::UpdateWanted);
  FForm->scrlbx2->show();
  Scrollbox1->show();
  FForm->ToolBar1->show();
  TreeBookMark->show();
  PaintBoxPDF->show();
}

void TPdfViewComponent::OpenPDFFromFile(const QString& aFileName) {
  if (!FForm) {
    MsgInfo(kPdfShowFailedMsg);
    return;
  }
  BindControls();
  ZoomFactor = 100;
  Rotate = 0;
  Flag = 0;
  FileName = aFileName;
  // With PageCount at 0, painting, page turning, layout and searching return early, so nothing
  // works on the old page while the new file loads. OnOpened sets the real count.
  PageCount = 0;
  PageNum = 0;
  sizex = sizey = 0;
  // Otherwise the first page of the new file could be laid out with a page size from the previous
  // one.
  FLastPageSize = QSizeF();
  ClearHighlights();
  ScrollBoxOf(Scrollbox1)->SetContentSize(QSize());
  Doc->Open(aFileName);
}

void TPdfViewComponent::OpenPDFFromStream(const QString& aFileName, const QByteArray& aMemoryStream,
                                          QWidget* aComponentsParent) {
  FileName = aFileName;
  aFileMemStream = aMemoryStream;
  // Set before binding, because BindControls puts the form here only when no parent is given.
  ParentTabShet = aComponentsParent;
  if (FForm) BindControls();
}

// Ends what OpenPDFFromFile began. On failure the page count goes back to 0, which disables the
// page buttons and leaves only the background to paint.
void TPdfViewComponent::OnOpened(quint64, TPdfOpenResult result, int pageCount) {
  if (result != TPdfOpenResult::Ok) {
    PageCount = 0;
    if (FForm) FForm->UpdatePageButtons();
    if (PaintBoxPDF) PaintBoxPDF->update();
    MsgInfo(kPdfOpenFailedMsg);
    emit Opened(false);
    return;
  }
  // Has to come before ShowPage: RenderPage returns at once while the count is 0.
  PageCount = pageCount;
  ShowPage(0);
  SelectHandTool();
  Scrollbox1->horizontalScrollBar()->setValue(0);
  Scrollbox1->verticalScrollBar()->setValue(0);
  Scrollbox1->horizontalScrollBar()->setSingleStep(1);
  Scrollbox1->verticalScrollBar()->setSingleStep(1);
  Doc->RequestOutline();
  emit Opened(true);
}

void TPdfViewComponent::BuildBookmarkTree(const QList<TPdfOutlineNode>& outline) {
  if (!TreeBookMark) return;
  // Clearing and filling the tree can change its current item, and without the block that would
  // turn the page.
  QSignalBlocker block(TreeBookMark);
  TreeBookMark->clear();
  if (outline.isEmpty()) {
    // BindControls showed the bookmark pane, and toggling from that state hides it.
    ToggleBookMark();
    return;
  }
  auto* root = new QTreeWidgetItem(TreeBookMark, {QStringLiteral("Bookmarks")});
  // The heading has no target, and GotoPage ignores page 0.
  root->setData(0, Qt::UserRole, 0);
  AddOutline(root, outline);
  root->setExpanded(true);
}

// The item is null when the tree loses its current item, for example when it is cleared.
void TPdfViewComponent::TreeBookMarkChange(QTreeWidgetItem* item) {
  if (item) GotoPage(item->data(0, Qt::UserRole).toInt());
}

void TPdfViewComponent::FirstPage() {
  GotoPage(1);
}
void TPdfViewComponent::LastPage() {
  GotoPage(PageCount);
}
// PageNum counts from 0 and GotoPage from 1, so PageNum itself names the page before. On the third
// page PageNum is 2: this passes 2, the second page, and NextPage passes 4, the fourth. At either
// end the number falls outside the range and GotoPage ignores it.
void TPdfViewComponent::PreviousPage() {
  GotoPage(PageNum);
}
void TPdfViewComponent::NextPage() {
  GotoPage(PageNum + 2);
}

void TPdfViewComponent::GotoPage(int NewPageNum) {
  if (NewPageNum < 1 || NewPageNum > PageCount) return;
  ShowPage(NewPageNum - 1);
}

// Takes a 0-based page and does not check it, so a caller must have bounded it. PageNum is set
// first because layout, tile keys and the page buttons all read it. The page is drawn at once with
// whatever size is known, and the requested information corrects it later. The selection is
// dropped because its boxes belong to the page being left.
void TPdfViewComponent::ShowPage(int n) {
  PageNum = n;
  rtSelectArray.clear();
  SArrayLength = 0;
  bHasChar = false;
  if (Scrollbox1) {
    Scrollbox1->horizontalScrollBar()->setValue(0);
    Scrollbox1->verticalScrollBar()->setValue(0);
  }
  Doc->RequestPageInfo(n);
  RenderPage();
  if (FForm) FForm->UpdatePageButtons();
  emit PageShown(n);
}

double TPdfViewComponent::ScreenDpi() const {
  return PaintBoxPDF ? PaintBoxPDF->logicalDpiY() : 96.0;
}

// Pixels per inch at the current zoom. 96 dpi at 150% gives 144, which makes one point two pixels.
double TPdfViewComponent::RenderDpi() const {
  return ScreenDpi() * ZoomFactor / 100.0;
}

QSizeF TPdfViewComponent::ShownPageSize() const {
  const QSizeF points = Doc->KnownPageSize(PageNum);
  return points.isValid() ? points : FLastPageSize;
}

QSizeF TPdfViewComponent::DisplayedPageSize() const {
  const QSizeF points = ShownPageSize();
  return Rotate % 2 ? points.transposed() : points;
}

// Sets the pixel size and the scroll range, asks for tiles and schedules a repaint; the drawing
// itself happens in PaintBoxPDFPaint. A page of 595 by 842 points at 96 dpi and 100% becomes 793
// by 1123 pixels, and 1123 by 793 after a quarter turn.
void TPdfViewComponent::RenderPage() {
  if (!Scrollbox1 || PageCount <= 0) return;
  QSizeF points = Doc->KnownPageSize(PageNum);
  // Until the page's own size is read, the last known one stands in (most documents have one size).
  FProvisionalSize = !points.isValid();
  if (FProvisionalSize)
    points = FLastPageSize;
  else
    FLastPageSize = points;
  if (points.isValid()) {
    const double scale = ScreenDpi() * ZoomFactor / 100.0 / 72.0;
    sizey = RoundHalfEven(points.height() * scale);
    sizex = RoundHalfEven(points.width() * scale);
    if (Rotate == 1 || Rotate == 3) std::swap(sizex, sizey);
  } else {
    // The size follows with the page's information.
    sizex = sizey = 0;
  }
  // Comes before UpdateWanted, because a smaller range can pull the scroll bars back and the tiles
  // are chosen from their values.
  ScrollBoxOf(Scrollbox1)->SetContentSize(QSize(sizex, sizey));
  UpdateWanted();
  PaintBoxPDF->update();
}

// Rebuilds the whole list of tiles at every scroll, resize and layout. Visible tiles come first,
// then those of the margin, then the top of the next page. The keys must be formed exactly as in
// PaintBoxPDFPaint and the TileReady handler, or finished tiles would not be found.
void TPdfViewComponent::UpdateWanted() {
  if (!Scrollbox1 || PageCount <= 0 || sizex <= 0 || sizey <= 0) return;
  const int dpi100 = qRound(RenderDpi() * 100);
  const QRect port(Scrollbox1->horizontalScrollBar()->value(), Scrollbox1->verticalScrollBar()->value(),
                   PaintBoxPDF->width(), PaintBoxPDF->height());
  QList<TPdfTileKey> wanted;
  for (const QRect& r : TPdfDocument::TilesFor(QSize(sizex, sizey), port))
    wanted.append({PageNum, dpi100, Rotate, r});
  // A viewport of 800 by 600 is widened to 1056 by 856 here. The wider area covers the visible
  // tiles again, so those already listed are skipped.
  for (const QRect& r : TPdfDocument::TilesFor(
           QSize(sizex, sizey), port.adjusted(-kViewMargin, -kViewMargin, kViewMargin, kViewMargin)))
    if (!wanted.contains(TPdfTileKey{PageNum, dpi100, Rotate, r}))
      wanted.append({PageNum, dpi100, Rotate, r});
  // The top of the next page is rendered ahead.
  if (PageNum + 1 < PageCount) {
    // The next page may differ in size, so it gets its own pixel size at the same zoom and
    // rotation. Its tiles are taken from (0, 0), where ShowPage puts the scroll bars. If its size
    // is not known, it is requested, and the PageInfoReady handler then comes back to this method.
    const QSizeF next = Doc->KnownPageSize(PageNum + 1);
    if (next.isValid()) {
      const double scale = RenderDpi() / 72.0;
      QSize size(RoundHalfEven(next.width() * scale), RoundHalfEven(next.height() * scale));
      if (Rotate % 2) size.transpose();
      for (const QRect& r : TPdfDocument::TilesFor(size, QRect(QPoint(0, 0), port.size())))
        wanted.append({PageNum + 1, dpi100, Rotate, r});
    } else {
      Doc->RequestPageInfo(PageNum + 1);
    }
  }
  Doc->SetWantedTiles(wanted);
}

// The longer side in pixels is points * dpi * zoom / 7200, and this solves for the zoom. At 96 dpi
// the fixed limit of 1 << 24 decides up to 4800 points; a side of 9600 points allows only half of
// it, 8388608. A page of unknown size gets the fixed limit.
int TPdfViewComponent::MaxZoomFactor() const {
  const QSizeF points = ShownPageSize();
  const double longest = qMax(points.width(), points.height());
  if (longest <= 0) return 1 << 24;
  return int(qMin(double(1 << 24), std::floor(kMaxPagePixels * 72.0 * 100.0 / (longest * ScreenDpi()))));
}

// The zoom is a percentage of at least 1, so a fit that truncates to 0 in a tiny window still
// leaves a page to draw. Highlights are kept in points and need no change.
void TPdfViewComponent::ZoomTo(int NewZoomFactor) {
  ZoomFactor = qBound(1, NewZoomFactor, MaxZoomFactor());
  RenderPage();
}

// A step that would pass the limit is not taken at all, rather than cut short.
void TPdfViewComponent::ZoomIn() {
  if (ZoomFactor + 25 <= MaxZoomFactor()) ZoomTo(ZoomFactor + 25);
}

// Stops at 25: a zoom of 40 becomes 25, while a smaller one, such as 12 from fitting a large page,
// stays as it is.
void TPdfViewComponent::ZoomOut() {
  if (ZoomFactor > 25) ZoomTo(qMax(25, ZoomFactor - 25));
}

void TPdfViewComponent::ActualSize() {
  ZoomTo(100);
}

// The index is a row of the form's PDFZoomBox, so both lists must keep the same order. Row 4, for
// example, is 75%. A combo box without a choice gives -1, which is treated as actual size.
void TPdfViewComponent::ChangeZoom(int Index) {
  static const int kZooms[] = {500, 200, 150, 100, 75, 50, 25};
  if (Index >= 0 && Index <= 6) {
    ZoomTo(kZooms[Index]);
  } else if (Index == 7) {
    FitWidth();
  } else if (Index == 8) {
    FitPage();
  } else if (Index == -1 || Index == 9) {
    ActualSize();
  }
}

void TPdfViewComponent::FitWidth() {
  const QSizeF page = DisplayedPageSize();
  // A page without width keeps the zoom.
  if (!Scrollbox1 || page.width() <= 0) return;
  // Cut off rather than rounded, so that the page does not become wider than the box. With 800
  // pixels at 96 dpi and a width of 595 points the result is 100.8, so 100, and the page takes 793
  // pixels; 101 would take 801.
  ZoomTo(int(std::trunc(PaintBoxPDF->width() * 7200.0 / ScreenDpi() / page.width())));
}

// The smaller of the two zooms lets both sides fit. A box of 800 by 600 at 96 dpi and a page of
// 595 by 842 points give 100 by width and 53 by height, so 53 is used.
void TPdfViewComponent::FitPage() {
  const QSizeF page = DisplayedPageSize();
  if (!Scrollbox1 || page.width() <= 0 || page.height() <= 0) return;
  const int byWidth = int(std::trunc(PaintBoxPDF->width() * 7200.0 / ScreenDpi() / page.width()));
  const int byHeight = int(std::trunc(PaintBoxPDF->height() * 7200.0 / ScreenDpi() / page.height()));
  ZoomTo(qMin(byWidth, byHeight));
}

void TPdfViewComponent::RotateClock() {
  Rotate = (Rotate + 1) % 4;
  ClearHighlights();
  RenderPage();
}

void TPdfViewComponent::RotateCounterClock() {
  // Adding 3 is one quarter turn back within 0..3: 0 becomes 3. Subtracting 1 would give -1 there,
  // since % keeps the sign.
  Rotate = (Rotate + 3) % 4;
  ClearHighlights();
  RenderPage();
}

// ToolState picks the branch in the three mouse handlers; the cursor only shows it.
void TPdfViewComponent::SelectHandTool() {
  ToolState = TToolState::HandTool;
  if (PaintBoxPDF) PaintBoxPDF->setCursor(Qt::OpenHandCursor);
}

void TPdfViewComponent::SelectSnapShot() {
  ToolState = TToolState::Snapshot;
  if (PaintBoxPDF) PaintBoxPDF->setCursor(Qt::CrossCursor);
}

void TPdfViewComponent::SelectTextTool() {
  ToolState = TToolState::SelectText;
  if (PaintBoxPDF) PaintBoxPDF->setCursor(Qt::IBeamCursor);
}

void TPdfViewComponent::ToggleBookMark() {
  // The tree's own state, not whether it is on the screen: a viewer in a tab not shown yet would
  // otherwise show an empty tree where it means to hide it.
  if (FForm) FForm->scrlbx2->setVisible(FForm->scrlbx2->isHidden());
}

QPoint TPdfViewComponent::PaintBoxToPage(const QPoint& p) const {
  return p + QPoint(Scrollbox1->horizontalScrollBar()->value(), Scrollbox1->verticalScrollBar()->value());
}

// The inverse of PageToDevice: undoes the scale, then the rotation. Points count from the top left
// corner downwards. On a page of 600 by 800 points with Rotate 1 and two pixels per point, pixel
// (1400, 200) becomes (700, 100) and then point (100, 100). A change to one of the two methods
// needs the matching change in the other.
QPointF TPdfViewComponent::DeviceToPage(const QPointF& pixel) const {
  const QSizeF points = ShownPageSize();
  const double s = RenderDpi() / 72.0;
  const double w = points.width(), h = points.height();
  const double px = pixel.x() / s, py = pixel.y() / s;
  switch (Rotate) {
    case 1:
      return {py, h - px};
    case 2:
      return {w - px, h - py};
    case 3:
      return {w - py, px};
    default:
      return {px, py};
  }
}

QRectF TPdfViewComponent::PageToDevice(const QRectF& r) const {
  const QSizeF points = ShownPageSize();
  const double s = RenderDpi() / 72.0;
  const double w = points.width(), h = points.height();
  auto map = [&](double x, double y) -> QPointF {
    switch (Rotate) {
      case 1:
        return {(h - y) * s, x * s};
      case 2:
        return {(w - x) * s, (h - y) * s};
      case 3:
        return {y * s, (w - x) * s};
      default:
        return {x * s, y * s};
    }
  };
  // Rotation can exchange left and right or top and bottom. On the same page of 600 by 800 points,
  // (100, 100) to (200, 150) maps to (1400, 200) and (1300, 400), a negative width until it is
  // normalized.
  return QRectF(map(r.left(), r.top()), map(r.right(), r.bottom())).normalized();
}

// The first box containing the point wins. Otherwise the nearest box counts, by horizontal plus
// vertical gap, if neither gap is over the tolerance: 3 points beside and 4 below make 7. On a tie
// the lower index stays. Gives -1 when nothing is near or the page's characters are not known yet.
int TPdfViewComponent::CharIndexAt(const QPointF& pt) const {
  const TPdfPageInfo* info = Doc->KnownPageInfo(PageNum);
  if (!info) return -1;
  int best = -1;
  double bestDistance = kCharTolerance * 2;
  for (int i = 0; i < info->Chars.size(); ++i) {
    const QRectF& box = info->Chars[i].Box;
    if (box.contains(pt)) return i;
    const double dx = qMax(0.0, qMax(box.left() - pt.x(), pt.x() - box.right()));
    const double dy = qMax(0.0, qMax(box.top() - pt.y(), pt.y() - box.bottom()));
    if (dx <= kCharTolerance && dy <= kCharTolerance && dx + dy < bestDistance) {
      bestDistance = dx + dy;
      best = i;
    }
  }
  return best;
}

// The result points into the document's own page data, so use it at once and do not keep it. Where
// links overlap, the first in the list wins.
const TPdfLink* TPdfViewComponent::LinkAt(const QPointF& pt) const {
  const TPdfPageInfo* info = Doc->KnownPageInfo(PageNum);
  if (!info) return nullptr;
  for (const auto& link : info->Links)
    if (link.Area.contains(pt)) return &link;
  return nullptr;
}

QString TPdfViewComponent::SelectedText() const {
  const TPdfPageInfo* info = Doc->KnownPageInfo(PageNum);
  if (!info || !bHasChar || beginIndex < 0 || endIndex < 0) return {};
  // The drag may run backwards: from 7 to 3 it takes characters 3 to 7, five in all. The upper end
  // is kept within the page's characters.
  const int lo = qMin(beginIndex, endIndex),
            hi = qMin(int(info->Chars.size()) - 1, qMax(beginIndex, endIndex));
  QString text;
  for (int i = lo; i <= hi; ++i) text += info->Chars[i].Char;
  return text;
}

// Removes only what is drawn. The list of search matches stays, so a repeated FindText still goes
// on from the last match.
void TPdfViewComponent::ClearHighlights() {
  rtSelectArray.clear();
  rtFindArray.clear();
  SArrayLength = FArrayLength = 0;
  if (PaintBoxPDF) PaintBoxPDF->update();
}

// Returning true ends an event here, before the scroll area sees it. Wheel and resize events have
// to pass, because the scroll area needs them to scroll and to recompute its ranges. Taking the
// focus on entering lets keys scroll the page without a click.
bool TPdfViewComponent::eventFilter(QObject* watched, QEvent* event) {
  if (watched != PaintBoxPDF) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Paint:
      PaintBoxPDFPaint();
      return true;
    case QEvent::MouseButtonPress:
      PaintBoxPDFMouseDown(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseMove:
      PaintBoxPDFMouseMove(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseButtonRelease:
      PaintBoxPDFMouseUp(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::Enter:
      if (Scrollbox1) Scrollbox1->setFocus();
      return false;
    default:
      return false;
  }
}

void TPdfViewComponent::PaintBoxPDFPaint() {
  QPainter painter(PaintBoxPDF);
  // The paint box is marked opaque, so Qt does not erase it first and every pixel has to be filled
  // here.
  painter.fillRect(PaintBoxPDF->rect(), PaintBoxPDF->palette().dark());
  if (PageCount <= 0 || sizex <= 0 || sizey <= 0) return;
  const QPoint offset(Scrollbox1->horizontalScrollBar()->value(), Scrollbox1->verticalScrollBar()->value());
  // From here on drawing is in page pixels, as the tiles are.
  painter.translate(-offset);
  const QRect visible(offset, PaintBoxPDF->size());
  painter.fillRect(QRect(0, 0, sizex, sizey).intersected(visible), Qt::white);
  const int dpi100 = qRound(RenderDpi() * 100);
  for (const QRect& r : TPdfDocument::TilesFor(QSize(sizex, sizey), visible)) {
    // A tile not rendered yet leaves the white page showing; its arrival repaints that part.
    if (const QImage* tile = Doc->CachedTile({PageNum, dpi100, Rotate, r}))
      painter.drawImage(r.topLeft(), *tile);
  }
  // Highlights are inverted, as a selection on paper would be.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (const auto* list : {&rtSelectArray, &rtFindArray}) {
    for (const MRect& m : *list)
      painter.fillRect(PageToDevice(QRectF(QPointF(m.left, m.top), QPointF(m.right, m.bottom))), Qt::white);
  }
  // The frame below needs normal painting: its black pen combined by exclusive or would change
  // nothing.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!FSnapRect.isEmpty()) {
    // The frame is kept in paint box pixels, unlike the highlights, so the scroll offset must not
    // apply to it.
    painter.resetTransform();
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(FSnapRect);
  }
}

void TPdfViewComponent::PaintBoxPDFMouseDown(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  ClearHighlights();
  if (event->button() != Qt::LeftButton) return;
  // Origin stays at the press for the whole drag, while Old follows the pointer when the hand tool
  // moves the page.
  FDragging = true;
  FMoved = false;
  OldX = pos.x();
  OldY = pos.y();
  OriginX = pos.x();
  OriginY = pos.y();
  switch (ToolState) {
    case TToolState::HandTool:
      PaintBoxPDF->setCursor(Qt::ClosedHandCursor);
      break;
    case TToolState::Snapshot:
      FSnapRect = QRect();
      break;
    case TToolState::SelectText: {
      const int index = CharIndexAt(DeviceToPage(PaintBoxToPage(pos)));
      bHasChar = index >= 0;
      // Equal ends mean that nothing is selected yet; the release copies text only once they
      // differ.
      beginIndex = endIndex = index;
      break;
    }
  }
}

void TPdfViewComponent::PaintBoxPDFMouseMove(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const bool left = event->buttons() & Qt::LeftButton;
  switch (ToolState) {
    case TToolState::HandTool:
      if (left && FDragging) {
        const int dx = pos.x() - OldX, dy = pos.y() - OldY;
        // The page follows the pointer: moving 10 pixels left raises the scroll value by 10. The
        // scroll bar itself keeps the value in range.
        Scrollbox1->horizontalScrollBar()->setValue(Scrollbox1->horizontalScrollBar()->value() - dx);
        Scrollbox1->verticalScrollBar()->setValue(Scrollbox1->verticalScrollBar()->value() - dy);
        OldX = pos.x();
        OldY = pos.y();
        FMoved = FMoved || dx || dy;
      } else {
        PaintBoxPDF->setCursor(LinkAt(DeviceToPage(PaintBoxToPage(pos))) ? Qt::PointingHandCursor
                                                                         : Qt::OpenHandCursor);
      }
      break;
    case TToolState::Snapshot:
      if (left && FDragging) {
        FSnapRect = FrameOf(QPoint(OriginX, OriginY), pos);
        PaintBoxPDF->update();
      }
      break;
    case TToolState::SelectText: {
      if (!left || !FDragging || !bHasChar) break;
      const int index = CharIndexAt(DeviceToPage(PaintBoxToPage(pos)));
      // Away from any character the last selection stays, and on the same character there is
      // nothing to redraw.
      if (index < 0 || index == endIndex) break;
      endIndex = index;
      // Built anew instead of extended, so that dragging back also shrinks the highlight.
      rtSelectArray.clear();
      const TPdfPageInfo* info = Doc->KnownPageInfo(PageNum);
      if (!info) break;
      // The highlight covers the same inclusive range that the release copies.
      const int lo = qMin(beginIndex, endIndex), hi = qMax(beginIndex, endIndex);
      for (int i = lo; i <= hi && i < info->Chars.size(); ++i) {
        const QRectF& b = info->Chars[i].Box;
        // Characters without an area, as a space may be, get no highlight, but SelectedText still
        // includes them.
        if (b.width() > 0 && b.height() > 0) rtSelectArray.append({b.left(), b.top(), b.right(), b.bottom()});
      }
      SArrayLength = rtSelectArray.size();
      PaintBoxPDF->update();
      break;
    }
  }
}

void TPdfViewComponent::PaintBoxPDFMouseUp(QMouseEvent* event) {
  // A release counts only after a left press that started in the paint box.
  if (event->button() != Qt::LeftButton || !FDragging) return;
  FDragging = false;
  const QPoint pos = event->position().toPoint();
  switch (ToolState) {
    case TToolState::HandTool: {
      PaintBoxPDF->setCursor(Qt::OpenHandCursor);
      // Only links into the document are followed; an outside address opens nothing.
      const TPdfLink* link = LinkAt(DeviceToPage(PaintBoxToPage(pos)));
      if (link && link->TargetPage >= 0) GotoPage(link->TargetPage + 1);
      break;
    }
    case TToolState::Snapshot: {
      QRect frame = FrameOf(QPoint(OriginX, OriginY), pos);
      // Emptied before the grab below, which paints the box again and would otherwise include the
      // dashed frame.
      FSnapRect = QRect();
      PaintBoxPDF->update();
      const QPoint offset(Scrollbox1->horizontalScrollBar()->value(),
                          Scrollbox1->verticalScrollBar()->value());
      // In paint box pixels the page starts at minus the scroll position. Cutting the frame to it
      // keeps the background around the page out of the picture.
      frame = frame.intersected(QRect(-offset, QSize(sizex, sizey)));
      if (frame.width() < 1 || frame.height() < 1) break;
      const QPixmap shot = PaintBoxPDF->grab(frame);
      QApplication::clipboard()->setPixmap(shot);
      MsgInfo(kPdfSnapshotMsg);
      break;
    }
    case TToolState::SelectText: {
      if (!bHasChar || beginIndex == endIndex) break;
      const QString text = SelectedText();
      rtSelectArray.clear();
      SArrayLength = 0;
      PaintBoxPDF->update();
      QApplication::clipboard()->setText(text);
      MsgInfo(kPdfTextCopiedMsg);
      break;
    }
  }
}

// A new search starts on the shown page, with its first match, or its last when going back. The
// same text and options step to the neighbouring match and, past the end of the page's list, to
// the next page. With no current match, as after a search without result, it starts anew. The
// direction may change between calls without a restart.
void TPdfViewComponent::FindText(const QString& FindWhat, bool IsCase, bool isWholeWord, bool isUnDirection,
                                 bool isNewSearch) {
  if (PageCount <= 0 || FindWhat.isEmpty()) return;
  const bool same = FindWhat == FSearchText && IsCase == FSearchCase && isWholeWord == FSearchWhole;
  FSearchBack = isUnDirection;
  if (isNewSearch || !same || FSearchMatchIndex < 0) {
    FSearchText = FindWhat;
    FSearchCase = IsCase;
    FSearchWhole = isWholeWord;
    search_PageNum = PageNum;
    FSearchPagesTried = 0;
    FSearchMatches.clear();
    FSearchMatchIndex = -1;
    FSearchRunning = true;
    Doc->RequestSearch(search_PageNum, FSearchText, FSearchCase, FSearchWhole);
    return;
  }
  const int next = FSearchMatchIndex + (FSearchBack ? -1 : 1);
  if (next >= 0 && next < FSearchMatches.size()) {
    FSearchMatchIndex = next;
    ShowMatch(FSearchMatches[next]);
    emit SearchDone(true);
    return;
  }
  // Counts anew for each step. From page 2 of 0..4 going forward, pages 3, 4, 0, 1 and 2 are
  // tried, so a single match in the document is found again.
  FSearchPagesTried = 0;
  ContinueSearch();
}

void TPdfViewComponent::ContinueSearch() {
  // Wraps at both ends. Going back adds PageCount - 1 because subtracting could turn negative:
  // from page 0 of 5 it gives 4.
  search_PageNum = (search_PageNum + (FSearchBack ? PageCount - 1 : 1)) % PageCount;
  FSearchMatches.clear();
  FSearchMatchIndex = -1;
  FSearchRunning = true;
  Doc->RequestSearch(search_PageNum, FSearchText, FSearchCase, FSearchWhole);
}

// Drops an answer that belongs to an earlier page or text, or that comes when no search is
// running. Otherwise it shows a match, ends the search or asks for the next page.
void TPdfViewComponent::OnSearchReady(int page, const QString& text, const QList<QRectF>& matches) {
  if (!FSearchRunning || page != search_PageNum || text != FSearchText) return;
  if (!matches.isEmpty()) {
    FSearchRunning = false;
    FSearchMatches = matches;
    FSearchMatchIndex = FSearchBack ? int(matches.size()) - 1 : 0;
    ShowMatch(FSearchMatches[FSearchMatchIndex]);
    emit SearchDone(true);
    return;
  }
  // Each page is tried once; then the search ends.
  if (++FSearchPagesTried >= PageCount) {
    FSearchRunning = false;
    rtFindArray.clear();
    FArrayLength = 0;
    if (PaintBoxPDF) PaintBoxPDF->update();
    MsgInfo(kPdfSearchEndMsg);
    emit SearchDone(false);
    return;
  }
  ContinueSearch();
}

void TPdfViewComponent::ShowMatch(const QRectF& match) {
  // The page must be turned first: PageToDevice uses the size of the shown page, and ShowPage
  // resets the scroll bars that are set below.
  if (search_PageNum != PageNum) ShowPage(search_PageNum);
  rtFindArray = {MRect{match.left(), match.top(), match.right(), match.bottom()}};
  FArrayLength = 1;
  if (Scrollbox1) {
    const QRectF device = PageToDevice(match);
    // Puts the match in the middle of the box. A centre at 900 in a box 600 wide scrolls to 600;
    // near an edge the scroll bar limits the value.
    Scrollbox1->horizontalScrollBar()->setValue(int(device.center().x()) - PaintBoxPDF->width() / 2);
    Scrollbox1->verticalScrollBar()->setValue(int(device.center().y()) - PaintBoxPDF->height() / 2);
  }
  if (PaintBoxPDF) PaintBoxPDF->update();
}

// Cuts the range to the document: 0 to 99 of 5 pages prints 1 to 5, while a start at 7 is refused.
// A painter that exists marks a running job, so a second call is refused too. A refusal is
// reported by PrintFinished(false).
void TPdfViewComponent::Print(int Copies, int StartPage, int EndPage) {
  QPrinter* printer = FForm ? FForm->Printer() : nullptr;
  StartPage = qMax(1, StartPage);
  EndPage = qMin(PageCount, EndPage);
  if (!printer || FPrintPainter || StartPage > EndPage) {
    emit PrintFinished(false);
    return;
  }
  printer->setCopyCount(qMax(1, Copies));
  printer->setDocName(FileName);
  FPrintPainter = new QPainter;
  if (!FPrintPainter->begin(printer)) {
    delete FPrintPainter;
    FPrintPainter = nullptr;
    emit PrintFinished(false);
    return;
  }
  FPrintPage = StartPage;
  FPrintEnd = EndPage;
  FPrintFirst = true;
  PrintNext();
}

// Called once by Print and then after each page image, so a single image is outstanding at a time.
// For pages 2 to 4 it requests 1, 2 and 3, counted from 0; then FPrintPage is 5 and the job is
// closed.
void TPdfViewComponent::PrintNext() {
  if (FPrintPage > FPrintEnd) {
    FPrintPainter->end();
    delete FPrintPainter;
    FPrintPainter = nullptr;
    FPrintRequest = 0;
    emit PrintFinished(true);
    return;
  }
  // Page by page at the printer's resolution, at most 300 dpi: more only makes the job larger.
  const double dpi = qMin(300, FForm->Printer()->resolution());
  FPrintRequest = Doc->RequestPageImage(FPrintPage - 1, dpi, 0);
}
