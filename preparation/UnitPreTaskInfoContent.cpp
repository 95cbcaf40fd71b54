// The content operations of the task window: folders, links, deleting, citing, local uploads, the
// favourites button, export and download. Each changes the server first and the tree after.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "TransEvents.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTaskHosts.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoPlus.h"
#include "UnitPreTaskSplitFolder.h"
#include "UnitPreTaskSplitURL.h"
#include "UnitPreTrees.h"
#include "UnitResForms.h"
#include "uDownloadFile.h"
#include "uExportPacks.h"
#include "uFileDialog.h"

namespace {

// The three failure texts are joined with kRuvErrorSeparator and the server's error text when they
// are shown.
const QString kCreateFailed = QStringLiteral("创建备课任务内容失败！");
const QString kUpdateFailed = QStringLiteral("更新备课任务内容失败！");
const QString kDeleteFailed = QStringLiteral("删除备课任务内容失败！");
// Compared with HomeState to decide whether the favourites button collects a package or cancels a
// collected one. The text has to match what the opener puts into HomeState; a difference would
// send shared packages down the cancelling path.
const QString kSharedState = QStringLiteral("系统共享包");

// Lists only the direct children, for the dialogs that receive them as the names on the same
// level. A null node gives an empty list, which is what editing a node without a parent relies on.
QList<TSiblingNode> ChildrenOf(const QTreeWidgetItem* node) {
  QList<TSiblingNode> list;
  if (!node) return list;
  for (int i = 0; i < node->childCount(); ++i) {
    const QTreeWidgetItem* c = node->child(i);
    const tPacksNode d = NodeData(c);
    list.append({NodeID(c), d.ResourceKind, c->text(0), d.RefURL});
  }
  return list;
}

// CurTaskInfo keeps its records in separate lists by kind, and this is the single mapping between
// the two. Kinds 10 and 40 share the resource list. An unlisted kind gives null, so callers have
// to test the result before using it.
lTask* ListOfKind(int kind) {
  switch (kind) {
    case 1:
      return &CurTaskInfo.TaskList;
    case 2:
      return &CurTaskInfo.PreparingList;
    case 10:
    case 40:
      return &CurTaskInfo.ResourceList;
    case 50:
      return &CurTaskInfo.ReferencesList;
    default:
      return nullptr;
  }
}

// The result points into the list itself, so writing through it changes the stored record. Do not
// keep it across changes to the list, because adding records or replacing the list can leave it
// dangling.
rTask* RecordIn(lTask& list, qint64 id) {
  for (rTask& r : list)
    if (r.ID == id) return &r;
  return nullptr;
}

// The preview tabs a deleted node leaves open in the folder page, by their whole names: the
// resources of every non-folder below a folder (or the node's own), and the web previews of the
// links among them. A name that merely contains the ID ("PREVIEW30041" for 3004) is another tab.
void CollectPreviews(const QTreeWidgetItem* node, QStringList& names) {
  const tPacksNode d = NodeData(node);
  // A folder adds no name of its own and only descends. Links are named by their node ID but
  // resources by SOURCEID, so two nodes citing the same resource yield the same tab name.
  if (d.ResourceKind == kFolderKind) {
    for (int i = 0; i < node->childCount(); ++i) CollectPreviews(node->child(i), names);
  } else if (d.ResourceKind == kLinkKind) {
    names.append(TfrmPreTaskInfoPlus::WebTabName(NodeID(node)));
  } else if (d.SOURCEID > 0) {
    names.append(TfrmPreTaskInfoPlus::PreviewTabName(d.SOURCEID));
  }
}

// Adds every node below the given one, parents before their children, but not the node itself. The
// kind is stored with the ID because the caller needs it to find the right list.
void CollectDescendants(const QTreeWidgetItem* node, QList<QPair<qint64, int>>& out) {
  for (int i = 0; i < node->childCount(); ++i) {
    const QTreeWidgetItem* c = node->child(i);
    out.append({NodeID(c), NodeData(c).ResourceKind});
    CollectDescendants(c, out);
  }
}

}  // namespace

