#pragma once
// A button drawn from two pictures: picture 0 at rest, picture 1 while the mouse is over it.
#include <QAbstractButton>
#include <QPixmap>

class TPicButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TPicButton(QWidget* parent = nullptr);
  void SetPictures(const QPixmap& normal, const QPixmap& hot);
  // Forces picture 1 (the account box's drop-down button while its list is open).
  void SetPictureIndex(int index);
  int PictureIndex() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap pictures_[2];
  int forced_ = -1;
  bool hover_ = false;
};
