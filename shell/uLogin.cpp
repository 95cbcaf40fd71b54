/*
 * Drives the sign-in window from the remembered accounts up to the start of the sign-in sequence.
 * The constructor builds the controls once and loads their pictures; each showing by the program
 * then fills the inputs from the LoginList table or from a single sign-on account, and may post an
 * event that presses the login button. Userinfos is the copy of the table in memory that the
 * account box is matched against, and filling_ marks text set by code so that it is not looked up
 * like typing. Login slides the input page away while events are still handled, then calls
 * RunPostLoginSequence; cancel raises two flags and slides the page back.
 */
#include "uLogin.h"

#include "UForget.h"
#include "uPostLogin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QWindow>

#include "CommonIntf.h"
#include "CommonIntfUi.h"
#include "QovHttp.h"
#include "QovKeys.h"
#include "QovTransport.h"
#include "QuorinCryptUit.h"
#include "UApiIntf.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "uDataModule.h"
#include "uPicButton.h"
#include "uShellGlobals.h"
#include "uShowText.h"
#include "uVars.h"

QPointer<TfrmLogin> frmLogin;

using namespace uLogin;

namespace {

// Shared by the delegate, the item size hints and the height sums of the account list, so those
// follow a change here. It leaves 2 px above and below the 28 px picture.
constexpr int kItemHeight = 32;
// The picture travels in a role of its own; the name stays in the display role, which the click,
// delete and completion code reads.
constexpr int kUserPictureRole = Qt::UserRole + 1;

// A user picture from its Base64 text without any message: the list is drawn from these, and a
// broken picture there only falls back on the default one.
QPixmap QuietPicture(const QString& base64, const QPixmap& fallback) {
  if (base64.trimmed().isEmpty()) return fallback;
  QImage img;
  // fromBase64 skips characters it does not know instead of failing, so a broken text is noticed
  // only here, when the bytes turn out to be no image.
  if (!img.loadFromData(QByteArray::fromBase64(base64.toLatin1()))) return fallback;
  return QPixmap::fromImage(img);
}

// Items of the account list: the picture in a 28 x 28 frame, the account name beside it.
class TAccountDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(r, selected ? QColor(0xd6, 0xe8, 0xfa) : QColor(Qt::white));
    const QPixmap pic = index.data(kUserPictureRole).value<QPixmap>();
    if (!pic.isNull()) p->drawPixmap(r.left() + 2, r.top() + 2, StretchBitmap(pic, 28, 28));
    p->setPen(Qt::black);
    const QFontMetrics fm(option.font);
    // drawText takes the baseline, hence the ascent. 28 / 3 + 1 is 10 in integer arithmetic, so
    // with an ascent of 12 the baseline lies 22 px below the top of the row.
    p->drawText(r.left() + 40, r.top() + 28 / 3 + 1 + fm.ascent(), index.data(Qt::DisplayRole).toString());
  }
  // The height ignores the font, because the list's geometry is computed from kItemHeight; only
  // the width comes from the base class.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
  }
};

QLabel* Picture(QWidget* parent, const char* name, const QRect& geometry) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(geometry);
  // The label stretches its picture to the given rectangle, so user pictures of any size fill the
  // same frame.
  l->setScaledContents(true);
  return l;
}

TPicButton* PicButton(QWidget* parent, const char* name, const QRect& geometry) {
  auto* b = new TPicButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(geometry);
  return b;
}

// Names are encrypted and decrypted under this key, while passwords use the calls without a key
// argument; the two columns are not interchangeable.
QString AccountKey() {
  return QovKeys().AccountKey;
}

// The remembered accounts live in the LoginList table of the local database; a missing file or
// table is said once, and the caller leaves the list as it is.
bool LoginListReady() {
  const QString file = AppDir + TDataModuleMain::DatabaseFile;
  if (!QFile::exists(file)) {
    MsgError(kNoDataFile + file);
    return false;
  }
  // The pointer is tested first, so a data module that was not created ends in the same message as
  // a missing table.
  if (!DataModuleMain || !DataModuleMain->TableExists(QStringLiteral("LoginList"))) {
    MsgError(kNoLoginTable);
    return false;
  }
  return true;
}

}  // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The size is fixed because BuildControls places everything by absolute coordinates.
  setFixedSize(382, 296);
  // Comes first, since all the lines below use controls it creates.
  BuildControls();

  antiFreeze_ = false;
  lbl_AppTitle->setText(IniOptions ? IniOptions->iAppTitle : QString());
  // The window has no title bar, but a task bar names it: by the program's title, as its banner.
  setWindowTitle(lbl_AppTitle->text());
  img_DeleteUserAccount->hide();
  IsMouseMove = false;
  lst_UserAccount->clear();
  // Has to be loaded before any account list, which uses it as the fallback for rows without a
  // usable picture.
  DefaultUserIcon.loadFromData(DefaultUserPicturePng());
  img_UserIcon->setPixmap(DefaultUserIcon);
  img_UserIcon2->setPixmap(DefaultUserIcon);
  // A failure does not stop the constructor: the window is complete in its controls, but some or
  // all of their pictures are not set.
  imagesOk_ = LoadLoginImages();
  // Half the window's size is taken off the centre of the area that task bars leave free. Without
  // a screen the window stays where it is.
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
  SetPlainTextLabels(this);
}

TfrmLogin::~TfrmLogin() = default;