void TfrmPreTaskInfo::ConnectContentOperations() {
  connect(actFolder, &QAction::triggered, this, &TfrmPreTaskInfo::actFolderExecute);
  connect(actLink, &QAction::triggered, this, &TfrmPreTaskInfo::actLinkExecute);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmPreTaskInfo::btnEditClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmPreTaskInfo::btnDeleteClick);
  connect(actCite, &QAction::triggered, this, &TfrmPreTaskInfo::actCiteExecute);
  connect(actLocalUpload, &QAction::triggered, this, &TfrmPreTaskInfo::actLocalUploadExecute);
  connect(btnAddFavorite, &QPushButton::clicked, this, &TfrmPreTaskInfo::btnAddFavoriteClick);
  connect(btnExportPacks, &QPushButton::clicked, this, &TfrmPreTaskInfo::btnExportPacksClick);
  connect(btn_Download, &QPushButton::clicked, this, &TfrmPreTaskInfo::btn_DownloadClick);
}

// Puts a record the server has already accepted into the tree and into its list in CurTaskInfo.
// The parent is the current node if its ID fits, otherwise the node found by t.ParentID, and the
// selection only when the caller allows that fallback. Without a parent nothing is changed and
// null is returned.
QTreeWidgetItem* TfrmPreTaskInfo::AttachNode(const rTask& t, bool fallBackToSelection) {
  QTreeWidgetItem* parent = tv->currentItem();
  if (!parent || NodeID(parent) != t.ParentID) parent = FindNode(t.ParentID);
  if (!parent && fallBackToSelection) parent = tv->currentItem();
  if (!parent) return nullptr;
  auto* item = new QTreeWidgetItem;
  item->setText(0, t.PreparingName);
  item->setData(0, kNodeIDRole, t.ID);
  tPacksNode data(t);
  // The node keeps only what applies to its kind: an address stays on links alone, and folders and
  // links carry no resource ID. CollectPreviews and the edit branch read these fields back from
  // the node.
  data.PackType = 0;
  data.TemplateID = 0;
  if (t.ResourceKind != kLinkKind) data.RefURL.clear();
  if (t.ResourceKind == kFolderKind || t.ResourceKind == kLinkKind) data.SOURCEID = 0;
  item->setData(0, kNodeDataRole, QVariant::fromValue(data));
  const int image = ContentImageIndex(t.ResourceKind, t.PreparingName);
  item->setData(0, kNodeImageRole, image);
  if (image >= 0) item->setIcon(0, ContentIcon(image));
  parent->addChild(item);
  // Export and download work from a copy of CurTaskInfo and not from the tree, so a node missing
  // from its list would be missing there too. The full record t is stored, not the reduced node
  // data.
  if (lTask* list = ListOfKind(t.ResourceKind)) list->append(t);
  // Has to be read before setCurrentItem, because afterwards the parent is current in either case
  // and the need to reload the folder page could no longer be recognised.
  const bool wasCurrent = tv->currentItem() == parent;
  tv->setCurrentItem(parent);
  parent->setExpanded(true);
  CurTaskInfo.ChildCount = parent->childCount();
  // A new selection has loaded the folder page already; the same one shows the old list.
  const qint64 parentId = NodeID(parent);
  if (wasCurrent && CurTaskInfo.SelectPreparingID > 0 && frmPreTaskInfoPlus &&
      CurTaskInfo.SelectPreparingID == parentId)
    frmPreTaskInfoPlus->LoadPlus(parentId, 0);
  return item;
}

// The ID returned by the server is written into t before attaching, since the node and the list
// record are built from t. If the parent is not in the tree, the folder still exists on the server
// and its ID is still returned.
qint64 TfrmPreTaskInfo::CreateFolderNode(rTask& t) {
  QString error;
  const qint64 id = RuvApi.CreateTaskPreparing(t, error);
  if (id <= 0) {
    MsgError(kCreateFailed + kRuvErrorSeparator + error);
    return id;
  }
  t.ID = id;
  AttachNode(t, false);
  return id;
}

