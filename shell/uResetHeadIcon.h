#pragma once
// The head-picture chooser, embedded in the personal centre's profile tab. The picture it takes
// reaches the server only with the centre's next profile save.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class TfrmUserCenter;

namespace uResetHeadIcon {
inline const QString kCaption = QStringLiteral("上传头像");
inline const QString kWrongType = QStringLiteral("请使用bmp、png、jpg、gif格式图片！");
inline const QString kTooLarge = QStringLiteral("图片最大不能超过150K！");
inline const QString kNoPicture = QStringLiteral("请上传一个用户头像！");
inline const QString kFilter = QStringLiteral("图片|*.jpg;*.jpeg;*.bmp;*.png;*.gif");
inline constexpr qint64 kMaxBytes = 150 * 1024;
}  // namespace uResetHeadIcon

class TResetHeadIconForm : public QWidget {
  Q_OBJECT
 public:
  TResetHeadIconForm(TfrmUserCenter* centre, QWidget* parent);
  ~TResetHeadIconForm() override;

  // Picks the file in place of the open dialog when set (tests).
  static inline std::function<QString()> ChooseFileHook;

  QLabel* img_Head;
  QPushButton* btn_browser;
  QPushButton* btn_OK;
  QPushButton* btn_Cancel;

  // Checks and loads the picture file; true when it was taken.
  bool TakeFile(const QString& path);
  void btn_browserClick();
  void btn_OKClick();
  void btn_CancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<TfrmUserCenter> centre_;
  QImage picture_;
  QByteArray bytes_;
};
extern QPointer<TResetHeadIconForm> ResetHeadIconForm;
