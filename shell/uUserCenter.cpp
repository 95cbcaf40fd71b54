/*
 * Shows the signed-in user's profile, taught grades and subjects, review range and password
 * settings in a tabbed dialog, and sends the edits to the server. A show refills the fields from
 * the globals CurUserInfo and CurRuvUser, and a save replaces the user record in memory only after
 * the server has accepted it. Fields are checked when the user leaves them, through the event
 * filter, and again on save; checking_ keeps the first kind quiet while the second, or a check
 * already running, opens boxes and moves the focus. A chosen head picture waits in HeadPicture and
 * HeadPictureFile until the save, and changing tabs or showing the dialog again drops it.
 */
#include "uUserCenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "CommonIntfUi.h"
#include "QovTransport.h"
#include "QuorinCryptUit.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitAdminForms.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "uDataCache.h"
#include "uResetHeadIcon.h"
#include "uShowText.h"
#include "uUserQuestion.h"
#include "unitMain.h"

// A QPointer turns null by itself when the dialog is destroyed, so it has to be tested before use.
QPointer<TfrmUserCenter> frmUserCenter;

using namespace uUserCenter;

namespace {

// A maxLength of 0 leaves QLineEdit's own default limit in place; it does not mean a field that
// takes no text.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  e->setReadOnly(readOnly);
  return e;
}

QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

QLabel* RedLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
  return l;
}

QTreeWidget* GradeSubjectList(QWidget* parent, const char* name) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(QLatin1String(name));
  l->setHeaderHidden(true);
  l->setRootIsDecorated(false);
  l->setColumnCount(5);
  // Columns 1 to 4 are hidden but carry data: SaveSubjectGrades reads the subject ID from column 1
  // and the grade ID from column 2. Changing the column order here means changing it in
  // FillGradeSubjects and SaveSubjectGrades too.
  for (int c = 1; c < 5; ++c) l->setColumnHidden(c, true);
  return l;
}

// Caption = grade name + subject name; sub-items subject ID, grade ID, subject name, grade name.
void FillGradeSubjects(QTreeWidget* list, const lTeacherList& rows) {
  // With no rows the list is left as it stands.
  if (rows.isEmpty()) return;
  list->clear();
  for (const rTeacherList& r : rows) {
    const QString grade = GradeNameByID(GradeList, r.GradeID, false);
    const QString subject = SubjectNameByID(SubjectList, r.SubjectID, false);
    list->addTopLevelItem(new QTreeWidgetItem(
        {grade + subject, QString::number(r.SubjectID), QString::number(r.GradeID), subject, grade}));
  }
}

// Judges the text a key would insert, not the key code, so digits from the number pad pass as
// well. With dash set, "-" passes too, which the two phone fields use; letters are refused in both
// modes. It sees key presses only: text pasted from the context menu does not come through here.
bool KeyAllowed(QKeyEvent* e, bool dash) {
  if (e->key() == Qt::Key_Backspace || e->matches(QKeySequence::Copy)) return true;
  const QString t = e->text();
  if (t.isEmpty() || !t.at(0).isPrint()) return true;  // navigation and editing keys
  for (const QChar c : t)
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(dash && c == QLatin1Char('-'))) return false;
  return true;
}

}  // namespace