qint64 TfrmPreTaskInfo::CreateLinkNode(rTask& t) {
  QString error;
  const qint64 id = RuvApi.CreateTaskReferences(t, error);
  if (id <= 0) {
    MsgError(kCreateFailed + kRuvErrorSeparator + error);
    return id;
  }
  t.ID = id;
  AttachNode(t, false);
  return id;
}

// Unlike the folder and link helpers, this one does not attach the node. AddLibrarySource and
// UploadDone do that themselves, and UploadDone skips it when the receiving node is not in the
// tree.
qint64 TfrmPreTaskInfo::CreateResourceNode(rTask& t) {
  QString error;
  const qint64 id = RuvApi.CreateTaskResource(t, error);
  if (id < 1) MsgError(kCreateFailed + kRuvErrorSeparator + error);
  if (id > 0) t.ID = id;
  return id;
}

// This and the next two methods only make the server call. Bringing the tree and the lists into
// line is left to btnEditClick and btnDeleteClick, which do it after success.
bool TfrmPreTaskInfo::UpdateFolderNode(rTask& t, QString& error) {
  return RuvApi.UpdateTaskPreparing(t, error);
}

bool TfrmPreTaskInfo::UpdateLinkNode(rTask& t, QString& error) {
  return RuvApi.UpdateTaskReferences(t, error);
}

bool TfrmPreTaskInfo::DeleteContentNode(rTask& t, QString& error) {
  return RuvApi.DeleteTaskContent(t, error);
}

void TfrmPreTaskInfo::actFolderExecute() {
  QTreeWidgetItem* node = tv->currentItem();
  if (!node) return;
  if (!frmPreTaskSplitFolder) frmPreTaskSplitFolder = new TfrmPreTaskSplitFolder(this);
  TfrmPreTaskSplitFolder* dlg = frmPreTaskSplitFolder;
  dlg->setWindowTitle(kNewFolderCaption);
  dlg->HasSelection = true;
  dlg->HasParent = node->parent() != nullptr;
  dlg->Siblings = ChildrenOf(node);
  const bool ok = dlg->exec() == QDialog::Accepted;
  // The name is read before the dialog is freed, and a cancelled dialog is sorted out only after
  // that, so both outcomes release it.
  const QString name = dlg->edtFolder->text().trimmed();
  delete frmPreTaskSplitFolder.data();
  frmPreTaskSplitFolder.clear();
  if (!ok) return;
  // The new node goes last on its level: with three children present it gets the number 4.
  rTask t = NewOwnTaskNode(NodeID(node), kFolderKind, node->childCount() + 1);
  t.PreparingName = name;
  CreateFolderNode(t);
}

void TfrmPreTaskInfo::actLinkExecute() {
  QTreeWidgetItem* node = tv->currentItem();
  if (!node) return;
  if (!frmPreTaskSplitURL) frmPreTaskSplitURL = new TfrmPreTaskSplitURL(this);
  TfrmPreTaskSplitURL* dlg = frmPreTaskSplitURL;
  dlg->setWindowTitle(kNewLinkCaption);
  dlg->HasSelection = true;
  dlg->HasParent = node->parent() != nullptr;
  dlg->Siblings = ChildrenOf(node);
  const bool ok = dlg->exec() == QDialog::Accepted;
  // The record is filled even when the dialog was cancelled, because its boxes are gone after the
  // delete below. Nothing reaches the server before the test of ok.
  rTask t = NewOwnTaskNode(NodeID(node), kLinkKind, node->childCount() + 1);
  t.PreparingName = dlg->edtPreparingName->text().trimmed();
  t.PreparingComm = dlg->mmoPreparingComm->toPlainText().trimmed();
  t.RefURL = dlg->mmoRefURL->toPlainText().trimmed();
  delete frmPreTaskSplitURL.data();
  frmPreTaskSplitURL.clear();
  if (!ok) return;
  CreateLinkNode(t);
}

