/*
 * Declares the dialog in which signed-in users see and change their own data, together with the
 * Chinese texts it can show. One class carries the widgets as public pointers next to the methods
 * that fill the pages and answer the buttons. The dialog hangs on a global guarded pointer:
 * unitMain.cpp creates it when that pointer is empty, runs it modally, then deletes it and clears
 * the pointer. Nothing typed but not saved therefore survives from one opening to the next.
 */
#pragma once
// The personal centre: the profile kept by the resource platform with its head picture, the grades
// and subjects taught, a reviewer's range, the security questions and the password.
#include <QDialog>
#include <QImage>
#include <QPointer>

// The header needs these classes by pointer alone, so a file that works with the widgets has to
// include their Qt headers itself.
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class TResetHeadIconForm;

namespace uUserCenter {
// inline gives the whole program one object per text; a plain const here would put a separate copy
// into each file that includes the header.
inline const QString kCaption = QStringLiteral("个人中心");
inline const QString kMobileDigits = QStringLiteral("“手机”只允许输入数字！");
inline const QString kQQDigits = QStringLiteral("“QQ”只允许输入数字！");
inline const QString kWorkPhoneChars = QStringLiteral("“工作电话”只允许输入数字和“-”！");
inline const QString kHomePhoneChars = QStringLiteral("“家庭电话”只允许输入数字和“-”！");
inline const QString kMobileLength = QStringLiteral("请输入11位手机号码！");
inline const QString kMailFormatExit = QStringLiteral("邮箱格式错误！");
inline const QString kQQLength = QStringLiteral("请输入5位以上QQ号码！");
inline const QString kWorkPhoneTooLong = QStringLiteral("“工作电话”长度不能超过12个字符！");
inline const QString kMobileEmpty = QStringLiteral("“手机号码”不能为空！");
inline const QString kMailEmpty = QStringLiteral("“邮箱”不能为空！");
inline const QString kMailFormat = QStringLiteral("“邮箱”格式错误！");
inline const QString kQQEmpty = QStringLiteral("“QQ”不能为空！");
inline const QString kAskUpdate = QStringLiteral("确认更新用户信息？");
inline const QString kProfileCaption = QStringLiteral("修改个人资料");
inline const QString kUpdateFailed = QStringLiteral("用户信息更新失败！");
inline const QString kUpdated = QStringLiteral("用户信息更新成功！");
inline const QString kNoSubjectGrade = QStringLiteral("请选择需要设置的授课年级学科！");
inline const QString kSubjectGradeFailed = QStringLiteral("设置教授的年级学科失败！");
inline const QString kNoQuestions = QStringLiteral("未设置密保！");
inline const QString kAskChangeQuestions = QStringLiteral("您已设置密保，确认修改？");
inline const QString kPasswordGroup = QStringLiteral("修改密码");
inline const QString kPasswordGroupSso =
    QStringLiteral("修改密码（请使用账号和密码登陆，单点登录模式下不支持此功能）");
inline const QString kOldPasswordWrong = QStringLiteral("原始密码输入错误！");
inline const QString kPasswordTooShort = QStringLiteral("密码长度不足6位！");
inline const QString kPasswordSameExit = QStringLiteral("新密码与原密码不能相同！");
inline const QString kPasswordSame = QStringLiteral("新密码与原密码相同！");
inline const QString kPasswordsDiffer = QStringLiteral("两次输入的新密码不一致！");
inline const QString kPasswordChanged = QStringLiteral("重置密码成功！");
// Ends with a colon, so the error text has to be appended when the message is shown.
inline const QString kPasswordChangeFailed = QStringLiteral("重置密码失败！\r\r错误信息：");
}  // namespace uUserCenter

class TfrmUserCenter : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmUserCenter(QWidget* parent = nullptr);
  ~TfrmUserCenter() override;

  // The widget pointers have no initial value in the class, so nothing may read them before the
  // constructor has assigned them.
  QTabWidget* pc_Main;
  QWidget* tabInfo;
  QWidget* tabSubjectGrade;
  QWidget* tabAudit;
  QWidget* tabSecurity;
  QLabel* lbl_RealName;
  QLabel* lbl_Title;
  QLabel* img_Title;
  QLabel* lbl_Balance;
  QLabel* img_Currency;
  QLabel* img_Head;
  QPushButton* btn_ResetHeadIcon;
  QLineEdit* edt_UserName;
  QLineEdit* edt_TrueName;
  QLineEdit* edt_Dept;
  QRadioButton* rb_Male;
  QRadioButton* rb_Female;
  QLineEdit* edt_IdentityCode;
  QLineEdit* edt_Mobile;
  QLineEdit* edt_WorkingPhone;
  QLineEdit* edt_HomePhone;
  QLineEdit* edt_Mail;
  QLineEdit* edt_QQ;
  QPushButton* btn_OK;
  QLabel* lbl_PrevLogin;
  QTreeWidget* lv_SubjectGrade;
  QPushButton* btn_SubjectGrade;
  QTreeWidget* lv_AuditRange;
  QLineEdit* edt_AuditDept;
  QPushButton* btn_SetMB;
  QGroupBox* grp_Password;
  QLineEdit* edt_OldPwd;
  QLineEdit* edt_NewPwd;
  QLineEdit* edt_ReNewPwd;
  QLabel* lbl_OldPwdErr;
  QLabel* lbl_NewPwdErr;
  QLabel* lbl_ReNewPwdErr;
  QPushButton* sButton1;

  // The head picture on show and, when it came from a chosen file, that file's bytes.
  QImage HeadPicture;
  // Belongs to HeadPicture: SetHeadPicture takes the image and the bytes in one call so that the
  // two change together.
  QByteArray HeadPictureFile;
  void SetHeadPicture(const QImage& image, const QByteArray& fileBytes);
  // The stored picture, or the default one shown without becoming the head picture.
  void ShowStoredHeadPicture();
  // Does not own the form, but turns null when the form is destroyed, so test it before each use.
  QPointer<TResetHeadIconForm> ChildForm;

  void ShowUserInfo();
  void ShowSubjectGrades();
  void ShowAuditRange();
  bool SaveSubjectGrades();
  void CloseHeadIconForm();
  // The click handlers are ordinary methods and not declared slots: connect them by member
  // pointer, since a connection by name would not find them.
  void btn_OKClick();
  void btn_ResetHeadIconClick();
  void btn_SubjectGradeClick();
  void btn_SetMBClick();
  void sButton1Click();
  void sTabSheet4Show();
  void pc_MainChange();
  void homeReFresh();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Qt calls this for objects on which the dialog was installed as event filter; returning true
  // keeps the event from the watched widget.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool OldPasswordRight();
  void FieldExit(QLineEdit* edit);
  bool checking_ = false;
};
// Reads null while no dialog exists, which is the sign for the main window to create one.
extern QPointer<TfrmUserCenter> frmUserCenter;
