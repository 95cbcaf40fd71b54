/*
 * Turns the flat department list into a tree and offers that tree in a picker dialog.
 * auditrules::BuildDeptNodes works out the nodes and their parents, BuildDeptTree makes one item
 * for each with its own copy of the data, and DeptNodeOf gets that data back from an item. The
 * dialog fetches the shared DeptList only when it is empty, then builds from DeptTreeRoot. It
 * stores no choice of its own: after it is accepted, the choice is the current item of tvDept.
 */
#include "UnitSelDept.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitAuditRules.h"
#include "UnitFunctionsUi.h"
#include "unitSharePrepare.h"

QPointer<TfrmSelDept> frmSelDept;

namespace {

// Picture 0 (a closed folder) for every department node, picture 1 (an open one) when selected.
class TDeptIconDelegate : public QStyledItemDelegate {
 public:
  // Both icons are taken from the view's style once, here, and reused for every row painted.
  explicit TDeptIconDelegate(QWidget* view)
      : QStyledItemDelegate(view),
        closed_(view->style()->standardIcon(QStyle::SP_DirClosedIcon)),
        open_(view->style()->standardIcon(QStyle::SP_DirOpenIcon)) {}

 protected:
  // The items carry no icon, so the base class leaves HasDecoration unset; without the flag the
  // style would draw no picture and reserve no room for it.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = option->state & QStyle::State_Selected ? open_ : closed_;
    if (!option->decorationSize.isValid() || option->decorationSize.isEmpty())
      option->decorationSize = QSize(16, 16);
  }

 private:
  QIcon closed_, open_;
};

}  // namespace

// The pointer leads into the item itself, so it dies with the item, for instance when the tree is
// rebuilt.
const tDeptNode* DeptNodeOf(const QTreeWidgetItem* item) {
  const auto* d = dynamic_cast<const TDeptTreeItem*>(item);
  return d ? &d->Node : nullptr;
}

qint64 DeptTreeRoot() {
  return CurRuvUser.ManageDeptID != 0 ? CurRuvUser.ManageDeptID : CurUserInfo.Department.ID;
}

// Can be called again on the same tree: the old items are cleared and a delegate already in place
// is kept, as setItemDelegate would not delete the one it replaces.
void BuildDeptTree(QTreeWidget* tree, const lDept& list, qint64 root, int& warnings) {
  const QList<auditrules::TDeptTreeNode> nodes = auditrules::BuildDeptNodes(list, root, warnings);
  // The pictures come from the view's delegate: an icon stored in each of 10,000 items would
  // cost more than the items themselves.
  if (!dynamic_cast<TDeptIconDelegate*>(tree->itemDelegate()))
    tree->setItemDelegate(new TDeptIconDelegate(tree));
  // Painting is held back while the items go in, so it must be switched on again before returning.
  tree->setUpdatesEnabled(false);
  tree->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(nodes.size());
  for (const auditrules::TDeptTreeNode& n : nodes) {
    const rDept& d = list[n.Entry];
    // n.Parent is an index into nodes, with a negative value for a top node, while n.Entry is an
    // index into list. A parent must come before its children, because items[n.Parent] has to
    // exist already. The tree owns the items.
    TDeptTreeItem* item = n.Parent < 0 ? new TDeptTreeItem(tree) : new TDeptTreeItem(items[n.Parent]);
    item->setText(0, d.DeptName);
    item->Node.DeptID = d.DeptID;
    item->Node.ParentId = d.ParentId;
    item->Node.DeptName = d.DeptName;
    items << item;
  }
  // An empty result leaves no current item, which the picker's "确 定" answers with its message.
  if (QTreeWidgetItem* first = tree->topLevelItem(0)) {
    first->setExpanded(true);
    tree->setCurrentItem(first);
    first->setSelected(true);
  }
  tree->setUpdatesEnabled(true);
  tree->scrollToTop();
}

void BuildDeptTree(QTreeWidget* tree, qint64 root) {
  int warnings = 0;
  BuildDeptTree(tree, DeptList, root, warnings);
  // The tree is complete before the first box opens.
  for (int i = 0; i < warnings; ++i) MsgWarning(kDeptSelfParent);
}

TfrmSelDept::TfrmSelDept(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSelDept"));
  setWindowTitle(QStringLiteral("选择负责的单位"));
  resize(360, 480);
  auto* l = new QVBoxLayout(this);
  tvDept = new QTreeWidget(this);
  tvDept->setObjectName(QStringLiteral("tvDept"));
  tvDept->setHeaderHidden(true);
  l->addWidget(tvDept, 1);
  auto* bar = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("确 定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取 消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  bar->addStretch();
  bar->addWidget(btnOK);
  bar->addWidget(btnCancel);
  l->addLayout(bar);

  fiDeptID = DeptTreeRoot();
  if (DeptList.isEmpty()) {
    // The picker does without a tree when the list cannot be fetched.
    QString ignored;
    // The call gets the shared DeptList itself, so a list it fills serves later dialogs without
    // another request.
    RuvApi.GetDeptList(fiDeptID, DeptList, ignored);
  }
  BuildDeptTree(tvDept, fiDeptID);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // An item can be current without being selected, for example after a Ctrl+click on it, so both
    // are tested.
    if (!tvDept->currentItem() || !tvDept->currentItem()->isSelected()) {
      MsgInfo(kDeptPickNone);
      return;
    }
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