// Three bands are stacked by hand: pnl_Top 139 px high, the notebook 105 and Panel1 52, together
// the window's 296. A change to one height has to move the bands below it and keep the sum.
void TfrmLogin::BuildControls() {
  pnl_Top = new QWidget(this);
  pnl_Top->setObjectName(QStringLiteral("pnl_Top"));
  pnl_Top->setGeometry(0, 0, 382, 139);
  img_Title = Picture(pnl_Top, "img_Title", QRect(0, 0, 382, 29));
  // A plain label has no click signal; the filter is how eventFilter gets to see presses on it.
  img_Title->installEventFilter(this);
  lbl_AppTitle = new QLabel(pnl_Top);
  lbl_AppTitle->setObjectName(QStringLiteral("lbl_AppTitle"));
  lbl_AppTitle->setGeometry(8, 0, 280, 29);
  lbl_AppTitle->setStyleSheet(QStringLiteral("color: white;"));
  // The text lies over the title strip. Presses pass through it to img_Title, so the window can be
  // dragged by its title text too.
  lbl_AppTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  btn_Minimized = PicButton(pnl_Top, "btn_Minimized", QRect(316, 0, 30, 22));
  btn_Close = PicButton(pnl_Top, "btn_Close", QRect(346, 0, 36, 22));
  img_Product = Picture(pnl_Top, "img_Product", QRect(0, 29, 382, 110));
  img_Product->installEventFilter(this);

  Notebook_Login = new QStackedWidget(this);
  Notebook_Login->setObjectName(QStringLiteral("Notebook_Login"));
  Notebook_Login->setGeometry(0, 139, 382, 105);
  Notebook_Login->installEventFilter(this);
  // Both pages are created without a parent; addWidget makes the stack their owner, and the first
  // one added becomes the current page.
  Page_Login = new QWidget;
  Page_Login->setObjectName(QStringLiteral("Page_Login"));
  Page_Logining = new QWidget;
  Page_Logining->setObjectName(QStringLiteral("Page_Logining"));
  Notebook_Login->addWidget(Page_Login);
  Notebook_Login->addWidget(Page_Logining);

  img_LoginInfo = Picture(Page_Login, "img_LoginInfo", QRect(0, 0, 382, 105));
  img_LoginInfo->installEventFilter(this);
  img_UserIcon = Picture(Page_Login, "img_UserIcon", QRect(24, 12, 80, 80));
  cbb_UserAccount = new QLineEdit(Page_Login);
  cbb_UserAccount->setObjectName(QStringLiteral("cbb_UserAccount"));
  cbb_UserAccount->setGeometry(120, 12, 180, 26);
  cbb_UserAccount->setPlaceholderText(QStringLiteral("账号"));
  // Keeps the typed text clear of the arrow button, which sits in the last 22 px of the box.
  cbb_UserAccount->setTextMargins(0, 0, 22, 0);
  cbb_UserAccount->installEventFilter(this);
  btn_AccountDrop = PicButton(cbb_UserAccount, "btn_AccountDrop", QRect(180 - 22, 2, 20, 22));
  {
    // The drop-down arrow in its two states: closed (0) and open (1).
    QPixmap closed(20, 22), open(20, 22);
    // The painter ends with each pass of the loop, so both pixmaps are finished before SetPictures
    // receives them.
    for (QPixmap* pm : {&closed, &open}) {
      pm->fill(Qt::transparent);
      QPainter p(pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(QColor(0x55, 0x55, 0x55));
      p.setPen(Qt::NoPen);
      const bool up = pm == &open;
      // Closed, the base lies at y 9 and the tip at 15, pointing down; open, the base lies at 14
      // and the tip at 8, pointing up.
      const QPointF pts[3] = {{5, up ? 14.0 : 9.0}, {15, up ? 14.0 : 9.0}, {10, up ? 8.0 : 15.0}};
      p.drawPolygon(pts, 3);
    }
    btn_AccountDrop->SetPictures(closed, open);
    btn_AccountDrop->SetPictureIndex(0);
  }
  edt_UserPassword = new QLineEdit(Page_Login);
  edt_UserPassword->setObjectName(QStringLiteral("edt_UserPassword"));
  edt_UserPassword->setGeometry(120, 44, 180, 26);
  edt_UserPassword->setMaxLength(50);
  SetPasswordMask(edt_UserPassword, QLatin1Char('*'));
  edt_UserPassword->setPlaceholderText(QStringLiteral("密码"));
  edt_UserPassword->installEventFilter(this);
  chk_KeepPassword = new QCheckBox(QStringLiteral("记住密码"), Page_Login);
  chk_KeepPassword->setObjectName(QStringLiteral("chk_KeepPassword"));
  chk_KeepPassword->setGeometry(120, 76, 80, 22);
  chk_AutoLogin = new QCheckBox(QStringLiteral("自动登录"), Page_Login);
  chk_AutoLogin->setObjectName(QStringLiteral("chk_AutoLogin"));
  chk_AutoLogin->setGeometry(206, 76, 80, 22);
  lbl_ForgetPassword = new QLabel(QStringLiteral("忘记密码"), Page_Login);
  lbl_ForgetPassword->setObjectName(QStringLiteral("lbl_ForgetPassword"));
  lbl_ForgetPassword->setGeometry(310, 46, 64, 22);
  lbl_ForgetPassword->setCursor(Qt::PointingHandCursor);
  lbl_ForgetPassword->installEventFilter(this);

  img_LoginInfo2 = Picture(Page_Logining, "img_LoginInfo2", QRect(0, 0, 382, 105));
  img_UserIcon2 = Picture(Page_Logining, "img_UserIcon2", QRect(24, 12, 80, 80));
  lbl_UserAccount = new QLabel(Page_Logining);
  lbl_UserAccount->setObjectName(QStringLiteral("lbl_UserAccount"));
  lbl_UserAccount->setGeometry(120, 22, 250, 24);
  lbl_LoginingHint = new QLabel(Page_Logining);
  lbl_LoginingHint->setObjectName(QStringLiteral("lbl_LoginingHint"));
  lbl_LoginingHint->setGeometry(120, 54, 250, 24);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 244, 382, 52);
  img_Bottom = Picture(Panel1, "img_Bottom", QRect(0, 0, 382, 52));
  img_Bottom->installEventFilter(this);
  btn_Setup = PicButton(Panel1, "btn_Setup", QRect(12, 18, 16, 16));
  // Stays hidden until LoadLoginImages has found and loaded its two pictures.
  btn_Setup->hide();
  btn_Login = PicButton(Panel1, "btn_Login", QRect(206, 9, 77, 35));
  btn_Cancel = PicButton(Panel1, "btn_Cancel", QRect(292, 9, 77, 35));
  // Takes the place of the login and cancel buttons during a sign-in, centred in the panel: (382 -
  // 77) / 2 = 152.
  btn_CancelLogin = PicButton(Panel1, "btn_CancelLogin", QRect(152, 9, 77, 35));
  btn_CancelLogin->hide();

  // A child of the window and not of the page, because the open list reaches past the page's lower
  // edge over Panel1.
  lst_UserAccount = new QListWidget(this);
  lst_UserAccount->setObjectName(QStringLiteral("lst_UserAccount"));
  lst_UserAccount->setItemDelegate(new TAccountDelegate(lst_UserAccount));
  // itemEntered is sent only with mouse tracking on; without it, hovering would not move the
  // current row or the delete picture.
  lst_UserAccount->setMouseTracking(true);
  lst_UserAccount->installEventFilter(this);
  lst_UserAccount->hide();
  // Its parent is the viewport, so the row rectangles from visualItemRect can be used for its
  // position without conversion.
  img_DeleteUserAccount =
      PicButton(lst_UserAccount->viewport(), "img_DeleteUserAccount", QRect(0, 0, 13, 13));
  {
    QPixmap cross(13, 13);
    cross.fill(Qt::transparent);
    QPainter p(&cross);
    p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2));
    p.drawLine(3, 3, 10, 10);
    p.drawLine(10, 3, 3, 10);
    img_DeleteUserAccount->SetPictures(cross, cross);
  }

  connect(btn_Login, &QAbstractButton::clicked, this, &TfrmLogin::btn_LoginClick);
  connect(btn_CancelLogin, &QAbstractButton::clicked, this, &TfrmLogin::btn_CancelLoginClick);
  connect(btn_Cancel, &QAbstractButton::clicked, this, [this] { reject(); });
  connect(btn_Close, &QAbstractButton::clicked, this, [this] {
    // Both flags are up before the request is aborted, so whatever continues after it already
    // finds the sign-in called off.
    CancelLogin = true;
    LoginCancelFlag = true;
    // The request in flight ends now rather than at its read time-out, so the window can go.
    qovhttp::AbortCancellable();
    reject();
  });
  connect(btn_Minimized, &QAbstractButton::clicked, this, [this] { showMinimized(); });
  connect(btn_AccountDrop, &QAbstractButton::clicked, this, &TfrmLogin::ToggleAccountList);
  connect(cbb_UserAccount, &QLineEdit::textChanged, this, &TfrmLogin::AccountTextChanged);
  connect(cbb_UserAccount, &QLineEdit::returnPressed, this, [this] { edt_UserPassword->setFocus(); });
  // click() does nothing on a disabled button, so Enter obeys the same condition as the mouse.
  connect(edt_UserPassword, &QLineEdit::returnPressed, this, [this] { btn_Login->click(); });
  // This handler and the next keep one rule: automatic sign-in needs a kept password. Ticking the
  // one ticks the other, and clearing the kept password clears automatic sign-in. Each acts in one
  // direction only, so they cannot call each other endlessly.
  connect(chk_AutoLogin, &QCheckBox::toggled, this, [this](bool on) {
    if (on) chk_KeepPassword->setChecked(true);
  });
  connect(chk_KeepPassword, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) chk_AutoLogin->setChecked(false);
  });
  connect(lst_UserAccount, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
    // Records that the pointer has entered a row since the list opened; ListItemClicked ignores
    // clicks until then.
    IsMouseMove = true;
    lst_UserAccount->setCurrentItem(item);
  });
  connect(lst_UserAccount, &QListWidget::itemClicked, this, &TfrmLogin::ListItemClicked);
  // Also sent when the current item goes away, for instance as the list is cleared;
  // PlaceDeletePicture then hides the picture.
  connect(lst_UserAccount, &QListWidget::currentItemChanged, this, [this] { PlaceDeletePicture(); });
  connect(img_DeleteUserAccount, &QAbstractButton::clicked, this, &TfrmLogin::DeletePictureClick);
}

