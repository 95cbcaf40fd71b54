/*
 * Shows the user's own profile, lets the contact fields, sex and picture be changed, and saves
 * them. showEvent loads the boxes from CurUserInfo; a box is checked when the keyboard leaves it
 * and the required ones again at OK. btn_OKClick sends one complete record through ResApi and,
 * after a success, copies it to CurUserInfo, the main window's picture and the cached login list.
 * pictureBase64_ carries the picture from loading or browsing to that save. isUpdateInfo links the
 * save to done(), which calls ShellTerminate when the dialog closes without it.
 */
#include "UUserInfoGuid.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "CommonIntfUi.h"
#include "UApiIntf.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uDataCache.h"
#include "uFieldFilter.h"
#include "uFieldKeys.h"
#include "uShellGlobals.h"
#include "uShowText.h"
#include "unitMain.h"

using namespace UUserInfoGuid;

namespace {
// A maxLength of 0 leaves the box at Qt's own limit.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  // A box that is merely read-only can still take the focus; disabling it keeps it out of the Tab
  // order as well.
  if (readOnly) {
    e->setReadOnly(true);
    e->setEnabled(false);
  }
  return e;
}
}  // namespace

TUserInfoFormGuid::TUserInfoFormGuid(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UserInfoFormGuid"));
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QHBoxLayout(this);
  auto* form = new QFormLayout;
  edt_Name = Edit(this, "edt_Name", 0, true);
  edt_RealName = Edit(this, "edt_RealName", 0, true);
  edt_Department = Edit(this, "edt_Department", 0, true);
  edt_IdentityCode = Edit(this, "edt_IdentityCode", 18, true);
  rb_man = new QRadioButton(QStringLiteral("男"), this);
  rb_man->setObjectName(QStringLiteral("rb_man"));
  rb_Woman = new QRadioButton(QStringLiteral("女"), this);
  rb_Woman->setObjectName(QStringLiteral("rb_Woman"));
  edt_Mobile = Edit(this, "edt_Mobile", 11);
  edt_WorkingPhone = Edit(this, "edt_WorkingPhone", 12);
  edt_HomePhone = Edit(this, "edt_HomePhone", 12);
  edt_Mail = Edit(this, "edt_Mail", 50);
  edt_QQ = Edit(this, "edt_QQ", 15);
  form->addRow(QStringLiteral("用 户 名 ："), edt_Name);
  form->addRow(QStringLiteral("真实姓名："), edt_RealName);
  form->addRow(QStringLiteral("部      门："), edt_Department);
  form->addRow(QStringLiteral("身份证号："), edt_IdentityCode);
  // The two radio buttons exclude each other because both are children of the dialog. The row
  // layout plays no part in that, so giving them different parents would allow both to be checked.
  auto* sex = new QHBoxLayout;
  sex->addWidget(rb_man);
  sex->addWidget(rb_Woman);
  form->addRow(QString(), sex);
  form->addRow(QStringLiteral("* 手      机："), edt_Mobile);
  form->addRow(QStringLiteral("工作电话："), edt_WorkingPhone);
  form->addRow(QStringLiteral("家庭电话："), edt_HomePhone);
  form->addRow(QStringLiteral("* 邮      箱："), edt_Mail);
  form->addRow(QStringLiteral("*     Q Q  ："), edt_QQ);
  // The home phone is kept in the record but not offered.
  form->setRowVisible(edt_HomePhone, false);
  // The boxes take the longest entries they usually hold: an identity number, a school address.
  const int boxWidth =
      TextRoom(edt_Mail, {QStringLiteral("teacher01@school.example"), QStringLiteral("110101199003071234")});
  for (QLineEdit* e : {edt_Name, edt_RealName, edt_Department, edt_IdentityCode, edt_Mobile, edt_WorkingPhone,
                       edt_HomePhone, edt_Mail, edt_QQ})
    e->setMinimumWidth(qMax(boxWidth, 200));
  // The fields stand on the left, the picture column on the right.
  layout->addLayout(form);
  layout->addSpacing(12);

  auto* side = new QVBoxLayout;
  img_HEadIcon = new QLabel(this);
  img_HEadIcon->setObjectName(QStringLiteral("img_HEadIcon"));
  img_HEadIcon->setFixedSize(106, 106);
  img_HEadIcon->setScaledContents(true);
  // The path box is read-only but stays enabled, so a long path can still be scrolled and copied.
  edt_IconDIr = Edit(this, "edt_IconDIr", 0);
  edt_IconDIr->setReadOnly(true);
  btn_Browser = new QPushButton(QStringLiteral("浏览"), this);
  btn_Browser->setObjectName(QStringLiteral("btn_Browser"));
  btn_OK = new QPushButton(QStringLiteral("确定"), this);
  btn_OK->setObjectName(QStringLiteral("btn_OK"));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box
  // would then press one of them.
  for (QPushButton* b : {btn_Browser, btn_OK}) b->setAutoDefault(false);
  // No default; Enter on a button that has the keyboard presses it, as Space does.
  fieldkeys::KeepFieldKeys(this, nullptr);
  side->addWidget(img_HEadIcon);
  side->addWidget(edt_IconDIr);
  side->addWidget(btn_Browser);
  side->addStretch();
  side->addWidget(btn_OK);
  layout->addLayout(side);

  // Each filter becomes a child of its box and is deleted with it, so no pointer to it is kept.
  new TFieldFilter(edt_Mobile, TFieldFilter::Digits(), kMobileDigits);
  new TFieldFilter(edt_QQ, TFieldFilter::Digits(), kQQDigits);
  new TFieldFilter(edt_WorkingPhone, TFieldFilter::DigitsAnd(QStringLiteral("-")), kWorkPhoneChars);
  new TFieldFilter(edt_HomePhone, TFieldFilter::DigitsAnd(QStringLiteral("-")), kHomePhoneChars);
  new TFieldFilter(edt_IdentityCode, TFieldFilter::DigitsAnd(QStringLiteral("Xx")), kIdCardChars);
  // These are the boxes LeaveCheck knows. eventFilter casts what it watches to QLineEdit, so no
  // other kind of widget may be added here.
  for (QLineEdit* e : {edt_IdentityCode, edt_Mail, edt_Mobile, edt_QQ, edt_RealName})
    e->installEventFilter(this);

  connect(btn_Browser, &QPushButton::clicked, this, &TUserInfoFormGuid::btn_BrowserClick);
  connect(btn_OK, &QPushButton::clicked, this, &TUserInfoFormGuid::btn_OKClick);
  SetPlainTextLabels(this);
}

