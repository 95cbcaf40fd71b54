#pragma once
// An icon list with columns: each item shows its picture with its caption (column 0) below it, and
// keeps the text of the other columns, as a details list would, for the code that acts on it. The
// cells flow left to right and wrap into rows; they are sized to the captions, so that every
// caption shows whole (a caption too long for a few lines widens every cell). The list is one row
// of cells high; the rows that do not fit its width scroll.
#include <QListWidget>
#include <QStringList>

class TIconListItem : public QListWidgetItem {
 public:
  explicit TIconListItem(QListWidget* list = nullptr);
  // columns: the caption, then the other columns' texts.
  TIconListItem(QListWidget* list, const QStringList& columns);

  QString text(int column) const;
  void setText(int column, const QString& text);
};

class TIconList : public QListWidget {
  Q_OBJECT
 public:
  // A caption wraps to at most this many lines before the cells grow wider.
  static constexpr int kCaptionLines = 3;

  explicit TIconList(QWidget* parent = nullptr);

  int topLevelItemCount() const { return count(); }
  TIconListItem* topLevelItem(int row) const;
  TIconListItem* currentItem() const;

  // The cell every item gets, and the height of the list that shows one row of cells whole.
  QSize CellSize() const { return gridSize(); }
  int RowHeight() const;

 protected:
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void doItemsLayout() override;
  void changeEvent(QEvent* event) override;

 private:
  void FitCells();
  // Items arrive one by one: the cells are fitted once, when the view lays them out.
  bool FFitPending = false;
  // What the item needs when its caption may be width pixels wide.
  QSize NeededSize(int row, int width) const;
};
