#pragma once
// "收藏夹": the signed-in teacher's favourites folders as a tree, with new, rename and delete, and
// in select mode the pick of one folder ("确定").
#include <QDialog>

#include "CommonIntf_Ruv.h"
#include "UnitPreTypes.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmFavorites : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFavorites(QWidget* parent = nullptr);

  FormOptState OptState = sNormal;
  qint64 SelectFavoritesID = 0;
  QString SelectFavoritesName;

  QTreeWidget* tvFavorites;  // column 0 the name; Qt::UserRole the folder ID
  QPushButton *btnNew, *btnEdit, *btnDelete, *btnOK, *btnClose;
  lFavorites Folders;  // the last list the server gave

  bool LoadTree();
  QTreeWidgetItem* ItemOf(qint64 folderID) const;
  static qint64 FolderOf(const QTreeWidgetItem* item);

  void btnNewClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The blank, length and duplicate tests of a typed name; the refusal text or nothing.
  QString Refusal(const QString& typed, qint64 parent, qint64 self) const;
  void SelectFolder(qint64 folderID, bool expand);
};
