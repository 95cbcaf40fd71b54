#pragma once
// The forgotten-password dialog of the login window: the account's three security questions,
// their answers and a new password; a correct set of answers resets the password without a
// sign-in.
#include <QDialog>
#include <QPointer>

#include "CommonIntf.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace UForget {
inline const QString kCaption = QStringLiteral("忘记密码");
inline const QString kNoQuestions = QStringLiteral("未设置密保问题！");
inline const QString kNeedAnswer = QStringLiteral("密保答案不允许为空！");
inline const QString kNeedPassword = QStringLiteral("新密码不允许为空！");
inline const QString kShortPassword = QStringLiteral("密码长度不允许少于6位！");
inline const QString kPasswordsDiffer = QStringLiteral("两次输入密码不一致！");
inline const QString kWrongAnswers = QStringLiteral("密保回答错误，请重新输入！");
inline const QString kResetDone = QStringLiteral("重置密码成功，请使用新密码登录！");
inline const QString kResetFailed = QStringLiteral("重置密码失败！\r\r错误信息：");
}  // namespace UForget

class TFormForget : public QDialog {
  Q_OBJECT
 public:
  explicit TFormForget(QWidget* parent = nullptr);

  // Loads the questions of CurLoginInfo.UserName; true when the dialog may be shown.
  bool CheckQuestion();

  QLineEdit* lbledt_q1;
  QLineEdit* lbledt_q2;
  QLineEdit* lbledt_q3;
  QLineEdit* lbledt_a1;
  QLineEdit* lbledt_a2;
  QLineEdit* lbledt_a3;
  QLineEdit* lbledt_newpwd;
  QLineEdit* lbledt_newpwd2;
  QLabel* sLabel1;
  QLabel* sLabel2;
  QLabel* sLabel3;
  QLabel* sLabel4;
  QLabel* sLabel5;
  QPushButton* btn_ok;
  QPushButton* btn_cancle;
  TUserQuestion UserQuest;

  void done(int r) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The check of one box on leaving it or on OK; true when it passed (its hint cleared).
  bool CheckBox(QLineEdit* edit);
  void btn_okClick();
};

extern QPointer<TFormForget> FormForget;

// The login window's forgotten-password link: creates the dialog once, loads the account's
// questions and shows it; true when it closed with OK.
bool ShowForgetPassword(const QString& account);