// Without a parent the dialog belongs to the main window; if that is gone too, data() gives null
// and the dialog becomes a top-level window of its own.
TfrmUserCenter::TfrmUserCenter(QWidget* parent) : QDialog(parent ? parent : frmMain.data()) {
  setObjectName(QStringLiteral("frmUserCenter"));
  setWindowTitle(kCaption);
  setFixedSize(613, 350);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  pc_Main = new QTabWidget(this);
  pc_Main->setObjectName(QStringLiteral("pc_Main"));
  pc_Main->setTabPosition(QTabWidget::West);
  column->addWidget(pc_Main);

  // Profile.
  tabInfo = new QWidget(pc_Main);
  auto* infoRow = new QHBoxLayout(tabInfo);
  auto* leftCol = new QVBoxLayout;
  lbl_RealName = new QLabel(tabInfo);
  lbl_RealName->setObjectName(QStringLiteral("lbl_RealName"));
  QFont big = lbl_RealName->font();
  big.setPointSize(big.pointSize() + 6);
  lbl_RealName->setFont(big);
  leftCol->addWidget(lbl_RealName);
  auto titleRow = new QHBoxLayout;
  titleRow->addWidget(new QLabel(QStringLiteral("头衔："), tabInfo));
  lbl_Title = new QLabel(tabInfo);
  lbl_Title->setObjectName(QStringLiteral("lbl_Title"));
  img_Title = new QLabel(tabInfo);
  img_Title->setObjectName(QStringLiteral("img_Title"));
  titleRow->addWidget(lbl_Title);
  titleRow->addWidget(img_Title);
  leftCol->addLayout(titleRow);
  auto cashRow = new QHBoxLayout;
  cashRow->addWidget(new QLabel(QStringLiteral("积分："), tabInfo));
  lbl_Balance = new QLabel(tabInfo);
  lbl_Balance->setObjectName(QStringLiteral("lbl_Balance"));
  img_Currency = new QLabel(tabInfo);
  img_Currency->setObjectName(QStringLiteral("img_Currency"));
  cashRow->addWidget(lbl_Balance);
  cashRow->addWidget(img_Currency);
  leftCol->addLayout(cashRow);
  img_Head = new QLabel(tabInfo);
  img_Head->setObjectName(QStringLiteral("img_Head"));
  img_Head->setFixedSize(127, 127);
  img_Head->setScaledContents(true);
  leftCol->addWidget(img_Head);
  btn_ResetHeadIcon = Button(tabInfo, QStringLiteral("更换头像"), "btn_ResetHeadIcon");
  leftCol->addWidget(btn_ResetHeadIcon);
  leftCol->addStretch(1);
  infoRow->addLayout(leftCol);
  auto* form = new QFormLayout;
  edt_UserName = Edit(tabInfo, "edt_UserName", 0, true);
  edt_TrueName = Edit(tabInfo, "edt_TrueName", 0, true);
  edt_Dept = Edit(tabInfo, "edt_Dept", 0, true);
  rb_Male = new QRadioButton(QStringLiteral("男"), tabInfo);
  rb_Male->setObjectName(QStringLiteral("rb_Male"));
  rb_Female = new QRadioButton(QStringLiteral("女"), tabInfo);
  rb_Female->setObjectName(QStringLiteral("rb_Female"));
  auto* sexRow = new QHBoxLayout;
  sexRow->addWidget(rb_Male);
  sexRow->addWidget(rb_Female);
  sexRow->addStretch(1);
  edt_IdentityCode = Edit(tabInfo, "edt_IdentityCode", 18, true);
  edt_Mobile = Edit(tabInfo, "edt_Mobile", 11);
  // The work phone takes any length as typed: the save refuses more than 12 characters with its
  // own message rather than cutting a pasted number silently.
  edt_WorkingPhone = Edit(tabInfo, "edt_WorkingPhone", 0);
  edt_HomePhone = Edit(tabInfo, "edt_HomePhone", 12);
  edt_Mail = Edit(tabInfo, "edt_Mail", 50);
  edt_QQ = Edit(tabInfo, "edt_QQ", 15);
  form->addRow(QStringLiteral("用 户 名 ："), edt_UserName);
  form->addRow(QStringLiteral("真实姓名："), edt_TrueName);
  form->addRow(QStringLiteral("部      门："), edt_Dept);
  form->addRow(QStringLiteral("性     别 ："), sexRow);
  form->addRow(QStringLiteral("身份证号："), edt_IdentityCode);
  form->addRow(QStringLiteral("* 手      机："), edt_Mobile);
  form->addRow(QStringLiteral(" 工作电话："), edt_WorkingPhone);
  form->addRow(QStringLiteral("家庭电话："), edt_HomePhone);
  form->addRow(QStringLiteral("* 邮      箱："), edt_Mail);
  form->addRow(QStringLiteral("*     Q Q  ："), edt_QQ);
  // The row is only hidden: ShowUserInfo still fills the field and btn_OKClick still reads it, so
  // the stored home phone survives a save.
  form->setRowVisible(edt_HomePhone, false);
  btn_OK = Button(tabInfo, QStringLiteral("修改"), "btn_OK");
  form->addRow(QString(), btn_OK);
  auto* prev = new QHBoxLayout;
  prev->addWidget(new QLabel(QStringLiteral("上次登录："), tabInfo));
  lbl_PrevLogin = new QLabel(tabInfo);
  lbl_PrevLogin->setObjectName(QStringLiteral("lbl_PrevLogin"));
  prev->addWidget(lbl_PrevLogin, 1);
  form->addRow(prev);
  infoRow->addLayout(form, 1);
  pc_Main->addTab(tabInfo, QStringLiteral("个人资料"));

  // Grades and subjects taught.
  tabSubjectGrade = new QWidget(pc_Main);
  auto* sg = new QVBoxLayout(tabSubjectGrade);
  sg->addWidget(new QLabel(QStringLiteral("授课年级学科："), tabSubjectGrade));
  lv_SubjectGrade = GradeSubjectList(tabSubjectGrade, "lv_SubjectGrade");
  sg->addWidget(lv_SubjectGrade, 1);
  btn_SubjectGrade = Button(tabSubjectGrade, QStringLiteral("设置"), "btn_SubjectGrade");
  sg->addWidget(btn_SubjectGrade, 0, Qt::AlignRight);
  pc_Main->addTab(tabSubjectGrade, QStringLiteral("授课年级学科"));

  // Review range.
  tabAudit = new QWidget(pc_Main);
  auto* au = new QVBoxLayout(tabAudit);
  au->addWidget(new QLabel(QStringLiteral("审核范围："), tabAudit));
  lv_AuditRange = GradeSubjectList(tabAudit, "lv_AuditRange");
  au->addWidget(lv_AuditRange, 1);
  auto* deptRow = new QHBoxLayout;
  deptRow->addWidget(new QLabel(QStringLiteral("审核部门："), tabAudit));
  edt_AuditDept = Edit(tabAudit, "edt_AuditDept", 0, true);
  deptRow->addWidget(edt_AuditDept, 1);
  au->addLayout(deptRow);
  pc_Main->addTab(tabAudit, QStringLiteral("审核范围"));

  // Security.
  tabSecurity = new QWidget(pc_Main);
  auto* sec = new QVBoxLayout(tabSecurity);
  auto* grpQ = new QGroupBox(QStringLiteral("密码保护"), tabSecurity);
  grpQ->setObjectName(QStringLiteral("grp_Question"));
  auto* qRow = new QHBoxLayout(grpQ);
  auto* qPicture = new QLabel(grpQ);
  qPicture->setObjectName(QStringLiteral("img_Question"));
  qPicture->setPixmap(QPixmap(AppPath + QStringLiteral("Images/UserCenter_Question.png")));
  qRow->addWidget(qPicture);
  auto* qText =
      new QLabel(QStringLiteral("设置密保问题，当您遗失密码时，可以通过密保问题迅速找回密码。"), grpQ);
  qText->setWordWrap(true);
  qRow->addWidget(qText, 1);
  btn_SetMB = Button(grpQ, QStringLiteral("设  置"), "btn_SetMB");
  qRow->addWidget(btn_SetMB);
  sec->addWidget(grpQ);
  grp_Password = new QGroupBox(kPasswordGroup, tabSecurity);
  grp_Password->setObjectName(QStringLiteral("grp_Password"));
  auto* pw = new QGridLayout(grp_Password);
  edt_OldPwd = Edit(grp_Password, "edt_OldPwd", 0);
  edt_NewPwd = Edit(grp_Password, "edt_NewPwd", 0);
  edt_ReNewPwd = Edit(grp_Password, "edt_ReNewPwd", 0);
  for (QLineEdit* e : {edt_OldPwd, edt_NewPwd, edt_ReNewPwd}) SetPasswordMask(e, QChar(0x00B7));
  // The repeat field stays locked until OldPasswordRight has accepted the old password.
  edt_ReNewPwd->setEnabled(false);
  lbl_OldPwdErr = RedLabel(grp_Password, "lbl_OldPwdErr");
  lbl_NewPwdErr = RedLabel(grp_Password, "lbl_NewPwdErr");
  lbl_ReNewPwdErr = RedLabel(grp_Password, "lbl_ReNewPwdErr");
  // The captions are plain char pointers holding UTF-8, hence fromUtf8 below. The order of the
  // entries is the order of the grid rows, and r then places the button under the last one.
  const std::tuple<const char*, QLineEdit*, QLabel*> rows[] = {
      {"原 始 密 码：", edt_OldPwd, lbl_OldPwdErr},
      {"新   密   码：", edt_NewPwd, lbl_NewPwdErr},
      {"重复新密码：", edt_ReNewPwd, lbl_ReNewPwdErr}};
  int r = 0;
  for (const auto& [caption, edit, label] : rows) {
    pw->addWidget(new QLabel(QString::fromUtf8(caption), grp_Password), r, 0);
    pw->addWidget(edit, r, 1);
    pw->addWidget(label, r, 2);
    ++r;
  }
  sButton1 = Button(grp_Password, QStringLiteral("更改"), "sButton1");
  pw->addWidget(sButton1, r, 1);
  sec->addWidget(grp_Password);
  sec->addStretch(1);
  pc_Main->addTab(tabSecurity, QStringLiteral("安全设置"));

  // Each character of UserPower switches one tab: "10" shows tab 1 and hides tab 2, "01" does the
  // reverse. The emptiness and size tests come first because at() must not be called past the end.
  // The numbers 1 and 2 are positions from the addTab calls above, so inserting a tab earlier
  // shifts them; showEvent relies on the same numbers.
  const QString power = CurRuvUser.UserPower;
  pc_Main->setTabVisible(1, !power.trimmed().isEmpty() && power.at(0) == QLatin1Char('1'));
  pc_Main->setTabVisible(2,
                         power.size() > 1 && !power.trimmed().isEmpty() && power.at(1) == QLatin1Char('1'));
  btn_SubjectGrade->setVisible(SystemParamEnabled(QStringLiteral("UserSetup_SubjectGrade")));

  // Only these editable fields are watched; a new field gets no key or exit checks until it is
  // added here and handled in eventFilter or FieldExit.
  for (QLineEdit* e :
       {edt_Mobile, edt_QQ, edt_WorkingPhone, edt_HomePhone, edt_Mail, edt_OldPwd, edt_NewPwd, edt_ReNewPwd})
    e->installEventFilter(this);
  connect(btn_OK, &QPushButton::clicked, this, &TfrmUserCenter::btn_OKClick);
  connect(btn_ResetHeadIcon, &QPushButton::clicked, this, &TfrmUserCenter::btn_ResetHeadIconClick);
  connect(btn_SubjectGrade, &QPushButton::clicked, this, &TfrmUserCenter::btn_SubjectGradeClick);
  connect(btn_SetMB, &QPushButton::clicked, this, &TfrmUserCenter::btn_SetMBClick);
  connect(sButton1, &QPushButton::clicked, this, &TfrmUserCenter::sButton1Click);
  // Connected after the tabs are in place: adding the first tab already makes it current, and the
  // signal would run pc_MainChange on a half-built dialog.
  connect(pc_Main, &QTabWidget::currentChanged, this, &TfrmUserCenter::pc_MainChange);
  SetPlainTextLabels(this);
}

