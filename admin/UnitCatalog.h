#pragma once
// The catalogue editor "编目": the local Catalog table as a tree; every change goes to the server
// and the whole catalogue is downloaded again.
#include <QDialog>
#include <QPointer>
#include <memory>

#include "CommonIntf_Ruv.h"

class QLineEdit;
class QPushButton;
class TDBTreeView;
class TRuvErrorBoxScope;

namespace catalog_text {
inline const QString kQueryFailed = QStringLiteral("查询编目信息失败！\r\r错误信息：");
inline const QString kSelectForAdd = QStringLiteral("请先选中需要创建下级条目的编目项！");
inline const QString kSelectForEdit = QStringLiteral("请先选中需要修改的条目！");
inline const QString kSelectForDelete = QStringLiteral("请先选中需要删除的条目！");
inline const QString kHasChildren =
    QStringLiteral("当前条目下面存在下级条目，不允许删除！请先删除其下级条目。");
inline const QString kAddFailed = QStringLiteral("新增编目条目失败！\r\r错误信息：");
inline const QString kEditFailed = QStringLiteral("修改编目条目失败！\r\r错误信息：");
inline const QString kDeleteFailed = QStringLiteral("删除编目条目失败！\r\r错误信息：");
inline const QString kNotQueried = QStringLiteral("请先查询出编目信息然后再进行操作！");
inline const QString kNoRows = QStringLiteral("没有编目信息，无法进行查找！");
inline const QString kNoKeyword = QStringLiteral("请输入要查找的编目名称！");
inline const QString kNameRequired = QStringLiteral("请输入名称！");
inline QString ConfirmDelete(const QString& name) {
  return QStringLiteral("确认要删除“") + name + QStringLiteral("”吗？");
}
inline QString NotFound(const QString& keyword) {
  return QStringLiteral("没有查询找到“") + keyword + QStringLiteral("”！");
}
}  // namespace catalog_text

// "编目编辑": name (20 characters) and description (50); made for each add or edit.
class TfrmCatalogEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCatalogEdit(QWidget* parent = nullptr);
  QLineEdit* edtName;
  QLineEdit* edtDesc;
  QPushButton* btnSave;
  QPushButton* btnCancel;
};

class TfrmCatalog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCatalog(QWidget* parent = nullptr);
  ~TfrmCatalog() override;

  void LoadCatalogTree();

  TDBTreeView* tvCatalog;
  QLineEdit* edtFind;
  QPushButton* btnFind;
  QPushButton* btnAdd;
  QPushButton* btnEdit;
  QPushButton* btnDelete;
  QPushButton* btnClose;

  bool QueryOpen() const { return queryOpen_; }
  const lCatalog& Rows() const { return rows_; }

 private:
  bool OpenCatalogQuery();
  const rCatalog* RowOf(qint64 entryId) const;
  // After a change the server accepted: the download, then the reload and the positioning.
  bool DownloadAndReload();
  void AddClick();
  void EditClick();
  void DeleteClick();
  void FindClick();

  std::unique_ptr<TRuvErrorBoxScope> errorBox_;
  lCatalog rows_;
  bool queryOpen_ = false;
};
extern QPointer<TfrmCatalog> frmCatalog;
