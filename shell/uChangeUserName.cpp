/*
 * Makes the user replace the present user name with a new one. The input filter limits what can be
 * typed, LocalCheck judges the form of the name, and RuvApi is then asked whether it is taken
 * before it is told to change it. After a success both CurLoginInfo and CurUserInfo carry the new
 * name. isChange tells done() whether to accept the dialog or to reject it and call
 * ShellTerminate.
 */
#include "uChangeUserName.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uFieldFilter.h"
#include "uFieldKeys.h"
#include "uShellGlobals.h"
#include "uShowText.h"

using namespace uChangeUserName;

TfrmChangeUserName::TfrmChangeUserName(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmChangeUserName"));
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(kIntro, this);
  auto* rule = new QLabel(kRule, this);
  rule->setWordWrap(true);
  layout->addWidget(intro);
  layout->addWidget(rule);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("原用户名："), this), 0, 0);
  lbl_OldUserName = new QLabel(this);
  lbl_OldUserName->setObjectName(QStringLiteral("lbl_OldUserName"));
  grid->addWidget(lbl_OldUserName, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("新用户名："), this), 1, 0);
  edt_NewUserName = new QLineEdit(this);
  edt_NewUserName->setObjectName(QStringLiteral("edt_NewUserName"));
  // The upper limit of 30 promised in kRule is kept here alone; LocalCheck tests just the lower
  // one.
  edt_NewUserName->setMaxLength(30);
  grid->addWidget(edt_NewUserName, 1, 1);
  layout->addLayout(grid);
  sButton1 = new QPushButton(kCaption, this);
  sButton1->setObjectName(QStringLiteral("sButton1"));
  // Enter is tied to the button through KeepFieldKeys below, not through Qt's auto-default.
  sButton1->setAutoDefault(false);
  // The new name typed, Enter changes it: the box takes Enter (its filter lets it through) for that.
  fieldkeys::KeepFieldKeys(this, sButton1);
  layout->addWidget(sButton1, 0, Qt::AlignRight);
  // Capital letters and every other sign are dropped without a word.
  new TFieldFilter(
      edt_NewUserName,
      [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
               c == QLatin1Char('-') || c == QLatin1Char('@');
      },
      QString());
  connect(sButton1, &QPushButton::clicked, this, &TfrmChangeUserName::sButton1Click);
  SetPlainTextLabels(this);
}

void TfrmChangeUserName::showEvent(QShowEvent* event) {
  // Cleared at every showing, so an earlier success cannot make done() accept a later, unfinished
  // round.
  isChange = false;
  lbl_OldUserName->setText(CurUserInfo.Name);
  QDialog::showEvent(event);
}

// Needs no dialog and no server. The first rule broken decides the message, and the length is
// measured before the costlier pattern and identity checks.
QString TfrmChangeUserName::LocalCheck(const QString& newName, const QString& oldName) {
  if (newName.isEmpty()) return kNeedName;
  if (newName.size() < 6) return kTooShort;
  if (newName == oldName) return kSameName;
  // Refuses whatever reads as a number, not just plain digits: 123456, -12345 and 1234e5 all
  // match, while 12345a does not.
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  if (number.match(newName).hasMatch()) return kNumeric;
  QString problem;
  CheckIdCardNumber(newName, problem);
  // Read the other way round from usual: no problem found means that the name is an identity
  // number, and so it is refused.
  if (problem.isEmpty()) return kIdCard;
  return QString();
}

void TfrmChangeUserName::sButton1Click() {
  const QString name = edt_NewUserName->text().trimmed();
  const QString local = LocalCheck(name, CurUserInfo.Name);
  if (!local.isEmpty()) {
    MsgInfo(local);
    edt_NewUserName->setFocus();
    return;
  }
  rUserIDList user;
  user.UserID = CurUserInfo.ID;
  user.UserName = name;
  // Starts as taken and is set so again when the check fails. UpdateUserName is reached solely
  // after a successful check that reported the name as free.
  bool exists = true;
  QString reason;
  if (!RuvApi.CheckUserName(user, exists, reason)) {
    MsgError(kCheckFailed);
    exists = true;
  }
  if (exists) {
    MsgInfo(kTaken);
    edt_NewUserName->setFocus();
    return;
  }
  // A failure here leaves the dialog open with the name still in the box, so the user can try
  // again.
  if (!RuvApi.UpdateUserName(user, reason)) {
    MsgError(kChangeFailed + reason);
    return;
  }
  // Set before accept(), since done() goes by this flag.
  isChange = true;
  CurLoginInfo.UserName = name;
  CurUserInfo.Name = name;
  MsgInfo(kChanged + name);
  accept();
}

// The result code passed in is ignored; isChange alone decides. The close box also arrives here by
// way of reject().
void TfrmChangeUserName::done(int) {
  if (isChange) {
    QDialog::done(QDialog::Accepted);
    return;
  }
  // An account still named by an identity number may not go on.
  QDialog::done(QDialog::Rejected);
  if (ShellTerminate) ShellTerminate();
}

// Without this, QDialog would turn Escape into reject() and so into the end of the program.
void TfrmChangeUserName::keyPressEvent(QKeyEvent* event) {
  // Leaving the name unchanged ends the program: Escape, a slip of the hand, does nothing; only the
  // title bar's close box leaves.
  if (event->key() == Qt::Key_Escape) return event->accept();
  QDialog::keyPressEvent(event);
}
