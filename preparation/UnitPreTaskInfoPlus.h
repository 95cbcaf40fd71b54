#pragma once
// The folder contents page of the task window ("引用资源"), embedded in its "引用资源" page. This
// is its entry point: the members the task window sets and calls; the list, the preview tabs and
// the operations come with the page itself.
#include <QPointer>
#include <QWidget>

#include "UnitPreTypes.h"

class QAction;
class QPushButton;
class QTabWidget;

class TfrmPreTaskInfoPlus : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreTaskInfoPlus(QWidget* parent = nullptr);

  FormOptState OptState = sNormal;
  qint64 CurrentDir = -1;

  QPushButton* btnUpLevel;  // "返回上层文件夹"
  QPushButton* btnAdd;      // "增加"
  QPushButton* btnPreview;  // "预览"
  QAction* actLocalUpload;  // "本地上传..."
  // The list tab first, then one tab per open preview.
  QTabWidget* pgPreview;

  // Fills the list with the children of ParentPlusID, or only OnlyID when it is positive.
  void LoadPlus(qint64 ParentPlusID, qint64 OnlyID);
  // The discussion of the node selected in the task window.
  void GetTalkInfo();
  void PreViewSource(qint64 sourceID, const QString& title);
  void PreViewRefURL(qint64 nodeID, const QString& name, const QString& url);
  // Closes the preview tabs from the last down to the second; false (with its box) when a preview
  // is still opening its file and the tabs must stay.
  bool ClosePreviewTabs();

  // What the task window asked for last (the page's own loading comes with it).
  qint64 LoadedParentID = 0, LoadedOnlyID = 0;
  int TalkLoads = 0;
};
extern QPointer<TfrmPreTaskInfoPlus> frmPreTaskInfoPlus;