// Only folders and links can be edited here; for other kinds the click has no effect. The dialog
// is filled from the record in CurTaskInfo and not from the node, since the node does not hold
// everything, and a node without a record is left alone.
void TfrmPreTaskInfo::btnEditClick() {
  QTreeWidgetItem* node = tv->currentItem();
  if (!node) return;
  const qint64 id = NodeID(node);
  const int kind = NodeData(node).ResourceKind;
  if (kind == kFolderKind) {
    rTask* rec = RecordIn(CurTaskInfo.PreparingList, id);
    if (!rec) return;
    if (!frmPreTaskSplitFolder) frmPreTaskSplitFolder = new TfrmPreTaskSplitFolder(this);
    TfrmPreTaskSplitFolder* dlg = frmPreTaskSplitFolder;
    dlg->setWindowTitle(kEditFolderCaption);
    dlg->edtFolder->setText(rec->PreparingName);
    dlg->HasSelection = true;
    dlg->HasParent = node->parent() != nullptr;
    // For editing, the relevant level is that of the parent, unlike creation, where it is the
    // node's own children. The list therefore contains the edited node itself, and EditingID tells
    // the dialog which entry that is.
    dlg->Siblings = ChildrenOf(node->parent());
    dlg->EditingID = id;
    const bool ok = dlg->exec() == QDialog::Accepted;
    const QString name = dlg->edtFolder->text().trimmed();
    delete frmPreTaskSplitFolder.data();
    frmPreTaskSplitFolder.clear();
    if (!ok) return;
    rTask t = *rec;
    t.PreparingName = name;
    QString error;
    if (!UpdateFolderNode(t, error)) {
      MsgError(kUpdateFailed + kRuvErrorSeparator + error);
      return;
    }
    // The record and the node are looked up again by ID and not reused from before the dialog and
    // the server call. If either is no longer there, its update is simply skipped.
    if (rTask* again = RecordIn(CurTaskInfo.PreparingList, id)) again->PreparingName = name;
    QTreeWidgetItem* shown = NodeID(tv->currentItem()) == id ? tv->currentItem() : FindNode(id);
    if (!shown) return;
    shown->setText(0, name);
    tv->setCurrentItem(shown);
    shown->setExpanded(true);
  } else if (kind == kLinkKind) {
    rTask* rec = RecordIn(CurTaskInfo.ReferencesList, id);
    if (!rec) return;
    if (!frmPreTaskSplitURL) frmPreTaskSplitURL = new TfrmPreTaskSplitURL(this);
    TfrmPreTaskSplitURL* dlg = frmPreTaskSplitURL;
    dlg->setWindowTitle(kEditLinkCaption);
    dlg->edtPreparingName->setText(rec->PreparingName);
    dlg->mmoRefURL->setPlainText(rec->RefURL);
    dlg->mmoPreparingComm->setPlainText(rec->PreparingComm);
    dlg->HasSelection = true;
    dlg->HasParent = node->parent() != nullptr;
    dlg->Siblings = ChildrenOf(node->parent());
    dlg->EditingID = id;
    const bool ok = dlg->exec() == QDialog::Accepted;
    rTask t = *rec;
    t.PreparingName = dlg->edtPreparingName->text().trimmed();
    t.PreparingComm = dlg->mmoPreparingComm->toPlainText().trimmed();
    t.RefURL = dlg->mmoRefURL->toPlainText().trimmed();
    delete frmPreTaskSplitURL.data();
    frmPreTaskSplitURL.clear();
    if (!ok) return;
    QString error;
    if (!UpdateLinkNode(t, error)) {
      MsgError(kUpdateFailed + kRuvErrorSeparator + error);
      return;
    }
    if (rTask* again = RecordIn(CurTaskInfo.ReferencesList, id)) {
      again->PreparingName = t.PreparingName;
      again->PreparingComm = t.PreparingComm;
      again->RefURL = t.RefURL;
    }
    QTreeWidgetItem* shown = NodeID(tv->currentItem()) == id ? tv->currentItem() : FindNode(id);
    if (!shown) return;
    shown->setText(0, t.PreparingName);
    // NodeData returns a copy, so the changed address has to be stored back into the item;
    // otherwise the node would keep the old one.
    tPacksNode data = NodeData(shown);
    data.RefURL = t.RefURL;
    shown->setData(0, kNodeDataRole, QVariant::fromValue(data));
    tv->setCurrentItem(shown);
    shown->setExpanded(true);
    // The folder page is refreshed only if it exists and the edited link is still the selected
    // node. It loads the parent's content with the link's ID as second argument.
    QTreeWidgetItem* parent = shown->parent();
    if (parent && CurTaskInfo.SelectPreparingID > 0 && frmPreTaskInfoPlus &&
        CurTaskInfo.SelectPreparingID == id)
      frmPreTaskInfoPlus->LoadPlus(NodeID(parent), id);
  }
}

