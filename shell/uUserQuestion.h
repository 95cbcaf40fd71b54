/*
 * Declares the dialog that replaces a user's security questions, with its texts and page numbers.
 * The opener sets inUserQuestion, chooses a page with OpenPage if it should not start with
 * verification, and runs the dialog; an accepted result means that the new questions were saved.
 */
#pragma once
// The security-question wizard of the personal centre: verify the current answers, choose three
// new questions, confirm their answers.
#include <QDialog>
#include <QPointer>

#include "CommonIntf.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace uUserQuestion {
inline const QString kVerifyCaption = QStringLiteral("验证密保");
inline const QString kChooseCaption = QStringLiteral("设置新密保");
inline const QString kConfirmCaption = QStringLiteral("验证新密保");
inline const QString kSetCaption = QStringLiteral("设置密保");
inline const QString kAnswersIncomplete = QStringLiteral("请完整输入密保答案！");
inline const QString kVerified = QStringLiteral("密保验证成功！");
inline const QString kVerifyFailed = QStringLiteral("密保验证错误，请重新输入！");
inline const QString kDuplicate = QStringLiteral("选择问题重复！");
inline const QString kChooseQuestion = QStringLiteral("请选择密保问题！");
inline const QString kAnswerEmpty = QStringLiteral("答案不能为空！");
inline const QString kAnswerDiffers = QStringLiteral("*答案与上一步填写的不一致！");
inline const QString kSaved =
    QStringLiteral("您已经成功设置了密保问题，当您遗失密码时，您可以通过密保问题迅速找回密码！");
inline const QString kSavedCaption = QStringLiteral("设置成功，请牢记您的密保问题");
inline const QString kSaveFailed = QStringLiteral("密保设置失败！");
}  // namespace uUserQuestion

class TUserQuestionForm : public QDialog {
  Q_OBJECT
 public:
  // These values double as indexes into pages, so their order is that of the pages in the stack.
  enum TPage { kVerifyPage = 0, kChoosePage = 1, kConfirmPage = 2 };
  explicit TUserQuestionForm(QWidget* parent = nullptr);
  ~TUserQuestionForm() override;

  // The user's current questions, set by the opener before showing; verification needs exactly
  // three.
  TUserQuestion inUserQuestion;
  QStackedWidget* pages;
  QLabel* lbl_q[3];
  QLineEdit* edt_a[3];
  QPushButton* btn_OK;
  QPushButton* btn_Cancel;
  // Each item carries its question ID as item data, which saving reads back.
  QComboBox* cbb_choose_q[3];
  QLineEdit* edt_choose_a[3];
  QPushButton* btn_next;
  QPushButton* btn_cance;
  QLabel* lbl_SetA_Q[3];
  QLineEdit* edt_SetA_A[3];
  QLabel* lbl_SetA_Err[3];
  QPushButton* btn_SetA_Prev;
  QPushButton* btn_SetA_Next;

  void OpenPage(TPage page);
  void ShowQuestions();
  void FillQuestionChoices();
  void CopyChosenQuestions();
  void btn_OKClick();
  void btn_nextClick();
  void btn_SetA_NextClick();
  void btn_SetA_PrevClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ChoiceChanged(int n);
  void ConfirmChanged(int n);
  // True while FillQuestionChoices loads the boxes, so that ChoiceChanged ignores the index
  // changes this causes.
  bool filling_ = false;
};
// The dialog's destructor clears it if it points at that dialog.
extern QPointer<TUserQuestionForm> UserQuestionForm;