// Deletes the picture picker while this dialog's own members still exist.
TfrmUserCenter::~TfrmUserCenter() {
  CloseHeadIconForm();
}

void TfrmUserCenter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. Refilling the fields then would throw away what the user has typed and not yet
  // saved.
  if (event->spontaneous()) return;
  pc_Main->setCurrentWidget(tabInfo);
  ShowUserInfo();
  if (pc_Main->isTabVisible(1)) ShowSubjectGrades();
  if (pc_Main->isTabVisible(2)) {
    edt_AuditDept->setText(CurRuvUser.AuditDeptName);
    ShowAuditRange();
  }
}

// Closing may only hide the dialog, so the picker is deleted now; otherwise it would still lie
// over the profile page at the next show.
void TfrmUserCenter::closeEvent(QCloseEvent* event) {
  CloseHeadIconForm();
  QDialog::closeEvent(event);
}

// Keeps the picture twice: the image for display, and the file's bytes for sending. Non-empty
// bytes mark a picture to be sent on save and take precedence over the image; the stored picture
// is therefore set with an empty array.
void TfrmUserCenter::SetHeadPicture(const QImage& image, const QByteArray& fileBytes) {
  HeadPicture = image;
  HeadPictureFile = fileBytes;
  img_Head->setPixmap(QPixmap::fromImage(image));
}