QString TfrmLogin::ImagesDir() const {
  // Joined without a separator, so AppDir has to end in one.
  return AppDir + QStringLiteral("Images/");
}

// One picture alone is not enough, as the button needs both of its states.
bool TfrmLogin::SetupPicturesExist() const {
  return QFile::exists(ImagesDir() + QStringLiteral("Btn_Setup0.png")) &&
         QFile::exists(ImagesDir() + QStringLiteral("Btn_Setup1.png"));
}

bool TfrmLogin::LoadPngBitmap(const QString& file, int width, int height, QPixmap& picture) {
  QPixmap pm;
  // Nothing is scaled: a picture of 78 x 35 is refused for a button of 77 x 35. An unreadable file
  // gives the same message as a wrong size, and the caller's pixmap is written only on success.
  if (!pm.load(file, "PNG") || pm.width() != width || pm.height() != height) {
    MsgInfo(kImageSize);
    return false;
  }
  picture = pm;
  return true;
}

bool TfrmLogin::LoadLoginImages() {
  const QString dir = ImagesDir();
  static const char* const kRequired[] = {"Frame_Title.png",  "Frame_Product.png",  "Frame_LoginInfo.png",
                                          "Frame_Bottom.png", "Btn_Minimized0.png", "Btn_Minimized1.png",
                                          "Btn_Close0.png",   "Btn_Close1.png",     "Btn_Login0.png",
                                          "Btn_Login1.png",   "Btn_Cancel0.png",    "Btn_Cancel1.png"};
  // All required files are looked for before any control is touched, so a missing file changes
  // nothing. A failure further down stops halfway and leaves the pictures already set in place.
  for (const char* name : kRequired) {
    if (!QFile::exists(dir + QLatin1String(name))) {
      MsgInfo(kMissingImages);
      return false;
    }
  }
  auto frame = [&](QLabel* target, const char* name) {
    QPixmap pm;
    // A frame that exists but does not decode is as unusable as a missing one.
    if (!pm.load(dir + QLatin1String(name))) return false;
    target->setPixmap(pm);
    return true;
  };
  // Both pages get the same background, so it does not change with the page. The chain stops at
  // the first frame that fails, which gives one message and not several.
  if (!frame(img_Title, "Frame_Title.png") || !frame(img_Product, "Frame_Product.png") ||
      !frame(img_LoginInfo, "Frame_LoginInfo.png") || !frame(img_LoginInfo2, "Frame_LoginInfo.png") ||
      !frame(img_Bottom, "Frame_Bottom.png")) {
    MsgInfo(kMissingImages);
    return false;
  }
  struct Pair {
    const char* stem;
    int w, h;
    QList<TPicButton*> targets;
  };
  // The sizes repeat the button geometries in BuildControls and have to change with them. The
  // cancel pictures serve two buttons.
  const Pair pairs[] = {{"Btn_Minimized", 30, 22, {btn_Minimized}},
                        {"Btn_Close", 36, 22, {btn_Close}},
                        {"Btn_Login", 77, 35, {btn_Login}},
                        {"Btn_Cancel", 77, 35, {btn_Cancel, btn_CancelLogin}}};
  for (const Pair& p : pairs) {
    QPixmap a, b;
    const QString stem = dir + QLatin1String(p.stem);
    if (!LoadPngBitmap(stem + QStringLiteral("0.png"), p.w, p.h, a) ||
        !LoadPngBitmap(stem + QStringLiteral("1.png"), p.w, p.h, b))
      return false;
    for (TPicButton* t : p.targets) t->SetPictures(a, b);
  }
  // These pictures are optional: if one is absent the button stays hidden and loading still
  // succeeds, but an existing pair of the wrong size counts as a failure.
  setupPictures_ = SetupPicturesExist();
  if (setupPictures_) {
    QPixmap a, b;
    if (!LoadPngBitmap(dir + QStringLiteral("Btn_Setup0.png"), 16, 16, a) ||
        !LoadPngBitmap(dir + QStringLiteral("Btn_Setup1.png"), 16, 16, b))
      return false;
    btn_Setup->SetPictures(a, b);
    btn_Setup->show();
  }
  return true;
}

