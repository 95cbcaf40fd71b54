#include "TIconList.h"

#include <QEvent>
#include <QFontMetrics>

namespace {

// The columns after the caption live in roles of their own, out of the way of the caption's roles.
int ColumnRole(int column) {
  return Qt::UserRole + 1000 + column;
}

}  // namespace

TIconListItem::TIconListItem(QListWidget* list) : QListWidgetItem(list, QListWidgetItem::UserType) {}

TIconListItem::TIconListItem(QListWidget* list, const QStringList& columns) : TIconListItem(list) {
  for (int c = 0; c < columns.size(); ++c) setText(c, columns[c]);
}

QString TIconListItem::text(int column) const {
  return column == 0 ? QListWidgetItem::text() : data(ColumnRole(column)).toString();
}

void TIconListItem::setText(int column, const QString& text) {
  if (column == 0)
    QListWidgetItem::setText(text);
  else
    setData(ColumnRole(column), text);
}

TIconList::TIconList(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setWordWrap(true);
  setTextElideMode(Qt::ElideNone);
  setUniformItemSizes(false);
  setSpacing(4);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(this, &QAbstractItemView::iconSizeChanged, this, &TIconList::FitCells);
  FitCells();
}

TIconListItem* TIconList::topLevelItem(int row) const {
  return static_cast<TIconListItem*>(item(row));
}

TIconListItem* TIconList::currentItem() const {
  return static_cast<TIconListItem*>(QListWidget::currentItem());
}

int TIconList::RowHeight() const {
  // The view puts its spacing before the first row and after every row.
  return gridSize().height() + 2 * spacing() + 2 * frameWidth();
}

void TIconList::rowsInserted(const QModelIndex& parent, int start, int end) {
  FFitPending = true;
  QListWidget::rowsInserted(parent, start, end);
}

void TIconList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles) {
  FFitPending = true;
  QListWidget::dataChanged(topLeft, bottomRight, roles);
  scheduleDelayedItemsLayout();
}

void TIconList::doItemsLayout() {
  if (FFitPending) FitCells();
  QListWidget::doItemsLayout();
}

void TIconList::changeEvent(QEvent* event) {
  QListWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitCells();
}

QSize TIconList::NeededSize(int row, int width) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // The view lays a caption out within the cell's width; the height is what the caption takes.
  option.rect = QRect(0, 0, width, 1 << 20);
  const QModelIndex index = model()->index(row, 0);
  return itemDelegateForIndex(index)->sizeHint(option, index);
}

void TIconList::FitCells() {
  FFitPending = false;
  const QFontMetrics fm(font());
  // Room for the picture and a short caption on one line; never narrower than the picture.
  const int narrowest = qMax(iconSize().width() + 2 * fm.averageCharWidth(),
                             fm.horizontalAdvance(QStringLiteral("资源名称资源")));
  const int widest = 3 * narrowest;
  const int tallest = iconSize().height() + kCaptionLines * fm.lineSpacing() + fm.height() / 2;
  const int step = qMax(4, fm.averageCharWidth());
  int width = narrowest;
  QSize need;
  for (;; width += step) {
    QSize most(0, 0);
    for (int row = 0; row < count(); ++row) most = most.expandedTo(NeededSize(row, width));
    need = most;
    if ((need.width() <= width && need.height() <= tallest) || width >= widest) break;
  }
  // Every list keeps the height of captions of the most lines, so that the list's row stays as
  // high from folder to folder; a word wider than the widest cell still shows whole.
  setGridSize(need.expandedTo(QSize(width, tallest)));
  setFixedHeight(RowHeight());
}
