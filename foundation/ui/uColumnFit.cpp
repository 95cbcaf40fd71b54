/*
 * Sizes the columns of a tree or table view to their contents and gives spare width to one chosen
 * column. A fitter object, owned by the view, listens to the view, its viewport, header and model,
 * and queues a fit when one of them changes. FitColumns attaches it and fits at once; RefitColumns
 * finds it again by object name and fits without waiting.
 */
#include "uColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTreeView>

namespace {

class TColumnFitter : public QObject {
 public:
  TColumnFitter(QAbstractItemView* view, int stretch, const QList<int>& keep)
      : QObject(view), view_(view), stretch_(stretch), keep_(keep) {
    setObjectName(QStringLiteral("columnFitter"));
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    Watch(view->model());
    if (QHeaderView* h = Header()) {
      // A last column stretched to the list's edge would be squeezed when the columns need more
      // room than the list has.
      h->setStretchLastSection(false);
      // A section hidden while the last one stretched still counts its width in the header's
      // length, and the list would scroll sideways over nothing: hidden anew, it counts for none.
      for (int c = 0; c < h->count(); ++c)
        if (h->isSectionHidden(c)) {
          h->showSection(c);
          h->hideSection(c);
        }
      connect(h, &QHeaderView::sectionCountChanged, this, &TColumnFitter::Schedule);
    }
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }

  // Measures first and resizes afterwards, because the spare width is known only once the visible
  // columns are summed. In a 500 pixel viewport, a kept column of 50 and two others needing 100
  // and 150 leave 200, so a stretch column of 100 becomes 300. When the sum exceeds the viewport
  // nothing shrinks and the view scrolls.
  void Fit() {
    pending_ = false;
    QHeaderView* h = Header();
    if (!h || !view_->model() || fitting_) return;
    fitting_ = true;
    // A model set on the view after construction is picked up here, at the next fit.
    if (model_ != view_->model()) Watch(view_->model());
    QList<int> columns;
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < h->count(); ++c) {
      if (h->isSectionHidden(c)) continue;
      if (keep_.contains(c)) {
        total += h->sectionSize(c);
        continue;
      }
      const int w = qMax(h->sectionSizeHint(c), view_->sizeHintForColumn(c));
      columns << c;
      widths << w;
      total += w;
    }
    const int spare = view_->viewport()->width() - total;
    for (int i = 0; i < columns.size(); ++i) {
      const int c = columns[i];
      // In the Stretch or ResizeToContents modes the header sets the width itself and
      // resizeSection would not hold.
      if (h->sectionResizeMode(c) != QHeaderView::Interactive)
        h->setSectionResizeMode(c, QHeaderView::Interactive);
      h->resizeSection(c, widths[i] + (c == stretch_ && spare > 0 ? spare : 0));
    }
    fitting_ = false;
  }

  // Merges a burst of signals, such as many single row insertions, into one fit when control
  // returns to the event loop.
  void Schedule() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(this, &TColumnFitter::Fit, Qt::QueuedConnection);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((watched == view_->viewport() && event->type() == QEvent::Resize) ||
        (watched == view_ && event->type() == QEvent::Show))
      Schedule();
    return QObject::eventFilter(watched, event);
  }

 private:
  QHeaderView* Header() const {
    if (auto* t = qobject_cast<QTreeView*>(view_)) return t->header();
    if (auto* t = qobject_cast<QTableView*>(view_)) return t->horizontalHeader();
    return nullptr;
  }

  void Watch(QAbstractItemModel* m) {
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = m;
    if (!m) return;
    connect(m, &QAbstractItemModel::rowsInserted, this, &TColumnFitter::Schedule);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &TColumnFitter::Schedule);
    connect(m, &QAbstractItemModel::modelReset, this, &TColumnFitter::Schedule);
    connect(m, &QAbstractItemModel::dataChanged, this, &TColumnFitter::Schedule);
    connect(m, &QAbstractItemModel::layoutChanged, this, &TColumnFitter::Schedule);
    connect(m, &QAbstractItemModel::headerDataChanged, this, &TColumnFitter::Schedule);
  }

  QAbstractItemView* view_;
  // Becomes null when the model is destroyed, so Watch never disconnects from a dead object.
  QPointer<QAbstractItemModel> model_;
  int stretch_;
  QList<int> keep_;
  bool pending_ = false;
  bool fitting_ = false;
};

// The class has no Q_OBJECT macro, hence the search by name and the dynamic_cast.
TColumnFitter* Fitter(QAbstractItemView* view) {
  return view ? dynamic_cast<TColumnFitter*>(
                    view->findChild<QObject*>(QStringLiteral("columnFitter"), Qt::FindDirectChildrenOnly))
              : nullptr;
}

}  // namespace

// A second call for the same view changes nothing: its stretch and keep are ignored.
void FitColumns(QAbstractItemView* view, int stretch, const QList<int>& keep) {
  if (!view || Fitter(view)) return;
  (new TColumnFitter(view, stretch, keep))->Fit();
}

void RefitColumns(QAbstractItemView* view) {
  if (TColumnFitter* f = Fitter(view)) f->Fit();
}