// ---- Remembered accounts ------------------------------------------------------------------------

void TfrmLogin::LoadLoginList(bool fillFirst) {
  // Cleared ahead of the check, so without the file or the table the widget is empty while
  // Userinfos keeps its earlier accounts.
  lst_UserAccount->clear();
  if (!LoginListReady()) return;
  try {
    // Rows are collected here and handed to Userinfos only after the last one is read; a database
    // error halfway leaves the earlier accounts in memory.
    lUserInfo rows;
    TQuery q;
    // Highest ID first. SaveLoginAccount deletes and reinserts its account, so with IDs that grow
    // by insertion the account saved last leads the list.
    DataModuleMain->QuerySQL(q, QStringLiteral("select * from LoginList order by ID desc"));
    while (!q.Eof()) {
      UserInfo u;
      u.sUserName = DecryptStr(q.FieldByName(QStringLiteral("UserAccount")).AsString(), AccountKey());
      u.sPassword = DecryptStr(q.FieldByName(QStringLiteral("UserPassword")).AsString());
      u.Remember = q.FieldByName(QStringLiteral("KeepPassword")).AsBoolean();
      u.LoginAuto = q.FieldByName(QStringLiteral("AutoLogin")).AsBoolean();
      u.sUserIcon = q.FieldByName(QStringLiteral("UserIcon")).AsString();
      rows.append(u);
      q.Next();
    }
    Userinfos = rows;
  } catch (const EDatabaseError& e) {
    MsgBoxError(kLoadListFailed + e.Message(), kErrorCaption);
    return;
  }
  // The widget's rows follow the order of Userinfos, newest first; a row whose picture is blank or
  // broken gets the default one without a message.
  for (const UserInfo& u : Userinfos) {
    auto* item = new QListWidgetItem(u.sUserName, lst_UserAccount);
    item->setData(kUserPictureRole, QuietPicture(u.sUserIcon, DefaultUserIcon));
    item->setSizeHint(QSize(0, kItemHeight));
  }
  if (fillFirst && !Userinfos.isEmpty()) {
    const UserInfo& u = Userinfos.first();
    // Keeps AccountTextChanged from making its own lookup while the fields are filled from the row
    // at hand.
    filling_ = true;
    cbb_UserAccount->setText(u.sUserName);
    filling_ = false;
    edt_UserPassword->setText(u.sPassword);
    chk_KeepPassword->setChecked(u.Remember);
    chk_AutoLogin->setChecked(u.LoginAuto);
    // A blank picture is skipped, which leaves the one already shown.
    if (!u.sUserIcon.trimmed().isEmpty()) ShowUserPicture(u.sUserIcon);
    // Posted and not called, because this runs inside showEvent: the click has to wait until the
    // showing is complete and control is back in the event loop.
    if (u.LoginAuto) QCoreApplication::postEvent(this, new QEvent(kAutoLoginEvent));
  }
}