// Drops any unsaved choice and goes back to the picture in CurUserInfo. Without a stored picture
// both members must end up empty, because btn_OKClick takes a non-null HeadPicture with a blank
// stored icon for a new choice.
void TfrmUserCenter::ShowStoredHeadPicture() {
  if (!CurUserInfo.Icon.trimmed().isEmpty()) {
    SetHeadPicture(Base64ToImage(CurUserInfo.Icon), QByteArray());
    return;
  }
  // The default picture is shown only: a save sends a picture only once the user chose one.
  HeadPicture = QImage();
  HeadPictureFile.clear();
  img_Head->setPixmap(QPixmap::fromImage(Base64ToImage(QString())));
}

void TfrmUserCenter::ShowUserInfo() {
  lbl_RealName->setText(CurUserInfo.RealName);
  lbl_PrevLogin->setText(IniOptions ? IniOptions->iPrevLoginTime : QString());
  edt_UserName->setText(CurUserInfo.Name);
  edt_TrueName->setText(CurUserInfo.RealName);
  edt_Dept->setText(CurUserInfo.Department.Name);
  const QString sex = CurUserInfo.UserSex;
  // "1" and "男" count as male, any other non-empty value as female; an empty value marks neither
  // button.
  const bool male = sex == QLatin1String("1") || sex == QStringLiteral("男");
  // An exclusive button group does not let its checked button be unchecked. With exclusivity left
  // on, an empty sex would keep the mark from the previous show.
  rb_Male->setAutoExclusive(false);
  rb_Female->setAutoExclusive(false);
  rb_Male->setChecked(!sex.isEmpty() && male);
  rb_Female->setChecked(!sex.isEmpty() && !male);
  rb_Male->setAutoExclusive(true);
  rb_Female->setAutoExclusive(true);
  edt_IdentityCode->setText(CurUserInfo.IdentityCode);
  edt_Mobile->setText(CurUserInfo.Mobile);
  edt_WorkingPhone->setText(CurUserInfo.WorkingPhone);
  edt_HomePhone->setText(CurUserInfo.HomePhone);
  edt_Mail->setText(CurUserInfo.Mail);
  edt_QQ->setText(CurUserInfo.QQ);
  ShowStoredHeadPicture();
  TAccountInfos accounts;
  QString error;
  // Runs last, when the rest of the page is already filled. A failed or empty query shows no
  // message and leaves title, balance and both pictures as they were; of several accounts the
  // first is shown.
  if (ResApi.QueryUserCashInfo(accounts, error) && !accounts.isEmpty()) {
    const TI_Cash& a = accounts.first();
    lbl_Title->setText(a.Title);
    lbl_Balance->setText(QString::number(a.Balance));
    if (!a.TitleIcon.trimmed().isEmpty())
      img_Title->setPixmap(QPixmap::fromImage(Base64ToImage(a.TitleIcon)));
    if (!a.CurrencyIcon.trimmed().isEmpty())
      img_Currency->setPixmap(QPixmap::fromImage(Base64ToImage(a.CurrencyIcon)));
  }
}

