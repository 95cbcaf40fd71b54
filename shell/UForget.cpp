/*
 * Runs the dialog that resets a forgotten password through three security questions.
 * ShowForgetPassword stores the account in CurLoginInfo, and both the loading of the questions and
 * the OK button read it from there. Boxes are checked as the user leaves them and again on OK,
 * which then has the answers checked and, if they are right, asks for the reset. The dialog object
 * is kept between showings, so closing it empties what was typed.
 */
#include "UForget.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "CommonIntf_Ruv.h"
#include "QuorinCryptUit.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"
#include "uFieldKeys.h"
#include "uShowText.h"

using namespace UForget;

// The one dialog, made on first use. The QPointer turns null if the dialog is deleted, and the
// next request then builds a new one.
QPointer<TFormForget> FormForget;

namespace {
QLineEdit* Edit(QWidget* parent, const QString& name, bool password = false, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (password) SetPasswordMask(e, QLatin1Char('*'));
  e->setReadOnly(readOnly);
  return e;
}
QLabel* Hint(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setStyleSheet(QStringLiteral("color: red;"));
  return l;
}
}  // namespace

TFormForget::TFormForget(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormForget"));
  setWindowTitle(kCaption);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lbledt_q1 = Edit(this, QStringLiteral("lbledt_q1"), false, true);
  lbledt_q2 = Edit(this, QStringLiteral("lbledt_q2"), false, true);
  lbledt_q3 = Edit(this, QStringLiteral("lbledt_q3"), false, true);
  lbledt_a1 = Edit(this, QStringLiteral("lbledt_a1"));
  lbledt_a2 = Edit(this, QStringLiteral("lbledt_a2"));
  lbledt_a3 = Edit(this, QStringLiteral("lbledt_a3"));
  lbledt_newpwd = Edit(this, QStringLiteral("lbledt_newpwd"), true);
  lbledt_newpwd2 = Edit(this, QStringLiteral("lbledt_newpwd2"), true);
  sLabel1 = Hint(this, QStringLiteral("sLabel1"));
  sLabel2 = Hint(this, QStringLiteral("sLabel2"));
  sLabel3 = Hint(this, QStringLiteral("sLabel3"));
  sLabel4 = Hint(this, QStringLiteral("sLabel4"));
  sLabel5 = Hint(this, QStringLiteral("sLabel5"));
  // Each entry is one line of the grid; a null hint leaves the third column empty, as for the
  // questions, which are not checked.
  struct TRow {
    const char* label;
    QLineEdit* edit;
    QLabel* hint;
  };
  const TRow rows[] = {{"问题1", lbledt_q1, nullptr},        {"* 回答1", lbledt_a1, sLabel1},
                       {"问题2", lbledt_q2, nullptr},        {"* 回答2", lbledt_a2, sLabel2},
                       {"问题3", lbledt_q3, nullptr},        {"* 回答3", lbledt_a3, sLabel3},
                       {"* 新密码", lbledt_newpwd, sLabel4}, {"* 重复新密码", lbledt_newpwd2, sLabel5}};
  int r = 0;
  for (const TRow& row : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0);
    grid->addWidget(row.edit, r, 1);
    if (row.hint) grid->addWidget(row.hint, r, 2);
    ++r;
  }
  layout->addLayout(grid);
  // The boxes keep their width and the hints have their room from the start, so a red hint that
  // appears moves nothing; the longest question of the catalogue fits its box.
  const int boxWidth = TextRoom(
      lbledt_q1, {QStringLiteral("您的第一个宠物叫什么？"), QStringLiteral("您最喜欢的一本书是什么？")});
  for (QLineEdit* e :
       {lbledt_q1, lbledt_q2, lbledt_q3, lbledt_a1, lbledt_a2, lbledt_a3, lbledt_newpwd, lbledt_newpwd2})
    e->setFixedWidth(qMax(boxWidth, 200));
  // Measured over the texts CheckBox can show. A new hint text belongs in this list too, or it may
  // not fit the fixed width.
  const int hintWidth = TextRoom(sLabel1, {kNeedAnswer, kNeedPassword, kShortPassword, kPasswordsDiffer});
  for (QLabel* l : {sLabel1, sLabel2, sLabel3, sLabel4, sLabel5}) l->setFixedWidth(hintWidth);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* buttons = new QHBoxLayout;
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_cancle = new QPushButton(QStringLiteral("取消"), this);
  btn_cancle->setObjectName(QStringLiteral("btn_cancle"));
  for (QPushButton* b : {btn_ok, btn_cancle}) {
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // whichever has the focus.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  // Enter anywhere in the boxes asks for the reset, as "确定" does.
  fieldkeys::KeepFieldKeys(this, btn_ok);
  layout->addLayout(buttons);
  // The questions are only read (a click still selects their text): the keyboard goes from answer
  // to answer and on to the new password, in the order of the rows on screen.
  for (QLineEdit* e : {lbledt_q1, lbledt_q2, lbledt_q3}) e->setFocusPolicy(Qt::ClickFocus);
  QWidget* const order[] = {lbledt_a1,      lbledt_a2, lbledt_a3, lbledt_newpwd,
                            lbledt_newpwd2, btn_ok,    btn_cancle};
  // setTabOrder links one pair at a time, so the pairs are set from first to last to form a single
  // chain.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  for (QLineEdit* e : {lbledt_a1, lbledt_a2, lbledt_a3, lbledt_newpwd, lbledt_newpwd2})
    e->installEventFilter(this);
  connect(btn_ok, &QPushButton::clicked, this, &TFormForget::btn_okClick);
  connect(btn_cancle, &QPushButton::clicked, this, &QDialog::reject);
  SetPlainTextLabels(this);
}

