#pragma once
// The About box "关于": the product title, the program's build time, a picture and the rights
// notice.
#include <QDialog>
#include <QPointer>

class QLabel;

namespace about_text {
inline const QString kDefaultProduct = QStringLiteral("在线Orvanta");
inline const QString kRights =
    QStringLiteral("本软件受著作权法保护。未经许可，不得复制、修改或分发本软件的全部或部分内容。");
}  // namespace about_text

// The product label takes IniOptions.iAppTitle on show, lbl_PEtime the build time.
class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  QLabel* imgLogo;
  QLabel* lbl_Product;
  QLabel* lbl_PEtime;
  QLabel* lblRights;

 protected:
  void showEvent(QShowEvent* event) override;
};
extern QPointer<TfrmAbout> frmAbout;