void TfrmUserCenter::ShowSubjectGrades() {
  FillGradeSubjects(lv_SubjectGrade, CurRuvUser.TeacherList);
}

void TfrmUserCenter::ShowAuditRange() {
  FillGradeSubjects(lv_AuditRange, CurRuvUser.AuditInfoList);
}

// Forgets the picker without deleting it, unlike CloseHeadIconForm, so its deletion has to happen
// elsewhere. From then on btn_ResetHeadIconClick can open a new one.
void TfrmUserCenter::homeReFresh() {
  ShowStoredHeadPicture();
  lbl_RealName->setText(CurUserInfo.RealName);
  lbl_PrevLogin->setText(IniOptions ? IniOptions->iPrevLoginTime : QString());
  ChildForm.clear();
}

// ---- Field checks -------------------------------------------------------------------------------

bool TfrmUserCenter::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (!edit) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Pairs each numeric field with whether it takes "-" and with its message. The mail and
    // password fields are not listed, so their keys pass unchecked.
    const std::tuple<QLineEdit*, bool, const QString*> filters[] = {
        {edt_Mobile, false, &kMobileDigits},
        {edt_QQ, false, &kQQDigits},
        {edt_WorkingPhone, true, &kWorkPhoneChars},
        {edt_HomePhone, true, &kHomePhoneChars}};
    for (const auto& [e, dash, message] : filters)
      if (edit == e && !KeyAllowed(k, dash)) {
        MsgInfo(*message);
        // Returning true swallows the key, so the refused character never reaches the field.
        return true;
      }
  } else if (event->type() == QEvent::FocusOut) {
    // A box taking the focus is not the user leaving the field.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // FieldExit opens boxes and sets the focus, which raises further FocusOut events; without the
    // checking_ test it would be entered again from inside itself.
    if (!checking_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      FieldExit(edit);
  } else if (event->type() == QEvent::MouseButtonPress && edit == edt_ReNewPwd) {
    // A click into the repeat field clears its old complaint before the user types again; the next
    // exit check sets it anew if the passwords still differ.
    lbl_ReNewPwdErr->clear();
  }
  return QDialog::eventFilter(watched, event);
}

