#pragma once
// "授课年级学科设置": the grade × subject pair picker of the personal centre and the user pages.
// Pair rows of lvSubjectGrade: caption grade name + subject name, then the subject ID, grade ID,
// subject name and grade name (callers read the two IDs). "确定" ends with result 1 when the list
// has a row, "取消" with 2.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TCheckList;

inline const QString kPickSubject = QStringLiteral("请选择学科！");
inline const QString kPickGrade = QStringLiteral("请选择年级！");
inline const QString kPickDeleteNone = QStringLiteral("请先选择需要删除的项目！");
inline const QString kPickDeleteAsk = QStringLiteral("确认删除已选择的年级学科吗？");
inline const QString kPickDeleted = QStringLiteral("已删除选中的项目！");

class TfrmPreSelectSubjectGrade : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kNeedRowMessage = QStringLiteral("请选择学科、年级！");
  explicit TfrmPreSelectSubjectGrade(QWidget* parent = nullptr);
  QListWidget* lstSubject;
  QListWidget* lstGrade;
  QPushButton* btnAdd;
  QTreeWidget* lvSubjectGrade;
  QCheckBox* chkAll;
  QPushButton* btnDel;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void btnAddClick();
  void btnDelClick();

 private:
  TCheckList* pairChecks_ = nullptr;
};
extern QPointer<TfrmPreSelectSubjectGrade> frmPreSelectSubjectGrade;
