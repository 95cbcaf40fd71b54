/*
 * Builds and runs the main window: a header with the user and the tool buttons, an area that shows
 * one page at a time, and menus for settings, skins and help. The constructor builds the widgets,
 * applies the skin and reads the start argument. Showing the window fills in the user, shows the
 * buttons their roles allow and clicks one to open the first page. Pages live in global pointers,
 * are made on demand, docked into pnl_main, and freed at logout and shutdown. Loads of the home
 * page wait until the window is really on screen. Destroying the window saves settings, signs out
 * and ends the program.
 */
#include "unitMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "CommonIntf.h"
#include "CommonIntfUi.h"
#include "QovKeys.h"
#include "QovTransport.h"
#include "UApiIntf.h"
#include "UnitAdminForms.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreForms.h"
#include "UnitPreTaskHosts.h"
#include "UnitResForms.h"
#include "UnitTeaching.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uFormHome.h"
#include "uInviterTask.h"
#include "uLogin.h"
#include "uMessage.h"
#include "uProgramTitle.h"
#include "uShellGlobals.h"
#include "uShowText.h"
#include "uSite.h"
#include "uSkinManager.h"
#include "uStartupParam.h"
#include "uUserCenter.h"
#include "unitSharePrepare.h"

QPointer<TfrmMain> frmMain;

using namespace unitMain;

namespace {

// What the transport asks of the windows.
class TShellTransport : public qovtransport::ITransportShell {
 public:
  bool MainWindowExists() const override { return !frmMain.isNull(); }
  bool MainWindowShowing() const override { return frmMain && frmMain->isVisible(); }
  bool LoginWindowExists() const override { return !frmLogin.isNull(); }
  bool LoginWindowShowing() const override { return frmLogin && frmLogin->isVisible(); }
  void SetConnectTimeOut(bool value) override {
    if (frmMain) frmMain->ConnectTimeOut = value;
  }
  bool LetUserInput() const override { return frmLogin && frmLogin->AntiFreezeActive(); }
};
// Static because the transport keeps using the pointer it gets from the main window's constructor,
// whatever happens to that window.
TShellTransport g_transportShell;

// IniOptions may be null, so the built-in program title stands in for the configured one.
QString AppTitle() {
  return IniOptions ? IniOptions->iAppTitle : ProgramTitle();
}

// The action is not made the button's default action, so the button keeps its own caption:
// actStart and btnStart, for example, carry different texts. Making the action the context object
// ends the connection if the action is destroyed.
QToolButton* ToolButton(QWidget* parent, const char* name, QAction* action, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(caption);
  b->setFixedSize(85, 76);
  b->setCheckable(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  QObject::connect(b, &QToolButton::clicked, action, [action] { action->trigger(); });
  return b;
}

// A small header button: its picture from the program folder's "Images", its caption as the hint.
// The caption stays the button's text (for accessibility); only the picture shows.
QToolButton* SmallButton(QWidget* parent, const char* name, const QString& hint, const QRect& geometry,
                         const char* picture) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(hint);
  b->setText(hint);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setAutoRaise(true);
  const QPixmap pixmap(AppPath + QStringLiteral("Images/") + QLatin1String(picture));
  b->setIcon(QIcon(pixmap));
  // Without a picture the icon area is the button less 6 pixels each way, so a 26 by 24 button
  // gets 20 by 18.
  b->setIconSize(pixmap.isNull() ? geometry.size() - QSize(6, 6) : pixmap.size());
  b->setGeometry(geometry);
  return b;
}

// A caption of "-" makes a separator. It is returned as an action too, so the role code can hide
// it like any other entry.
QAction* Item(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
  a->setObjectName(QLatin1String(name));
  return a;
}

// Each position of the string is one role, set by the character 1. For "1010", index 0 and 2 give
// true, 1 and 3 false; a string that is too short gives false. The index must not be negative.
bool RoleSet(const QString& power, int index) {
  return power.size() > index && power.at(index) == QLatin1Char('1');
}

// A modal window of another part: created when its global is empty, shown, freed, cleared.
template <class T>
void ShowModalWindow(QPointer<T>& global, QWidget* opener = nullptr) {
  if (!global) global = new T(opener);
  AttachToOpener(global.data(), frmMain);
  global->exec();
  // If the window was destroyed while exec ran, the guarded pointer reads null and the delete does
  // nothing.
  delete global.data();
  global.clear();
}

// For windows without a global of their own: a local pointer takes its place, so each call opens a
// new window.
template <class T>
void ShowModalWindow() {
  QPointer<T> local;
  ShowModalWindow(local);
}

}  // namespace