void TfrmPreTaskInfo::btnDeleteClick() {
  QTreeWidgetItem* node = tv->currentItem();
  // A tree can have a current item that is not selected, so both are tested before anything is
  // deleted. The top node has no parent and is passed over without a message.
  if (!node || !node->isSelected()) {
    MsgInfo(QStringLiteral("请先选中需要删除的项目！"));
    return;
  }
  if (!node->parent()) return;
  const QString question = node->childCount() > 0
                               ? node->text(0) + QStringLiteral("文件夹下存在子目录，确认要删除吗？")
                               : QStringLiteral("确认要删除当前选定的项目吗？");
  if (!MsgOkCancel(question)) return;
  // The tab names have to be collected while the subtree still exists. The tabs themselves are
  // closed only after the server has confirmed the deletion.
  QStringList previews;
  CollectPreviews(node, previews);
  const qint64 id = NodeID(node);
  rTask t;
  t.ID = id;
  t.ResourceKind = NodeData(node).ResourceKind;
  QString error;
  if (!DeleteContentNode(t, error)) {
    MsgError(kDeleteFailed + kRuvErrorSeparator + error);
    return;
  }
  QTreeWidgetItem* gone = NodeID(tv->currentItem()) == id ? tv->currentItem() : FindNode(id);
  if (gone) {
    // The server removed the whole subtree, so export and download must not offer any of it.
    QList<QPair<qint64, int>> records{{id, t.ResourceKind}};
    // For a folder holding a subfolder with one file, records ends up with three entries, each
    // marked in the list of its own kind. This has to happen before gone is deleted, as the IDs
    // and kinds come from the tree.
    CollectDescendants(gone, records);
    for (const auto& [rid, kind] : records)
      if (lTask* list = ListOfKind(kind)) DisabledTaskItem(*list, rid);
    QTreeWidgetItem* parent = gone->parent();
    // The selection moves to the parent first, so that deleting the item does not leave Qt to
    // choose the next current node. Deleting it also frees its children and takes it out of the
    // tree, which is why the child count is read last.
    tv->setCurrentItem(parent);
    parent->setExpanded(true);
    delete gone;
    CurTaskInfo.ChildCount = parent->childCount();
  }
  // Each tab goes the way its close button takes it, so a preview still opening its file stays.
  if (frmPreTaskInfoPlus)
    for (const QString& name : previews) frmPreTaskInfoPlus->ClosePreviewNamed(name);
}

void TfrmPreTaskInfo::actCiteExecute() {
  // The cite window is reached through a replaceable function; while none is set, the action does
  // nothing.
  if (ShowCiteSourceLibrary) ShowCiteSourceLibrary(this);
}

bool TfrmPreTaskInfo::AddLibrarySource(qint64 PlusID, const QString& FileName) {
  if (PlusID <= 0 || FileName.trimmed().isEmpty()) {
    MsgError(QStringLiteral("无效的资源文件信息！"));
    return false;
  }
  // The cited file goes under the node selected in CurTaskInfo. AttachNode refreshes ChildCount,
  // so several files cited in a row are numbered on: with two children the first gets 3 and the
  // next 4.
  rTask t = NewOwnTaskNode(CurTaskInfo.SelectPreparingID, 40, CurTaskInfo.ChildCount + 1);
  t.PreparingName = FileName;
  t.CreateMethod = 4;
  t.SOURCEID = PlusID;
  if (CreateResourceNode(t) < 1) return false;
  AttachNode(t, false);
  return true;
}

