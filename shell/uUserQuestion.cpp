/*
 * Runs the change of a user's three security questions as a stack of three pages inside one
 * dialog. The opener fills inUserQuestion and may pick the starting page before showing it;
 * showEvent then loads what that page needs. The server checks the old answers, the choose page
 * collects new questions and answers, and the confirm page has the answers typed again. The choose
 * page's widgets hold the pending choice until the end, and saving reads it from there. The dialog
 * ends with accept only after the server has stored the new set.
 */
#include "uUserQuestion.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "UApiIntf.h"
#include "UnitFunctionsUi.h"
#include "uShowText.h"

QPointer<TUserQuestionForm> UserQuestionForm;

using namespace uUserQuestion;

namespace {

QPushButton* Button(QWidget* parent, const QString& caption, const QString& name) {
  auto* b = new QPushButton(caption, parent);
  // The object name is what findChild and style sheet selectors go by.
  b->setObjectName(name);
  return b;
}

QLineEdit* Edit(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// Narrow literals that are read back with fromUtf8, so the compiler must store them as UTF-8.
const char* const kNumbers[] = {"一", "二", "三"};

}  // namespace

TUserQuestionForm::TUserQuestionForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UserQuestionForm"));
  setWindowTitle(QStringLiteral("密保"));
  setFixedSize(511, 302);
  auto* column = new QVBoxLayout(this);
  pages = new QStackedWidget(this);
  column->addWidget(pages);

  auto* verify = new QWidget(pages);
  auto* vg = new QGridLayout(verify);
  vg->addWidget(new QLabel(QStringLiteral("修改密保问题关系到您的账号安全，请您验证密保"), verify), 0, 0, 1,
                3);
  // Question i sits in row 1 + 2i and its answer in the row below; the last pair takes rows 5 and
  // 6, which puts the buttons in row 7.
  for (int i = 0; i < 3; ++i) {
    vg->addWidget(new QLabel(QStringLiteral("问题%1：").arg(QString::fromUtf8(kNumbers[i])), verify),
                  1 + 2 * i, 0);
    lbl_q[i] = new QLabel(verify);
    lbl_q[i]->setObjectName(QStringLiteral("lbl_q%1").arg(i + 1));
    vg->addWidget(lbl_q[i], 1 + 2 * i, 1, 1, 2);
    vg->addWidget(new QLabel(QStringLiteral("答案："), verify), 2 + 2 * i, 0);
    edt_a[i] = Edit(verify, QStringLiteral("edt_a%1").arg(i + 1));
    vg->addWidget(edt_a[i], 2 + 2 * i, 1, 1, 2);
  }
  btn_OK = Button(verify, QStringLiteral("验证"), QStringLiteral("btn_OK"));
  btn_Cancel = Button(verify, QStringLiteral("取消"), QStringLiteral("btn_Cancel"));
  vg->addWidget(btn_OK, 7, 1);
  vg->addWidget(btn_Cancel, 7, 2);
  pages->addWidget(verify);

