/*
 * Reads the local Catalog table into rows_ and builds the tree from that list, downloading the
 * catalogue first when the table turns out empty. Adding, changing and deleting follow one path:
 * check the selection, ask the user, call RuvApi, then DownloadAndReload. The reload rebuilds both
 * rows_ and the tree, so node pointers and pointers into rows_ taken earlier must not be used
 * after it; the handlers keep plain ids and locate the entry again by id. The search runs over
 * rows_ and relies on queryOpen_ to tell a failed query from an empty table.
 */
#include "UnitCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UApiIntf_Ruv.h"
#include "UnitDBTree.h"
#include "UnitRefDataCommon.h"
#include "uDataModule.h"
#include "uFieldKeys.h"

using namespace catalog_text;

// QPointer turns null by itself when the dialog is destroyed, so test it before use.
QPointer<TfrmCatalog> frmCatalog;

TfrmCatalogEdit::TfrmCatalogEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCatalogEdit"));
  setWindowTitle(QStringLiteral("编目编辑"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* l = new QVBoxLayout(this);
  auto* row1 = new QHBoxLayout;
  row1->addWidget(new QLabel(QStringLiteral("名称："), this));
  edtName = new QLineEdit(this);
  edtName->setObjectName(QStringLiteral("edtName"));
  // The limit counts UTF-16 units, not bytes, so 20 Chinese characters fit.
  edtName->setMaxLength(20);
  row1->addWidget(edtName, 1);
  auto* row2 = new QHBoxLayout;
  row2->addWidget(new QLabel(QStringLiteral("描述："), this));
  edtDesc = new QLineEdit(this);
  edtDesc->setObjectName(QStringLiteral("edtDesc"));
  edtDesc->setMaxLength(50);
  row2->addWidget(edtDesc, 1);
  auto* bar = new QHBoxLayout;
  btnSave = RefDataButton(this, "btnSave", QStringLiteral("保存"));
  btnCancel = RefDataButton(this, "btnCancel", QStringLiteral("取消"));
  bar->addStretch();
  bar->addWidget(btnSave);
  bar->addWidget(btnCancel);
  l->addLayout(row1);
  l->addLayout(row2);
  l->addLayout(bar);
  // A single border: the dialog keeps one size.
  setFixedSize(sizeHint().expandedTo(QSize(360, 140)));
  // Enter in either box saves the entry.
  fieldkeys::KeepFieldKeys(this, btnSave);
  // A name of blanks counts as empty and keeps the dialog open. The text itself is not trimmed
  // here; AddClick and EditClick trim it when they build the entry.
  connect(btnSave, &QPushButton::clicked, this, [this] {
    if (edtName->text().trimmed().isEmpty()) {
      MsgInfo(kNameRequired);
      edtName->setFocus();
      return;
    }
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCatalog::TfrmCatalog(QWidget* parent)
    : QDialog(parent), errorBox_(std::make_unique<TRuvErrorBoxScope>()) {
  setObjectName(QStringLiteral("frmCatalog"));
  setWindowTitle(QStringLiteral("编目"));
  resize(520, 560);
  PlaceRefDataDialog(this, true);
  auto* l = new QVBoxLayout(this);
  auto* findBar = new QHBoxLayout;
  findBar->addWidget(new QLabel(QStringLiteral("查找："), this));
  edtFind = new QLineEdit(this);
  edtFind->setObjectName(QStringLiteral("edtFind"));
  findBar->addWidget(edtFind, 1);
  btnFind = RefDataButton(this, "btnFind", QStringLiteral("查找"));
  findBar->addWidget(btnFind);
  l->addLayout(findBar);
  auto* body = new QHBoxLayout;
  tvCatalog = new TDBTreeView(this);
  tvCatalog->setObjectName(QStringLiteral("tvCatalog"));
  body->addWidget(tvCatalog, 1);
  auto* side = new QVBoxLayout;
  btnAdd = RefDataButton(this, "btnAdd", QStringLiteral("增加"));
  btnEdit = RefDataButton(this, "btnEdit", QStringLiteral("修改"));
  btnDelete = RefDataButton(this, "btnDelete", QStringLiteral("删除"));
  btnClose = RefDataButton(this, "btnClose", QStringLiteral("关闭"));
  for (QPushButton* b : {btnAdd, btnEdit, btnDelete}) side->addWidget(b);
  side->addStretch();
  side->addWidget(btnClose);
  body->addLayout(side);
  l->addLayout(body, 1);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmCatalog::AddClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmCatalog::EditClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmCatalog::DeleteClick);
  connect(btnFind, &QPushButton::clicked, this, &TfrmCatalog::FindClick);
  connect(edtFind, &QLineEdit::returnPressed, btnFind, &QPushButton::click);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Must stay last: loading fills tvCatalog, which has to exist by then.
  LoadCatalogTree();
}

// The header merely forward-declares TRuvErrorBoxScope, and unique_ptr needs the complete type to
// delete it, so the destructor has to be defined in this file.
TfrmCatalog::~TfrmCatalog() = default;

// Refills rows_ from the local table. queryOpen_ goes false first and true after the last row, so
// a failure at any point leaves it false.
bool TfrmCatalog::OpenCatalogQuery() {
  rows_.clear();
  queryOpen_ = false;
  try {
    // Thrown inside the try, so that a missing data module ends in the same error box as a failed
    // query.
    if (!DataModuleMain) throw EDatabaseError(0, kNoLocalDatabase);
    TQuery q;
    // Puts the children of one parent next to each other in entry_no order; FindClick also
    // searches in this order.
    DataModuleMain->QuerySQL(q, QStringLiteral("select * from Catalog order by parent_entry_id,entry_no"));
    for (; !q.Eof(); q.Next()) {
      rCatalog c;
      c.entry_id = q.FieldByName(QStringLiteral("entry_id")).AsLargeInt();
      c.parent_entry_id = q.FieldByName(QStringLiteral("parent_entry_id")).AsLargeInt();
      c.entry_name = q.FieldByName(QStringLiteral("entry_name")).AsString();
      c.entry_desc = q.FieldByName(QStringLiteral("entry_desc")).AsString();
      c.entry_type = q.FieldByName(QStringLiteral("entry_type")).AsInteger();
      c.entry_no = q.FieldByName(QStringLiteral("entry_no")).AsInteger();
      rows_ << c;
    }
  } catch (const EDatabaseError& e) {
    // Drops the rows read before the error, so no partial catalogue is kept.
    rows_.clear();
    MsgError(kQueryFailed + e.Message());
    return false;
  }
  queryOpen_ = true;
  return true;
}

void TfrmCatalog::LoadCatalogTree() {
  tvCatalog->Clear();
  if (!OpenCatalogQuery()) return;
  // An empty table triggers one download and a second query. If the download fails, the tree
  // simply stays empty; there is no further attempt.
  if (rows_.isEmpty() && DownloadCatalogList(0, CatalogList, true)) OpenCatalogQuery();
  QList<TTreeRow> rows;
  for (const rCatalog& c : rows_) rows.append({c.entry_id, c.parent_entry_id, c.entry_name});
  tvCatalog->LoadRows(rows);
}

// Linear search by id. The pointer refers into rows_ and dies with the next OpenCatalogQuery; null
// means no such row.
const rCatalog* TfrmCatalog::RowOf(qint64 entryId) const {
  for (const rCatalog& c : rows_)
    if (c.entry_id == entryId) return &c;
  return nullptr;
}

bool TfrmCatalog::DownloadAndReload() {
  // A failed download has shown its own box; the table is whole (one transaction) and the tree
  // keeps what it showed.
  if (!DownloadCatalogList(0, CatalogList, true)) return false;
  LoadCatalogTree();
  // True says that the download succeeded. A query that fails afterwards has shown its own box and
  // left the tree empty.
  return true;
}

void TfrmCatalog::AddClick() {
  QTreeWidgetItem* node = tvCatalog->Selected();
  if (!node) {
    MsgInfo(kSelectForAdd);
    return;
  }
  // Count and parent key are read before the dialog runs. With 3 children the proposed name ends
  // in 4 and entry_no becomes 4, which sorts the entry after siblings numbered 1 to 3.
  const int children = node->childCount();
  const qint64 parentId = TDBTreeView::KeyOf(node);
  TfrmCatalogEdit dialog(this);
  dialog.setWindowTitle(QStringLiteral("新建编目条目"));
  dialog.edtName->setText(QStringLiteral("新建条目") + QString::number(children + 1));
  if (RunRefDataDialog(&dialog) != QDialog::Accepted) return;
  rCatalog entry;
  // A new entry has no id yet; the server's answer supplies it, and an answer below 1 means
  // failure.
  entry.entry_id = 0;
  entry.entry_name = dialog.edtName->text().trimmed();
  entry.parent_entry_id = parentId;
  entry.entry_desc = dialog.edtDesc->text().trimmed();
  entry.entry_type = 1;
  entry.entry_no = children + 1;
  QString error;
  const qint64 id = RuvApi.AddCatalog(entry, error);
  if (id < 1) {
    MsgError(kAddFailed + error);
    return;
  }
  if (!DownloadAndReload()) return;
  // The node clicked before is gone after the reload; the new entry is found by the id the server
  // returned.
  tvCatalog->Locate(id);
  tvCatalog->setFocus();
}

void TfrmCatalog::EditClick() {
  QTreeWidgetItem* node = tvCatalog->Selected();
  if (!node) {
    MsgInfo(kSelectForEdit);
    return;
  }
  const qint64 id = TDBTreeView::KeyOf(node);
  const rCatalog* row = RowOf(id);
  if (!row) return;
  // A copy, not the pointer, so the values do not depend on rows_ staying unchanged while the
  // dialog is open.
  const rCatalog current = *row;
  TfrmCatalogEdit dialog(this);
  dialog.setWindowTitle(QStringLiteral("修改编目条目"));
  dialog.edtName->setText(node->text(0));
  dialog.edtDesc->setText(current.entry_desc);
  if (RunRefDataDialog(&dialog) != QDialog::Accepted) return;
  // Starting from the current record sends the parent, type and number back unchanged; the dialog
  // supplies just name and description.
  rCatalog entry = current;
  entry.entry_name = dialog.edtName->text().trimmed();
  entry.entry_desc = dialog.edtDesc->text().trimmed();
  QString error;
  if (!RuvApi.UpdateCatalog(entry, error)) {
    MsgError(kEditFailed + error);
    return;
  }
  if (!DownloadAndReload()) return;
  tvCatalog->Locate(id);
  tvCatalog->setFocus();
}

void TfrmCatalog::DeleteClick() {
  QTreeWidgetItem* node = tvCatalog->Selected();
  if (!node) {
    MsgInfo(kSelectForDelete);
    return;
  }
  // Refused before the confirmation, so the user is not asked about a deletion that cannot go
  // ahead.
  if (node->childCount() > 0) {
    MsgInfo(kHasChildren);
    return;
  }
  if (!MsgOkCancel(ConfirmDelete(node->text(0)))) return;
  // Read now because the reload destroys the node. hasParent is kept separately, so a top-level
  // entry is not mistaken for one whose parent has key 0.
  const qint64 parentId = node->parent() ? TDBTreeView::KeyOf(node->parent()) : 0;
  const bool hasParent = node->parent() != nullptr;
  QString error;
  if (!RuvApi.DeleteCatalog(TDBTreeView::KeyOf(node), error)) {
    MsgError(kDeleteFailed + error);
    return;
  }
  if (!DownloadAndReload()) return;
  // After the deletion the former parent becomes current and is expanded to show the remaining
  // siblings. For a top-level entry nothing is located.
  if (hasParent && tvCatalog->Locate(parentId)) {
    tvCatalog->setFocus();
    tvCatalog->ExpandSelected();
  }
}

// Finds an entry by its whole name, case included; a part of a name does not match. The search
// starts at the first row each time, so of two equal names the earlier one in query order is found
// again.
void TfrmCatalog::FindClick() {
  if (!queryOpen_) {
    MsgInfo(kNotQueried);
    return;
  }
  if (rows_.isEmpty()) {
    MsgInfo(kNoRows);
    return;
  }
  const QString keyword = edtFind->text().trimmed();
  if (keyword.isEmpty()) {
    MsgInfo(kNoKeyword);
    edtFind->setFocus();
    return;
  }
  for (const rCatalog& c : rows_) {
    // A row that the tree cannot locate is passed over, and the search goes on to the next equal
    // name.
    if (c.entry_name == keyword && tvCatalog->Locate(c.entry_id)) {
      tvCatalog->setFocus();
      tvCatalog->ExpandSelected();
      return;
    }
  }
  MsgInfo(NotFound(keyword));
  edtFind->setFocus();
  edtFind->selectAll();
}
