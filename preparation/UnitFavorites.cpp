/*
 * Shows the favourites folders as a tree and keeps it in step with the server by reloading:
 * creating, renaming and deleting each send one request, then call LoadTree and reselect a folder
 * by ID. Folders holds the last list received, and Refusal tests typed names against it before
 * anything is sent. The caller sets OptState, and any folder to preselect, between construction
 * and showing, because showEvent reads them. In select mode the chosen folder comes back in
 * SelectFavoritesID and SelectFavoritesName.
 */
#include "UnitFavorites.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPrePacksQuery.h"

namespace {

// Counted in code-page bytes, so 25 Chinese characters of two bytes each fill it.
constexpr int kNameBytes = 50;
const QString kNoFolder = QStringLiteral("请先选择一个收藏夹，然后再进行操作！");

}  // namespace

TfrmFavorites::TfrmFavorites(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFavorites"));
  setWindowTitle(QStringLiteral("收藏夹"));
  auto* root = new QVBoxLayout(this);
  tvFavorites = new QTreeWidget(this);
  tvFavorites->setObjectName(QStringLiteral("tvFavorites"));
  tvFavorites->setHeaderHidden(true);
  tvFavorites->setEditTriggers(QAbstractItemView::NoEditTriggers);
  root->addWidget(tvFavorites, 1);
  auto* buttons = new QHBoxLayout;
  auto push = [this, buttons](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    buttons->addWidget(b);
    return b;
  };
  btnNew = push("btnNew", QStringLiteral("新建"));
  btnEdit = push("btnEdit", QStringLiteral("修改"));
  btnDelete = push("btnDelete", QStringLiteral("删除"));
  buttons->addStretch();
  btnOK = push("btnOK", QStringLiteral("确定"));
  btnClose = push("btnClose", QStringLiteral("关闭"));
  root->addLayout(buttons);
  resize(360, 420);
  connect(btnNew, &QPushButton::clicked, this, &TfrmFavorites::btnNewClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmFavorites::btnEditClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmFavorites::btnDeleteClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmFavorites::btnOKClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // showEvent hides this button outside the two picking modes, so there a double click accepts
  // nothing.
  connect(tvFavorites, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (btnOK->isVisible()) btnOK->click();
  });
  LoadTree();
  if (tvFavorites->topLevelItemCount() > 0) tvFavorites->topLevelItem(0)->setExpanded(true);
}

// A null item gives 0, which btnNewClick then sends as the parent ID when no folder is current.
qint64 TfrmFavorites::FolderOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

QTreeWidgetItem* TfrmFavorites::ItemOf(qint64 folderID) const {
  for (QTreeWidgetItemIterator it(tvFavorites); *it; ++it)
    if (FolderOf(*it) == folderID) return *it;
  return nullptr;
}

// Clearing the tree deletes its items, so callers must read what they need from an item first and
// find it again by ID afterwards. When the request fails, the tree stays empty and Folders keeps
// the previous list.
bool TfrmFavorites::LoadTree() {
  tvFavorites->clear();
  QString error;
  lFavorites list;
  if (!RuvApi.GetFavoritesList(CurUserInfo.ID, list, error)) {
    MsgError(QStringLiteral("获取收藏夹列表失败！") + kRuvErrorSeparator + error);
    return false;
  }
  Folders = list;
  int warnings = 0;
  const QList<TFolderNode> nodes = BuildFavoriteTree(list, &warnings);
  QList<QTreeWidgetItem*> items;
  for (const TFolderNode& n : nodes) {
    // Parent is an index into nodes, not a folder ID, and items grows in the same order, so a
    // parent must come before its children. With Parent -1 for node 0 and 0 for node 1, the first
    // becomes a top-level item and the second goes under items[0].
    QTreeWidgetItem* item =
        n.Parent < 0 ? new QTreeWidgetItem(tvFavorites) : new QTreeWidgetItem(items[n.Parent]);
    item->setText(0, n.Folder.FavoriteName);
    item->setData(0, Qt::UserRole, n.Folder.FavoriteID);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    items << item;
  }
  for (int i = 0; i < warnings; ++i) MsgWarning(QStringLiteral("请检查上下级ID是否一致，否则会造成死循环！"));
  tvFavorites->collapseAll();
  tvFavorites->setFocus();
  return true;
}

// The mode is applied here because the constructor runs before the caller can set OptState.
void TfrmFavorites::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const bool picking = OptState == sSelect || OptState == sBrowse;
  btnOK->setVisible(picking);
  // Picking, Enter in the tree takes the folder the tree shows selected, as "确定" does.
  btnOK->setDefault(picking);
  if (picking && SelectFavoritesID > 0 && !SelectFavoritesName.trimmed().isEmpty())
    SelectFolder(SelectFavoritesID, true);
  // Enter takes the tree's current folder, and the tree's own focus makes its first folder
  // current without marking it: the folder Enter files into is shown selected from the start.
  if (picking && tvFavorites->selectedItems().isEmpty()) {
    QTreeWidgetItem* item = tvFavorites->currentItem() ? tvFavorites->currentItem() : tvFavorites->topLevelItem(0);
    if (item) tvFavorites->setCurrentItem(item);
  }
}

