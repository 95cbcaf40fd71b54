#pragma once
// The toast "提示": a small borderless notice in the lower right corner of the primary screen that
// slides in, closes itself after a number of seconds (or at a click) and slides out again.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QTimer;

inline constexpr int kPromptBoxWidth = 189;
inline constexpr int kPromptBoxHeight = 101;
inline constexpr int kPromptBoxSlideMs = 500;
inline const QString kPromptBoxCaption = QStringLiteral("提示");

class TForm_PromptBox : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_PromptBox(QWidget* parent = nullptr);

  QLabel* img_BackGroundImage = nullptr;
  QLabel* lbl_Title = nullptr;
  QLabel* lbl_Text = nullptr;
  QTimer* tmr_TimeOutClose = nullptr;
  qint64 TimeOutTime = 0;  // seconds
  bool IsClose = false;

  // Where the box rests once its slide-in has ended; the stacker places the next box from it, so
  // a box still moving never shifts the stack.
  QRect PlacedGeometry() const { return placed_; }
  // Shows the box at `rest`, sliding it up into place.
  void SlideIn(const QRect& rest);
  // Hides the box, sliding it down out of view; sets IsClose at once.
  void CloseBox();

 signals:
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect placed_;
  QPointer<QPropertyAnimation> slide_;
};
extern QPointer<TForm_PromptBox> Form_PromptBox;
