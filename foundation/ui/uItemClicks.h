#pragma once
// Clicks on the rows of a list with check boxes, in the order a page needs them.
//
// The item views (QTreeWidget, QListWidget, QTableWidget) send their item signal (itemClicked)
// from their clicked signal through a connection they make as they are built, so a page's details
// on the item signal would read the current row before a check-list layer had made the clicked
// row current (a click on a row's box changes no current row by itself): the page then shows the
// row that was current before.
#include <QModelIndex>
#include <functional>

class QAbstractItemView;
class QObject;

// handler runs on every click of view's rows before the view's item signal goes out.
void OnClickBeforeItemSignal(QAbstractItemView* view, QObject* context,
                             std::function<void(const QModelIndex&)> handler);
// A key that moves view's current row sends the view's item signal for the row, as a click does, so
// that details follow the keys as well as the mouse.
void ItemSignalOnKeyMove(QAbstractItemView* view);
