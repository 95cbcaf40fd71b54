#pragma once
// "邀请老师参与备课": the leader of a task picks the teachers to invite, from the organisation tree
// and a search of its teachers, into the list of picked teachers.
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "CommonIntf_Ruv.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCheckRows;

inline const QString kInvalidFilterChars =
    QStringLiteral("不能包含下列任何字符 / \\ : * ? “ < > | % _ ' 请重新输入！");

class TfrmPreSelectTeacher : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPreSelectTeacher(QWidget* parent = nullptr);

  qint64 fiDeptID = 0;
  QList<qint64> flDeptID;
  lInviterTeacher fInviterTeacherList;
  QString fsSearchName;
  QStringList fSelectIDList, fCancelIDList, fNowDeptUserList;
  int TreeLoops = 0;

  QTreeWidget* tvDept;
  QLineEdit* edtFilter;
  QPushButton* btnSearch;  // "查询"
  QCheckBox* chkAll;
  QTreeWidget* lvUser;  // "", "序号", "教师姓名", "登录名", user ID (hidden)
  QLabel* lblEmpty;
  QPushButton* btnSelect;     // "    选择 >"
  QPushButton* btnCancelSel;  // "< 取消     "
  QCheckBox* chk3All1;
  QTreeWidget* lvTeacher;  // "", "教师姓名", login name (hidden), user ID (hidden)
  QLineEdit* edtTeacherName;
  QLineEdit* edtSchool;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void BuildDeptTree();
  void Search();
  void FillUsers();
  void tvDeptClick();
  // A choice in the tree (a click, or Enter on the organisation under the keyboard).
  void tvDeptChoose();
  void btnSearchClick();
  void btnSelectClick();
  void btnCancelSelClick();
  void btnOKClick();
  void ShowDetail();
  // The user IDs of the picked list, top to bottom.
  lID PickedIDs() const;

 private:
  TCheckRows* userRows_;
  TCheckRows* teacherRows_;
};
extern QPointer<TfrmPreSelectTeacher> frmPreSelectTeacher;
