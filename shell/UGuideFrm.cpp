/*
 * Makes the user set up three different security questions with answers. The constructor fills
 * three lists from one catalogue, a choice already taken in another list is undone at once, and
 * the button checks that all is filled in before sending it. The dialog is accepted only when the
 * update succeeds; a failed update shows the reason and rejects it.
 */
#include "UGuideFrm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf.h"
#include "UnitFunctionsUi.h"
#include "uFieldKeys.h"
#include "uShowText.h"

using namespace UGuideFrm;

TGuideFrm::TGuideFrm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GuideFrm"));
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // Pointers to the member pointers let one loop create the widgets and store them in their
  // fields. Index 0 belongs to the names and captions ending in 1.
  QComboBox** lists[] = {&ComboBox_q_1, &ComboBox_q_2, &ComboBox_q_3};
  QLineEdit** answers[] = {&LabeledEdit_a_1, &LabeledEdit_a_2, &LabeledEdit_a_3};
  for (int i = 0; i < 3; ++i) {
    auto* list = new QComboBox(this);
    list->setObjectName(QStringLiteral("ComboBox_q_%1").arg(i + 1));
    list->setEditable(false);
    *lists[i] = list;
    auto* answer = new QLineEdit(this);
    answer->setObjectName(QStringLiteral("LabeledEdit_a_%1").arg(i + 1));
    answer->setMaxLength(32);
    *answers[i] = answer;
    form->addRow(QStringLiteral("问题%1：").arg(i + 1), list);
    form->addRow(QStringLiteral("答案%1：").arg(i + 1), answer);
  }
  layout->addLayout(form);
  layout->addSpacing(10);
  Button_AddVerify = new QPushButton(QStringLiteral("添加验证"), this);
  Button_AddVerify->setObjectName(QStringLiteral("Button_AddVerify"));
  Button_AddVerify->setAutoDefault(false);
  // No default: Enter in a list or an answer does nothing, and on "添加验证" it presses it.
  fieldkeys::KeepFieldKeys(this, nullptr);
  layout->addWidget(Button_AddVerify, 0, Qt::AlignRight);

  TUserQuestion catalogue;
  QString reason;
  // All three lists get the same questions in the same order, so equal indexes mean equal
  // questions; QuestionChosen relies on that. Index -1 leaves a list without a choice, which the
  // button can detect. If the query fails the lists stay empty and the button cannot get past its
  // first check.
  if (ResApi.QueryAllQuestion(catalogue, reason)) {
    for (QComboBox* list : {ComboBox_q_1, ComboBox_q_2, ComboBox_q_3}) {
      list->clear();
      for (const UserQuestion& q : catalogue) list->addItem(q.Question, q.ID);
      list->setCurrentIndex(-1);
    }
  }
  // Every question of the catalogue reads whole in its list, and the answers are as wide.
  QStringList questions{QStringLiteral("您的第一个宠物叫什么？")};
  for (int i = 0; i < ComboBox_q_1->count(); ++i) questions << ComboBox_q_1->itemText(i);
  const int listWidth = TextRoom(ComboBox_q_1, questions) + 24;  // the drop-down arrow
  for (QComboBox* list : {ComboBox_q_1, ComboBox_q_2, ComboBox_q_3}) list->setMinimumWidth(listWidth);
  for (QLineEdit* answer : {LabeledEdit_a_1, LabeledEdit_a_2, LabeledEdit_a_3})
    answer->setMinimumWidth(listWidth);
  // activated is sent for a choice by the user, not for setCurrentIndex, so taking a choice back
  // does not call QuestionChosen again.
  for (QComboBox* list : {ComboBox_q_1, ComboBox_q_2, ComboBox_q_3})
    connect(list, &QComboBox::activated, this, [this, list] { QuestionChosen(list); });
  connect(Button_AddVerify, &QPushButton::clicked, this, &TGuideFrm::Button_AddVerifyClick);
  SetPlainTextLabels(this);
}

// Only the list just used is reset; the one that already held the question keeps it. Lists without
// a choice have index -1 and cannot match, as a negative index has returned before the loop.
void TGuideFrm::QuestionChosen(QComboBox* list) {
  const int index = list->currentIndex();
  if (index < 0) return;
  for (QComboBox* other : {ComboBox_q_1, ComboBox_q_2, ComboBox_q_3})
    if (other != list && other->currentIndex() == index) {
      list->setCurrentIndex(-1);
      MsgInfo(kDuplicate);
      return;
    }
}

void TGuideFrm::Button_AddVerifyClick() {
  // Questions are checked before answers, and the first gap ends the attempt with one message.
  // Answers made of blanks only count as missing.
  for (QComboBox* list : {ComboBox_q_1, ComboBox_q_2, ComboBox_q_3})
    if (list->currentIndex() < 0) {
      MsgInfo(kChooseQuestion);
      return;
    }
  for (QLineEdit* answer : {LabeledEdit_a_1, LabeledEdit_a_2, LabeledEdit_a_3})
    if (answer->text().trimmed().isEmpty()) {
      MsgInfo(kNeedAnswer);
      return;
    }
  QString reason;
  // Each question goes out as its ID, kept as the item's data, and its text; the answers are sent
  // as typed, untrimmed.
  const bool ok = ResApi.UpdateQuestion(
      ComboBox_q_1->currentData().toLongLong(), ComboBox_q_2->currentData().toLongLong(),
      ComboBox_q_3->currentData().toLongLong(), ComboBox_q_1->currentText(), LabeledEdit_a_1->text(),
      ComboBox_q_2->currentText(), LabeledEdit_a_2->text(), ComboBox_q_3->currentText(),
      LabeledEdit_a_3->text(), reason);
  if (ok) {
    accept();
  } else {
    // The sign-in cannot go on without the questions; it ends after saying why.
    MsgError(reason);
    reject();
  }
}

void TGuideFrm::keyPressEvent(QKeyEvent* event) {
  // Leaving the set-up undone ends the sign-in and the program: Escape, a slip of the hand, does
  // nothing; only the title bar's close box leaves.
  if (event->key() == Qt::Key_Escape) return event->accept();
  QDialog::keyPressEvent(event);
}
