#pragma once
// "文件上传": the small progress box of one lesson-plan transfer (a download into the editor, a first
// upload or a replacement). It takes the transfer client's progress, completes the transfer on the
// resource platform when the client reports the end, and tells the requesting window with
// WM_TRANSFER_DONE. A watchdog tells the user when the transfer stops giving signs of life.
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "UnitFileUploading_core.h"
#include "uVars.h"

class QLabel;
class QProgressBar;

class TfrmFileUploading : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFileUploading(QWidget* parent = nullptr);
  ~TfrmFileUploading() override;

  TUploadTasks UploadTasks;
  QPointer<QObject> CallHandle;
  uVars::TransOperate OptType = uVars::UPLOAD;
  TUploadData sSourceInfo;
  int OptObj = 0;
  // The lesson-plan node a save writes (0 when the transfer is no plan's save). A plan has one save
  // at a time, whichever window started it (PlanSaveUnderWay).
  qint64 PlanID = 0;
  // The plan node as the first upload found it: a save whose window has gone points the node at
  // the new resource itself.
  rTask PlanNode;

  QLabel* lbl_Hint;
  QProgressBar* Progress;
  QTimer* tmr1;

  // How long without a sign of life counts as stalled (3,000 ms); tests shorten it and the timer.
  int StallLimitMs = 3000;
  // What every new box starts with: the watchdog's tick (1,000 ms) and the limit above.
  static inline int DefaultTickMs = 1000;
  static inline int DefaultStallLimitMs = 3000;

  void AddTask(const TUploadTask& task);
  // True once a completion call or the transfer itself has failed (the box then frees itself).
  bool CompletionFailed() const { return property("CompletionFailed").toBool(); }
  // True once the watchdog has found the transfer silent; the box is hidden. A download runs on
  // and a later completion is still handled; a save is over.
  bool TimedOutOnce() const { return property("TimedOut").toBool(); }
  // True once the transfer has ended here: completed (its receiver is being told) or failed.
  bool Finished() const;
  // A save that may still complete: started, and neither completed nor failed.
  bool SaveMayComplete() const;
  // The window that started the save goes: the save runs on to its end on its own, completes on
  // the web API (a first upload also names its resource in the plan node), removes its work file
  // and frees itself. It is no longer the window's transfer box.
  void Detach();
  bool Detached() const { return detached_; }

 protected:
  bool event(QEvent* e) override;

 private:
  void Progressed(int value, const QString& error);
  void Complete();
  void tmr1Timer();
  // No sign of life for StallLimitMs. A save is told timed out and over (its job stopped, the local
  // save offered); a download is told so and left running; a save whose window has gone runs on.
  void TimedOut();
  bool IsSave() const;
  // The transfer client gave up: stop its job, say so, offer the local save, free the box.
  void GiveUp(const QString& reason);
  void StopJob();
  bool LessonSave() const;
  void Failed();
  // The end of a detached save: the plan node for a first upload, then the work file and the box.
  void FinishDetached(qint64 newId);
  void DropWorkFile();

  bool detached_ = false;
};
extern QPointer<TfrmFileUploading> frmFileUploading;

// The one transfer window of a lesson plan's download or save: created when there is none and
// set for this receiver and operation, freed, and shown in front.
TfrmFileUploading* TransferBox(QObject* receiver, uVars::TransOperate op, const QString& hint);
void FreeTransferBox();
void ShowTransferBox();
// A window that goes while its transfer box is up: a save that may still complete is detached and
// runs on; anything else is freed.
void ReleaseTransferBox(QObject* receiver);

// The save of the plan node planId that may still complete, the one of any window or of a window
// that has gone; nullptr when there is none (or planId is not a node).
TfrmFileUploading* PlanSaveUnderWay(qint64 planId);
// A save pressed while a transfer is known answers with that transfer's hint and starts nothing:
// the transfer box that is up (a download, or a save under way), or another save of the same plan
// that may still complete, since two saves of one plan would race each other to the stored file.
// True when the press was answered so.
bool AnswerTransferUnderWay(qint64 planId);

// The program's tick counter in milliseconds (wraps like the 32-bit tick count).
quint32 TransTickCount();
