#pragma once
// Check-box rows of the preparation lists: a press on a row's label or body toggles its check box
// (and selects the row when it becomes ticked); a press on the box itself is the box's own toggle.
// An optional "all" box checks or unchecks every row and follows the rows, with a guard against
// re-entry.
#include <QObject>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

class TCheckRows : public QObject {
  Q_OBJECT
 public:
  TCheckRows(QTreeWidget* list, QCheckBox* all = nullptr);
  // The ticked rows, top to bottom.
  QList<QTreeWidgetItem*> Ticked() const;
  void UpdateAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidget* list_;
  QCheckBox* all_;
  bool guard_ = false;
  bool boxToggled_ = false;
};