void TfrmLogin::SaveLoginAccount() {
  if (!LoginListReady()) return;
  // The delete below finds the old row by this encrypted text, so encrypting the same name with
  // the same key has to give the same result each time.
  const QString account = EncryptStr(CurUserInfo.Name, AccountKey());
  try {
    // Delete and insert form one transaction: an account keeps a single row, and if the insert
    // fails the rollback brings the old row back.
    DataModuleMain->BeginTrans();
    try {
      DataModuleMain->ExecuteSQL(QStringLiteral("delete from LoginList where UserAccount = :account"),
                                 {{QStringLiteral("account"), account}});
      // CurUserInfo.Password is already in encrypted form, as the DecryptStr further down shows,
      // and is stored unchanged. If it is not to be kept, encrypted empty text goes in, so
      // LoadLoginList can decrypt the column in either case.
      DataModuleMain->ExecuteSQL(
          QStringLiteral(
              "insert into LoginList (UserAccount, UserPassword, KeepPassword, AutoLogin, UserIcon) "
              "values (:account, :password, :keep, :auto, :icon)"),
          {{QStringLiteral("account"), account},
           {QStringLiteral("password"),
            CurUserInfo.KeepPasswod ? CurUserInfo.Password : EncryptStr(QString())},
           {QStringLiteral("keep"), CurUserInfo.KeepPasswod ? 1 : 0},
           {QStringLiteral("auto"), CurUserInfo.AutoLogin ? 1 : 0},
           {QStringLiteral("icon"), CurUserInfo.Icon}});
      DataModuleMain->CommitTrans();
    } catch (...) {
      DataModuleMain->RollbackTrans();
      // The inner handler only undoes the transaction and passes the exception on. Database errors
      // are reported just below; other exceptions reach the caller after the rollback.
      throw;
    }
  } catch (const EDatabaseError& e) {
    MsgBoxError(kSaveFailed + e.Message(), kErrorCaption);
    return;
  }
  // With an entry here the next showing takes the branch that fills the inputs without signing in
  // by itself. The password is decrypted because Userinfos holds it in readable form, as after a
  // load.
  if (Userinfos.isEmpty()) {
    UserInfo u;
    u.sUserName = CurUserInfo.Name;
    u.sPassword = DecryptStr(CurUserInfo.Password);
    u.Remember = CurUserInfo.KeepPasswod;
    u.LoginAuto = CurUserInfo.AutoLogin;
    u.sUserIcon = CurUserInfo.Icon;
    Userinfos.append(u);
  }
}

void TfrmLogin::DeleteLoginAccount(const QString& account) {
  if (!LoginListReady()) return;
  // The list closes before the row is deleted and the widget refilled, so its delete picture does
  // not stay over a row that has gone.
  HideAccountList();
  try {
    DataModuleMain->BeginTrans();
    try {
      DataModuleMain->ExecuteSQL(QStringLiteral("delete from LoginList where UserAccount = :account"),
                                 {{QStringLiteral("account"), EncryptStr(account, AccountKey())}});
      DataModuleMain->CommitTrans();
    } catch (...) {
      DataModuleMain->RollbackTrans();
      throw;
    }
  } catch (const EDatabaseError& e) {
    MsgBoxError(kDeleteFailed + e.Message(), kErrorCaption);
    return;
  }
  // With false the inputs are left alone; true would put the next account into them and could
  // start its automatic sign-in.
  LoadLoginList(false);
  // The inputs are emptied only if they show the deleted account; what was typed for another one
  // stays.
  if (cbb_UserAccount->text().trimmed() == account) {
    img_UserIcon->setPixmap(DefaultUserIcon);
    filling_ = true;
    cbb_UserAccount->clear();
    filling_ = false;
    edt_UserPassword->clear();
    chk_KeepPassword->setChecked(false);
    chk_AutoLogin->setChecked(false);
  }
}

// ---- Input --------------------------------------------------------------------------------------

bool TfrmLogin::ValidateLoginInput() {
  // Trimmed for the test only: input made of spaces counts as missing, but the text in the boxes
  // is not changed. The focus goes to the first box that needs filling.
  const bool account = !cbb_UserAccount->text().trimmed().isEmpty();
  const bool password = !edt_UserPassword->text().trimmed().isEmpty();
  if (account && password) return true;
  if (!account && !password) {
    MsgInfo(kNeedBoth);
    cbb_UserAccount->setFocus();
  } else if (account) {
    MsgInfo(kNeedPassword);
    edt_UserPassword->setFocus();
  } else {
    MsgInfo(kNeedAccount);
    cbb_UserAccount->setFocus();
  }
  return false;
}