QUrl SupportAddress(const QString& setting) {
  QString text = setting.trimmed();
  if (text.isEmpty()) return QUrl();
  if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
      !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    text.prepend(QStringLiteral("http://"));
  // Tolerant parsing percent-encodes what an address may not hold as it is.
  const QUrl url(text, QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return QUrl();
  return url;
}

// Construction always yields a window, even if the start argument is missing or refused. In those
// cases startupOk_ turns false, and whoever creates the window has to look at it before going on.
TfrmMain::TfrmMain(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  qovtransport::SetTransportShell(&g_transportShell);
  BuildWindow();

  RestoreFlag = false;
  HomeRefreshPending = false;
  setWindowTitle(AppTitle());
  // -1 stands for no package chosen, which actTeachExecute tests.
  SelectedPackageID = -1;
  FitHomeCaption();

  QString skin;
  ReadIniString(AppPath + QLatin1String(kQovRuvIniName), QStringLiteral("Skin"), QStringLiteral("SkinName"),
                kDefaultSkin, true, skin);
  // The default skin needs no applying at start, and a name just read from the settings need not
  // be written back.
  if (skin != kDefaultSkin && !skin.trimmed().isEmpty()) ApplySkin(skin, false);
  BuildSkinMenu(skin);

  if (arguments.isEmpty()) {
    SingleSignOn = false;
    MsgError(uStartupParam::kMissingMessage);
    startupOk_ = false;
    return;
  }
  if (ParseStartupParam(arguments.first())) {
    // A start text that names a user, with an ID above 0, means that sign-on came from outside.
    SingleSignOn = ParamUserID > 0;
  } else {
    SingleSignOn = false;
    startupOk_ = false;
  }
}

TfrmMain::~TfrmMain() {
  // Runs while the child widgets still exist, so the docked pages can be deleted and their globals
  // cleared before Qt destroys pnl_main with its children.
  FormDestroy();
}

// Writes the parsed values into IniOptions, so that object has to exist first. A refused text is
// reported here; the caller only sees false.
bool TfrmMain::ParseStartupParam(const QString& text) {
  if (!IniOptions) return false;
  QString message;
  if (uStartupParam::ParseStartupText(text, QovKeys().StartupKey, *IniOptions, message)) return true;
  MsgError(message);
  return false;
}

void TfrmMain::BuildWindow() {
  setMinimumSize(800, 600);
  // The size the window has when it is not maximised.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    resize(QSize(1024, 720).boundedTo(s->availableGeometry().size()).expandedTo(minimumSize()));
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  sPanel1 = new QWidget(central);
  sPanel1->setObjectName(QStringLiteral("sPanel1"));
  sPanel1->setFixedHeight(78);
  auto* row = new QHBoxLayout(sPanel1);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* left = new QWidget(sPanel1);
  // This block has no layout, its children have fixed places. The last small button ends at 136 +
  // 26 = 162, so the width must not fall below that.
  left->setFixedWidth(168);
  img_tx = new QLabel(left);
  img_tx->setObjectName(QStringLiteral("img_tx"));
  img_tx->setGeometry(6, 7, 64, 64);
  img_tx->setScaledContents(true);
  img_tx->setToolTip(QStringLiteral("点击进入个人中心"));
  img_tx->setCursor(Qt::PointingHandCursor);
  lbl_uname = new QLabel(left);
  lbl_uname->setObjectName(QStringLiteral("lbl_uname"));
  lbl_uname->setGeometry(76, 10, 90, 24);
  btn_PerInfo =
      SmallButton(left, "btn_PerInfo", QStringLiteral("个人中心"), QRect(76, 44, 26, 24), "Main_PerInfo.png");
  btn_optset =
      SmallButton(left, "btn_optset", QStringLiteral("消息"), QRect(106, 44, 26, 24), "Main_Message.png");
  btn_loginout =
      SmallButton(left, "btn_loginout", QStringLiteral("注销"), QRect(136, 44, 26, 24), "Main_Logout.png");
  row->addWidget(left);

  actHome = new QAction(kHomeCaption, this);
  actStart = new QAction(QStringLiteral("发起备课"), this);
  actTask = new QAction(QStringLiteral("备课任务"), this);
  actPacks = new QAction(QStringLiteral("备课包"), this);
  actTeach = new QAction(QStringLiteral("授课"), this);
  actUser = new QAction(QStringLiteral("设置"), this);
  actUserManager = new QAction(QStringLiteral("用户管理"), this);
  actCheckManager = new QAction(QStringLiteral("审核管理"), this);
  actExit = new QAction(QStringLiteral("退出系统"), this);
  const std::pair<QAction*, const char*> names[] = {{actHome, "actHome"},
                                                    {actStart, "actStart"},
                                                    {actTask, "actTask"},
                                                    {actPacks, "actPacks"},
                                                    {actTeach, "actTeach"},
                                                    {actUser, "actUser"},
                                                    {actUserManager, "actUserManager"},
                                                    {actCheckManager, "actCheckManager"},
                                                    {actExit, "actExit"}};
  for (const auto& [a, n] : names) a->setObjectName(QLatin1String(n));

  stlbr1 = new QWidget(sPanel1);
  stlbr1->setObjectName(QStringLiteral("stlbr1"));
  auto* bar = new QHBoxLayout(stlbr1);
  bar->setContentsMargins(0, 1, 0, 1);
  bar->setSpacing(0);
  btnHome = ToolButton(stlbr1, "btnHome", actHome, kHomeCaption);
  btnStart = ToolButton(stlbr1, "btnStart", actStart, QStringLiteral("新建备课"));
  btnTask = ToolButton(stlbr1, "btnTask", actTask, QStringLiteral("未完成备课"));
  btnPacks = ToolButton(stlbr1, "btnPacks", actPacks, QStringLiteral("已完成备课"));
  btnTeach = ToolButton(stlbr1, "btnTeach", actTeach, QStringLiteral("授课"));
  btnUser = ToolButton(stlbr1, "btnUser", actUser, QStringLiteral("设置"));
  btnUserManager = ToolButton(stlbr1, "btnUserManager", actUserManager, QStringLiteral("用户管理"));
  btnAudit = ToolButton(stlbr1, "btnAudit", actCheckManager, QStringLiteral("审核管理"));
  btnExit = ToolButton(stlbr1, "btnExit", actExit, QStringLiteral("退出系统"));
  // These three open a window or close the program instead of switching to a page, so they must
  // not stay pressed after a click.
  for (QToolButton* b : {btnStart, btnTeach, btnExit}) b->setCheckable(false);
  for (QToolButton* b :
       {btnHome, btnStart, btnTask, btnPacks, btnTeach, btnUser, btnUserManager, btnAudit, btnExit})
    bar->addWidget(b);
  row->addWidget(stlbr1);
  row->addStretch(1);

  auto* right = new QWidget(sPanel1);
  right->setFixedWidth(140);
  btnRuv =
      SmallButton(right, "btnRuv", QStringLiteral("返回门户"), QRect(100, 23, 32, 32), "Main_Portal.png");
  row->addWidget(right);
  column->addWidget(sPanel1);

  pnl_main = new QWidget(central);
  pnl_main->setObjectName(QStringLiteral("pnl_main"));
  // The page area has no layout. The event filter sees its resizes and gives the docked pages the
  // new size.
  pnl_main->installEventFilter(this);
  column->addWidget(pnl_main, 1);
  setCentralWidget(central);

  for (int w : {100, 150, 150, 200}) {
    auto* panel = new QLabel(statusBar());
    panel->setFixedWidth(w);
    statusBar()->addWidget(panel);
  }

  pmNew = new QMenu(this);
  pmNew->setObjectName(QStringLiteral("pmNew"));
  mi_CourseType = Item(pmNew, "mi_CourseType", QStringLiteral("课程类型设置"));
  mn2 = Item(pmNew, "mn2", QStringLiteral("教案模板管理"));
  mn1 = Item(pmNew, "mn1", QStringLiteral("备课包模板管理"));
  N1 = Item(pmNew, "N1", QStringLiteral("-"));
  N7 = Item(pmNew, "N7", QStringLiteral("备课任务参与信息"));
  N5 = Item(pmNew, "N5", QStringLiteral("-"));
  N2 = Item(pmNew, "N2", QStringLiteral("获取基础数据"));
  N3 = Item(pmNew, "N3", QStringLiteral("编目"));
  N4 = Item(pmNew, "N4", QStringLiteral("教材章节"));
  mi_BeforeSystemConfig = Item(pmNew, "mi_BeforeSystemConfig", QStringLiteral("-"));
  mi_SystemConfig = Item(pmNew, "mi_SystemConfig", QStringLiteral("系统设置"));
  // ApplyUserRights does not touch these four, so they stay hidden for all roles.
  for (QAction* hidden : {N1, N7, N2, N3}) hidden->setVisible(false);
  btnUser->setMenu(pmNew);
  // Pressing the button opens the menu at once, so actUser is given no handler of its own.
  btnUser->setPopupMode(QToolButton::InstantPopup);

  pmTeach = new QMenu(this);
  pmTeach->setObjectName(QStringLiteral("pmTeach"));
  mniUsePacks = Item(pmTeach, "mniUsePacks", QStringLiteral("使用备课包授课"));

  pm_TitleBar = new QMenu(this);
  pm_TitleBar->setObjectName(QStringLiteral("pm_TitleBar"));
  mi_Skins = pm_TitleBar->addMenu(QStringLiteral("皮肤主题"));
  mi_Skins->setObjectName(QStringLiteral("mi_Skins"));
  pm_Help = new QMenu(this);
  pm_Help->setObjectName(QStringLiteral("pm_Help"));
  mi_Help = Item(pm_Help, "mi_Help", QStringLiteral("系统帮助"));
  mi_Support = Item(pm_Help, "mi_Support", QStringLiteral("技术支持"));
  mi_About2 = Item(pm_Help, "mi_About2", QStringLiteral("关于..."));
  auto* titleItems = new QWidget(this);
  auto* titleRow = new QHBoxLayout(titleItems);
  titleRow->setContentsMargins(0, 0, 4, 0);
  for (const auto& [menu, hint, name] :
       {std::tuple{pm_TitleBar, QStringLiteral("皮肤主题"), "btn_TitleSkins"},
        std::tuple{pm_Help, QStringLiteral("帮助"), "btn_TitleHelp"}}) {
    auto* b = new QToolButton(titleItems);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(hint);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    titleRow->addWidget(b);
  }
  menuBar()->setCornerWidget(titleItems, Qt::TopRightCorner);

  connect(actHome, &QAction::triggered, this, &TfrmMain::actHomeExecute);
  connect(actTask, &QAction::triggered, this, &TfrmMain::actTaskExecute);
  connect(actPacks, &QAction::triggered, this, &TfrmMain::actPacksExecute);
  connect(actStart, &QAction::triggered, this, &TfrmMain::actStartExecute);
  connect(actTeach, &QAction::triggered, this, &TfrmMain::actTeachExecute);
  connect(actUserManager, &QAction::triggered, this, &TfrmMain::actUserManagerExecute);
  connect(actCheckManager, &QAction::triggered, this, &TfrmMain::actCheckManagerExecute);
  // Goes through close, so the exit button asks the same question as the window's own close
  // button.
  connect(actExit, &QAction::triggered, this, [this] { close(); });
  connect(mi_CourseType, &QAction::triggered, this, [this] { ShowModalWindow(frmCourseType, this); });
  connect(mn2, &QAction::triggered, this, [] { ShowModalWindow<TfrmPreTempLesson>(); });
  connect(mn1, &QAction::triggered, this, [] {
    // The flag is a global that outlives any window, so it is set at each opening instead of
    // relying on its last value.
    TemplatePickMode = false;
    ShowModalWindow<TfrmPreTempPacks>();
  });
  connect(N3, &QAction::triggered, this, [this] { ShowModalWindow(frmCatalog, this); });
  connect(N4, &QAction::triggered, this, [this] { ShowModalWindow(frmBooks, this); });
  connect(mi_SystemConfig, &QAction::triggered, this, [this] { ShowModalWindow(frmSystemConfig, this); });
  connect(mi_About2, &QAction::triggered, this, [this] { ShowModalWindow(frmAbout, this); });
  connect(mi_Help, &QAction::triggered, this, &TfrmMain::mi_HelpClick);
  connect(mi_Support, &QAction::triggered, this, &TfrmMain::mi_SupportClick);
  connect(btn_loginout, &QToolButton::clicked, this, &TfrmMain::btn_loginoutClick);
  connect(btnRuv, &QToolButton::clicked, this, &TfrmMain::btnRuvClick);
  connect(btn_PerInfo, &QToolButton::clicked, this, [] { ShowModalWindow(frmUserCenter); });
  connect(btn_optset, &QToolButton::clicked, this, [] { ShowModalWindow(frmMessage); });
  connect(N7, &QAction::triggered, this, [] { ShowModalWindow(frmInviterTask); });
  SetPlainTextLabels(this);
}

// ---- Start-up, showing, shutdown ----------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Shows that come from the window system, such as a return from minimised, stop here. Otherwise
  // each would set a new login time and jump back to the first page.
  if (event->spontaneous()) return;
  if (frmLogin) frmLogin->SetAntiFreeze(false);
  lbl_uname->setText(CurUserInfo.RealName);
  const QImage icon = Base64ToImage(CurUserInfo.Icon);
  if (!icon.isNull()) img_tx->setPixmap(QPixmap::fromImage(icon));
  if (IniOptions) {
    // Set before the update below, which stores the settings under this user's ID.
    IniOptions->iThisLoginTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    UpdateRuvUserConfig(*IniOptions, CurUserInfo.ID);
  }
  // Comes last because it clicks a page open, and that page needs the user data set above.
  ApplyUserRights();
}

