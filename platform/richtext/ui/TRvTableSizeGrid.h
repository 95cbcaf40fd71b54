#pragma once
// The table-size grid of the insert-table drop-down: the pointer picks rows and columns.
#include <QWidget>

class TRvTableSizeGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TRvTableSizeGrid(QWidget* parent = nullptr, int maxRows = 8, int maxCols = 10);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  void SetHover(int rows, int cols);
  QSize sizeHint() const override;

 signals:
  void SizeChosen(int rows, int cols);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int maxRows_, maxCols_;
  int rows_ = 1, cols_ = 1;
};
