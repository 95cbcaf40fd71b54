#pragma once
// The department tree of the user pages and its picker "选择负责的单位" (callers set "选择审核的部门"
// or "选择管理的部门"). Each node owns its tDeptNode.
#include <QDialog>
#include <QPointer>
#include <QTreeWidgetItem>

#include "CommonIntf_Ruv.h"

class QPushButton;
class QTreeWidget;

inline const QString kDeptSelfParent = QStringLiteral("请检查上下级ID是否一致，否则会造成死循环！");
inline const QString kDeptPickNone = QStringLiteral("请选择负责的单位名称！");

class TDeptTreeItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  tDeptNode Node;
};

// The node's data; null for an item that is no department node.
const tDeptNode* DeptNodeOf(const QTreeWidgetItem* item);

// The root of the administrator's tree: CurRuvUser's ManageDeptID, else the signed-in user's own
// department.
qint64 DeptTreeRoot();

// Fills the tree from DeptList below root (one warning box per walk that meets a self-parented
// entry), expands and selects the first top node and scrolls to the top.
void BuildDeptTree(QTreeWidget* tree, qint64 root);
// The same from a given list, without boxes; the warnings are counted.
void BuildDeptTree(QTreeWidget* tree, const lDept& list, qint64 root, int& warnings);

class TfrmSelDept : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSelDept(QWidget* parent = nullptr);
  QTreeWidget* tvDept;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  qint64 fiDeptID = 0;
};
extern QPointer<TfrmSelDept> frmSelDept;
