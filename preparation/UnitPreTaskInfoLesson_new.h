#pragma once
// "教案信息": the rich-text editor of a task's lesson plan, embedded in the "教案" page of the task
// window. It downloads the stored plan through the transfer window, or outlines a never-saved plan
// from the task's template, keeps the section list, saves the plan back (a first upload or a
// replacement) and carries the discussion of the selected node. Without a server or a task window
// it is a plain lesson-document editor.
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "CommonIntf.h"
#include "UnitPreTaskInfoLesson_core.h"
#include "UnitPreTypes.h"

class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class TRvEditor;
class TRvLessonPane;
class TRvRuler;
class TTalkPanel;
class TfrmFileUploading;
class TrvActionsResource;

class TfrmPreTaskInfoLesson_new : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreTaskInfoLesson_new(QWidget* parent = nullptr);
  ~TfrmPreTaskInfoLesson_new() override;

  FormOptState OptState = sNormal;
  qint64 CurrentDir = -1;
  qint64 sFileSize = -1;
  QString sFilePath, sFilename;
  TUploadData sSourceInfo;
  QString sTaskId;
  bool UpdatingCombos = false;
  // The plan node the document belongs to, as loaded or outlined.
  lessonplan::TPlanNode Node;
  // The document came from a download that could not be read: it never goes over the stored copy.
  bool LoadFailed = false;

  // Controls: the writing pane shared with the stand-alone editor, and its parts by their names.
  TRvLessonPane* Pane;
  QWidget* CoolBar;
  QToolBar *ToolBarMain, *ToolBarFormatting, *ToolBarTable, *ToolBarCellBorders, *ToolBarFont, *tbUnits;
  QToolBar* ToolBarMY;
  QToolButton* btnSaveToServer;  // "保存文档到服务器", drops the two save items
  QAction *actSaveToServer, *actSaveToDisk;
  // "帮助": the rich-text help beside the program, disabled when there is none.
  QAction* actHelp;
  QAction* actShowIndex;  // "教案章节"
  QComboBox* cbbZj;
  QAction *actAddSection, *actDeleteSection;
  QListWidget* lstIndex;
  QMenu* pmIndex;
  QAction* actPopupDelete;  // "删除章节"
  TRvRuler* Ruler;
  TRvEditor* RichViewEdit1;
  QStatusBar* StatusBar;
  QPushButton *btnLanguage, *btnStyle;
  QProgressBar* LongProgress;
  TTalkPanel* Talk;

  bool DocumentModified() const;
  // Builds the tool bars from the program's action module (created here when there is none).
  TrvActionsResource* Actions() const;

  void DownloadLessonPlan(qint64 resourceId, const QString& title);
  void BuildOutlineFromTemplate();
  void SaveToServer();
  // "保存文档到磁盘": the layer's save-as (RVF only).
  void SaveToDisk();
  // The help file's table of contents, through the desktop's handler.
  void mitHelpTOCClick();
  void ApplyEditorMode();
  void GetCheckPoint();
  void AddContent(const QString& caption, bool scroll);
  void AddSectionClick();
  void DeleteSectionClick();
  void PopupDeleteClick();
  void ScrollToSection(int row);
  // A failed save: offer the local save and let the user try again.
  void TransferFailed();
  // The watchdog found the save silent and ended it: say so once and offer the local save. From
  // TimeoutNoticeDue until the offer has closed, LocalSaveOffered holds.
  void TimeoutNoticeDue() { noticeDue_ = true; }
  void SaveTimedOut();
  bool LocalSaveOffered() const { return offerOpen_ || noticeDue_; }
  // How many timeout notices this editor has shown: a wait can tell whether the save it waited
  // for ended told timed out.
  int TimeoutsTold() const { return timeoutsTold_; }
  void UpdateCaption();
  bool FormShown() const { return shown_; }

 signals:
  // A save has completed and what it wrote is on the server.
  void PlanSaved();

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void FormShow();
  void TransferDone(qint64 sourceId, const QString& path);
  void UploadLessonPlanFile(const QString& path);
  void UpdateLessonPlanFile(const QString& path);
  void SaveFailed(const QString& error);
  QString WorkFolder();
  void BuildBars();
  // The save button is for the normal mode only; every other mode reads the plan.
  void EnableSaveButton();
  // A save that finished: its timeout's local-save offer no longer applies.
  void WithdrawLocalSaveOffer();
  // The document's revision when each work file was written: a completion marks the document
  // saved only while it is still exactly what that file holds.
  QHash<QString, quint64> savedRevisions_;
  bool shown_ = false;
  bool offerOpen_ = false, offerWithdrawn_ = false, noticeDue_ = false;
  int timeoutsTold_ = 0;
  QPointer<QWidget> offerBase_;  // the modal window under the offer's boxes
};
extern QPointer<TfrmPreTaskInfoLesson_new> frmPreTaskInfoLesson_new;

// The program's settings of the shared action module: file dialogs through the program's helper
// and the two handlers that tie it to the lesson-plan editor.
void ConfigureLessonActions(TrvActionsResource* actions);
