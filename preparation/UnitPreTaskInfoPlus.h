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
class QWidget;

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
  QTreeWidget* lv;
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
  void ApplyOptState();

  // What the task window asked for last.
  qint64 LoadedParentID = 0, LoadedOnlyID = 0;
  int TalkLoads = 0;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Act(QTreeWidgetItem* item, bool preview);
  void RefreshCaptions();
  bool AskToCloseOther(bool flash);

  bool fbVideo = false;
  bool fbFlash = false;
  bool shown_ = false;
};
extern QPointer<TfrmPreTaskInfoPlus> frmPreTaskInfoPlus;
