#pragma once
// "用户管理": the organisation tree, a paged list of the lesson-preparation users of the chosen
// department with their details, deleting users, the role dialog "用户角色分配" and the password
// reset to the installation's initial password.
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "CommonIntf_Ruv.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TPageBar;

inline const QString kUserDeptsLoading = QStringLiteral("正在加载组织机构信息，请稍候...");
inline const QString kUserDeptsFailed = QStringLiteral("获取组织机构失败！\r\r错误信息：");
inline const QString kUsersLoading = QStringLiteral("正在加载用户信息，请稍候...");
inline const QString kUsersFailed = QStringLiteral("获取Orvanta用户列表失败！\r\n错误信息：");
inline const QString kUserNameRefused =
    QStringLiteral("不能包含下列任何字符 / \\ : * ? “ < > | % _ ' 请重新输入！");
inline const QString kDeleteNone = QStringLiteral("请勾选要删除的用户，再进行删除操作！");
inline const QString kDeleteAsk = QStringLiteral("确认删除已选择的用户吗？");
inline const QString kDeleteDone = QStringLiteral("删除成功！");
inline const QString kDeleteFailed = QStringLiteral("删除失败！");
inline const QString kEditNone = QStringLiteral("请勾选要修改权限的用户，再进行修改权限操作！");
inline const QString kResetMany = QStringLiteral("一次只允许勾选一个用户进行重置密码操作！");
inline const QString kResetNone = QStringLiteral("请勾选一个需要重置密码的用户！");
inline const QString kRoleEmpty = QStringLiteral("用户权限不能全为空，请重新设定用户权限!");
inline const QString kRoleNoAuditDept = QStringLiteral("审核部门不能为空，请选择审核部门!");
inline const QString kRoleNoManageDept = QStringLiteral("管理部门不能为空，请选择管理部门!");
inline const QString kRoleSaved = QStringLiteral("修改备授课用户权限成功！");
inline const QString kRoleFailed = QStringLiteral("修改备授课用户权限失败！");

class TfrmUserManager : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmUserManager(QWidget* parent = nullptr);

  QTreeWidget* tvDept;
  QLineEdit* edtSearch;
  QPushButton* btnSearch;
  QPushButton* btnAdd;
  QPushButton* btnDel;
  QPushButton* btnEdit;
  QPushButton* btnPwd;
  QCheckBox* chkAll;
  QTreeWidget* lvUser;
  QLabel* lblNoData;
  TPageBar* pnlPage;
  QSplitter* splitDetail;  // the list above, the details below
  // "用户详情"
  QLineEdit* edtUserName;
  QLineEdit* edtTrueName;
  QLineEdit* edtSex;
  QLineEdit* edtIdentity;
  QLineEdit* edtMobile;
  QLineEdit* edtWorkPhone;
  QLineEdit* edtHomePhone;
  QLineEdit* edtMail;
  QLineEdit* edtQQ;
  QLineEdit* edtDept;
  QTreeWidget* lvTeach;
  QTreeWidget* lvAudit;
  QLineEdit* edtAuditDept;
  QLineEdit* edtManageDept;

  qint64 fiDeptID = 0;
  int fiPageIndex = 1;
  int fiPageSize = 50;
  QString fsSearchName;
  rRuvUserList fRuvUserList;
  QString userPower4;

  void btnSearchClick();
  void LoadUserPage(int page);
  void ShowUserDetail();
  void btnAddClick();
  void btnDelClick();
  void btnEditClick();
  void btnPwdClick();
  QList<QTreeWidgetItem*> CheckedRows() const;
  const rRuvUser* UserOf(QTreeWidgetItem* row) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool detailSized = false;
};
extern QPointer<TfrmUserManager> frmUserManager;

// The role boxes that the role dialog and the add window both show: the four roles with their
// pair lists, levels and departments, created by one routine and switched by the same rules.
struct TRoleBoxes {
  QCheckBox* chk1;
  QCheckBox* chk2;
  QCheckBox* chk3;
  QCheckBox* chk4;
  QTreeWidget* lvTeach;
  QPushButton* btn_SubjectGrade;
  QComboBox* cboAudit;
  QLineEdit* edtAuditDept;
  QPushButton* btnAuditDw;
  QTreeWidget* lvAudit;
  QPushButton* btn_SetAudit;
  QLineEdit* edtManageDept;
  QPushButton* btnSelDept;
  qint64 AuditDeptID = 0;
  qint64 ManagerDeptID = 0;

  // Creates the boxes on owner (the lists, pickers and department boxes disabled until their role
  // is checked) and switches them with their role's check box.
  void CreateRoleBoxes(QWidget* owner);
  void chk1Click();
  void chk2Click();
  void chk3Click();
};

// "用户角色分配"
class TfrmUserRole : public QDialog, public TRoleBoxes {
  Q_OBJECT
 public:
  explicit TfrmUserRole(QWidget* parent = nullptr);
  QPushButton* btnOK;
  QPushButton* btnCancel;
  // The users the role set is for, in list order.
  lID UserIDList;
  // Set after a successful save.
  bool fbSaved = false;

  void Preset(const rRuvUser& u);

 private:
  void btnOKClick();
};

// Pair rows (caption grade name + subject name, then subject ID and grade ID) of pairs.
void FillPairRows(QTreeWidget* list, const lTeacherList& pairs);
// The role boxes' pieces, shared with the add window: a pair list, its pairs, the pair picker on
// it, and the department picker filling a box and an ID.
QTreeWidget* PairList(QWidget* owner, const char* name);
lTeacherList PairsOf(QTreeWidget* list);
void PickPairs(QWidget* owner, QTreeWidget* list, const QString& caption);
void PickDept(QWidget* owner, const QString& caption, QLineEdit* box, qint64& id);
