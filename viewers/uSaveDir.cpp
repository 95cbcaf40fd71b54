/*
 * Lets the user choose a folder and a file name, and accepts only when the name is free in that
 * folder. On the first show the proposed name is split into bare name and extension and the folder
 * tree is loaded. Mouse presses and the tree's current item both feed CurrentNode, which the OK
 * button reads. After acceptance SaveDir holds the folder, and the name is the text of edt1
 * followed by Exr.
 */
#include "uSaveDir.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UnitFunctionsUi.h"
#include "uDataCache.h"
#include "uFieldKeys.h"

namespace {

// The item data under this role is the folder's CataLogId; btnOkClick reads it back and takes an
// invalid value as a damaged folder.
constexpr int kFolderRole = Qt::UserRole;

// Adds nodes below parent, or at the top level when parent is null, and calls itself for the
// children of each, so the tree takes the depth of the data.
void AddFolders(QTreeWidgetItem* parent, QTreeWidget* tree, const UApiIntf::TApi::TTreeNodes& nodes) {
  for (const UApiIntf::TApi::TTreeNode& n : nodes) {
    auto* item = new QTreeWidgetItem(QStringList(n.Caption));
    // A folder record without its ID cannot take a document: the node carries nothing then.
    if (n.Data.CataLogId > 0) item->setData(0, kFolderRole, n.Data.CataLogId);
    parent ? parent->addChild(item) : tree->addTopLevelItem(item);
    AddFolders(item, tree, n.Children);
  }
}

}  // namespace

TFormSaveDir::TFormSaveDir(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSaveDir"));
  setWindowTitle(kSaveDirCaption);
  resize(360, 420);
  auto* v = new QVBoxLayout(this);
  tv_dir = new QTreeWidget(this);
  tv_dir->setObjectName(QStringLiteral("tv_dir"));
  tv_dir->setHeaderHidden(true);
  tv_dir->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The tree's mouse events go to its viewport, so a filter on the tree itself would not see the
  // presses.
  tv_dir->viewport()->installEventFilter(this);
  v->addWidget(tv_dir, 1);
  auto* nameRow = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("文件名："), this);
  edt1 = new QLineEdit(this);
  edt1->setObjectName(QStringLiteral("edt1"));
  nameRow->addWidget(label);
  nameRow->addWidget(edt1, 1);
  v->addLayout(nameRow);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("确定"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancle = new QPushButton(QStringLiteral("取消"), this);
  btnCancle->setObjectName(QStringLiteral("btnCancle"));
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancle);
  v->addLayout(buttons);
  // A folder chosen by the arrow keys counts as one chosen by a press on it; a press beside the
  // folders still chooses none (the filter below).
  connect(tv_dir, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { CurrentNode = current; });
  fieldkeys::KeepFieldKeys(this, btnOk);
  connect(btnOk, &QPushButton::clicked, this, &TFormSaveDir::btnOkClick);
  connect(btnCancle, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSaveDir::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Show events come again whenever the dialog is shown anew. A second FormShow would cut the
  // edited name once more, replace Exr and drop the chosen folder.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

// The proposed name must be in edt1 before the first show.
void TFormSaveDir::FormShow() {
  const QString name = edt1->text();
  const QString bare = GetFileNameNoExt(name);
  // Takes what follows the bare name, dot included: where "plan.rvf" has the bare name "plan",
  // mid(4) gives ".rvf". This relies on the bare name being the beginning of the full one.
  Exr = name.mid(bare.size());
  edt1->setText(bare);
  UApiIntf::TApi::TTreeNodes nodes;
  QString error;
  // After a failed query the tree is empty, and OK can then only ask for a folder.
  if (!ResApi.QueryDirectoryTreeInfo(nodes, SPACETYPE, error)) nodes.clear();
  FillFolders(nodes);
  // The keyboard starts in the proposed name, as in a save dialog: typing replaces it.
  edt1->setFocus(Qt::OtherFocusReason);
  edt1->selectAll();
}

void TFormSaveDir::FillFolders(const UApiIntf::TApi::TTreeNodes& nodes) {
  tv_dir->clear();
  // clear() has deleted the items, so a pointer kept from the former tree would dangle.
  CurrentNode = nullptr;
  AddFolders(nullptr, tv_dir, nodes);
  tv_dir->expandAll();
}

// itemAt gives null beside the folders, which takes the choice back. The tree's current item does
// not change then, so a new press on that same folder sends no currentItemChanged, and only this
// filter chooses it again. The event is passed on, so the tree still handles the press.
bool TFormSaveDir::eventFilter(QObject* watched, QEvent* e) {
  if (watched == tv_dir->viewport() && e->type() == QEvent::MouseButtonPress)
    CurrentNode = tv_dir->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint());
  return QDialog::eventFilter(watched, e);
}

// Names are compared exactly, letter case included: "Plan.rvf" and "plan.rvf" count as different.
// Folders are checked first, because they need no server query here.
bool TFormSaveDir::IsNameFree(qint64 dir, const QString& name) {
  for (const TDirInfo& sub : DataCache->GetChildDirList(CurLoginInfo.UserName, QString(), dir))
    if (sub.DirName == name) return false;
  TMyResources resources;
  if (ResApi.QueryMyResource(dir, QString(), resources, QString(), true))
    for (const TMyResource& r : resources)
      if (r.Title == name) return false;
  return true;
}

// Each failed check shows its message and leaves the dialog open for another try.
void TFormSaveDir::btnOkClick() {
  if (!CurrentNode) return MsgInfo(kSaveDirChoose);
  const QVariant data = CurrentNode->data(0, kFolderRole);
  if (!data.isValid()) return MsgInfo(kSaveDirDamaged);
  // Set before the name is checked, so it is meaningful to a caller only after the dialog was
  // accepted.
  SaveDir = data.toLongLong();
  // The extension is put back for the check: "plan" with ".rvf" is looked up as "plan.rvf".
  if (IsNameFree(SaveDir, edt1->text() + Exr)) return accept();
  MsgInfo(kSaveDirNameTaken);
  edt1->setFocus();
}