// A refused question leaves the window open. After an accepted one Qt deletes the window, so it
// must have been created with new.
void TfrmMain::closeEvent(QCloseEvent* event) {
  if (!MsgBoxOkCancel(kAskExit, AppTitle())) {
    event->ignore();
    return;
  }
  event->accept();
  // The window's destruction is the program's shutdown; it runs once the close has finished.
  setAttribute(Qt::WA_DeleteOnClose, true);
}

// The order matters: pages go first, while settings and session still exist; then settings are
// stored, their object is deleted and the server is told. After a connection timeout both server
// steps are skipped. ShellTerminate comes last because it ends the program.
void TfrmMain::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  FreeDockedPages();
  if (CurLoginInfo.loginFlag) {
    if (IniOptions) {
      if (!RuvApiUrl.trimmed().isEmpty() && !ConnectTimeOut) UpdateRuvUserConfig(*IniOptions, CurUserInfo.ID);
      delete IniOptions;
      IniOptions = nullptr;
    }
    if (!ConnectTimeOut) ResApi.loginout();
  }
  QString temp;
  GetTempDir(temp);
  // With an empty path the tree to delete would be "Qov/" relative to the current folder.
  if (!temp.isEmpty()) DeleteDirectoryTree(temp + QStringLiteral("Qov/"), false);
  if (frmSite) {
    TfrmSite* site = frmSite.data();
    // Cleared before the delete, so code that runs during the destruction no longer finds the
    // portal window.
    frmSite.clear();
    delete site;
  }
  if (ShellTerminate) ShellTerminate();
}

