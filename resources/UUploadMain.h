#pragma once
// "上传任务管理": turns upload requests into tasks, runs at most five transfers at once, shows their
// speed and remaining time, completes them on the resource platform and keeps the history of
// uploads. Every task lives in the local table, so a later run can resume it.
#include <QHash>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>

#include "CommonIntf.h"
#include "UnitMessagePopUp.h"

class QFontMetrics;
class QLabel;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolButton;

namespace uploadtask {

inline constexpr int kMaxWorking = 5;
inline constexpr int kTickMs = 10;
inline constexpr quint32 kStallMs = 10000;
// After the path of an upload request the local database could not keep, before its reason.
inline const QString kRequestNotStored =
    QStringLiteral("：上传请求未能保存到本地数据库，程序退出后不会继续上传。");
inline constexpr quint32 kRenewRetryMs = 10000;
// A completed upload stays on the uploading page this long, so that its speed can be read.
inline constexpr quint32 kShowDoneMs = 1000;

// One run of a transfer, from its start to its end: when it started (the manager's clock), the
// progress it started from, and whether a sampling window has closed in it yet.
struct TUploadRun {
  quint32 startedAt = 0;
  int fromProgress = 0;
  bool measured = false;
};

// The speed and remaining time after one progress report of a transfer at `now` (milliseconds of
// the manager's clock): the first report opens a one-second window, each report in it is one
// 8,192-byte block, the first report after it gives the speed and opens the next window. A run
// (when known) that finishes before any window has closed shows its average speed: what it sent
// of the file over the time since it started.
void ApplyProgress(TUploadTask& task, QHash<QString, UploadTime>& samples, int progress, quint32 now,
                   TUploadRun* run = nullptr);

// The text cut so that, followed by "...", it is at least `width` pixels wide; the whole text
// when it fits.
QString CutToWidth(const QFontMetrics& metrics, const QString& text, int width);

// The refusal of a new request, checked in order; nothing when the request may become a task.
// onPage: the name is on the uploading page; stored: the table holds the name for the user.
std::optional<QString> RefuseRequest(const QString& path, bool onPage, bool stored);

// The status line of the details panel.
QString StatusText(CommonIntf::TransStatus status);

}  // namespace uploadtask

// A page of the upload history ("已上传", "垃圾箱"): the window's list of tasks shown through a
// model, so that reloading a long history costs one reset, and cells are drawn from the records
// as they come into view.
class THistoryGrid : public QTableView {
 public:
  THistoryGrid(const QStringList& headers, bool trash, QWidget* parent);
  void Show(const TUploadTasks& tasks);
  int rowCount() const;
  // What the cell shows, before a long name is cut to its column.
  QString text(int row, int column) const;
  // The selected rows in order.
  QList<int> SelectedRows() const;

 private:
  class Model;
  Model* model_;
};

class TFormUploadTask : public QWidget {
  Q_OBJECT
 public:
  explicit TFormUploadTask(QWidget* parent = nullptr);
  ~TFormUploadTask() override;

  // Queues a request; the control tick turns it into a task. parentNodeId: the task-content node
  // that receives the resource, carried in the completion event; levelSeq: its place among that
  // node's children, used when the manager attaches the resource itself (the window that queued
  // it is gone by then).
  void UploadFileResource(const TUpLoadSource& request, qint64 parentNodeId = 0, int levelSeq = 0);
  // Shows the window in front of what the teacher looks at, the open modal window included
  // (opener: the window that asks, when it is not the modal one); the first showing centres it
  // on the main window at its own size.
  void ShowInFront(QWidget* opener = nullptr);
  int GetAddUploadQueueCount() const { return int(gAddUploadQueue.size()); }
  void RefreshShow();
  void AddTask(const TUploadTask& task);
  void StartNextTask();
  bool CheckUploadTask() const;
  // One pass of the control tick (the timer calls it every 10 ms).
  void ControlTick();

  // The clock of stalls, speeds and retries, in milliseconds; tests drive it.
  std::function<quint32()> Clock;

