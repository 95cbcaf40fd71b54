#pragma once
// The course types editor "课程类型": the server's lesson types as a ticked list, read into the
// program-wide LessonTypeList so that the preparation pages see every change at once.
#include <QDialog>
#include <QPointer>

#include "CommonIntf_Ruv.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace coursetype_text {
inline const QString kLoadFailed = QStringLiteral("获取课程类型列表失败！\r\r错误信息：");
inline const QString kAddFailed = QStringLiteral("新增课程类型失败！\r\r错误信息：");
inline const QString kTickOne = QStringLiteral("请先勾选一个需要修改的课程类型！");
inline const QString kOnlyOne = QStringLiteral("一次只允许勾选一个课程类型进行修改操作！");
inline const QString kEditFailed = QStringLiteral("修改课程类型失败！\r\r错误信息：");
inline const QString kEdited = QStringLiteral("修改成功！");
inline const QString kTickForDelete = QStringLiteral("请先勾选需要删除的课程类型！");
// The question reads "课型" as the platform has always worded it.
inline const QString kConfirmDelete = QStringLiteral(
    "确认要删除已选择的课程课型吗？\r课程类型为系统基础数据，删除已被引用的课程类型会造成系统错误，请谨慎操作"
    "！");
inline const QString kDeleteFailed = QStringLiteral("删除课程类型失败！\r\r错误信息：");
inline const QString kDeleted = QStringLiteral("删除成功！");
inline const QString kNeedName = QStringLiteral("请输入课程类型名称！");
inline const QString kNameTooLong = QStringLiteral("“课程类型”内容过长，最大允许输入50个字符！");
inline const QString kNeedKind = QStringLiteral("请选择课程类型分类！");
inline const QString kNeedScope = QStringLiteral("请选择起始审核等级！");
}  // namespace coursetype_text

// The kind and scope texts by their codes ("" for another value) and back (-1).
QString CourseKindText(int kind);
QString ShareScopeText(int scope);
int ShareScopeOfText(const QString& text);

// "课程类型": name (50 bytes), kind, an optional period with a tick per end, the starting share
// scope.
class TfrmCourseTypeEdit : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxBytes = 50;
  explicit TfrmCourseTypeEdit(QWidget* parent = nullptr);
  void SetLessonType(const rLessonType& type);
  // ID 0; the period's ends as "yyyy-MM-dd 00:00:00" / "yyyy-MM-dd 23:59:59" when ticked.
  rLessonType LessonType() const;

  QLineEdit* edt_LessonType;
  QComboBox* cbbType;
  QCheckBox* chkStart;
  QDateEdit* dtpStart;
  QCheckBox* chkEnd;
  QDateEdit* dtpEnd;
  QComboBox* cbbScope;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void OkClick();
};

class TfrmCourseType : public QDialog {
  Q_OBJECT
 public:
  // Columns of lvCourseType; the ID column is hidden.
  enum { colTick, colNo, colName, colKind, colStart, colEnd, colScope, colID };
  explicit TfrmCourseType(QWidget* parent = nullptr);
  ~TfrmCourseType() override;

  void LoadCourseTypes();
  QTreeWidgetItem* RowOfID(qint64 id) const;

  QCheckBox* chkAll;
  QTreeWidget* lvCourseType;
  QPushButton* btnRefresh;
  QPushButton* btnAdd;
  QPushButton* btnEdit;
  QPushButton* btnDelete;
  QPushButton* btnClose;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QList<QTreeWidgetItem*> Ticked() const;
  void RowTickChanged(QTreeWidgetItem* item);
  void AllClicked(bool checked);
  void SelectID(qint64 id);
  void AddClick();
  void EditClick();
  void DeleteClick();

  bool loaded_ = false;
  bool updatingAll_ = false;
};
extern QPointer<TfrmCourseType> frmCourseType;