void TfrmPreTaskInfo::actLocalUploadExecute() {
  const QStringList files = QovGetOpenFileNames(this, QStringLiteral("选择上传文件"));
  if (files.isEmpty()) return;
  QTreeWidgetItem* node = tv->currentItem();
  // The node that receives the files is the one selected now, whatever is selected when they
  // complete.
  const int kind = NodeData(node).ResourceKind;
  // Kinds 1 and 2 can hold children and receive the files themselves. For other kinds the files go
  // to the parent, beside the selected node.
  const qint64 receiver = kind == 1 || kind == 2 ? CurTaskInfo.SelectPreparingID : CurTaskInfo.ParentNodeID;
  if (!FormUploadTask) FormUploadTask = new TFormUploadTask;
  FormUploadTask->btnUploading->setChecked(true);
  FormUploadTask->btnUploading->click();
  FormUploadTask->CallHandle = this;
  // Message boxes and processEvents run the event loop, in which this window may be destroyed. The
  // loop therefore checks self after them before touching any member again.
  QPointer<TfrmPreTaskInfo> self = this;
  const bool one = files.size() == 1;
  // Where each file will stand among the node's children, should the manager attach it after this
  // window has closed.
  const QTreeWidgetItem* into = kind == 1 || kind == 2 ? node : node ? node->parent() : nullptr;
  // Raised only for files that are really queued. With five children and three files of which the
  // second is refused, the other two get 6 and 7.
  int levelSeq = into ? into->childCount() : CurTaskInfo.ChildCount;
  for (const QString& path : files) {
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    QString refusal;
    if (!fi.exists() || !fi.isFile()) {
      refusal = fi.absoluteFilePath() + QStringLiteral(" 文件不存在，该文件上传被取消！");
    } else if (IsFileInUse(path)) {
      refusal = name + QStringLiteral(" 文件正在使用，该文件上传被取消！");
    } else if (NameExistsInSubLevel(node, name, 40)) {
      refusal = QStringLiteral("同一层级下已经存在同名的资源库资源文件“") + name +
                QStringLiteral("”，该文件上传被取消！");
    } else {
      TMyResources found;
      // Only a title exactly equal to the file name refuses the upload; other titles returned by
      // the query are passed over.
      if (ResApi.QueryMyResource(CurrentDir, name, found, QString(), false))
        for (const TMyResource& r : found)
          if (r.Title == name) {
            refusal = QStringLiteral("您上传的文件“") + name +
                      QStringLiteral(
                          "”在个人资源库“备授课”目录下已存在，请从个人资源库添中加引用。该文件上传被取消！");
            break;
          }
    }
    if (!self) return;
    if (!refusal.isEmpty()) {
      MsgInfo(refusal);
      if (one) return;
      continue;
    }
    TUpLoadSource source;
    source.UpLoadSourcePathName = fi.absoluteFilePath();
    source.FileType = 0;
    source.TargetDir = CurrentDir;
    // The upload window is a separate object that may also have gone while events were processed,
    // so it is tested again for each file.
    if (!FormUploadTask) return;
    FormUploadTask->UploadFileResource(source, receiver, ++levelSeq);
    // With several files, pending events are handled between them so the windows keep responding
    // while the rest are checked and queued.
    if (!one) QApplication::processEvents();
    if (!self) return;
  }
}

void TfrmPreTaskInfo::UploadDone(qint64 sourceId, const QString& payload) {
  // Splits at the first slash only: "123/a/b.doc" gives the node ID 123 and the title "a/b.doc". A
  // payload without a slash, with nothing before it, with a non-numeric or non-positive ID or with
  // an empty title is dropped silently.
  const int slash = payload.indexOf(QLatin1Char('/'));
  if (slash <= 0) return;
  bool ok = false;
  const qint64 parentId = payload.left(slash).toLongLong(&ok);
  const QString title = payload.mid(slash + 1);
  if (!ok || parentId <= 0 || title.isEmpty()) return;
  QTreeWidgetItem* parent = NodeID(tv->currentItem()) == parentId ? tv->currentItem() : FindNode(parentId);
  // The name was already checked when the file was queued, but the tree may have changed while the
  // upload ran, so it is checked again before the record is created.
  if (parent && NameExistsInSubLevel(parent, title, 40)) {
    MsgInfo(QStringLiteral("同一层级下已经存在同名的资源库资源文件“") + title +
            QStringLiteral("”，该文件被取消！"));
    return;
  }
  rTask t = NewOwnTaskNode(parentId, 40, (parent ? parent->childCount() : CurTaskInfo.ChildCount) + 1);
  t.PreparingName = title;
  t.CreateMethod = 3;
  t.SOURCEID = sourceId;
  if (CreateResourceNode(t) < 1) return;
  // If the receiving node is not in the tree, the record exists on the server only and there is no
  // node to attach it to.
  if (parent) AttachNode(t, false);
}

