#pragma once
// The borderless sign-in window: its pictures, the remembered accounts of the local table
// LoginList, automatic sign-in, the input checks, the slide to the signing-in page and the cancel.
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QWidget;
class TPicButton;

struct UserInfo {
  QString sUserName;  // deciphered
  QString sPassword;  // deciphered
  bool LoginAuto = false;
  bool Remember = false;
  QString sUserIcon;  // Base64 picture
};
using lUserInfo = QList<UserInfo>;

// Posted by the window to itself; its handler clicks btn_Login.
inline constexpr int WM_AUTO_LOGIN = 1177;  // WM_USER + 153
inline constexpr QEvent::Type kAutoLoginEvent = QEvent::Type(QEvent::User + 153);

namespace uLogin {
inline const QString kMissingImages = QStringLiteral("缺少必要的图片资源，程序将被强制关闭！");
inline const QString kImageSize = QStringLiteral("图片资源尺寸有误，程序将被强制关闭！");
inline const QString kNoDataFile = QStringLiteral("未找到数据文件：");
inline const QString kNoLoginTable = QStringLiteral("未找到历史登录数据表！");
inline const QString kLoadListFailed = QStringLiteral("初始化登录列表失败！\r\r错误信息：");
inline const QString kSaveFailed = QStringLiteral("保存用户登录信息失败！\r\r错误信息：");
inline const QString kDeleteFailed = QStringLiteral("删除用户登录信息失败！\r\r错误信息：");
inline const QString kErrorCaption = QStringLiteral("错误");
inline const QString kNeedBoth = QStringLiteral("请输入账号、密码！");
inline const QString kNeedPassword = QStringLiteral("请输入密码！");
inline const QString kNeedAccount = QStringLiteral("请输入账号！");
inline const QString kNeedUserName = QStringLiteral("请填写用户名！");
inline const QString kAskDelete = QStringLiteral("确认要从列表中删除此账号吗？");
inline const QString kSigningIn = QStringLiteral("正在登录...");
}  // namespace uLogin

class TfrmLogin : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLogin(QWidget* parent = nullptr);
  ~TfrmLogin() override;

  // False when a required picture was missing or of the wrong size: the message was shown and the
  // program ends.
  bool ImagesOk() const { return imagesOk_; }

  void LoadLoginList(bool fillFirst);
  void SaveLoginAccount();
  void DeleteLoginAccount(const QString& account);
  bool ValidateLoginInput();
  void HideAccountList();
  bool AutoCompleteAccount(QLineEdit* edit, QListWidget* list, bool caseSensitive);
  QPixmap CaptureLoginInfo();
  bool LoadLoginImages();
  bool LoadPngBitmap(const QString& file, int width, int height, QPixmap& picture);

  // The anti-freeze: while it is on, the web requests of the sign-in let the user click cancel.
  bool AntiFreezeActive() const { return antiFreeze_; }
  void SetAntiFreeze(bool on) { antiFreeze_ = on; }

  // Shows the program's first window when no portal window exists (tests stand in for it).
  static inline std::function<void()> EnterSystemHook;
  // The forgotten-password dialog; true when it closed with OK.
  static inline std::function<bool(const QString& account)> ForgetPasswordHook;

  // Controls.
  QWidget* pnl_Top;
  QLabel* img_Title;
  QLabel* lbl_AppTitle;
  TPicButton* btn_Minimized;
  TPicButton* btn_Close;
  QLabel* img_Product;
  QStackedWidget* Notebook_Login;
  QWidget* Page_Login;
  QWidget* Page_Logining;
  QLabel* img_LoginInfo;
  QLabel* img_LoginInfo2;
  QLabel* img_UserIcon;
  QLabel* img_UserIcon2;
  QLineEdit* cbb_UserAccount;
  TPicButton* btn_AccountDrop;
  QLineEdit* edt_UserPassword;
  QCheckBox* chk_KeepPassword;
  QCheckBox* chk_AutoLogin;
  QLabel* lbl_ForgetPassword;
  TPicButton* img_DeleteUserAccount;
  QLabel* lbl_UserAccount;
  QLabel* lbl_LoginingHint;
  QWidget* Panel1;
  QLabel* img_Bottom;
  TPicButton* btn_Login;
  TPicButton* btn_Cancel;
  TPicButton* btn_CancelLogin;
  TPicButton* btn_Setup;
  QListWidget* lst_UserAccount;
  QLabel* imgLogin = nullptr;

  QPixmap DefaultUserIcon;
  bool IsMouseMove = false;
  bool CancelLogin = false;
  bool NeedUpdate_Books = false;
  bool NeedUpdate_Chapters = false;
  lUserInfo Userinfos;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void btn_LoginClick();
  void btn_CancelLoginClick();
  void WMAutoLogin();
  void ToggleAccountList();
  void AccountTextChanged(const QString& text);
  void ListItemClicked(QListWidgetItem* item);
  void PlaceDeletePicture();
  void DeletePictureClick();
  void ForgetPasswordClick();
  void ShowUserPicture(const QString& base64);
  void ClearInputs();
  bool SetupPicturesExist() const;
  QString ImagesDir() const;

  bool imagesOk_ = true;
  bool antiFreeze_ = false;
  bool setupPictures_ = false;
  bool filling_ = false;
};

extern QPointer<TfrmLogin> frmLogin;