void TfrmLogin::HideAccountList() {
  // Returns at once if the list is closed, so the mouse, focus and login handlers can call it
  // without asking first.
  if (!lst_UserAccount->isVisible()) return;
  IsMouseMove = false;
  lst_UserAccount->hide();
  img_DeleteUserAccount->hide();
  btn_AccountDrop->SetPictureIndex(0);
}

void TfrmLogin::ToggleAccountList() {
  if (lst_UserAccount->isVisible()) {
    HideAccountList();
    return;
  }
  // With no remembered accounts there is nothing to drop down, and the arrow keeps its closed
  // picture.
  if (lst_UserAccount->count() == 0) return;
  IsMouseMove = false;
  const QPoint boxInPage = cbb_UserAccount->pos();
  // The box's position is relative to its page, which begins at the lower edge of pnl_Top: 0 + 139
  // + 12 + 26 - 1 = 176. The last pixel lets the list overlap the border of the box.
  const int top = pnl_Top->y() + pnl_Top->height() + boxInPage.y() + cbb_UserAccount->height() - 1;
  // Two accounts get 2 * 36 = 72 px. Three would ask for 108, but the window leaves 296 - 176 - 30
  // = 90, so the list is cut to that and scrolls.
  const int height = std::min(lst_UserAccount->count() * (kItemHeight + 4), this->height() - top - 30);
  lst_UserAccount->setGeometry(boxInPage.x(), top, cbb_UserAccount->width(), height);
  lst_UserAccount->raise();
  const QString typed = cbb_UserAccount->text().trimmed();
  const QList<QListWidgetItem*> same =
      lst_UserAccount->findItems(typed, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  // The row that equals the typed text, case included, becomes current; without one no row is, and
  // no delete picture shows.
  lst_UserAccount->setCurrentItem(same.isEmpty() ? nullptr : same.first());
  lst_UserAccount->show();
  lst_UserAccount->setFocus();
  btn_AccountDrop->SetPictureIndex(1);
  // Needed again after show(): when setCurrentItem ran above, the list was still hidden, and a
  // hidden list hides the picture.
  PlaceDeletePicture();
}

void TfrmLogin::PlaceDeletePicture() {
  QListWidgetItem* item = lst_UserAccount->currentItem();
  if (!item || !lst_UserAccount->isVisible()) {
    img_DeleteUserAccount->hide();
    return;
  }
  const QRect r = lst_UserAccount->visualItemRect(item);
  // Decides whether room is left for a scroll bar. Three accounts give 3 * 34 = 102 against a
  // height of 90, so the picture starts 40 px from the right edge instead of 26.
  const bool overflow = lst_UserAccount->count() * (kItemHeight + 2) > lst_UserAccount->height();
  const int left = lst_UserAccount->width() + r.left() - (overflow ? 40 : 26);
  // Centres the 13 px picture on the row: for a 32 px row at the top of the list, 0 + 16 - 6 = 10.
  const int top = r.top() + r.height() / 2 - img_DeleteUserAccount->height() / 2;
  img_DeleteUserAccount->move(left, top);
  img_DeleteUserAccount->show();
  img_DeleteUserAccount->raise();
}

void TfrmLogin::ListItemClicked(QListWidgetItem* item) {
  if (!IsMouseMove || !item) return;
  // filling_ is left down on purpose of the lookup: AccountTextChanged runs and brings in the
  // password, check boxes and picture of the chosen account.
  cbb_UserAccount->setText(item->text());
  HideAccountList();
}

void TfrmLogin::DeletePictureClick() {
  QListWidgetItem* item = lst_UserAccount->currentItem();
  if (!item) return;
  // A copy, because the item is destroyed when DeleteLoginAccount reloads the list, while the name
  // is still compared after that.
  const QString account = item->text();
  if (MsgBoxOkCancel(kAskDelete, kMsgCaption)) DeleteLoginAccount(account);
}

void TfrmLogin::ShowUserPicture(const QString& base64) {
  const QImage img = Base64ToImage(base64);
  // Unlike QuietPicture this has no fallback: a text that gives no image leaves the present
  // picture in place.
  if (!img.isNull()) img_UserIcon->setPixmap(QPixmap::fromImage(img));
}

void TfrmLogin::ClearInputs() {
  edt_UserPassword->clear();
  chk_KeepPassword->setChecked(false);
  chk_AutoLogin->setChecked(false);
}

void TfrmLogin::AccountTextChanged(const QString& text) {
  // Typing, completion and a pick from the list get past this line; text set under filling_ does
  // not.
  if (filling_) return;
  const QString typed = text.trimmed();
  const UserInfo* found = nullptr;
  for (const UserInfo& u : Userinfos) {
    // Case is ignored and the first hit wins, so of two names that differ only in case the one
    // higher in the list is taken.
    if (u.sUserName.compare(typed, Qt::CaseInsensitive) == 0) {
      found = &u;
      break;
    }
  }
  // An unknown or empty name must not keep the password and picture of the account shown before,
  // so they are reset while the typed name stays.
  if (!found || typed.isEmpty()) {
    ClearInputs();
    img_UserIcon->setPixmap(DefaultUserIcon);
    return;
  }
  img_UserIcon->setPixmap(QuietPicture(found->sUserIcon, DefaultUserIcon));
  if (cbb_UserAccount->text() != found->sUserName) {
    // The account as the list writes it; the completion's selection is set after this returns.
    filling_ = true;
    cbb_UserAccount->setText(found->sUserName);
    filling_ = false;
  }
  edt_UserPassword->setText(found->sPassword);
  // The order counts together with the check box handlers: a row with Remember false and LoginAuto
  // true ends with both ticked, since ticking automatic sign-in ticks the kept password again.
  chk_KeepPassword->setChecked(found->Remember);
  chk_AutoLogin->setChecked(found->LoginAuto);
}

bool TfrmLogin::AutoCompleteAccount(QLineEdit* edit, QListWidget* list, bool caseSensitive) {
  const QString typed = edit->text();
  if (typed.isEmpty()) return false;
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = 0; i < list->count(); ++i) {
    const QString candidate = list->item(i)->text();
    // The second test leaves out a candidate that is already typed in full, as it has nothing to
    // add.
    if (candidate.startsWith(typed, cs) && candidate.compare(typed, cs) != 0) {
      // With "an" typed and "Anna" listed, the box becomes "Anna" with "na" selected, so the next
      // key replaces the added part. The text has to be set before the selection: setText drops
      // any selection, and AccountTextChanged may set the text once more.
      edit->setText(candidate);
      edit->setSelection(int(typed.size()), int(candidate.size() - typed.size()));
      return true;
    }
  }
  return false;
}