// ---- Roles and pages ----------------------------------------------------------------------------

void TfrmMain::ApplyUserRights() {
  const QString power = ShellUserPower();
  // The user's roles by position: "1000" sets T alone, "0011" sets A and S. Missing characters
  // count as not set.
  const bool T = RoleSet(power, 0), R = RoleSet(power, 1), A = RoleSet(power, 2), S = RoleSet(power, 3);
  for (QToolButton* b : {btnHome, btnTask, btnPacks, btnStart, btnTeach}) b->setVisible(T);
  mniUsePacks->setVisible(T);
  btnUser->setVisible(T || A || S);
  btnUserManager->setVisible(S || A);
  btnAudit->setVisible(R);
  mn1->setVisible(T || A);
  mn2->setVisible(T || A);
  for (QAction* a : {N5, N4, mi_CourseType, mi_SystemConfig}) a->setVisible(S);
  // The separator follows the entry below it, so the menu does not end in a bare line.
  mi_BeforeSystemConfig->setVisible(mi_SystemConfig->isVisible());
  // The tool bar's buttons keep their size: the window is at least as wide as the header with the
  // buttons of these roles.
  sPanel1->layout()->invalidate();
  // With all nine buttons the header needs 168 + 9 * 85 + 140 = 1073 pixels. Two or three buttons
  // stay below the floor of 800.
  setMinimumWidth(qMax(800, sPanel1->minimumSizeHint().width()));
  // Opens the first page through the button, so that checking the button and docking the page take
  // the normal route. T comes before S and A, and R alone leads to the audit page; without any
  // role no page opens.
  if (T)
    btnHome->click();
  else if (S || A)
    btnUserManager->click();
  else if (R)
    btnAudit->click();
}

