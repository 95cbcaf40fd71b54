#pragma once
// "设置模板适用范围": the applicability ranges of one template as rows of subject × grade × lesson
// type, picked from three check lists. The two template windows share one instance: they create
// it, copy their range rows in, show it modally, take the rows back after OK and free it.
#include <QDialog>
#include <QPointer>

#include "CommonIntf_Ruv.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// One range row as the template windows show it: caption = grade + subject + lesson type text;
// ID 0 means all ("全年级", "全学科", "全部课程类型").
struct TRangeRow {
  qint64 SubjectID = 0;
  QString SubjectText;
  qint64 GradeID = 0;
  QString GradeText;
  qint64 LessonID = 0;
  QString LessonText;
  QString Caption() const { return GradeText + SubjectText + LessonText; }
  bool operator==(const TRangeRow&) const = default;
};

inline const QString kAllGrades = QStringLiteral("全年级");
inline const QString kAllSubjects = QStringLiteral("全学科");
inline const QString kAllLessonTypes = QStringLiteral("全部课程类型");

// The row of a stored range, its texts from the dictionaries.
TRangeRow RangeRowOf(const rTemplateRange& range);
// Appends a row to a range list (caption in column 0, the six sub-items in columns 1 to 6).
QTreeWidgetItem* AddRangeRow(QTreeWidget* list, const TRangeRow& row, bool checkable = false);
TRangeRow RangeRowAt(const QTreeWidgetItem* item);
// The rows of a list as ranges of the template id.
lTemplateRange RangesOf(const QTreeWidget* list, qint64 templateId);
// A range list of the template windows' kind: seven columns, only the caption shown, no header.
void SetupRangeList(QTreeWidget* list);

// One item of the three check lists.
struct TRangeChoice {
  QString Text;
  qint64 ID = 0;
  bool Enabled = true;
  bool operator==(const TRangeChoice&) const = default;
};
using TRangeChoices = QList<TRangeChoice>;

// What the three lists offer a user: an administrator every entry; another user with no teaching
// pairs every entry disabled after the "all" item; one with pairs the "all" item, his own entries
// (no repeats, in pair order) enabled, then the rest disabled. An empty dictionary gives an empty
// list for grades and subjects.
TRangeChoices GradeChoices(bool admin, const lTeacherList& pairs, const lCatalog& grades);
TRangeChoices SubjectChoices(bool admin, const lTeacherList& pairs, const lCatalog& subjects);
TRangeChoices LessonTypeChoices(const lLessonType& types);

// The third character of UserPower is "1".
bool IsTemplateAdmin(const QString& userPower);

// The template list query of the signed-in user: the administrator's list (Range 2) when the third
// or the fourth character of his role text is "1", with the window's filters.
rTemplateType TemplateListQuery(int templateType, qint64 gradeId, qint64 subjectId, qint64 lessonId);

class TfrmSetupTemplateRange : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kAllRangeQuestion =
      QStringLiteral("检测到适用范围缩小，需要删除“全年级全学科全部课程类型”的适用范围吗？");
  inline static const QString kNoSubject = QStringLiteral("请选择学科！");
  inline static const QString kNoGrade = QStringLiteral("请选择年级！");
  inline static const QString kNoLessonType = QStringLiteral("请选择课程类型！");
  inline static const QString kNothingToDelete = QStringLiteral("请先选择需要删除的项目！");
  inline static const QString kDeleteQuestion = QStringLiteral("确认删除已选择的适用范围吗？");
  inline static const QString kDeleted = QStringLiteral("已删除选中的项目！");
  inline static const QString kEmpty = QStringLiteral("请选择模板适用范围！");

  explicit TfrmSetupTemplateRange(QWidget* parent = nullptr);

  QListWidget* lstSubject = nullptr;
  QListWidget* lstGrade = nullptr;
  QListWidget* lstLessonType = nullptr;
  QTreeWidget* lvRangeList = nullptr;
  QCheckBox* chkAll = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void SetRows(const QList<TRangeRow>& rows);
  QList<TRangeRow> Rows() const;
  // Ticks or unticks a check-list item or a range row, highlighting it as its tick says.
  void ToggleChoice(QListWidgetItem* item);
  void ToggleRow(QTreeWidgetItem* item);

 private:
  void Add();
  void Delete();
  void Confirm();
  void TickAllRows(bool tick);
  // A tick is the item's highlight: whatever changes the selection (the mouse, Space, a drag,
  // "全选") ticks and unticks alike, and "全选" is ticked while every row is.
  void TicksFollowSelection(QListWidget* list);
  void RowTicksFollowSelection();
  void RemoveRows(const QList<QTreeWidgetItem*>& rows);

  bool allRangeAsked_ = false;
  bool removingRows_ = false;
  QWidget* listsPanel_ = nullptr;
};

extern QPointer<TfrmSetupTemplateRange> frmSetupTemplateRange;
