#pragma once
// "收藏资源": choose a folder of the favourites and collect one library resource into it.
#include <QDialog>

#include "CommonIntf.h"
#include "UApiIntf.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormFavirate : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kChooseFolder = QStringLiteral("请选择收藏目录");
  inline static const QString kAlreadyCollected = QStringLiteral("不允许重复收藏");
  inline static const QString kCollected = QStringLiteral("收藏成功");
  inline static const QString kCollectFailed = QStringLiteral("收藏失败：");

  explicit TFormFavirate(QWidget* parent = nullptr);
  ~TFormFavirate() override;

  // Loads the favourites folders (also done when the dialog is shown).
  void LoadTree();
  // Shows folder nodes in the tree, fully expanded, each with the folder picture.
  static void FillFolders(QTreeWidget* tree, const UApiIntf::TApi::TTreeNodes& nodes);
  void btnOKClick();
  // A press in the tree at a viewport position: the node there, or none beside the nodes.
  void TreePress(const QPoint& pos);

  QTreeWidget* tv_dir;
  QPushButton *btnOK, *btnCancel;
  QTreeWidgetItem* currentNode = nullptr;
  TSharedResources FavResourceinfos;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool loaded_ = false;
};
