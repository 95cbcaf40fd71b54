#pragma once
// Finds the tips under a window that Qt would render as markup: every widget's and action's tool
// tip and status tip, every tab's tip, and every item tip of the item views. A tip that carries
// the raw markup of outside text (not escaped) would show its formatting and load its pictures.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <functional>

namespace qovtest {

inline QStringList TipsHolding(QWidget* root, const QStringList& markup) {
  QStringList found;
  const auto check = [&](const QString& where, const QString& tip) {
    for (const QString& m : markup)
      if (tip.contains(m)) {
        found << where + QStringLiteral(": ") + tip;
        return;
      }
  };
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName();
    check(name, w->toolTip());
    check(name, w->statusTip());
    for (QAction* a : w->actions()) {
      check(name + QStringLiteral("/action"), a->toolTip());
      check(name + QStringLiteral("/action"), a->statusTip());
    }
    if (auto* bar = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < bar->count(); ++i) check(name + QStringLiteral("/tab"), bar->tabToolTip(i));
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      QAbstractItemModel* model = view->model();
      if (!model) continue;
      std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r)
          for (int c = 0; c < model->columnCount(parent); ++c) {
            const QModelIndex index = model->index(r, c, parent);
            check(name + QStringLiteral("/item"), index.data(Qt::ToolTipRole).toString());
            if (c == 0) walk(index);
          }
      };
      walk(QModelIndex());
    }
  }
  return found;
}

}  // namespace qovtest
