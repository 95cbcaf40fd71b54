#pragma once
// The folder contents page of the task window ("引用资源"), embedded in its "引用资源" page: the
// direct contents of one folder (or one resource or link), previews of resources and links in tabs
// of its own, and the preview rules that keep one Flash and one audio/video playing at a time.
#include <QPointer>
#include <QWidget>

#include "UnitPreTypes.h"

class QAction;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QCheckBox;
class QListView;
class QStackedWidget;
class QWidget;
class TTalkPanel;

class TfrmPreTaskInfoPlus : public QWidget {
  Q_OBJECT
 public:
  inline static const QString kListTab = QStringLiteral("资源列表");
  inline static const QString kCannotOpen = QStringLiteral("暂不支持打开当前选中的资源类型！");
  inline static const QString kCannotPreview = QStringLiteral("暂不支持预览当前选中的资源类型！");
  inline static const QString kOneAtATime = QStringLiteral("一次只允许勾选一个资源文件进行预览操作！");
  inline static const QString kTickFirst = QStringLiteral("请先勾选想要预览的资源！");
  inline static const QString kSelectFirst = QStringLiteral("请先选择想要预览的资源！");
  inline static const QString kWaitFlash = QStringLiteral("请等待其它动画文件打开后再预览选中的文件！");
  inline static const QString kOneFlash =
      QStringLiteral("不能同时打开多个FLASH文件，如果继续将关闭之前的播放内容！");
  inline static const QString kWaitMedia = QStringLiteral("请等待其它音视频文件打开后再预览选中的文件！");
  inline static const QString kOneMedia =
      QStringLiteral("不能同时打开多个音频视频文件，如果继续将关闭之前的播放内容！");
  inline static const QString kStillOpening = QStringLiteral("资源文件正在打开不允许关闭！");
  inline static const QString kPreviewFailed = QStringLiteral("文件在线预览失败！");
  inline static const QString kTickToDelete = QStringLiteral("请先勾选需要删除的资源！");
  inline static const QString kConfirmDelete = QStringLiteral("确认要删除勾选的资源吗？");
  inline static const QString kDeleteFailed = QStringLiteral("删除备课任务内容失败！\r\r错误信息：");
  inline static const QString kDeleted = QStringLiteral("已删除所选择的资源！");
  inline static const QString kCreateFailed = QStringLiteral("创建备课任务内容失败！\r\r错误信息：");

  explicit TfrmPreTaskInfoPlus(QWidget* parent = nullptr);

  FormOptState OptState = sNormal;
  qint64 CurrentDir = -1;

  QPushButton* btnIcon;           // "图标"
  QPushButton* btnList;           // "列表"
  QPushButton* btnAdd;            // "增加"
  QPushButton* btnDelete;         // "删除"
  QPushButton* btnPreview;        // "预览"
  QPushButton* btnUpLevel;        // "返回上层文件夹"
  QPushButton* btnUploadManager;  // "上传管理"
  QAction* actLocalUpload;        // "本地上传..."
  QAction* actCite;               // "资源库引用"
  QAction* actLink;               // "互联网引用"
  QWidget* pnlBottom;             // "全选"
  QCheckBox* chkAll;
  // The report view; the icon view ("lvIcon") shows the same entries, ticks and selection.
  QTreeWidget* lv;
  QListView* lvIcon;
  QStackedWidget* pgView;
  // The discussion of the node selected in the task window.
  TTalkPanel* talk;
  // The list tab first, then one tab per open preview ("pgList").
  QTabWidget* pgPreview;

  // Fills the list with the children of ParentPlusID, or only OnlyID when it is positive.
  void LoadPlus(qint64 ParentPlusID, qint64 OnlyID);
  // The discussion of the node selected in the task window.
  void GetTalkInfo();
  void PreViewSource(qint64 sourceID, const QString& title);
  void PreViewRefURL(qint64 nodeID, const QString& name, const QString& url);
  void SelectByID(qint64 id);
  // Closes the preview tabs from the last down to the second; false (with its box) when a preview
  // is still opening its file and the tabs must stay.
  bool ClosePreviewTabs();
  // Closes one tab as its close button does; false when it must stay.
  bool CloseTab(int index);
  // The tab of a resource ("PREVIEW" + ID) or a link ("WEBPREVIEW" + node ID), by its whole name;
  // -1 when there is none.
  int FindPreviewTab(const QString& name) const;
  static QString PreviewTabName(qint64 sourceID);
  static QString WebTabName(qint64 nodeID);

  void lvSelectItem();
  void lvDblClick(QTreeWidgetItem* item);
  void btnPreviewClick();
  void btnDeleteClick();
  void btnUpLevelClick();
  void btnUploadManagerClick();
  // "互联网引用": a new link under the node selected in the task window.
  void actLinkClick();
  void ApplyOptState();
  // "图标" and "列表"; the view stays when the list is loaded again.
  bool IconMode() const;
  void SetIconMode(bool icon);
  // Closes the tab of that whole name as its close button does (a preview still opening its file
  // stays, with its box); true when no such tab is left.
  bool ClosePreviewNamed(const QString& name);
  // Closes the preview tabs of a deleted folder's resources and links, or of one deleted entry.
  void ClosePreviewsOf(qint64 nodeID, int kind, qint64 sourceID);

  // What the task window asked for last.
  qint64 LoadedParentID = 0, LoadedOnlyID = 0;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Act(QTreeWidgetItem* item, bool preview);
  void RefreshCaptions();
  bool AskToCloseOther(bool flash);
  void lvItemChanged(QTreeWidgetItem* item);
  void lvItemClicked(QTreeWidgetItem* item);
  void chkAllClick(bool on);

  bool fbVideo = false;
  bool fbFlash = false;
  bool shown_ = false;
  // Set while an entry's tick is being handled, so that "全选" following it changes no entry.
  bool ticking_ = false;
  // The entry whose tick box the current click toggled (the click then only selects it).
  QTreeWidgetItem* toggledByBox_ = nullptr;
  // Set from a double click until the next press: the click that ends it changes no tick.
  bool secondOfDouble_ = false;
};
extern QPointer<TfrmPreTaskInfoPlus> frmPreTaskInfoPlus;
