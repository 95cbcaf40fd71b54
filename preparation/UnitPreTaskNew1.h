#pragma once
// "新建备课任务": the base data of a new task and one of three starting points (the template last
// used for the grade and subject, a package template, a reference package) or none (a blank task
// with its lesson plan). The choice is remembered per grade, subject and press.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "CommonIntf_Ruv.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// One line of the history: what was chosen last for a grade, subject and press.
struct TaskParam {
  qint64 GradeID = 0;
  qint64 SubjectID = 0;
  QString PressName;
  qint64 ChapterID = 0;
  QString TemplateName;
  qint64 TemplateID = 0;
};
using TaskParams = QList<TaskParam>;

namespace newtask {

// The six fields of a line; nothing when the line has another count of fields or an ID that is no
// plain decimal integer (the settings text comes back from the server).
std::optional<TaskParam> ParseTaskParamLine(const QString& line);
// The line of a record; a "|" inside a name is written as "｜", so that the line keeps its fields.
QString FormatTaskParamLine(const TaskParam& p);
TaskParams ParseTaskParamHistory(const QStringList& lines);
// The history after a creation: the first line of the same grade, subject and press goes, the new
// line comes first. Lines that do not parse are kept as they are.
QStringList PutTaskParamFirst(const QStringList& lines, const TaskParam& p);

enum class TChoice { None, LastTemplate, PackTemplate, RefPackage };
enum class TField {
  None,
  Name,
  PackType,
  GradeSubject,
  Chapter,
  ClassHour,
  Class,
  LessonType,
  Comment,
  Choice
};

// What the dialog holds when "创建" is pressed.
struct TNewTaskInput {
  QString Name;
  QString PackType;
  bool HasGradeSubject = false;
  QString ChapterText;
  qint64 ChapterTag = 0;
  QString ClassHours;
  QString Class;
  QString LessonType;
  QString Comment;
  TChoice Choice = TChoice::None;
  QString ChoiceText;
  qint64 ChoiceTag = 0;
};

struct TNewTaskCheck {
  TField Focus = TField::None;  // None: valid
  QString Message;
};

TNewTaskCheck ValidateNewTask(const TNewTaskInput& in);

inline const QString kInvalidNameText =
    QStringLiteral("“任务名称”中不允许包含 \\ / : * ? “ < > | 特殊字符，请重新输入！");

}  // namespace newtask

class TfrmPreTaskNew1 : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kCreate = QStringLiteral("创建");
  inline static const QString kWait = QStringLiteral("请稍候...");
  explicit TfrmPreTaskNew1(QWidget* parent = nullptr);
  ~TfrmPreTaskNew1() override;

  TaskParams TaskParamList;
  qint64 newTaskID = 0;
  QString newTaskIdentity;
  QString newSourceFileName;

  QLineEdit* edtTaskName;
  QComboBox* cbbPackType;
  QGroupBox* rgGradeSubject;
  QButtonGroup* rgGradeSubjectItems;
  QComboBox* cbbLessonType;
  QSpinBox* spnClassHour;
  QLineEdit* edtClass;
  QLineEdit* edtChapter;  // "Tag": chapter ID; tool tip: press name
  QPushButton* btnChapter;
  QPlainTextEdit* mmoComm;
  QRadioButton* rbLastTemplate;
  QRadioButton* rbPackTemplate;
  QRadioButton* rbRefPackage;
  QLineEdit* edtChoice;  // "Tag": template or package ID; "Hint": "备课包模板" or "备课包"
  QPushButton* btnSelect;
  QPushButton* btnView;
  QPushButton* btnCreate;
  QPushButton* btnCancel;

  // The selected grade-subject item's value "GradeID_SubjectID", or "".
  QString SelectedGradeSubject() const;
  void SelectGradeSubject(const QString& value);
  void LoadTaskParamHistory();
  void SaveTaskParamHistory();
  newtask::TNewTaskInput Input() const;
  bool ValidateNewTask();
  void btnCreateClick();
  void btnChapterClick();
  void btnSelectClick();
  void btnViewClick();
  bool CopyReferenceLessonPlan(qint64 sourceId, const QString& fileName);
  void OpenNewTask();

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillGradeSubjects();
  void GradeSubjectChanged();
  void ChoiceClicked(QRadioButton* which);
  void UpdateChoiceVisibility(QRadioButton* clicked);
  void EmptyChoice();
  void SetChoice(const QString& text, qint64 id, const QString& hint);
  const TaskParam* HistoryTemplateFor(qint64 grade, qint64 subject) const;
  const rTeacherList* SelectedTeacherEntry() const;
  bool PickTemplate(qint64 grade, qint64 subject, bool view);
  void Idle();
  void CopyEnded(const QString& error);

  bool shown_ = false;
  bool copyHandled_ = false;
  QString lastGoodName_;
};
extern QPointer<TfrmPreTaskNew1> frmPreTaskNew1;
