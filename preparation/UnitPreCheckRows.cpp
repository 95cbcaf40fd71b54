/*
 * Lets a click anywhere on a row tick it, and keeps the optional all_ box in step. A mouse press
 * clears boxToggled_, a change in column 0 sets it, and the click handler then toggles the row
 * only if the press had not already done so through the check box.
 */
#include "UnitPreCheckRows.h"

#include <QCheckBox>
#include <QEvent>
#include <QTreeWidget>

#include "uItemClicks.h"

TCheckRows::TCheckRows(QTreeWidget* list, QCheckBox* all) : QObject(list), list_(list), all_(all) {
  list_->viewport()->installEventFilter(this);
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column != 0) return;
    boxToggled_ = true;
    UpdateAll();
  });
  // The row is made current before the page's details read it (see uItemClicks.h).
  OnClickBeforeItemSignal(list_, this, [this](const QModelIndex& index) {
    QTreeWidgetItem* item = list_->itemFromIndex(index);
    if (!item) return;
    if (!boxToggled_) {
      const bool tick = item->checkState(0) != Qt::Checked;
      item->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
      if (tick) list_->setCurrentItem(item);
    } else if (item->checkState(0) == Qt::Checked) {
      list_->setCurrentItem(item);
    }
    // setCheckState above raises itemChanged, which set the flag again.
    boxToggled_ = false;
  });
  ItemSignalOnKeyMove(list_);
  if (all_)
    connect(all_, &QCheckBox::toggled, this, [this](bool on) {
      // guard_ stops the two directions from feeding each other: without it, ticking the first of
      // three rows would make UpdateAll untick all_ midway.
      if (guard_) return;
      guard_ = true;
      for (int i = 0; i < list_->topLevelItemCount(); ++i)
        list_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
      guard_ = false;
    });
}

QList<QTreeWidgetItem*> TCheckRows::Ticked() const {
  QList<QTreeWidgetItem*> out;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->checkState(0) == Qt::Checked) out << list_->topLevelItem(i);
  return out;
}

void TCheckRows::UpdateAll() {
  if (!all_ || guard_) return;
  guard_ = true;
  const int n = list_->topLevelItemCount();
  // Three ticked rows of three tick the box; an empty list leaves it unticked.
  all_->setChecked(n > 0 && Ticked().size() == n);
  guard_ = false;
}

bool TCheckRows::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) boxToggled_ = false;
  return QObject::eventFilter(watched, event);
}
