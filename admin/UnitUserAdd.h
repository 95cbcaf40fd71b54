#pragma once
// "增加Orvanta用户": platform accounts of the chosen department moved into a selected list, one
// role set for all of them, and their enrolment in batches of at most 1000 with a progress window.
#include <QDialog>
#include <QEvent>
#include <QPointer>

#include "CommonIntf_Ruv.h"
#include "UnitUserManager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

inline const QString kUserAddLoading = QStringLiteral("正在加载组织机构和平台用户信息，请稍候...");
inline const QString kPlatformUsersFailed = QStringLiteral("获取平台用户列表失败！");
inline const QString kUserAddPickNone = QStringLiteral("请先选择要添加的平台用户！");
inline const QString kUserAddCancelNone = QStringLiteral("请先选择要取消的用户！");
inline const QString kUserAddNoTeachers = QStringLiteral("请先添加需要分配授课年级学科的普通教师用户！");
inline const QString kUserAddNoReviewers = QStringLiteral("请先添加需要分配审核范围的审核员！");
inline const QString kUserAddEmpty = QStringLiteral("已选用户列表为空，请先选择要增加的用户！");
inline const QString kUserAddRoleEmpty = QStringLiteral("用户权限不能全为空，请设定用户权限！");
inline const QString kUserAddProgress = QStringLiteral("正在添加在线Orvanta用户，请稍候...");
inline const QString kUserAddDone = QStringLiteral("创建备授课用户成功，是否继续添加？");
inline const QString kUserAddFailed = QStringLiteral("创建备授课用户失败！");

// The columns of the two lists: the platform list has check, "序号", "教师姓名", "登录名" and the
// user ID (hidden); the selected list check, "教师姓名", "登录名" and the user ID (hidden).
struct TUserColumns {
  int number;  // -1: none
  int name, login, id;
};
inline constexpr TUserColumns kPlatformColumns{1, 2, 3, 4};
inline constexpr TUserColumns kSelectedColumns{-1, 1, 2, 3};

// Rows of one request at most.
inline constexpr int kUserAddBatch = 1000;

// Sent (synchronously) to the progress window after each created batch: posint rows more.
inline const QEvent::Type WM_USER_ADD_PROGRESS = QEvent::Type(QEvent::User + 153);

class TUserAddProgressEvent : public QEvent {
 public:
  explicit TUserAddProgressEvent(int rows) : QEvent(WM_USER_ADD_PROGRESS), posint(rows) {}
  int posint;
};

class TfrmUserAddPosition : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmUserAddPosition(QWidget* parent = nullptr);
  QLabel* lblText;
  QProgressBar* pbPosition;

 protected:
  bool event(QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
};
extern QPointer<TfrmUserAddPosition> frmUserAddPosition;

class TfrmUserAdd : public QDialog, public TRoleBoxes {
  Q_OBJECT
 public:
  explicit TfrmUserAdd(QWidget* parent = nullptr);

  QTreeWidget* tvDept;
  QLineEdit* edtSearch;
  QPushButton* btnSearch;
  QCheckBox* chkAll;
  QTreeWidget* lvPlatform;  // kPlatformColumns
  QLabel* lblNoData;        // over the platform list while it is empty
  QPushButton* btnSelect;
  QPushButton* btnUnselect;
  QCheckBox* chkAllSelected;
  QTreeWidget* lvSelected;  // kSelectedColumns
  QPushButton* btnOK;
  QPushButton* btnClose;

  bool fbCreate = false;
  bool isAddRight = false;
  lID flDeptID;          // the shown node and everything below it
  lID fNowDeptUserList;  // the platform accounts of that subtree in the last reply
  lID fSelectIDList;     // the selected list's IDs, collected before a tree click's search
  lNotRuvUser fNotRuvUserList;
  lID fCreatedIDList;  // every user this window enrolled, for the page to check them

  void btnSearchClick();
  void btnSelectClick();
  void btnUnselectClick();
  void btnOKClick();
  // The user IDs of the selected list, in order.
  lID SelectedIDs() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool LoadPlatformUsers(qint64 dept);
  void CollectDeptIDs(QTreeWidgetItem* node);
  void FillPlatformList();
  void ShowEmptyLine();
  // One request for the first rows of the selected list; true when the stand-in created them.
  bool CreateBatch(int rows, const QString& power, int level);
};
