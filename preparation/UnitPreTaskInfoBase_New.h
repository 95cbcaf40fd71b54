#pragma once
// The "基本信息" page of the task window: the task's base data (edited by its leader), the
// participating teachers with invite and remove, and the discussion of the selected node.
#include <QPointer>
#include <QWidget>

#include "CommonIntf_Ruv.h"
#include "UnitPreTypes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TCheckRows;
class TTalkPanel;

inline constexpr int kTaskNameMaxBytes = 255;
inline constexpr int kTaskCommMaxBytes = 200;
inline constexpr int kTaskClassMaxBytes = 100;

// "年级名学科名/年级名学科名" of a teacher's teaching pairs.
QString SubjectGradeText(const lSubjectGradeInfo& pairs);

class TfrmPreTaskInfoBase_New : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreTaskInfoBase_New(QWidget* parent = nullptr);

  FormOptState OptState = sNormal;
  qint64 SubjectId = 0;
  qint64 GradeId = 0;
  rTask TaskRecord;

  QTabWidget* pgBase;
  QLabel *lblName, *lblType, *lblSubject, *lblGrade, *lblClassHour, *lblClass, *lblChapter, *lblLessonType,
      *lblComm;
  QLineEdit* edtName;
  QComboBox* cbbType;
  QLineEdit* edtTypeText;
  QLineEdit* edtSubject;  // "Tag": the subject ID
  QLineEdit* edtGrade;    // "Tag": the grade ID
  QSpinBox* spnClassHour;
  QLineEdit* edtClassHourText;
  QLineEdit* edtClass;
  QLineEdit* edtChapter;  // "Tag": the chapter ID
  QPushButton* btnChapter;
  QComboBox* cbbLessonType;
  QLineEdit* edtLessonTypeText;
  QPlainTextEdit* memComm;
  QPushButton* btnSave;
  QPushButton* btnUndo;
  QWidget* pnlTeacherBar;
  QPushButton* btnInvite;
  QPushButton* btnRemove;
  QTreeWidget* lvTeacher;
  TTalkPanel* talk;

  void LoadData();
  bool LoadBaseData(bool clearFirst = true);
  bool LoadTeachers();
  void btnSaveClick();
  void btnUndoClick();
  void btnInviteClick();
  void btnRemoveClick();
  void btnChapterClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyMode();
  void ClearBoxes();
  TCheckRows* rows_;
  bool shown_ = false;
};
extern QPointer<TfrmPreTaskInfoBase_New> frmPreTaskInfoBase_New;

// The chapter picker in browse mode over the given subject, grade and chapter boxes (their "Tag"
// properties hold the IDs); nothing opens unless all three are filled.
void BrowseChapter(QLineEdit* subject, QLineEdit* grade, QLineEdit* chapter, QWidget* parent);