void TfrmLogin::ForgetPasswordClick() {
  CurLoginInfo.UserName = cbb_UserAccount->text();
  if (CurLoginInfo.UserName.isEmpty()) {
    MsgInfo(kNeedUserName);
    cbb_UserAccount->setFocus();
    return;
  }
  // A hook that is set replaces the built-in dialog. If the one that ran returns true, the
  // password box is emptied; the account name stays.
  if (ForgetPasswordHook ? ForgetPasswordHook(CurLoginInfo.UserName)
                         : ShowForgetPassword(CurLoginInfo.UserName))
    edt_UserPassword->clear();
}

// ---- Showing ------------------------------------------------------------------------------------

void TfrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for instance when a minimized window is
  // restored. Going on would reload the accounts and overwrite what has been typed.
  if (event->spontaneous()) return;
  Notebook_Login->setCurrentWidget(Page_Login);
  Notebook_Login->show();
  // After a sign-in the snapshot is left beneath the top panel; it is put away before the inputs
  // are used again.
  if (imgLogin) imgLogin->hide();
  btn_CancelLogin->hide();
  btn_Login->show();
  btn_Cancel->show();
  btn_Setup->setVisible(setupPictures_ && SetupPicturesExist());
  // With no accounts in memory, single sign-on fills in ParamAccount and requests a click, while
  // the ordinary start fills the first account and does so only if that account signs in
  // automatically. With accounts in memory, the inputs are filled but no click is requested.
  if (Userinfos.isEmpty()) {
    if (SingleSignOn) {
      LoadLoginList(false);
      filling_ = true;
      cbb_UserAccount->setText(ParamAccount);
      filling_ = false;
      ClearInputs();
      QCoreApplication::postEvent(this, new QEvent(kAutoLoginEvent));
    } else {
      LoadLoginList(true);
    }
  } else {
    // False, because the filling done by LoadLoginList itself could post the automatic sign-in;
    // the first account is therefore filled in here.
    LoadLoginList(false);
    if (!Userinfos.isEmpty()) {
      const UserInfo u = Userinfos.first();
      filling_ = true;
      cbb_UserAccount->setText(u.sUserName);
      filling_ = false;
      edt_UserPassword->setText(u.sPassword);
      chk_KeepPassword->setChecked(u.Remember);
      chk_AutoLogin->setChecked(u.LoginAuto);
      img_UserIcon->setPixmap(QuietPicture(u.sUserIcon, DefaultUserIcon));
    }
  }
  // Shown again after a sign-out, the window would give the keyboard back where it last was (the
  // password box, where Enter signs in at once): each showing starts at the account, as the first.
  cbb_UserAccount->setFocus(Qt::OtherFocusReason);
}

void TfrmLogin::hideEvent(QHideEvent* event) {
  antiFreeze_ = false;
  QDialog::hideEvent(event);
}

bool TfrmLogin::event(QEvent* e) {
  if (e->type() == kAutoLoginEvent) {
    WMAutoLogin();
    return true;
  }
  return QDialog::event(e);
}

void TfrmLogin::WMAutoLogin() {
  // Between posting and delivery the window may have been hidden, or a sign-in begun, which hides
  // btn_Login; the request is then dropped.
  if (isVisible() && btn_Login->isVisible()) btn_Login->click();
}