// Called from the constructor, before roles hide any button, so all nine count: 9 * 85 = 765
// pixels against the full screen width.
void TfrmMain::FitHomeCaption() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen && stlbr1->sizeHint().width() >= screen->geometry().width())
    btnHome->setText(QStringLiteral("首页"));
}

// Hands the page to pnl_main, which from then on owns it; code that deletes a page earlier must
// also clear its global.
void TfrmMain::Dock(QWidget* page) {
  // A docked page covers the whole page area whatever it holds: it paints its own background and
  // the page it replaces is hidden, so nothing of the page under it shows or takes a click.
  page->setParent(pnl_main);
  // Qt::Widget drops the window flags, so the page lies inside the panel instead of standing as a
  // window.
  page->setWindowFlags(Qt::Widget);
  page->setAutoFillBackground(true);
  for (QWidget* other : pnl_main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (other != page) other->hide();
  page->setGeometry(pnl_main->rect());
  // Changing the parent hides a widget, so the page has to be shown after it.
  page->show();
  page->raise();
}

bool TfrmMain::PageShowing(const QWidget* page) const {
  // A page kept behind the current one still counts as showing, as long as the window shows.
  return page && page->parentWidget() == pnl_main && isVisible();
}

QWidget* TfrmMain::DockedPage() const {
  // Asks isHidden and not isVisible, so the answer also holds while the main window itself is
  // hidden.
  for (QWidget* page : pnl_main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!page->isHidden()) return page;
  return nullptr;
}

// Watches two objects, the native window for its exposure and the page area for its size. The
// event is passed on in both cases.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && homeLoadDue_ && !homeLoading_) {
    // After the expose itself, so that the window is painted before the load's boxes come.
    QTimer::singleShot(0, this, &TfrmMain::RunDueHomeLoad);
  }
  // Docked pages are anchored on all sides of the client panel.
  if (watched == pnl_main && event->type() == QEvent::Resize) {
    for (QWidget* page : pnl_main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      page->setGeometry(pnl_main->rect());
  }
  return QMainWindow::eventFilter(watched, event);
}

// The buttons are in no exclusive group, and a click on the one already down would release it.
// Each page command therefore releases all six and presses its own again.
void TfrmMain::ResetToolButtons() {
  for (QToolButton* b : {btnHome, btnTask, btnPacks, btnUser, btnUserManager, btnAudit}) b->setChecked(false);
}

