/*
 * Shows a dialog with one box for a folder name and judges the name when btnOK is pressed.
 * HasSelection, HasParent, Siblings and EditingID have to be set before that, and so has the
 * window title when a folder is edited, because btnOKClick passes the title to CheckFolderName to
 * tell creating from editing. The verdict alone decides whether the dialog accepts, rejects or
 * stays open. Nothing here saves the name, and edtFolder keeps the untrimmed text.
 */
#include "UnitPreTaskSplitFolder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uAnsiLimit.h"
#include "uFieldKeys.h"

QPointer<TfrmPreTaskSplitFolder> frmPreTaskSplitFolder;

// Only the trimmed name is judged, so " A " clashes with a sibling folder "A". When folder 7 is
// edited and named "A", the result is Cancel if the first folder called "A" has ID 7, and Refuse
// if it has ID 9.
TFolderCheck CheckFolderName(const QString& caption, const QString& rawName, bool hasSelection,
                             bool hasParent, const QList<TSiblingNode>& nodes, qint64 editingId) {
  const QString name = rawName.trimmed();
  if (name.isEmpty()) return {TDialogVerdict::Refuse, QStringLiteral("请输入文件夹名称！")};
  if (AnsiLengthExceeds(name, kFolderNameLimit))
    return {TDialogVerdict::Refuse,
            QStringLiteral("“文件夹名称”内容过长，最大允许输入%1个字符！").arg(kFolderNameLimit)};
  // From here on only clashes with siblings are left, and without a selection nodes is not looked
  // at.
  if (!hasSelection) return {};
  // Nodes of another kind may share the name. The result points into nodes and is null without a
  // match.
  auto firstFolder = [&]() -> const TSiblingNode* {
    for (const auto& n : nodes)
      if (n.Kind == kFolderKind && n.Name == name) return &n;
    return nullptr;
  };
  if (caption == kNewFolderCaption) {
    if (firstFolder())
      return {TDialogVerdict::Refuse, QStringLiteral("同一层级下已经存在同名的文件夹，不能重复创建！")};
    return {};
  }
  if (caption == kEditFolderCaption) {
    if (!hasParent) return {};
    const TSiblingNode* same = firstFolder();
    if (!same) return {};
    // Its own name again: nothing to change, so no call to the server.
    if (same->ID == editingId) return {TDialogVerdict::Cancel, {}};
    return {TDialogVerdict::Refuse, QStringLiteral("同一层级下已经存在同名的文件夹，名称不允许重复！")};
  }
  return {};
}

TfrmPreTaskSplitFolder::TfrmPreTaskSplitFolder(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreTaskSplitFolder"));
  setWindowTitle(kNewFolderCaption);
  // The buttons keep a gap to the box above them and to the dialog's edges.
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 14);
  v->setSpacing(16);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("* 文件夹名称："), this));
  edtFolder = new QLineEdit(this);
  edtFolder->setObjectName(QStringLiteral("edtFolder"));
  edtFolder->setMaxLength(kFolderNameLimit);
  LimitAnsiBytes(edtFolder, kFolderNameLimit);
  row->addWidget(edtFolder, 1);
  v->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  v->addLayout(buttons);
  fieldkeys::KeepFieldKeys(this, btnOK);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPreTaskSplitFolder::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(360, 110);
}

void TfrmPreTaskSplitFolder::btnOKClick() {
  const TFolderCheck c =
      CheckFolderName(windowTitle(), edtFolder->text(), HasSelection, HasParent, Siblings, EditingID);
  switch (c.Verdict) {
    case TDialogVerdict::Ok:
      accept();
      return;
    case TDialogVerdict::Cancel:
      reject();
      return;
    case TDialogVerdict::Refuse:
      MsgInfo(c.Message);
      edtFolder->setFocus();
      // A refused name is selected whole, so that typing replaces it.
      if (!edtFolder->text().trimmed().isEmpty()) edtFolder->selectAll();
      return;
  }
}