// Succeeds only with exactly three questions, since the form and the OK step use indexes 0 to 2.
// UserQuest and the boxes change only after both checks, so a failure leaves them as they were.
bool TFormForget::CheckQuestion() {
  TUserQuestion questions;
  QString reason;
  if (!ResApi.GetUserQuestion(CurLoginInfo.UserName, questions, reason)) return false;
  if (questions.size() != 3) {
    MsgInfo(kNoQuestions);
    return false;
  }
  UserQuest = questions;
  lbledt_q1->setText(UserQuest[0].Question);
  lbledt_q2->setText(UserQuest[1].Question);
  lbledt_q3->setText(UserQuest[2].Question);
  return true;
}

// Blank is judged on trimmed text, but length and equality on the text as typed: six spaces count
// as empty, while "ab cd " has six characters and passes. A box that passes gets an empty hint,
// which removes an earlier complaint.
bool TFormForget::CheckBox(QLineEdit* edit) {
  QLabel* hint = nullptr;
  QString text;
  if (edit == lbledt_a1 || edit == lbledt_a2 || edit == lbledt_a3) {
    hint = edit == lbledt_a1 ? sLabel1 : edit == lbledt_a2 ? sLabel2 : sLabel3;
    if (edit->text().trimmed().isEmpty()) text = kNeedAnswer;
  } else if (edit == lbledt_newpwd) {
    hint = sLabel4;
    if (edit->text().trimmed().isEmpty())
      text = kNeedPassword;
    else if (edit->text().size() < 6)
      text = kShortPassword;
  } else if (edit == lbledt_newpwd2) {
    hint = sLabel5;
    if (edit->text().trimmed().isEmpty())
      text = kNeedPassword;
    else if (edit->text() != lbledt_newpwd->text())
      text = kPasswordsDiffer;
  }
  if (hint) hint->setText(text);
  return text.isEmpty();
}

// Switching to another window or opening a popup such as the context menu also takes the focus
// away, but the user has not finished with the box, so no check is made. The cast to QLineEdit
// holds because the constructor installs this filter on line edits only. The event is passed on,
// as the box must still handle it.
bool TFormForget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      CheckBox(static_cast<QLineEdit*>(watched));
  }
  return QDialog::eventFilter(watched, event);
}

// Stops at the first box that fails, so hints further down are not refreshed until those above
// pass. Checking again here also catches a new password changed after its repetition was checked.
void TFormForget::btn_okClick() {
  for (QLineEdit* e : {lbledt_a1, lbledt_a2, lbledt_a3, lbledt_newpwd, lbledt_newpwd2})
    if (!CheckBox(e)) return;
  if (UserQuest.size() != 3) return;
  QString reason;
  // Wrong answers leave the dialog open with its text in place for another try.
  if (!ResApi.CheckQuestion(UserQuest[0].ID, UserQuest[1].ID, UserQuest[2].ID, lbledt_q1->text(),
                            lbledt_q2->text(), lbledt_q3->text(), lbledt_a1->text(), lbledt_a2->text(),
                            lbledt_a3->text(), CurLoginInfo.UserName, reason)) {
    MsgInfo(kWrongAnswers);
    return;
  }
  // Reached only once the answers were accepted. The password is handed over as EncryptStr returns
  // it, not as typed.
  rUser user;
  user.UserName = CurLoginInfo.UserName;
  user.Password = EncryptStr(lbledt_newpwd->text());
  if (!RuvApi.RevertPwd_NoAuthr(user, reason)) {
    MsgInfo(kResetFailed + reason);
    return;
  }
  MsgInfo(kResetDone);
  accept();
}

// A spontaneous show comes from the window system, for example on restoring a minimised window,
// and must not move the cursor away from the box in use.
void TFormForget::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing starts where the user types first: the answer to the first question.
  if (!event->spontaneous()) lbledt_a1->setFocus(Qt::OtherFocusReason);
}

// OK, Cancel and the title bar's close box all end here, so the answers and passwords are cleared
// whichever way the dialog closes. The questions stay until CheckQuestion replaces them.
void TFormForget::done(int r) {
  for (QLineEdit* e : {lbledt_a1, lbledt_a2, lbledt_a3, lbledt_newpwd, lbledt_newpwd2}) e->clear();
  for (QLabel* l : {sLabel1, sLabel2, sLabel3, sLabel4, sLabel5}) l->clear();
  QDialog::done(r);
}

bool ShowForgetPassword(const QString& account) {
  // Must be set before CheckQuestion, which loads the questions of this name.
  CurLoginInfo.UserName = account;
  if (!FormForget) FormForget = new TFormForget;
  if (!FormForget->CheckQuestion()) return false;
  AttachToOpener(FormForget);
  return FormForget->exec() == QDialog::Accepted;
}