// Each global is emptied before its page is deleted, so code running in a destructor sees the page
// as gone. Going home passes false, which lets FormUploadTask live on.
void TfrmMain::FreeDockedPages(bool withUploadManager) {
  auto drop = [](auto& global) {
    if (!global) return;
    QWidget* w = global.data();
    global.clear();
    delete w;
  };
  drop(frmFormHome);
  drop(frmPreTask);
  drop(frmPrePacks);
  drop(frmUserManager);
  drop(frmPreAudit);
  drop(frmPreAuditPackge);
  drop(frmPreAuditMain);
  if (withUploadManager) drop(FormUploadTask);
  drop(frmCourseType);
}

// Builds a new home page each time and frees the other pages, so these too start afresh when next
// opened.
void TfrmMain::actHomeExecute() {
  FreeDockedPages(false);
  // Paints the emptied area at once, before the new page is built.
  repaint();
  SelectedPackageID = -1;
  OpenFavoritePacks = false;
  ResetToolButtons();
  btnHome->setChecked(true);
  frmFormHome = new TfrmFormHome;
  Dock(frmFormHome);
  frmFormHome->FormResize();
  // Stays false until the window has been maximised or restored once; resizeEvent then asks for
  // the load itself.
  if (HomeRefreshPending) AskHomeLoad();
}

// The request is kept in homeLoadDue_, so it is not lost if the window cannot load yet.
void TfrmMain::AskHomeLoad() {
  homeLoadDue_ = true;
  RunDueHomeLoad();
}

// Showing the window asks twice, through the home command its rights click and through the
// maximised size, and both come before the window is on screen: a load there would put its
// loading box, and a failure's box, on a screen not yet painted, and then load again. A load runs
// once the window is exposed, for every ask that came before it; an ask while a load runs is
// answered by that load unless the size changed meanwhile.
void TfrmMain::RunDueHomeLoad() {
  if (!homeLoadDue_ || homeLoading_) return;
  // With the window hidden or another page chosen the request is dropped; the next visit to the
  // home page makes its own.
  if (!isVisible() || !frmFormHome || !btnHome->isChecked()) {
    homeLoadDue_ = false;
    return;
  }
  // Keeps the request open and watches the native window. Its expose event leads back here through
  // eventFilter, and the flag keeps the filter from being installed twice.
  if (!windowHandle() || !windowHandle()->isExposed()) {
    if (windowHandle() && !watchingExpose_) {
      windowHandle()->installEventFilter(this);
      watchingExpose_ = true;
    }
    return;
  }
  homeLoading_ = true;
  // The page may be freed or replaced while the load runs, so it is held by a guarded pointer and
  // checked before each further round.
  QPointer<TfrmFormHome> home = frmFormHome;
  QSize loadedFor;
  do {
    // Cleared before the load, so a request made during it can be told apart. If a load began at
    // 1000 by 600 and the page has since become 1900 by 900, it runs again; at an unchanged size
    // the first load is enough.
    homeLoadDue_ = false;
    loadedFor = home->size();
    home->RefreshHomePage();
  } while (home && homeLoadDue_ && home->size() != loadedFor && isVisible() && home == frmFormHome);
  homeLoadDue_ = false;
  homeLoading_ = false;
}

// A page already docked, even behind another one, reruns its query; a missing one is created.
// PageShowing is false for null, so the click needs no further test. The packs and user manager
// pages work the same way.
void TfrmMain::ShowTaskPage() {
  if (PageShowing(frmPreTask)) frmPreTask->btnQuery->click();
  if (!frmPreTask) frmPreTask = new TfrmPreTask;
  Dock(frmPreTask);
}

void TfrmMain::ShowPacksPage() {
  if (PageShowing(frmPrePacks)) frmPrePacks->btnQuery->click();
  if (!frmPrePacks) frmPrePacks = new TfrmPrePacks;
  Dock(frmPrePacks);
}

void TfrmMain::ShowUserManagerPage() {
  if (PageShowing(frmUserManager)) frmUserManager->btnSearch->click();
  if (!frmUserManager) frmUserManager = new TfrmUserManager;
  Dock(frmUserManager);
}

// Only creates and docks; actCheckManagerExecute sets the buttons and starts the query.
void TfrmMain::ShowAuditPage() {
  if (!frmPreAuditMain) frmPreAuditMain = new TfrmPreAuditMain;
  Dock(frmPreAuditMain);
}

void TfrmMain::actTaskExecute() {
  ShowTaskPage();
  SelectedPackageID = -1;
  ResetToolButtons();
  btnTask->setChecked(true);
}

// Unlike the home, task, user manager and audit commands, this one leaves SelectedPackageID alone,
// so a chosen package remains ready for teaching.
void TfrmMain::actPacksExecute() {
  ShowPacksPage();
  ResetToolButtons();
  btnPacks->setChecked(true);
}

void TfrmMain::actUserManagerExecute() {
  ShowUserManagerPage();
  SelectedPackageID = -1;
  ResetToolButtons();
  btnUserManager->setChecked(true);
}