// Every showing starts from CurUserInfo again, so entries that were typed but not saved the last
// time are replaced.
void TUserInfoFormGuid::showEvent(QShowEvent* event) {
  isUpdateInfo = false;
  const TUserInfo& u = CurUserInfo;
  // setText does not emit textEdited, so loading a stored value does not run the character filters
  // or their messages.
  edt_Name->setText(u.Name);
  edt_RealName->setText(u.RealName);
  edt_Department->setText(u.Department.Name);
  edt_IdentityCode->setText(u.IdentityCode);
  edt_Mobile->setText(u.Mobile);
  edt_WorkingPhone->setText(u.WorkingPhone);
  edt_HomePhone->setText(u.HomePhone);
  edt_Mail->setText(u.Mail);
  edt_QQ->setText(u.QQ);
  // Kept so that a save without a newly chosen picture sends the present one back instead of
  // clearing it.
  pictureBase64_ = u.Icon;
  img_HEadIcon->setPixmap(QPixmap::fromImage(Base64ToImage(u.Icon)));
  // The checked button of an auto-exclusive group cannot be unchecked by setChecked(false). rb_man
  // therefore leaves the group while both are cleared and joins it again afterwards; otherwise the
  // previous choice would survive for a user without a stored sex.
  rb_man->setAutoExclusive(false);
  rb_man->setChecked(false);
  rb_Woman->setChecked(false);
  rb_man->setAutoExclusive(true);
  // Both the code 1 and the written word count as a man, any other text as a woman. An empty value
  // leaves both buttons unchecked.
  if (u.UserSex == QLatin1String("1") || u.UserSex == QStringLiteral("男"))
    rb_man->setChecked(true);
  else if (!u.UserSex.isEmpty())
    rb_Woman->setChecked(true);
  QDialog::showEvent(event);
}

