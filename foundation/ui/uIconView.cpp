#include "uIconView.h"

#include <QListView>

void SetupIconView(QListView* view) {
  view->setViewMode(QListView::IconMode);
  view->setIconSize(kIconViewIconSize);
  view->setGridSize(kIconViewGridSize);
  view->setResizeMode(QListView::Adjust);
  // The icon mode would let entries be dragged to any place; their order is the list's.
  view->setMovement(QListView::Static);
  view->setWordWrap(true);
}