void TfrmMain::actCheckManagerExecute() {
  ShowAuditPage();
  // Puts the page back on its btnPreAudit side by setting both buttons, then clicks so that the
  // button's own handler runs.
  frmPreAuditMain->btnPreAudit->setChecked(true);
  frmPreAuditMain->btnPreAuditPackge->setChecked(false);
  if (PageShowing(frmPreAuditMain)) frmPreAuditMain->btnPreAudit->click();
  SelectedPackageID = -1;
  ResetToolButtons();
  btnAudit->setChecked(true);
}

// Sets the global ShowTaskPage hook for as long as the dialog runs, so that code behind it can
// bring up the task page. The hook is removed afterwards, and its guarded pointer covers a main
// window that has gone.
void TfrmMain::actStartExecute() {
  QPointer<TfrmMain> self = this;
  ::ShowTaskPage = [self] {
    if (!self) return;
    // If the task page is already current, a click on btnTask would only repeat the command;
    // btnMine is clicked instead.
    if (self->btnTask->isChecked() && frmPreTask)
      frmPreTask->btnMine->click();
    else
      self->btnTask->click();
  };
  ShowModalWindow(frmPreTaskNew1, this);
  ::ShowTaskPage = nullptr;
}

void TfrmMain::actTeachExecute() {
  // Without a chosen package the user is told so and led to the packs page to pick one.
  if (SelectedPackageID == -1) {
    MsgInfo(kNoPackage);
    actPacks->trigger();
    return;
  }
  if (!frmTeaching) frmTeaching = new TfrmTeaching;
  AttachToOpener(frmTeaching, this, false);
  frmTeaching->move(0, 0);
  // Comes before exec, which does not return until the teaching window closes.
  frmTeaching->GetTaskContent(SelectedPackageID, CurUserInfo.ID);
  frmTeaching->exec();
  delete frmTeaching.data();
  frmTeaching.clear();
}

// The portal window is made on the first click and then kept: later clicks show it again or bring
// it to the front. It is hidden at logout and deleted at shutdown.
void TfrmMain::btnRuvClick() {
  if (frmSite)
    frmSite->tmr_GetData->setInterval(300);
  else
    frmSite = new TfrmSite;
  if (frmSite->isVisible()) {
    frmSite->raise();
    frmSite->activateWindow();
  } else {
    frmSite->bShow = true;
    frmSite->show();
  }
}

// ---- Help ---------------------------------------------------------------------------------------

void TfrmMain::mi_HelpClick() {
  if (!IniOptions || IniOptions->iHelpFile.trimmed().isEmpty()) {
    MsgInfo(kNoHelpFile);
    return;
  }
  const QString path = AppPath + IniOptions->iHelpFile;
  // Only a file inside the program folder opens: the setting may not point the desktop at
  // anything else.
  const QString folder = QFileInfo(AppPath).canonicalFilePath();
  const QFileInfo file(path);
  const QString real = file.canonicalFilePath();
  // canonicalFilePath resolves links and ".." and is empty for a missing file. The added slash
  // matters: a folder /opt/app would otherwise also match /opt/app2/help.
  if (!file.isFile() || real.isEmpty() || folder.isEmpty() || !real.startsWith(folder + QLatin1Char('/'))) {
    MsgInfo(kHelpNotFound + path);
    return;
  }
  if (ShellOpenUrl) ShellOpenUrl(QUrl::fromLocalFile(real));
}

void TfrmMain::mi_SupportClick() {
  // A missing or unusable address does nothing and shows no message.
  if (!IniOptions || IniOptions->iSupportURL.isEmpty()) return;
  const QUrl url = SupportAddress(IniOptions->iSupportURL);
  if (url.isValid() && ShellOpenUrl) ShellOpenUrl(url);
}

// ---- Skins --------------------------------------------------------------------------------------

QList<QAction*> TfrmMain::SkinItems() const {
  return mi_Skins->actions();
}

// The default skin has no file and is added first by hand; the sorted .asz files follow. Clearing
// and regrouping lets the menu be built again from scratch.
void TfrmMain::BuildSkinMenu(const QString& current) {
  QStringList files;
  ListFilesByMask(files, AppPath + QStringLiteral("Skins/*.asz"));
  files.sort();
  mi_Skins->clear();
  delete skinGroup_;
  skinGroup_ = new QActionGroup(this);
  skinGroup_->setExclusive(true);
  auto add = [&](const QString& caption, bool newColumn) {
    QAction* a = mi_Skins->addAction(caption);
    a->setCheckable(true);
    a->setChecked(caption == current);
    a->setProperty("NewColumn", newColumn);
    skinGroup_->addAction(a);
    // The item's text is handed to ApplySkin as the skin name, so it has to stay the file name
    // without its ending.
    connect(a, &QAction::triggered, this, [this, a] { SkinMenuItemClick(a); });
  };
  add(kDefaultSkin, false);
  for (int i = 0; i < files.size(); ++i) {
    QString caption = QFileInfo(files[i]).fileName();
    caption.remove(QStringLiteral(".asz"), Qt::CaseInsensitive);
    // The default entry already takes the first place. If kSkinsPerColumn were 10, the first
    // column would hold it and nine files, and the tenth file (i = 9) would start the next.
    add(caption, i > 0 && (i + 1) % kSkinsPerColumn == 0);
  }
}