  auto* choose = new QWidget(pages);
  auto* cg = new QGridLayout(choose);
  auto* hint = new QLabel(
      QStringLiteral("为了避免遗忘，请您填写真实信息，这将帮助您以后通过回答问题快速找回密码"), choose);
  hint->setWordWrap(true);
  cg->addWidget(hint, 0, 0, 1, 3);
  for (int i = 0; i < 3; ++i) {
    cg->addWidget(new QLabel(QStringLiteral("问题%1：").arg(QString::fromUtf8(kNumbers[i])), choose),
                  1 + 2 * i, 0);
    cbb_choose_q[i] = new QComboBox(choose);
    cbb_choose_q[i]->setObjectName(QStringLiteral("cbb_choose_q%1").arg(i + 1));
    cg->addWidget(cbb_choose_q[i], 1 + 2 * i, 1, 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("答案%1：").arg(QString::fromUtf8(kNumbers[i])), choose),
                  2 + 2 * i, 0);
    edt_choose_a[i] = Edit(choose, QStringLiteral("edt_choose_a%1").arg(i + 1));
    cg->addWidget(edt_choose_a[i], 2 + 2 * i, 1, 1, 2);
    // currentIndexChanged also fires when code changes the index, so filling the boxes has to be
    // masked with filling_.
    connect(cbb_choose_q[i], &QComboBox::currentIndexChanged, this, [this, i] { ChoiceChanged(i); });
  }
  btn_next = Button(choose, QStringLiteral("下一步"), QStringLiteral("btn_next"));
  btn_cance = Button(choose, QStringLiteral("取消"), QStringLiteral("btn_cance"));
  cg->addWidget(btn_next, 7, 1);
  cg->addWidget(btn_cance, 7, 2);
  pages->addWidget(choose);

  auto* confirm = new QWidget(pages);
  auto* fg = new QGridLayout(confirm);
  // This page has no heading row, so the pairs start at row 0, end at row 5, and the buttons
  // follow in row 6.
  for (int i = 0; i < 3; ++i) {
    lbl_SetA_Q[i] = new QLabel(confirm);
    lbl_SetA_Q[i]->setObjectName(QStringLiteral("lbl_SetA_Q%1").arg(i + 1));
    fg->addWidget(lbl_SetA_Q[i], 2 * i, 0, 1, 3);
    fg->addWidget(new QLabel(QStringLiteral("答案："), confirm), 2 * i + 1, 0);
    edt_SetA_A[i] = Edit(confirm, QStringLiteral("edt_SetA_A%1").arg(i + 1));
    fg->addWidget(edt_SetA_A[i], 2 * i + 1, 1);
    lbl_SetA_Err[i] = new QLabel(confirm);
    lbl_SetA_Err[i]->setObjectName(QStringLiteral("lbl_SetA_Err%1").arg(i + 1));
    lbl_SetA_Err[i]->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    fg->addWidget(lbl_SetA_Err[i], 2 * i + 1, 2);
    connect(edt_SetA_A[i], &QLineEdit::textChanged, this, [this, i] { ConfirmChanged(i); });
  }
  btn_SetA_Prev = Button(confirm, QStringLiteral("上一步"), QStringLiteral("btn_SetA_Prev"));
  btn_SetA_Next = Button(confirm, QStringLiteral("下一步"), QStringLiteral("btn_SetA_Next"));
  fg->addWidget(btn_SetA_Prev, 6, 1);
  fg->addWidget(btn_SetA_Next, 6, 2);
  pages->addWidget(confirm);

  connect(btn_OK, &QPushButton::clicked, this, &TUserQuestionForm::btn_OKClick);
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_cance, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_next, &QPushButton::clicked, this, &TUserQuestionForm::btn_nextClick);
  connect(btn_SetA_Next, &QPushButton::clicked, this, &TUserQuestionForm::btn_SetA_NextClick);
  connect(btn_SetA_Prev, &QPushButton::clicked, this, &TUserQuestionForm::btn_SetA_PrevClick);
  SetPlainTextLabels(this);
}

TUserQuestionForm::~TUserQuestionForm() {
  // Clears the global only if it points at this dialog, so destroying another instance leaves it
  // alone.
  if (UserQuestionForm == this) UserQuestionForm.clear();
}

// The enum value is used directly as the stack index, so it must match the order in which the
// constructor adds the pages. Only the page and the title change here; callers load the page's
// data themselves.
void TUserQuestionForm::OpenPage(TPage page) {
  pages->setCurrentIndex(page);
  setWindowTitle(page == kVerifyPage   ? kVerifyCaption
                 : page == kChoosePage ? kChooseCaption
                                       : kConfirmCaption);
}

void TUserQuestionForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example after minimising. Refilling then
  // would throw away the questions already chosen.
  if (event->spontaneous()) return;
  if (pages->currentIndex() == kVerifyPage) ShowQuestions();
  if (pages->currentIndex() == kChoosePage) FillQuestionChoices();
}

void TUserQuestionForm::ShowQuestions() {
  // With fewer than three stored questions the remaining labels go blank instead of reading past
  // the list.
  for (int i = 0; i < 3; ++i)
    lbl_q[i]->setText(i < inUserQuestion.size() ? inUserQuestion[i].Question : QString());
}

void TUserQuestionForm::FillQuestionChoices() {
  TUserQuestion all;
  QString error;
  // Nothing has been cleared yet, so after a failed query the boxes keep what they had.
  if (!ResApi.QueryAllQuestion(all, error)) return;
  // Adding the first item to an empty box selects it. Without this flag the second box would
  // briefly hold the same question as the first, and ChoiceChanged would report a duplicate.
  filling_ = true;
  for (int i = 0; i < 3; ++i) {
    cbb_choose_q[i]->clear();
    for (const UserQuestion& q : all) cbb_choose_q[i]->addItem(q.Question, q.ID);
    // Starts the boxes on different questions: first, second and third. If the server offers only
    // two, the third box stays at -1 and btn_nextClick refuses to go on.
    cbb_choose_q[i]->setCurrentIndex(i < all.size() ? i : -1);
  }
  filling_ = false;
}

