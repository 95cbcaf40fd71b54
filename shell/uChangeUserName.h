#pragma once
// The forced user-name change of an account named by a resident identity number. Leaving it
// without a change ends the program.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace uChangeUserName {
inline const QString kCaption = QStringLiteral("更改用户名");
inline const QString kIntro = QStringLiteral("您当前的用户名为身份证号，请修改一个新的用户名：");
inline const QString kRule = QStringLiteral(
    "提示：用户名只允许使用字母、数字、特殊字符（_ - @）且不能是纯数字，长度不低于6位，最长不超过30位。");
inline const QString kNeedName = QStringLiteral("请输入新用户名！");
inline const QString kTooShort = QStringLiteral("新用户名长度不允许低于6位！");
inline const QString kSameName = QStringLiteral("新用户名不能和原用户名相同！");
inline const QString kNumeric = QStringLiteral("新用户名不允许使用纯数字！");
inline const QString kIdCard = QStringLiteral("新用户名不允许使用身份证号！");
inline const QString kCheckFailed = QStringLiteral("检查用户名失败！");
inline const QString kTaken = QStringLiteral("新用户名已经存在！请重新指定一个新用户名。");
inline const QString kChangeFailed = QStringLiteral("更改用户名失败！\r");
inline const QString kChanged = QStringLiteral("用户名已成功修改为：");
}  // namespace uChangeUserName

class TfrmChangeUserName : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmChangeUserName(QWidget* parent = nullptr);

  // The checks of the button, in their order; empty when the name may be asked for.
  static QString LocalCheck(const QString& newName, const QString& oldName);

  QLabel* lbl_OldUserName;
  QLineEdit* edt_NewUserName;
  QPushButton* sButton1;
  bool isChange = false;

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void sButton1Click();
};
