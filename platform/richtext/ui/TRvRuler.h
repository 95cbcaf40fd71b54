#pragma once
// The horizontal ruler over the editor: a scale in the display unit and the current
// paragraph's indents, which can be dragged.
#include <QPointer>
#include <QWidget>

#include "RvUnits.h"

class TRvEditor;

class TRvRuler : public QWidget {
  Q_OBJECT
 public:
  explicit TRvRuler(QWidget* parent = nullptr);
  void SetEditor(TRvEditor* e);
  void SetUnit(TRvUnit u);
  TRvUnit Unit() const { return unit_; }
  QSize sizeHint() const override { return {400, 22}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  double Origin() const;
  double Right() const;
  QPointer<TRvEditor> editor_;
  TRvUnit unit_ = TRvUnit::Cm;
  int drag_ = 0;  // 1 left indent, 2 first line, 3 right indent
};