// Compares by question text, not by ID. Resetting the box to -1 raises the signal again, and that
// nested call ends at the index test.
void TUserQuestionForm::ChoiceChanged(int n) {
  if (filling_ || cbb_choose_q[n]->currentIndex() < 0) return;
  const QString q = cbb_choose_q[n]->currentText();
  for (int i = 0; i < 3; ++i)
    if (i != n && cbb_choose_q[i]->currentIndex() >= 0 && cbb_choose_q[i]->currentText() == q) {
      MsgBoxInfo(kDuplicate, kSetCaption);
      cbb_choose_q[n]->setCurrentIndex(-1);
      return;
    }
}

void TUserQuestionForm::btn_OKClick() {
  for (QLineEdit* e : edt_a)
    if (e->text().trimmed().isEmpty()) {
      MsgBoxInfo(kAnswersIncomplete, kVerifyCaption);
      return;
    }
  // The call below reads entries 0 to 2, so it needs exactly three stored questions.
  if (inUserQuestion.size() != 3) return;
  const TUserQuestion& q = inUserQuestion;
  QString error;
  if (ResApi.CheckQuestion(q[0].ID, q[1].ID, q[2].ID, q[0].Question, q[1].Question, q[2].Question,
                           edt_a[0]->text(), edt_a[1]->text(), edt_a[2]->text(), CurUserInfo.Name, error)) {
    MsgBoxInfo(kVerified, kVerifyCaption);
    OpenPage(kChoosePage);
    // Switching pages does not show the dialog again, so showEvent will not load the choices here.
    FillQuestionChoices();
    return;
  }
  // OK empties the answers for another try; cancel closes the dialog as rejected.
  if (MsgBoxOkCancel(kVerifyFailed, kVerifyCaption))
    for (QLineEdit* e : edt_a) e->clear();
  else
    reject();
}

void TUserQuestionForm::btn_nextClick() {
  for (QComboBox* c : cbb_choose_q)
    if (c->currentIndex() < 0) {
      MsgBoxInfo(kChooseQuestion, kChooseCaption);
      return;
    }
  for (QLineEdit* e : edt_choose_a)
    if (e->text().trimmed().isEmpty()) {
      MsgBoxInfo(kAnswerEmpty, kChooseCaption);
      e->setFocus();
      return;
    }
  OpenPage(kConfirmPage);
  // Copied on each passage, so the labels follow a question changed after going back.
  CopyChosenQuestions();
}

void TUserQuestionForm::CopyChosenQuestions() {
  for (int i = 0; i < 3; ++i) lbl_SetA_Q[i]->setText(cbb_choose_q[i]->currentText());
}

// Runs at each keystroke with an exact comparison, so case and spaces count. For the answer "abcd"
// the error stands while "abc" is typed and goes with the last letter. The button comes back once
// all three error labels are empty.
void TUserQuestionForm::ConfirmChanged(int n) {
  if (edt_SetA_A[n]->text() != edt_choose_a[n]->text()) {
    lbl_SetA_Err[n]->setText(kAnswerDiffers);
    btn_SetA_Next->setEnabled(false);
    return;
  }
  lbl_SetA_Err[n]->clear();
  bool clear = true;
  for (QLabel* l : lbl_SetA_Err) clear = clear && l->text().isEmpty();
  if (clear) btn_SetA_Next->setEnabled(true);
}

void TUserQuestionForm::btn_SetA_NextClick() {
  // An untouched field has no error label yet, so the enabled button does not prove that all
  // fields were filled in.
  for (QLineEdit* e : edt_SetA_A)
    if (e->text().trimmed().isEmpty()) {
      MsgBoxInfo(kAnswerEmpty, kConfirmCaption);
      e->setFocus();
      return;
    }
  // Compared once more because changing an answer on the choose page does not run ConfirmChanged.
  for (int i = 0; i < 3; ++i)
    if (edt_SetA_A[i]->text() != edt_choose_a[i]->text()) return;
  QString error;
  auto id = [this](int i) { return cbb_choose_q[i]->currentData().toLongLong(); };
  auto text = [this](int i) { return cbb_choose_q[i]->currentText(); };
  if (ResApi.UpdateQuestion(id(0), id(1), id(2), text(0), edt_choose_a[0]->text(), text(1),
                            edt_choose_a[1]->text(), text(2), edt_choose_a[2]->text(), error)) {
    MsgBoxInfo(kSaved, kSavedCaption);
    accept();
  } else {
    // The dialog stays on this page with its input, so the user can try again.
    MsgBoxInfo(kSaveFailed, kSetCaption);
  }
}

void TUserQuestionForm::btn_SetA_PrevClick() {
  // Does not refill the boxes, since that would put them back on the first three questions.
  OpenPage(kChoosePage);
}