  struct TRequest {
    TUpLoadSource Source;
    qint64 ParentID = 0;
    qint64 StoredID = 0;  // its row in the local table of waiting requests
    int LevelSeq = 0;
  };
  QQueue<TRequest> gAddUploadQueue;
  QQueue<TUploadTask> gDelAutoQueue, gDelManualQueue, gStopQueue, gStartManualQueue;
  QHash<QString, TUploadTask> TaskThreadlist;
  QHash<QString, UploadTime> TimeList;
  TUploadTasks UploadedTasks, UploadTaskdels;
  TMessagePopUp PopMessage;
  QPointer<QObject> CallHandle;

  QToolButton *btnUploading = nullptr, *btnUploaded = nullptr, *btnTrash = nullptr;
  QStackedWidget* pages = nullptr;
  QTableWidget* gridUploading = nullptr;
  THistoryGrid *gridUploaded = nullptr, *gridTrash = nullptr;
  QToolButton *btnContinue = nullptr, *btnPause = nullptr, *btnDelete = nullptr;
  QToolButton *btnUploadedDelete = nullptr, *btnUploadedClear = nullptr;
  QToolButton *btnTrashDelete = nullptr, *btnTrashClear = nullptr, *btnRestore = nullptr;
  QToolButton *btnOpenFolder = nullptr, *btnOpenFile = nullptr;
  QLabel *lblName = nullptr, *lblSize = nullptr, *lblStatus = nullptr, *lblCreate = nullptr,
         *lblComplete = nullptr, *lblPath = nullptr;
  QTimer* tmr_UploadControl = nullptr;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The resource of a completed upload becomes a node of the task when nobody is there to do it.
  void AttachToNode(qint64 parentId, const QString& title, qint64 sourceId, int levelSeq);
  // The window the manager keeps in front of; its transient parent follows it.
  void KeepInFrontOf(QWidget* owner);
  // True for a modal window that the manager stands in front of when it opens.
  bool TakesManager(const QWidget* modal) const;
  // The window it stood in front of (gone) has closed: the next one takes its place.
  void FollowOwner(QWidget* gone);
  // Fits the name and the folder of the details panel to their labels.
  void FitDetails();
  static QWidget* MainForm();
  void AddRequest(const TRequest& request);
  // The local tables that keep what a crash must not lose: requests not yet turned into tasks,
  // and each task's target folder and receiving node.
  void ForgetRequest(qint64 storedId);
  bool InsertTask(const TUploadTask& task, qint64 storedId);
  void RestoreStored();
  static void ReadTarget(TUploadTask& task);
  void HandleStop(const TUploadTask& copy);
  void HandleStart(const TUploadTask& copy);
  void HandleDelete(const TUploadTask& copy);
  void UpdateRow(const QString& key);
  // The speed cell of a row, its column wide enough for the text.
  void ShowSpeed(int row, const QString& text);
  bool StartTransfer(TUploadTask& task, QString* error);
  void Store(const TUploadTask& task);
  void SetRowStatus(const QString& key, CommonIntf::TransStatus status);
  int RowOf(const QString& key) const;
  void RemoveRow(int row);
  void ShowDetails();
  void ShowPage(int index);
  QList<TUploadTask> SelectedTasks() const;
  void MoveToTrash(const TUploadTasks& tasks);
  void Restore();
  void OpenInTrash(bool folder);

  QHash<QString, quint32> renewRefusedAt_;  // key -> clock of the last refused renewal
  QHash<QString, qint64> parentOf_;         // key -> receiving node
  QHash<QString, int> levelOf_;             // key -> place among the receiving node's children
  QHash<QString, uploadtask::TUploadRun> runs_;  // key -> the transfer's run under way
  QHash<QString, quint32> doneAt_;               // key -> clock when its upload was completed
  QPointer<QWidget> owner_;                 // the window the manager stands in front of
  bool placed_ = false;
  QPointer<QObject> alive_;
};