// Runs the check for the one field being left. Profile fields show a box and take the focus back,
// while password fields only write to their red label and let the focus go. An empty profile field
// passes here, so the user can move on; btn_OKClick refuses it if it is required.
void TfrmUserCenter::FieldExit(QLineEdit* edit) {
  checking_ = true;
  const int n = edit->text().size();
  if (edit == edt_Mobile && n != 11 && n != 0) {
    MsgInfo(kMobileLength);
    edit->setFocus();
  } else if (edit == edt_Mail && !edit->text().isEmpty() && !IsValidEmail(edit->text().trimmed())) {
    MsgInfo(kMailFormatExit);
    edit->setFocus();
  } else if (edit == edt_QQ && n < 5 && n != 0) {
    MsgInfo(kQQLength);
    edit->setFocus();
  } else if (edit == edt_OldPwd) {
    OldPasswordRight();
  } else if (edit == edt_NewPwd) {
    // Five characters are too short and six are enough. The length is tested before the comparison
    // with the old password, so a short repeat of the old one is reported as too short.
    if (edt_NewPwd->text().size() <= 5)
      lbl_NewPwdErr->setText(kPasswordTooShort);
    else if (edt_NewPwd->text() == edt_OldPwd->text())
      lbl_NewPwdErr->setText(kPasswordSameExit);
    else
      lbl_NewPwdErr->clear();
  } else if (edit == edt_ReNewPwd) {
    if (edt_ReNewPwd->text() != edt_NewPwd->text())
      lbl_ReNewPwdErr->setText(kPasswordsDiffer);
    else
      lbl_ReNewPwdErr->clear();
  }
  // Every branch must reach this line: an early return above would leave the flag set and switch
  // off the exit checks.
  checking_ = false;
}

