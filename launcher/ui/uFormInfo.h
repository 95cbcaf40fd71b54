#pragma once
// The launcher's start window: a borderless 491 x 300 picture with the stage text and the dots.
#include <QWidget>

class QLabel;
class QTimer;

namespace vardel {

class TFormInfo : public QWidget {
 public:
  TFormInfo(const QString& programFolder, const QString& title);

  QLabel* lbl_Info = nullptr;
  QLabel* lbl_loading = nullptr;
  QLabel* imgInfo = nullptr;
  QTimer* tmr1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void tmr1Timer();
  int dots_ = 0;
  bool placed_ = false;
};

}  // namespace vardel