bool TUserInfoFormGuid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Only a move inside the dialog counts as leaving a box; the message box itself takes the
    // focus away from the window.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      LeaveCheck(static_cast<QLineEdit*>(watched));
  }
  // The event is passed on in every case, so the box still does its own work on losing the focus.
  return QDialog::eventFilter(watched, event);
}

// Judges the box just left and shows at most one message. Empty contact boxes pass here, so the
// user can move about freely; that they must be filled is left to OkCheck.
void TUserInfoFormGuid::LeaveCheck(QLineEdit* edit) {
  // The message and the setFocus below move the focus themselves and so cause further FocusOut
  // events. While checking_ is set these are ignored, which prevents a second message on top of
  // the first.
  if (checking_) return;
  checking_ = true;
  const QString text = edit->text();
  QString message;
  bool refocus = true;
  if (edit == edt_IdentityCode) {
    // Accepts 0, 15 or 18 characters. A wrong length is reported, but the keyboard is not sent
    // back to the box.
    if (text.size() != 0 && text.size() != 15 && text.size() != 18) {
      message = kIdCardLength;
      refocus = false;
    }
  } else if (edit == edt_Mail) {
    if (!text.isEmpty() && !IsValidEmail(text.trimmed())) message = kBadMail;
  } else if (edit == edt_Mobile) {
    if (!text.isEmpty() && text.size() != 11) message = kMobileLength;
  } else if (edit == edt_QQ) {
    if (!text.isEmpty() && text.size() < 5) message = kQQLength;
  } else if (edit == edt_RealName) {
    if (text.isEmpty()) message = kNeedRealName;
  }
  if (!message.isEmpty()) {
    MsgInfo(message);
    // Must come before checking_ is cleared: the box that loses the focus through this call would
    // otherwise be checked in turn.
    if (refocus) edit->setFocus();
  }
  checking_ = false;
}

// Refuses by kind, then by size, then by failing to open or decode. The widgets and pictureBase64_
// are set after the last check, so a refused file leaves the former picture in place.
QString TUserInfoFormGuid::TakePicture(const QString& path) {
  QString description, name, extension;
  // A file whose type is not detected is not refused yet; decoding it below decides.
  if (DetectFileTypeByFile(path, description, name, extension)) {
    // Brings the detected extension to one form: .PNG becomes png.
    const QString ext = extension.toLower().remove(QLatin1Char('.'));
    if (ext != QLatin1String("bmp") && ext != QLatin1String("jpg") && ext != QLatin1String("png") &&
        ext != QLatin1String("gif"))
      return kPictureKind;
  }
  // The limit is 150 * 1024 = 153600 bytes, and a file of exactly that size still passes. Testing
  // before readAll keeps a huge file out of memory.
  if (QFileInfo(path).size() > kMaxPictureBytes) return kPictureSize;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return kPictureKind;
  const QByteArray bytes = f.readAll();
  QImage img;
  if (!img.loadFromData(bytes)) return kPictureKind;
  edt_IconDIr->setText(path);
  img_HEadIcon->setPixmap(QPixmap::fromImage(img));
  // The file's own bytes are encoded, not the decoded image, so the stored picture keeps its
  // format and quality.
  pictureBase64_ = ImageToBase64(bytes);
  return QString();
}

void TUserInfoFormGuid::btn_BrowserClick() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    QStringLiteral("图片 (*.bmp *.jpg *.jpeg *.png *.gif)"));
  // An empty path means that the file dialog was cancelled; the picture stays as it is.
  if (path.isEmpty()) return;
  const QString refused = TakePicture(path);
  if (!refused.isEmpty()) MsgBoxInfo(refused, kMsgCaption);
}

