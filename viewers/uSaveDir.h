#pragma once
// "另存为": the preview host's dialog that stores an edited document as a new resource. The teacher
// picks a folder of the personal space and gives the document a name that no folder or resource of
// that folder has already.
#include <QDialog>
#include <QString>

#include "UApiIntf.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

inline const QString kSaveDirCaption = QStringLiteral("另存为");
inline const QString kSaveDirChoose = QStringLiteral("请选择存储目录！");
inline const QString kSaveDirDamaged = QStringLiteral("目录信息异常");
inline const QString kSaveDirNameTaken = QStringLiteral("文件与现有文件重名，请重新输入！");

class TFormSaveDir : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSaveDir(QWidget* parent = nullptr);

  // Takes the extension of the name box into Exr, leaves the bare name and loads the folder tree.
  void FormShow();
  // The personal folders as the server gave them; a folder without its ID carries no data.
  void FillFolders(const UApiIntf::TApi::TTreeNodes& nodes);
  void btnOkClick();
  // No child folder of dir in the local cache and no resource of dir has name.
  static bool IsNameFree(qint64 dir, const QString& name);

  QTreeWidget* tv_dir = nullptr;
  QLineEdit* edt1 = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancle = nullptr;
  QString Exr;
  QTreeWidgetItem* CurrentNode = nullptr;
  qint64 SaveDir = 0;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool shown_ = false;
};
