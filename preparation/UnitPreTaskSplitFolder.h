#pragma once
// "新建文件夹" / "编辑文件夹": the name of a folder of a task's content tree. Its "确定" refuses an
// empty or overlong name and a name that a sibling folder already has.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QLineEdit;
class QPushButton;

inline const QString kNewFolderCaption = QStringLiteral("新建文件夹");
inline const QString kEditFolderCaption = QStringLiteral("编辑文件夹");
inline constexpr int kFolderNameLimit = 255;
inline constexpr int kFolderKind = 2;

// One node beside the one being named: its ID, kind and shown name.
struct TSiblingNode {
  qint64 ID = 0;
  int Kind = 0;
  QString Name;
  QString Address;  // links only
};

enum class TDialogVerdict { Ok, Cancel, Refuse };

struct TFolderCheck {
  TDialogVerdict Verdict = TDialogVerdict::Ok;
  QString Message;  // shown for a refusal
};

// The rule of "确定". nodes: the children of the selected node (new folder) or of its parent (edit);
// hasSelection / hasParent: what the detail window's selection has; editingId: the folder being
// edited.
TFolderCheck CheckFolderName(const QString& caption, const QString& name, bool hasSelection, bool hasParent,
                             const QList<TSiblingNode>& nodes, qint64 editingId);

class TfrmPreTaskSplitFolder : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPreTaskSplitFolder(QWidget* parent = nullptr);

  QLineEdit* edtFolder = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // Set by the operation that opens the dialog.
  bool HasSelection = false;
  bool HasParent = false;
  QList<TSiblingNode> Siblings;
  qint64 EditingID = 0;

  void btnOKClick();
};
extern QPointer<TfrmPreTaskSplitFolder> frmPreTaskSplitFolder;