void TfrmLogin::mousePressEvent(QMouseEvent* event) {
  HideAccountList();
  QDialog::mousePressEvent(event);
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
  // Only the cancel and close buttons end the program: Escape closes an open account list and
  // otherwise leaves the window as it is.
  if (event->key() == Qt::Key_Escape) {
    if (lst_UserAccount->isVisible()) {
      HideAccountList();
      cbb_UserAccount->setFocus(Qt::OtherFocusReason);
    }
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t == QEvent::MouseButtonPress) {
    if (watched == img_Title) {
      HideAccountList();
      // The title strip moves the borderless window.
      if (windowHandle()) windowHandle()->startSystemMove();
      return true;
    }
    // These presses close the list but are not consumed, so the account box still places its
    // cursor.
    if (watched == img_Product || watched == img_LoginInfo || watched == img_Bottom ||
        watched == Notebook_Login || watched == cbb_UserAccount) {
      HideAccountList();
    } else if (watched == lbl_ForgetPassword) {
      ForgetPasswordClick();
      return true;
    }
  } else if (t == QEvent::FocusIn && watched == edt_UserPassword) {
    // Covers the ways into the password box that involve no mouse press on a watched control, such
    // as the Tab key.
    HideAccountList();
  } else if (t == QEvent::KeyRelease && watched == cbb_UserAccount) {
    // Completion waits for the key's release, when the box already holds the new character.
    // Backspace and Delete are left out because the part just removed would be added again at
    // once; the arrow keys because they only move the cursor.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Backspace && key != Qt::Key_Delete && key != Qt::Key_Left && key != Qt::Key_Right &&
        key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Return && key != Qt::Key_Enter)
      AutoCompleteAccount(cbb_UserAccount, lst_UserAccount, false);
  } else if (t == QEvent::KeyPress && watched == lst_UserAccount) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter picks a row without the pointer having entered one, so the flag that ListItemClicked
      // asks for is set here. Returning true keeps the key from travelling on to the dialog.
      IsMouseMove = true;
      ListItemClicked(lst_UserAccount->currentItem());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- The sign-in --------------------------------------------------------------------------------

QPixmap TfrmLogin::CaptureLoginInfo() {
  // Taken from the notebook and not from the background label, so that the input controls are in
  // the picture. Page_Login has to be current at this moment.
  return Notebook_Login->grab(QRect(QPoint(0, 0), img_LoginInfo->size()));
}

void TfrmLogin::btn_LoginClick() {
  HideAccountList();
  // Single sign-on arrives with an empty password box, so the input check would stop it.
  if (!SingleSignOn && !ValidateLoginInput()) return;

  // The page change: a snapshot of the input page slides up under the top panel.
  if (!imgLogin) {
    imgLogin = new QLabel(this);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    imgLogin->setScaledContents(true);
  } else {
    imgLogin->hide();
  }
  imgLogin->setPixmap(CaptureLoginInfo());
  imgLogin->setGeometry(0, Notebook_Login->y(), img_LoginInfo->width(), img_LoginInfo->height());
  imgLogin->show();
  // The panel has to lie above the snapshot, which would otherwise slide over the title and the
  // product picture.
  pnl_Top->raise();
  Notebook_Login->hide();
  img_UserIcon2->setPixmap(img_UserIcon->pixmap());
  lbl_UserAccount->setText(cbb_UserAccount->text().trimmed());
  lbl_LoginingHint->setText(kSigningIn);
  Notebook_Login->setCurrentWidget(Page_Logining);
  // Lowered before the animation, which handles events: a click on the close button during it
  // raises them again, and that must not be undone afterwards.
  CancelLogin = false;
  LoginCancelFlag = false;
  btn_CancelLogin->hide();
  // With the button hidden, neither a click nor a posted automatic sign-in can start a second run
  // during the animation.
  btn_Login->hide();
  btn_Cancel->hide();
  btn_Setup->hide();
  const int panelBottom = pnl_Top->y() + pnl_Top->height();
  // The lower edge starts at 139 + 105 = 244 and moves up by 10 until it is no longer below 139:
  // eleven steps, ending at 134, with the snapshot fully behind the panel.
  while (imgLogin->y() + imgLogin->height() > panelBottom) {
    imgLogin->move(imgLogin->x(), imgLogin->y() - 10);
    DelayWithMessages(10);
  }
  Notebook_Login->show();
  // Draws at once instead of waiting for the event loop, since the sign-in sequence follows
  // directly.
  img_UserIcon2->repaint();
  btn_CancelLogin->show();

  RunPostLoginSequence(*this);
}

void TfrmLogin::btn_CancelLoginClick() {
  // Raised first, because the animation below handles events and other code may look at the flags
  // meanwhile.
  CancelLogin = true;
  LoginCancelFlag = true;
  // The request in flight is left to finish: a key that still comes back is signed out again, so
  // the server keeps no session of a sign-in the user called off. Only closing the window ends it.
  Notebook_Login->hide();
  Notebook_Login->setCurrentWidget(Page_Login);
  btn_CancelLogin->hide();
  btn_Login->hide();
  btn_Cancel->hide();
  btn_Setup->hide();
  const int panelBottom = pnl_Top->y() + pnl_Top->height();
  if (imgLogin) {
    // The way back from btn_LoginClick: eleven steps up had left the snapshot at y 29, and eleven
    // steps down bring it to 139, exactly over the page.
    while (imgLogin->y() < panelBottom) {
      imgLogin->move(imgLogin->x(), imgLogin->y() + 10);
      DelayWithMessages(10);
    }
    imgLogin->hide();
  }
  Notebook_Login->show();
  btn_Login->show();
  btn_Cancel->show();
  btn_Setup->setVisible(setupPictures_ && SetupPicturesExist());
  // A cancelled single sign-on turns into an ordinary one, so the next click on login checks the
  // inputs.
  SingleSignOn = false;
  // A key already held means the server has opened a session, which is closed here; with a blank
  // key there is nothing to sign out.
  if (!ResApi.LoginKey.trimmed().isEmpty()) {
    CurLoginInfo.loginFlag = false;
    ResApi.loginout();
    SingleSignOn = false;
  }
}
