#pragma once
// The picture view of the picture viewer: zoom in percent (5..2000), the three fits, scrolling by
// bars or by dragging, quarter turns and a loupe layer. Only the visible part is ever drawn.
#include <QAbstractScrollArea>
#include <QImage>

class TPicView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TPicView(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  void Clear();
  const QImage& Picture() const { return FPicture; }
  bool HasPicture() const { return !FPicture.isNull(); }

  double Zoom() const { return FZoom; }
  // Clamped to 5..2000; the point under the view's centre stays there.
  void SetZoom(double zoom);
  void FitWhole();
  void FitWidth();
  void FitHeight();
  // Clockwise for a positive count.
  void Rotate(int quarterTurns);

  // Dragging with the left button scrolls while set; the cursor is the open hand then.
  void SetMouseScrolling(bool on);
  bool MouseScrolling() const { return FMouseScrolling; }
  void SetMagnifier(bool on);
  bool Magnifier() const { return FMagnifier; }

  bool ShowsScrollBars() const;
  // The picture's place in the viewport, in viewport pixels.
  QRectF PictureRect() const;

  static constexpr double kWheelStep = 1.25;

 signals:
  // After a wheel turn changed the zoom (the form shows it in its box).
  void WheelZoomed(double zoom);
  void MouseLeft();
  void MouseMoved();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QSizeF ScaledSize() const;
  void UpdateRanges();

  QImage FPicture;
  double FZoom = 100;
  bool FMouseScrolling = false;
  bool FMagnifier = false;
  bool FDragging = false;
  QPoint FDragFrom;
  QPoint FMousePos{-1, -1};
};