bool TfrmPreTaskInfo::event(QEvent* e) {
  if (e->type() == WM_TRANSFER_DONE) {
    // The cast relies on the event type tested above, so events posted with this type have to be
    // TTransferDoneEvent objects. Returning true marks the event as handled; the others go on to
    // QDialog.
    auto* done = static_cast<TTransferDoneEvent*>(e);
    UploadDone(done->sourceId, done->payload);
    return true;
  }
  return QDialog::event(e);
}

void TfrmPreTaskInfo::btnAddFavoriteClick() {
  if (HomeState == kSharedState) {
    TFavoritesChoice choice;
    // The folder choice is a replaceable function that falls back to the standard dialog when none
    // has been set.
    if (!SelectFavoritesFolder) SelectFavoritesFolder = SelectWithFavoritesDialog;
    if (!SelectFavoritesFolder(this, choice)) return;
    rFavoritesPacks f;
    f.FavoriteID = choice.SelectFavoritesID;
    f.ID = CurrentTaskID;
    f.SharedScope = int(ShareScopeID);
    f.TeacherID = CurUserInfo.ID;
    bool answered = false;
    QString error;
    const bool collected = RuvApi.CheckFavorite(f, answered, error);
    // Collecting stops only when the server has answered and the answer is yes. A failed check
    // just shows a warning, and the attempt to add the package still follows.
    if (answered && collected) {
      MsgInfo(QStringLiteral("该备课包已收藏，无需重复收藏！"));
      return;
    }
    if (!answered) MsgWarning(QStringLiteral("判断该备课包是否已收藏失败！") + kRuvErrorSeparator + error);
    error.clear();
    if (RuvApi.AddPackToFavorite(f, error)) {
      btnAddFavorite->setEnabled(false);
      MsgInfo(QStringLiteral("备课包已成功收藏至收藏夹【") + choice.SelectFavoritesName +
              QStringLiteral("】！"));
      // Counts the successful additions on the button itself; a missing property reads as 0, so
      // the first success stores 1.
      btnAddFavorite->setProperty("Tag", btnAddFavorite->property("Tag").toLongLong() + 1);
    } else {
      MsgError(QStringLiteral("收藏备课包失败！") + kRuvErrorSeparator + error);
    }
    return;
  }
  if (!btnAddFavorite->isEnabled() || !MsgOkCancel(QStringLiteral("确认取消收藏备课包？"))) return;
  // Disabled before the request so that a second click cannot send it again. It becomes available
  // again only if cancelling failed; after success there is nothing left to cancel.
  btnAddFavorite->setEnabled(false);
  rFavoritesPacks f;
  f.TeacherID = CurUserInfo.ID;
  f.ID = CurrentTaskID;
  f.FavoriteID = -1;  // wherever the teacher keeps it
  QString error;
  if (RuvApi.DeletePackFromFavorite(f, error)) {
    MsgInfo(QStringLiteral("备课包已取消收藏！"));
  } else {
    MsgError(QStringLiteral("取消备课包收藏失败！") + kRuvErrorSeparator + error);
    btnAddFavorite->setEnabled(true);
  }
}

void TfrmPreTaskInfo::btnExportPacksClick() {
  // The export gets its own copy of the task data as it stands at the click, so it does not work
  // on the global that the content operations change. The download below does the same.
  const rTaskInfo copy = CurTaskInfo;
  TfrmExportPacks::Execute(copy, this);
}

void TfrmPreTaskInfo::btn_DownloadClick() {
  const rTaskInfo copy = CurTaskInfo;
  TfrmDownloadFile::Execute(copy, this);
}
