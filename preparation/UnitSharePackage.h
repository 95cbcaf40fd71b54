#pragma once
// "共享备课包": the starting share scope of the package (or "撤销共享请求" for a withdrawal) and a
// description of at most 50 bytes of the Chinese code page.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmSharePackage : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSharePackage(QWidget* parent = nullptr);

  static constexpr int kDescBytes = 50;
  QLineEdit* edtShareRange;
  QPlainTextEdit* mmoDesc;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QString SelectName;  // the range text, taken when "确定" closes the dialog

  void btnOKClick();
};
