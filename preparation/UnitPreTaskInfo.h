#pragma once
// The detail window of one preparation task or one finished package: the content tree on the left,
// the base page, the lesson-plan editor or the folder page on the right, and the tool bar of the
// content operations. Every opener fills the entry fields, shows it modally and frees it.
#include <QDialog>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "UnitPreTypes.h"
#include "unitSharePrepare.h"

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

Q_DECLARE_METATYPE(tPacksNode)

// Item data of content tree nodes (column 0).
inline constexpr int kNodeIDRole = Qt::UserRole + 1;     // the node's ID
inline constexpr int kNodeDataRole = Qt::UserRole + 2;   // its tPacksNode
inline constexpr int kNodeImageRole = Qt::UserRole + 3;  // its picture index

qint64 NodeID(const QTreeWidgetItem* item);

// Builds the content tree of the flat list into tree (after what it holds) in one pass; the number
// of loops left out.
int FillContentTree(QTreeWidget* tree, const lTask& flat);
tPacksNode NodeData(const QTreeWidgetItem* item);

// The pictures of content trees by index (0 folder, 1..16 file categories, 14 package, 15 link,
// 17 lesson plan, 18 other), drawn by this program.
QIcon ContentIcon(int index);

// Empties the work folder except what other windows still use (held through HoldWorkFile):
// symlinks are removed as links and never followed.
void EmptyWorkFolder(const QString& folder);

class TfrmPreTaskInfo : public QDialog {
  Q_OBJECT
 public:
  inline static const QString kStateFinished = QStringLiteral("任务进展状态：已完成");
  inline static const QString kStateRunning = QStringLiteral("任务进展状态：进行中");
  explicit TfrmPreTaskInfo(QWidget* parent = nullptr);
  ~TfrmPreTaskInfo() override;
  // Closing asks first (previews still opening, an unsaved lesson plan).
  void done(int r) override;

  // Entry fields.
  FormOptState OptState = sNormal;
  qint64 CurrentTaskID = 0;
  qint64 MasterID = 0;
  QString HomeState;
  qint64 packsid = 0;
  qint64 ShareScopeID = 0;

  // Controls.
  QTreeWidget* tv;
  QGroupBox* rgStyle;  // "显示样式"
  QButtonGroup* rgStyleItems;
  QLabel* lblTaskState;
  QToolButton* btnNew;  // "新建", drops pmNew
  QPushButton* btnEdit;
  QPushButton* btnDelete;
  QPushButton* btnExportPacks;
  QPushButton* btnAddFavorite;
  QPushButton* btnLoadPacks;
  QPushButton* btn_Download;
  QWidget* pnlToolbar;
  QStackedWidget* pg;
  QWidget *tabBase, *tabLesson, *tabPlus;
  QWidget *pnlBase, *pnlLesson, *pnlInfoPlus;
  QMenu* pmNew;
  QAction *actSubTask, *actLesson, *actStudy, *actFolder, *actResource, *actSeparator;
  QAction *actLocalUpload, *actCite, *actLink;
  QAction *actExpand, *actCollapse, *actStyle0, *actStyle1, *actStyle2;

  bool GetTaskContent(qint64 taskID, qint64 UserID);
  bool AddLibrarySource(qint64 PlusID, const QString& FileName);
  bool DisabledTaskItem(lTask& list, qint64 ID);
  bool NameExistsInSubLevel(QTreeWidgetItem* parentNode, const QString& sName, int Kind);

  // Content operations: the server first, then the tree and the lists of CurTaskInfo. The create
  // helpers return the new ID (<= 0: refused, with its box) and attach the node.
  qint64 CreateFolderNode(rTask& t);
  qint64 CreateLinkNode(rTask& t);
  qint64 CreateResourceNode(rTask& t);
  bool UpdateFolderNode(rTask& t, QString& error);
  bool UpdateLinkNode(rTask& t, QString& error);
  bool DeleteContentNode(rTask& t, QString& error);
  void actFolderExecute();
  void actLinkExecute();
  void btnEditClick();
  void btnDeleteClick();
  void actCiteExecute();
  void actLocalUploadExecute();
  void btnAddFavoriteClick();
  void btnExportPacksClick();
  void btn_DownloadClick();
  // An upload queued from here is complete: payload = the receiving node's ID, "/" and the title.
  void UploadDone(qint64 sourceId, const QString& payload);

  // The display style (0 first level, 1 all expanded, 2 all collapsed), as a click would set it.
  void SetDisplayStyle(int item);
  int DisplayStyle() const;
  // The new-menu's two shapes: dropped from the tree (with the view entries) or from "新建".
  void pmNewPopup(bool fromTree);
  // The node with that ID, or none.
  QTreeWidgetItem* FindNode(qint64 id) const;
  void SelectByID(qint64 id);

  // The personal upload folder "备授课" (-1 when missing and not creatable).
  qint64 CurrentDir = -1;
  TDirInfo DirRoot;
  bool ShowStyle = false;
  // True once the opening steps have run.
  bool FormShown = false;
  // The loading box's text of the last opening.
  QString LoadingText;
  // Warnings shown for the last built tree.
  int TreeLoops = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FormShow();
  void ApplyOptState();
  void EmbedPages();
  void PlaceDownloadButton();
  void UpdateDownloadButton();
  void tvChange();
  void tvDblClick();
  void rgStyleClick(int item);
  void ShowPage(QWidget* page);
  qint64 FindUploadFolder();
  void ItemExpandedByHand(QTreeWidgetItem* item);
  bool CloseQuery();

  bool shown_ = false;
  bool popupFromTree_ = false;
  // Set while this window selects or expands nodes itself (a selection expands its parents).
  bool quiet_ = false;
  void Select(QTreeWidgetItem* item);
  QPointer<QWidget> hiddenNewTask_;
  void ConnectContentOperations();
  QTreeWidgetItem* AttachNode(const rTask& t, bool fallBackToSelection);
};
extern QPointer<TfrmPreTaskInfo> frmPreTaskInfo;

// ---- citing from the personal space and the library ----
// Opens the cite host "资源库引用" modally for the open detail window (nothing without one).
void OpenCiteHost(QWidget* parent);

// Work files other windows put into the work folder and still use; closing a task window keeps
// them. Each window releases what it holds when it is done with it.
void HoldWorkFile(const QString& path);
void ReleaseWorkFile(const QString& path);