void TfrmMain::ApplySkin(const QString& name, bool save) {
  // The skin manager keeps the skin in use when the file disappeared or is no style sheet.
  TSkinManager* skins = SkinMgr();
  skins->SetSkinDirectory(AppPath + QStringLiteral("Skins"));
  // A blank name counts as the default, and both map to the manager's built-in skin.
  const bool builtIn = name == kDefaultSkin || name.trimmed().isEmpty();
  skins->SetSkinName(builtIn ? TSkinManager::BuiltInSkin : name);
  // Reapplying the current skin, as SizeFollowUp does, changes no setting and writes no file.
  if (IniOptions && name != IniOptions->sSkinName) {
    IniOptions->sSkinName = name;
    if (save) IniOptions->SaveConfig();
  }
}

void TfrmMain::SkinMenuItemClick(QAction* item) {
  ApplySkin(item->text(), true);
  if (IniOptions && item->text() == IniOptions->sSkinName) item->setChecked(true);
}

// ---- Size ---------------------------------------------------------------------------------------

void TfrmMain::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    const auto* e = static_cast<QWindowStateChangeEvent*>(event);
    // True only on return to the normal state; going from maximised to minimised does not count.
    if ((e->oldState() & (Qt::WindowMaximized | Qt::WindowMinimized)) &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
      // Tells the next resizeEvent that its new size comes from a restore and not from dragging
      // the border.
      RestoreFlag = true;
      // The window was maximised from the top-left corner: restored, it comes back centred on its
      // screen with its title bar on it, once the window manager has applied the new state.
      if (e->oldState() & Qt::WindowMaximized) QTimer::singleShot(0, this, &TfrmMain::PlaceRestored);
    }
  }
  QMainWindow::changeEvent(event);
}

void TfrmMain::PlaceRestored() {
  // The state may have changed again before the timer fired, so it is checked once more.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // The title bar and borders: resize takes the size without them, while move places the window
  // with them.
  const QSize frameExtra = frameGeometry().size() - geometry().size();
  const QSize client = size().expandedTo(minimumSize()).boundedTo(area.size() - frameExtra);
  resize(client);
  QRect frame(QPoint(0, 0), client + frameExtra);
  // For an area of 1920 by 1040 and a frame of 1040 by 759, the window lands at 440, 140.
  frame.moveCenter(area.center());
  move(qMax(frame.left(), area.left()), qMax(frame.top(), area.top()));
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Sizes set before the window shows are ignored.
  if (!isVisible()) return;
  // Each resize while maximised counts, but only the first after a restore. Dragging the border
  // ends in the last branch, so it does not reload the home page at every step.
  if (isMaximized()) {
    HomeRefreshPending = true;
  } else if (!isMinimized() && RestoreFlag) {
    HomeRefreshPending = true;
    RestoreFlag = false;
  } else {
    return;
  }
  SizeFollowUp();
}

void TfrmMain::SizeFollowUp() {
  // If another page is current, HomeRefreshPending makes the next visit to the home page load it.
  if (frmFormHome && btnHome->isChecked()) AskHomeLoad();
  if (IniOptions) ApplySkin(IniOptions->sSkinName, false);
}

// ---- Logout -------------------------------------------------------------------------------------

void TfrmMain::btn_loginoutClick() {
  if (!MsgBoxOkCancel(kAskLogout, AppTitle())) return;
  if (!frmLogin) return;
  if (frmSite) frmSite->hide();
  hide();
  if (IniOptions) {
    // Stored while the session is still open and before the object is deleted. The new TIniOptions
    // below keeps this user's values from passing to the next one.
    if (!ConnectTimeOut) UpdateRuvUserConfig(*IniOptions, CurUserInfo.ID);
    delete IniOptions;
    IniOptions = new TIniOptions(AppPath);
  }
  CurLoginInfo.loginFlag = false;
  if (!ConnectTimeOut) ResApi.loginout();
  SingleSignOn = false;
  // No page filled for the previous user may remain for the next one.
  FreeDockedPages();
  if (frmSite) {
    // A load still due from the portal's last showing would run signed out, under the login
    // window; the next showing asks for its own.
    frmSite->tmr_GetData->stop();
    frmSite->tmr_GetData->setInterval(300);
  }
  frmLogin->exec();
  // exec returns when the login window closes. If the flag is still false nobody signed in, and
  // the program ends.
  if (!CurLoginInfo.loginFlag && ShellTerminate) ShellTerminate();
}
