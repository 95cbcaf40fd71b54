#pragma once
// The lesson-preparation main window: the signed-in user's header, the tool bar and menus by role,
// the pages docked into its client panel, the skins, logout and exit. Its creation reads the
// start-up parameter; its destruction is the one shutdown of the program.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace unitMain {
inline const QString kDefaultSkin = QStringLiteral("默认皮肤");
inline const QString kAskExit = QStringLiteral("确定退出系统？");
inline const QString kAskLogout = QStringLiteral("确定要注销吗？");
inline const QString kNoPackage = QStringLiteral("请选择一个备课包，再进行授课操作！");
inline const QString kNoHelpFile = QStringLiteral("未指定系统帮助文档！");
inline const QString kHelpNotFound = QStringLiteral("未找到指定的帮助文档：\r");
inline const QString kHomeCaption = QStringLiteral("        首页        ");
inline constexpr int kSkinsPerColumn = 20;
}  // namespace unitMain

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // arguments: the command line without the program's name; the first is the start-up parameter.
  explicit TfrmMain(const QStringList& arguments, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // False when the start-up parameter was missing or unusable: its message was shown and the
  // program ends without a sign-in.
  bool StartupOk() const { return startupOk_; }

  bool RestoreFlag = false;
  // Set by the web API transport while it has lost the server; exit and logout then skip their
  // server calls.
  bool ConnectTimeOut = false;

  // Menu and tool bar parts used by the pages and by tests.
  QWidget* sPanel1;
  QLabel* img_tx;
  QLabel* lbl_uname;
  QToolButton* btn_PerInfo;
  QToolButton* btn_optset;
  QToolButton* btn_loginout;
  QWidget* stlbr1;
  QToolButton* btnHome;
  QToolButton* btnStart;
  QToolButton* btnTask;
  QToolButton* btnPacks;
  QToolButton* btnTeach;
  QToolButton* btnUser;
  QToolButton* btnUserManager;
  QToolButton* btnAudit;
  QToolButton* btnExit;
  QToolButton* btnRuv;
  QWidget* pnl_main;
  QAction* actHome;
  QAction* actStart;
  QAction* actTask;
  QAction* actPacks;
  QAction* actTeach;
  QAction* actUser;
  QAction* actUserManager;
  QAction* actCheckManager;
  QAction* actExit;
  QMenu* pmNew;
  QAction* mi_CourseType;
  QAction* mn2;
  QAction* mn1;
  QAction* N1;
  QAction* N7;
  QAction* N5;
  QAction* N2;
  QAction* N3;
  QAction* N4;
  QAction* mi_BeforeSystemConfig;
  QAction* mi_SystemConfig;
  QMenu* pmTeach;
  QAction* mniUsePacks;
  QMenu* pm_TitleBar;
  QMenu* mi_Skins;
  QMenu* pm_Help;
  QAction* mi_Help;
  QAction* mi_Support;
  QAction* mi_About2;

  // The page docked in front of pnl_main (null when none).
  QWidget* DockedPage() const;

  // The skin items in menu order; an item with the property "NewColumn" true starts a column.
  QList<QAction*> SkinItems() const;

  void ApplyUserRights();
  void FitHomeCaption();
  // withUploadManager false: the pages only; the upload manager lives on beside the window with
  // its running uploads (the home command).
  void FreeDockedPages(bool withUploadManager = true);
  void BuildSkinMenu(const QString& current);
  void ApplySkin(const QString& name, bool save);
  void SkinMenuItemClick(QAction* item);
  void btn_loginoutClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  bool ParseStartupParam(const QString& text);
  void Dock(QWidget* page);
  bool PageShowing(const QWidget* page) const;
  void ShowTaskPage();
  void ShowPacksPage();
  void ShowUserManagerPage();
  void ShowAuditPage();
  void ResetToolButtons();
  void actHomeExecute();
  void actTaskExecute();
  void actPacksExecute();
  void actStartExecute();
  void actTeachExecute();
  void actUserManagerExecute();
  void actCheckManagerExecute();
  void mi_HelpClick();
  void mi_SupportClick();
  void btnRuvClick();
  void SizeFollowUp();
  void AskHomeLoad();
  void RunDueHomeLoad();
  void PlaceRestored();
  void FormDestroy();

  bool startupOk_ = true;
  bool destroyed_ = false;
  // A home-page load asked for (by the home command or a size change) and not yet run; the asks
  // of one showing, before the window is on screen, make one load.
  bool homeLoadDue_ = false;
  bool homeLoading_ = false;
  bool watchingExpose_ = false;
  QActionGroup* skinGroup_ = nullptr;
};

extern QPointer<TfrmMain> frmMain;

// The support address as it is opened: "http://" in front when the setting names no http address;
// an empty URL when the result is not an http or https address with a host.
QUrl SupportAddress(const QString& setting);