void TfrmUserCenter::keyPressEvent(QKeyEvent* event) {
  // Enter moves to the next field instead of closing the window.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Passed on to QDialog, Enter would click the default button, and push buttons in a dialog are
    // candidates for that role by default.
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- Profile ------------------------------------------------------------------------------------

void TfrmUserCenter::btn_OKClick() {
  // Done resets the flag in its destructor, so each return below, refusals included, switches the
  // exit checks back on. While it is set, moving the focus to a refused field does not bring up a
  // second box.
  checking_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{checking_};
  auto refuse = [](const QString& text, QLineEdit* edit) {
    MsgInfo(text);
    edit->setFocus();
  };
  const int mobile = edt_Mobile->text().size();
  const int qq = edt_QQ->text().size();
  if (edt_WorkingPhone->text().size() > 12) return refuse(kWorkPhoneTooLong, edt_WorkingPhone);
  // Blank is tested before length, so an empty number gets its own message rather than the one
  // about eleven digits. Mail and QQ follow the same order.
  if (edt_Mobile->text().trimmed().isEmpty()) return refuse(kMobileEmpty, edt_Mobile);
  if (mobile != 11 && mobile != 0) return refuse(kMobileLength, edt_Mobile);
  if (edt_Mail->text().trimmed().isEmpty()) return refuse(kMailEmpty, edt_Mail);
  if (!edt_Mail->text().isEmpty() && !IsValidEmail(edt_Mail->text().trimmed()))
    return refuse(kMailFormat, edt_Mail);
  if (edt_QQ->text().trimmed().isEmpty()) return refuse(kQQEmpty, edt_QQ);
  if (qq < 5 && qq != 0) return refuse(kQQLength, edt_QQ);
  if (!MsgBoxOkCancel(kAskUpdate, kMsgCaption)) return;

  // Works on a copy: members the form does not show go to the server unchanged, and a cancelled or
  // failed save leaves CurUserInfo as it was.
  TUserInfo u = CurUserInfo;
  u.RealName = edt_TrueName->text().trimmed();
  u.IdentityCode = edt_IdentityCode->text().trimmed();
  u.Mobile = edt_Mobile->text().trimmed();
  u.WorkingPhone = edt_WorkingPhone->text().trimmed();
  u.HomePhone = edt_HomePhone->text().trimmed();
  u.Mail = edt_Mail->text().trimmed();
  u.QQ = edt_QQ->text().trimmed();
  // Written as "1" or "2", whatever form was read; with neither button marked an empty value is
  // sent.
  u.UserSex = rb_Male->isChecked()     ? QStringLiteral("1")
              : rb_Female->isChecked() ? QStringLiteral("2")
                                       : QString();
  // Chosen file bytes come first and are encoded as they are. A picture held only as an image is
  // sent when the user has none stored yet. In the remaining cases u.Icon keeps the value copied
  // from CurUserInfo.
  if (!HeadPictureFile.isEmpty())
    u.Icon = ImageToBase64(HeadPictureFile);
  else if (!HeadPicture.isNull() && CurUserInfo.Icon.trimmed().isEmpty())
    u.Icon = ImageToBase64(HeadPicture);
  // Success is this exact text; any other answer, an empty one included, counts as a failure.
  if (ResApi.UpdateUserInfo(u) != QStringLiteral("成功")) {
    MsgBoxInfo(kUpdateFailed, kProfileCaption);
    return;
  }
  // Has to precede the lines below, which read the new picture, name and mail from CurUserInfo.
  CurUserInfo = u;
  if (frmMain) frmMain->img_tx->setPixmap(QPixmap::fromImage(Base64ToImage(CurUserInfo.Icon)));
  DataCache->DC_UpateLoginList(CurUserInfo.Name, CurUserInfo.Icon);
  edt_Mail->setText(CurUserInfo.Mail);
  MsgBoxInfo(kUpdated, kProfileCaption);
}

void TfrmUserCenter::btn_ResetHeadIconClick() {
  // One picker at a time: a second click while it is open does nothing.
  if (ChildForm) return;
  ChildForm = new TResetHeadIconForm(this, tabInfo);
  // The picker covers the whole profile page as a child widget, and raise() puts it above the
  // fields that share the page.
  ChildForm->setGeometry(tabInfo->rect());
  ChildForm->show();
  ChildForm->raise();
}

void TfrmUserCenter::CloseHeadIconForm() {
  if (!ChildForm) return;
  // The member is cleared before the delete, so code that runs during the form's destruction finds
  // no picker and a nested call returns at once. The local pointer keeps the form reachable for
  // the delete.
  TResetHeadIconForm* form = ChildForm;
  ChildForm.clear();
  delete form;
}

// Each change of tab closes the picker, since it lies over the profile page only.
void TfrmUserCenter::pc_MainChange() {
  CloseHeadIconForm();
  // A picture chosen but not saved is dropped.
  ShowStoredHeadPicture();
  if (pc_Main->currentWidget() == tabSecurity) sTabSheet4Show();
}

// ---- Grades and subjects ------------------------------------------------------------------------

void TfrmUserCenter::btn_SubjectGradeClick() {
  if (!frmPreSelectSubjectGrade) frmPreSelectSubjectGrade = new TfrmPreSelectSubjectGrade(this);
  TfrmPreSelectSubjectGrade* picker = frmPreSelectSubjectGrade;
  picker->setWindowTitle(QStringLiteral("授课年级学科设置"));
  picker->lvSubjectGrade->clear();
  // Rows are cloned in both directions because a tree item belongs to one tree; the picker thus
  // edits copies, and a cancel leaves this list untouched.
  for (int i = 0; i < lv_SubjectGrade->topLevelItemCount(); ++i)
    picker->lvSubjectGrade->addTopLevelItem(lv_SubjectGrade->topLevelItem(i)->clone());
  // exec() runs its own event loop, in which the picker may be destroyed. The QPointer is tested
  // again because the plain pointer picker would not show that.
  if (picker->exec() == 1 && frmPreSelectSubjectGrade) {
    lv_SubjectGrade->clear();
    for (int i = 0; i < picker->lvSubjectGrade->topLevelItemCount(); ++i)
      lv_SubjectGrade->addTopLevelItem(picker->lvSubjectGrade->topLevelItem(i)->clone());
    // The reload follows only a successful save; showEvent fills the list from
    // CurRuvUser.TeacherList the next time.
    if (SaveSubjectGrades()) DownloadTeacherInfoList(CurRuvUser.UserID, CurRuvUser.TeacherList, true);
  }
  delete frmPreSelectSubjectGrade.data();
  frmPreSelectSubjectGrade.clear();
}

// Sends the whole list as it stands, not the differences, with the current user's ID in each row.
// An empty list is refused before the server is called, so the last entry cannot be removed this
// way.
bool TfrmUserCenter::SaveSubjectGrades() {
  if (lv_SubjectGrade->topLevelItemCount() == 0) {
    MsgInfo(kNoSubjectGrade);
    return false;
  }
  lTeacherInfo rows;
  for (int i = 0; i < lv_SubjectGrade->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lv_SubjectGrade->topLevelItem(i);
    rTeacherInfo t;
    t.TeacherID = CurUserInfo.ID;
    t.SubjectID = item->text(1).toLongLong();
    t.GradeID = item->text(2).toLongLong();
    rows.append(t);
  }
  QString error;
  const bool ok = RuvApi.UpdateTeacherInfo(rows, error);
  if (!ok) MsgError(kSubjectGradeFailed);
  return ok;
}

// ---- Security -----------------------------------------------------------------------------------

void TfrmUserCenter::btn_SetMBClick() {
  TUserQuestion questions;
  QString error;
  // Exactly three stored questions are required, because the old ones have to be verified before
  // they can be changed; a failed query gives the same message as a different count.
  if (!ResApi.GetUserQuestion(CurLoginInfo.UserName, questions, error) || questions.size() != 3) {
    MsgBoxInfo(kNoQuestions, kMsgCaption);
    return;
  }
  // The form pointer is tested after the question box, whose event loop could have let another
  // form open in the meantime.
  if (!MsgBoxOkCancel(kAskChangeQuestions, kMsgCaption) || UserQuestionForm) return;
  UserQuestionForm = new TUserQuestionForm(this);
  // The questions must be in the form before its verify page is opened.
  UserQuestionForm->inUserQuestion = questions;
  UserQuestionForm->OpenPage(TUserQuestionForm::kVerifyPage);
  UserQuestionForm->exec();
  delete UserQuestionForm.data();
  UserQuestionForm.clear();
}

void TfrmUserCenter::sTabSheet4Show() {
  // Under single sign-on the group is disabled and its title changed, so the password cannot be
  // altered from here.
  grp_Password->setEnabled(!SingleSignOn);
  grp_Password->setTitle(SingleSignOn ? kPasswordGroupSso : kPasswordGroup);
  // The page is chosen to change the password: the keyboard goes to the old one, not to the tabs.
  if (!SingleSignOn) edt_OldPwd->setFocus();
}

// Compares enciphered texts in memory without asking the server, which relies on EncryptStr giving
// the same result for the same input. Besides answering, it sets or clears the error label and, on
// a match, unlocks the repeat field; FieldExit calls it for these effects alone.
bool TfrmUserCenter::OldPasswordRight() {
  if (EncryptStr(edt_OldPwd->text()) != CurUserInfo.Password) {
    lbl_OldPwdErr->setText(kOldPasswordWrong);
    return false;
  }
  lbl_OldPwdErr->clear();
  edt_ReNewPwd->setEnabled(true);
  return true;
}

void TfrmUserCenter::sButton1Click() {
  // The setFocus calls below can raise FocusOut on a password field; with the flag set, FieldExit
  // does not replace the message just written. Done resets it on every return.
  checking_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{checking_};
  if (!OldPasswordRight()) {
    edt_OldPwd->setFocus();
    return;
  }
  lbl_OldPwdErr->clear();
  edt_NewPwd->setEnabled(true);
  edt_ReNewPwd->setEnabled(true);
  if (edt_NewPwd->text().size() <= 5) {
    lbl_NewPwdErr->setText(kPasswordTooShort);
    edt_NewPwd->setFocus();
    return;
  }
  // Both new fields are emptied, since a repeat of the rejected password is of no use for the next
  // try.
  if (edt_NewPwd->text() == edt_OldPwd->text()) {
    lbl_NewPwdErr->setText(kPasswordSame);
    edt_NewPwd->clear();
    edt_ReNewPwd->clear();
    edt_NewPwd->setFocus();
    return;
  }
  if (edt_ReNewPwd->text() != edt_NewPwd->text()) {
    lbl_ReNewPwdErr->setText(kPasswordsDiffer);
    edt_ReNewPwd->setFocus();
    return;
  }
  rUser user;
  user.UserName = CurRuvUser.UserName;
  user.Password = EncryptStr(edt_NewPwd->text());
  QString error;
  // The server comes first: if it refuses, the password in memory stays the old one and the
  // old-password check still agrees with it.
  if (!RuvApi.RevertPwd(user, error)) {
    MsgInfo(kPasswordChangeFailed + error);
    return;
  }
  // Later old-password checks compare with this value, and a profile save copies it along with the
  // rest of CurUserInfo.
  CurUserInfo.Password = user.Password;
  // A remembered account keeps signing in by itself only when its stored password follows.
  DataCache->DC_UpdateLoginPassword(CurUserInfo.Name, user.Password);
  MsgInfo(kPasswordChanged);
  edt_OldPwd->clear();
  edt_NewPwd->clear();
  edt_ReNewPwd->clear();
}
