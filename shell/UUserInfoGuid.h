#pragma once
// The first-login profile: the contact fields a user must fill before entering the suite, and the
// user picture. Leaving it without a saved profile ends the program.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace UUserInfoGuid {
inline const QString kCaption = QStringLiteral("个人资料");
inline const QString kMobileDigits = QStringLiteral("“手机”只允许输入数字！");
inline const QString kQQDigits = QStringLiteral("“QQ”只允许输入数字！");
inline const QString kWorkPhoneChars = QStringLiteral("“工作电话”只允许输入数字和“-”！");
inline const QString kHomePhoneChars = QStringLiteral("“家庭电话”只允许输入数字和“-”！");
inline const QString kIdCardChars = QStringLiteral("请按身份证号格式输入！");
inline const QString kIdCardLength = QStringLiteral("身份证号码长度不符合规定！");
inline const QString kBadMail = QStringLiteral("邮箱格式错误！");
inline const QString kMobileLength = QStringLiteral("请输入11位手机号码！");
inline const QString kQQLength = QStringLiteral("请输入5位以上QQ号码！");
inline const QString kNeedRealName = QStringLiteral("真实姓名不能为空！");
inline const QString kPictureKind = QStringLiteral("请使用bmp、png、jpg、gif格式图片！");
inline const QString kPictureSize = QStringLiteral("图片最大不能超过150K！");
inline const QString kWorkPhoneLength = QStringLiteral("“工作电话”长度不能超过12个字符！");
inline const QString kNeedMobile = QStringLiteral("“手机号码”不能为空！");
inline const QString kNeedMail = QStringLiteral("“邮箱”不能为空！");
inline const QString kNeedQQ = QStringLiteral("“QQ”不能为空！");
inline const QString kAskUpdate = QStringLiteral("确认更新用户信息？");
inline const QString kUpdateCaption = QStringLiteral("修改个人资料");
inline const QString kUpdated = QStringLiteral("用户信息更新成功！");
inline const QString kUpdateFailed = QStringLiteral("用户信息更新失败！");
inline constexpr qint64 kMaxPictureBytes = 153600;
}  // namespace UUserInfoGuid

class TUserInfoFormGuid : public QDialog {
  Q_OBJECT
 public:
  explicit TUserInfoFormGuid(QWidget* parent = nullptr);

  // The checks of the OK button in their order: the first failing message and its box, or
  // nothing when all pass.
  QString OkCheck(QLineEdit** offending) const;
  // A chosen picture file: empty when it was taken, else the message that refused it.
  QString TakePicture(const QString& path);

  QLineEdit* edt_Name;
  QLineEdit* edt_RealName;
  QLineEdit* edt_Department;
  QLineEdit* edt_IdentityCode;
  QRadioButton* rb_man;
  QRadioButton* rb_Woman;
  QLineEdit* edt_Mobile;
  QLineEdit* edt_WorkingPhone;
  QLineEdit* edt_HomePhone;
  QLineEdit* edt_Mail;
  QLineEdit* edt_QQ;
  QLabel* img_HEadIcon;
  QLineEdit* edt_IconDIr;
  QPushButton* btn_Browser;
  QPushButton* btn_OK;
  bool isUpdateInfo = false;

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LeaveCheck(QLineEdit* edit);
  void btn_BrowserClick();
  void btn_OKClick();

  QString pictureBase64_;
  bool checking_ = false;
};
