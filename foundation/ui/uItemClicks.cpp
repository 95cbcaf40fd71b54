/*
 * Both functions work on the link between a view's clicked signal and the private slot
 * _q_emitItemClicked, which sends itemClicked. One takes the link off and makes it again behind a
 * new handler; the other calls the slot itself when a key press moves the current row. Views that
 * lack the slot get the handler alone, or no key handling.
 */
#include "uItemClicks.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

bool HasItemSignal(QAbstractItemView* view) {
  return qobject_cast<QTreeWidget*>(view) || qobject_cast<QListWidget*>(view) ||
         qobject_cast<QTableWidget*>(view);
}

// Marks the moves of the current row that a key press makes.
class TKeyMoves : public QObject {
 public:
  explicit TKeyMoves(QAbstractItemView* view) : QObject(view), view_(view) {
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) {
              if (keyed_ && now.isValid())
                QMetaObject::invokeMethod(view_, "_q_emitItemClicked", Qt::DirectConnection,
                                          Q_ARG(QModelIndex, now));
            });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::KeyPress && !keyed_) {
      // The view handles the key right after this filter; the mark goes once it has.
      keyed_ = true;
      // The zero timer fires back in the event loop, so a later row change made by code or the
      // mouse finds keyed_ false.
      QTimer::singleShot(0, this, [this] { keyed_ = false; });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QAbstractItemView* view_;
  bool keyed_ = false;
};

}  // namespace

void OnClickBeforeItemSignal(QAbstractItemView* view, QObject* context,
                             std::function<void(const QModelIndex&)> handler) {
  // Qt calls slots in the order they were connected, and the item signal's slot goes to the end
  // each time: with handlers A and B added in turn, a click runs A, B, then the item signal.
  const bool moved = HasItemSignal(view) && QObject::disconnect(view, SIGNAL(clicked(QModelIndex)), view,
                                                                SLOT(_q_emitItemClicked(QModelIndex)));
  QObject::connect(view, &QAbstractItemView::clicked, context, std::move(handler));
  if (moved)
    QObject::connect(view, SIGNAL(clicked(QModelIndex)), view, SLOT(_q_emitItemClicked(QModelIndex)));
}

void ItemSignalOnKeyMove(QAbstractItemView* view) {
  if (HasItemSignal(view)) new TKeyMoves(view);
}
