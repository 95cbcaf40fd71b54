#include "UnitFavirate.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UApiIntf.h"
#include "UnitFunctionsUi.h"
#include "UnitResForms.h"
#include "UnitSource.h"
#include "uFieldKeys.h"

TFormFavirate::TFormFavirate(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormFavirate"));
  setWindowTitle(QStringLiteral("收藏资源"));
  resize(320, 400);
  auto* v = new QVBoxLayout(this);
  tv_dir = new QTreeWidget(this);
  tv_dir->setObjectName(QStringLiteral("tv_dir"));
  tv_dir->setHeaderHidden(true);
  tv_dir->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv_dir->viewport()->installEventFilter(this);
  v->addWidget(tv_dir, 1);
  auto* bottom = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter in the tree files the resource, as "确定" does.
  fieldkeys::KeepFieldKeys(this, btnOK);
  bottom->addStretch();
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  v->addLayout(bottom);
  // The folder chosen is the tree's current one, whether the arrow keys or a click made it so: a
  // keyboard user files into the folder the tree shows selected, not into the one clicked last.
  connect(tv_dir, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { currentNode = current; });
  connect(btnOK, &QPushButton::clicked, this, &TFormFavirate::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormFavirate::~TFormFavirate() {
  // The resource belongs to the library that opened the dialog.
  FavResourceinfos.clear();
}

void TFormFavirate::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!loaded_) LoadTree();
}

void TFormFavirate::LoadTree() {
  loaded_ = true;
  UApiIntf::TApi::TTreeNodes nodes;
  QString error;
  if (!ResApi.QueryDirectoryTreeInfo(nodes, FAVTYPE, error)) nodes.clear();
  FillFolders(tv_dir, nodes);
  currentNode = tv_dir->topLevelItemCount() > 0 ? tv_dir->topLevelItem(0) : nullptr;
  if (currentNode) tv_dir->setCurrentItem(currentNode);
}

void TFormFavirate::FillFolders(QTreeWidget* tree, const UApiIntf::TApi::TTreeNodes& nodes) {
  TFormSource::FillTree(tree, nodes, QIcon(PicSource()->imlMenu.value(2)));
}

void TFormFavirate::TreePress(const QPoint& pos) {
  currentNode = tv_dir->itemAt(pos);
}

bool TFormFavirate::eventFilter(QObject* watched, QEvent* e) {
  if (watched == tv_dir->viewport() && e->type() == QEvent::MouseButtonPress)
    TreePress(static_cast<QMouseEvent*>(e)->position().toPoint());
  return QDialog::eventFilter(watched, e);
}

void TFormFavirate::btnOKClick() {
  // Without a folder the teacher is asked to choose one; the dialog stays for that.
  if (!currentNode) return MsgInfo(kChooseFolder);
  if (FavResourceinfos.isEmpty()) return reject();
  if (IsFavoriteResource(FavResourceinfos.front().ID)) {
    MsgInfo(kAlreadyCollected);
    return accept();
  }
  QString error;
  if (ResApi.CollectFavoriteResource(currentNode->data(0, Qt::UserRole).toLongLong(), FavResourceinfos,
                                     error)) {
    MsgInfo(kCollected);
    QString ignored;
    ResApi.UpdateFavoriteResource(ignored);
    return accept();
  }
  MsgInfo(kCollectFailed + error);
  reject();
}