// Opens each ancestor so that the folder is in view; an ID no longer in the tree leaves the
// selection alone.
void TfrmFavorites::SelectFolder(qint64 folderID, bool expand) {
  QTreeWidgetItem* item = ItemOf(folderID);
  if (!item) return;
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  tvFavorites->setCurrentItem(item);
  if (expand) item->setExpanded(true);
  tvFavorites->setFocus();
}

// Duplicates count only among folders with the same parent, so one name may occur under two
// different parents. self keeps a renamed folder from clashing with itself: folder 7 may be saved
// under its unchanged name, while a new folder passes -1. Entries that are their own parent are
// left out of the comparison.
QString TfrmFavorites::Refusal(const QString& typed, qint64 parent, qint64 self) const {
  const QString name = typed.trimmed();
  if (name.isEmpty()) return QStringLiteral("请输入收藏夹名称！");
  if (AnsiLengthExceeds(name, kNameBytes))
    return QStringLiteral("“收藏夹名称”内容过长，最大允许输入%1个字符！").arg(kNameBytes);
  for (const rFavorites& f : Folders)
    if (f.PID == parent && f.FavoriteID != self && f.FavoriteID != f.PID && f.FavoriteName == typed)
      return QStringLiteral("与已有收藏夹名称重复！");
  return QString();
}

void TfrmFavorites::btnNewClick() {
  const qint64 parent = FolderOf(tvFavorites->currentItem());
  QString name;
  // Asks until the name passes or the user cancels; name lives outside the loop, so the refused
  // text is handed to the next prompt.
  for (;;) {
    if (!InputTextDialog(QStringLiteral("新建收藏夹"), QStringLiteral("* 收藏夹名称："), QChar(), kNameBytes,
                         name))
      return;
    const QString why = Refusal(name, parent, -1);
    if (why.isEmpty()) break;
    MsgInfo(why);
  }
  rFavorites f;
  f.PID = parent;
  f.FavoriteName = name;
  f.TeacherID = CurUserInfo.ID;
  QString error;
  const qint64 id = RuvApi.CreateFavorites(f, error);
  if (id <= 0) {
    MsgError(QStringLiteral("新建收藏夹失败！") + kRuvErrorSeparator + error);
    return;
  }
  LoadTree();
  SelectFolder(id, false);
}

void TfrmFavorites::btnEditClick() {
  QTreeWidgetItem* item = tvFavorites->currentItem();
  if (!item) {
    MsgInfo(kNoFolder);
    return;
  }
  if (!item->parent()) {
    MsgInfo(QStringLiteral("顶层收藏夹不允许修改！"));
    return;
  }
  // ID, parent, name and expansion are read now because LoadTree deletes the item; the last of
  // them lets the folder reopen as it was.
  const qint64 id = FolderOf(item);
  const qint64 parent = FolderOf(item->parent());
  const QString current = item->text(0);
  const bool expanded = item->isExpanded();
  QString name = current;
  for (;;) {
    if (!InputTextDialog(QStringLiteral("修改收藏夹"), QStringLiteral("* 收藏夹名称："), QChar(), kNameBytes,
                         name))
      return;
    const QString why = Refusal(name, parent, id);
    if (why.isEmpty()) break;
    MsgInfo(why);
    // Unlike for a new folder, a refused name is dropped and the next prompt starts from the
    // stored one.
    name = current;
  }
  rFavorites f;
  f.FavoriteID = id;
  f.PID = parent;
  f.FavoriteName = name;
  f.TeacherID = CurUserInfo.ID;
  QString error;
  if (!RuvApi.UpdateFavorites(f, error)) {
    MsgError(QStringLiteral("修改收藏夹失败！") + kRuvErrorSeparator + error);
    return;
  }
  LoadTree();
  SelectFolder(id, expanded);
}

void TfrmFavorites::btnDeleteClick() {
  QTreeWidgetItem* item = tvFavorites->currentItem();
  if (!item) {
    MsgInfo(kNoFolder);
    return;
  }
  if (!item->parent()) {
    MsgInfo(QStringLiteral("顶层收藏夹不允许删除！"));
    return;
  }
  if (!MsgOkCancel(QStringLiteral("删除收藏夹将同时删除其下收藏的备课包及子收藏夹，确认要删除吗？"))) return;
  // The parent's ID is taken before the reload, since the selection moves there once the folder is
  // gone.
  const qint64 parent = FolderOf(item->parent());
  QString error;
  if (!RuvApi.DeleteFavoritesByID(FolderOf(item), error)) {
    MsgError(QStringLiteral("删除收藏夹失败！") + kRuvErrorSeparator + error);
    return;
  }
  LoadTree();
  SelectFolder(parent, true);
}

// Only select mode writes the result; browse mode accepts with both fields untouched. With no
// current item the result is ID 0 and an empty name.
void TfrmFavorites::btnOKClick() {
  if (OptState == sSelect) {
    QTreeWidgetItem* item = tvFavorites->currentItem();
    SelectFavoritesID = FolderOf(item);
    SelectFavoritesName = item ? item->text(0) : QString();
  }
  accept();
}