// Shows nothing itself, so the caller decides how to report. Mobile, mail and QQ are required
// here, while the working phone is merely limited in length. The caller may pass a null offending
// pointer when the text alone is wanted.
QString TUserInfoFormGuid::OkCheck(QLineEdit** offending) const {
  auto fail = [&](QLineEdit* e, const QString& text) {
    if (offending) *offending = e;
    return text;
  };
  if (edt_WorkingPhone->text().size() > 12) return fail(edt_WorkingPhone, kWorkPhoneLength);
  // Values are judged trimmed, just as btn_OKClick sends them; a box holding nothing but blanks
  // counts as empty.
  const QString mobile = edt_Mobile->text().trimmed();
  if (mobile.isEmpty()) return fail(edt_Mobile, kNeedMobile);
  if (mobile.size() != 11) return fail(edt_Mobile, kMobileLength);
  const QString mail = edt_Mail->text().trimmed();
  if (mail.isEmpty()) return fail(edt_Mail, kNeedMail);
  if (!IsValidEmail(mail)) return fail(edt_Mail, kBadMail);
  const QString qq = edt_QQ->text().trimmed();
  if (qq.isEmpty()) return fail(edt_QQ, kNeedQQ);
  // Five characters are the least: 1234 is refused, 12345 passes.
  if (qq.size() < 5) return fail(edt_QQ, kQQLength);
  return QString();
}

// Runs the checks, asks for confirmation, then saves. A failed check, a cancelled question or a
// failed save leaves the dialog open with the entries untouched.
void TUserInfoFormGuid::btn_OKClick() {
  QLineEdit* offending = nullptr;
  const QString problem = OkCheck(&offending);
  if (!problem.isEmpty()) {
    MsgInfo(problem);
    if (offending) offending->setFocus();
    return;
  }
  if (!MsgBoxOkCancel(kAskUpdate, kMsgCaption)) return;
  // The record replaces CurUserInfo as a whole further down. Values the dialog does not let the
  // user edit are therefore copied over first; a field left out here would fall back to its
  // default after a save.
  TUserInfo u;
  u.ID = CurUserInfo.ID;
  u.Name = CurUserInfo.Name;
  u.Department = CurUserInfo.Department;
  u.Password = CurUserInfo.Password;
  u.KeepPasswod = CurUserInfo.KeepPasswod;
  u.AutoLogin = CurUserInfo.AutoLogin;
  u.RealName = edt_RealName->text().trimmed();
  u.IdentityCode = edt_IdentityCode->text().trimmed();
  u.Mobile = edt_Mobile->text().trimmed();
  u.WorkingPhone = edt_WorkingPhone->text().trimmed();
  u.HomePhone = edt_HomePhone->text().trimmed();
  u.Mail = edt_Mail->text().trimmed();
  u.QQ = edt_QQ->text().trimmed();
  // Writes 1 or 2, which showEvent reads back as man and woman, or nothing when neither button is
  // checked.
  u.UserSex = rb_man->isChecked()     ? QStringLiteral("1")
              : rb_Woman->isChecked() ? QStringLiteral("2")
                                      : QString();
  u.Icon = pictureBase64_;
  // The call answers with a text, and this one word means success. Anything else is treated as a
  // failure.
  if (ResApi.UpdateUserInfo(u) != QStringLiteral("成功")) {
    MsgBoxInfo(kUpdateFailed, kUpdateCaption);
    isUpdateInfo = false;
    return;
  }
  // The local copies change after the server has accepted the record, so a failed save cannot
  // leave them ahead of it.
  CurUserInfo = u;
  if (frmMain && frmMain->img_tx) frmMain->img_tx->setPixmap(QPixmap::fromImage(Base64ToImage(u.Icon)));
  DataCache->DC_UpateLoginList(u.Name, u.Icon);
  MsgBoxInfo(kUpdated, kUpdateCaption);
  // Must be set before accept(), because accept() runs done(), which reads it.
  isUpdateInfo = true;
  accept();
}

// OK, reject() and the title bar's close box all end here. Without a save the result is forced to
// Rejected whatever was passed in, and the dialog is closed before ShellTerminate is called, if
// one is set.
void TUserInfoFormGuid::done(int r) {
  QDialog::done(isUpdateInfo ? r : QDialog::Rejected);
  // A first sign-in may not go on without its profile.
  if (!isUpdateInfo && ShellTerminate) ShellTerminate();
}

// QDialog itself answers Escape with reject(), which would reach done(). Accepting the event here
// also keeps it from travelling on to a parent widget.
void TUserInfoFormGuid::keyPressEvent(QKeyEvent* event) {
  // Leaving the profile unsaved ends the program: Escape, a slip of the hand, does nothing; only
  // the title bar's close box leaves.
  if (event->key() == Qt::Key_Escape) return event->accept();
  QDialog::keyPressEvent(event);
}
