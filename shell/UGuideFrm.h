#pragma once
// The security-question set-up that a first sign-in must pass: three different questions of the
// platform's catalogue with their answers.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace UGuideFrm {
inline const QString kCaption = QStringLiteral("引导界面");
inline const QString kDuplicate = QStringLiteral("请不要选择重复问题！");
inline const QString kChooseQuestion = QStringLiteral("请选择问题");
inline const QString kNeedAnswer = QStringLiteral("密保答案不允许为空");
}  // namespace UGuideFrm

class TGuideFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TGuideFrm(QWidget* parent = nullptr);

  QComboBox* ComboBox_q_1;
  QComboBox* ComboBox_q_2;
  QComboBox* ComboBox_q_3;
  QLineEdit* LabeledEdit_a_1;
  QLineEdit* LabeledEdit_a_2;
  QLineEdit* LabeledEdit_a_3;
  QPushButton* Button_AddVerify;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void QuestionChosen(QComboBox* list);
  void Button_AddVerifyClick();
};
