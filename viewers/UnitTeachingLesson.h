#pragma once
// "教案信息" beside the resources of the teaching window: the lesson-plan editor in another form.
// It downloads the package's plan through the transfer window and shows it with its section index;
// in the teaching window it is read-only (browse mode), in the normal mode it can outline a
// never-saved plan from the package template and save the plan back.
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
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class TRvEditView;
class TRvEditor;
class TRvLessonPane;
class TRvRuler;
class TrvActionsResource;

inline const QString kTeachingLessonCaption = QStringLiteral("教案信息");
inline const QString kLessonDownloadFailed = QStringLiteral("教案下载失败！");
inline const QString kSectionSeparator = QStringLiteral("------------------");
// The heading box's maximum in bytes of the ANSI code page.
inline constexpr int kSectionNameMaxBytes = 50;

class TfrmTeachingLesson : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTeachingLesson(QWidget* parent = nullptr);
  ~TfrmTeachingLesson() override;

  qint64 sFileSize = 0;
  QString sFilePath, sFilename;
  TUploadData sSourceInfo;
  QString sTaskId;
  bool UpdatingCombos = false;
  FormOptState OptState = sNormal;
  // The personal folder a first save uploads into.
  qint64 CurrentDir = -1;
  // A plan has been loaded or built.
  bool ShowLesson = false;
  // The last download could not be read: the document never goes over the stored copy.
  bool LoadFailed = false;
  // The plan node the document belongs to, as it was downloaded or outlined.
  lessonplan::TPlanNode Node;

  TRvLessonPane* Pane;
  QWidget* CoolBar;
  QToolBar *ToolBarMain, *ToolBarFormatting, *ToolBarTable, *ToolBarCellBorders, *ToolBarFont, *tbUnits;
  QToolBar* ToolBarMY;
  QToolButton* btnIndex;  // "教案章节"
  QComboBox* cbbZj;
  QToolButton* btnAddIndex;
  QToolButton* btnDeleteIndex;
  QWidget* pnlIndex;  // the section list, left of the splitter
  QListWidget* lstIndex;
  QMenu* pmIndex;
  QAction* miDelete;  // "删除章节"
  QSplitter* Splitter1;
  TRvEditView* EditView;
  TRvEditor* RichViewEdit1;
  TRvRuler* RVRuler1;
  QStatusBar* StatusBar1;
  QProgressBar* ProgressBar1;

  // The offline player's pane: always in the browse mode (every tool bar but the section bar, the
  // section tools, the ruler and the status bar hidden, the editor read-only), re-applied at every
  // show; plans come from local files through LoadFile and nothing goes to or from a server.
  bool ReadOnlyPane = false;
  void SetReadOnlyPane();
  // Shows the plan in an ".rvf" file and rebuilds its section index; false, with the pane as it was,
  // when the file cannot be read. The file is never changed or deleted.
  bool LoadFile(const QString& PacksFilePath);

  TrvActionsResource* Actions() const;

  void FormShow();
  // Whether the pane may go: a modified plan is offered for saving through the shared save action.
  bool FormCloseQuery();
  void mitExitClick();
  void mitHelpTOCClick();
  void ApplyEditMode();

  void FileDownload(const UploadData& sourceinfo);
  void SetupLesson();
  // Saves the plan to the server: a first upload for a never-saved plan, else a replacement. A
  // plan whose download could not be read is refused.
  void SaveToServer();

  bool AddSection(const QString& name, bool scroll);
  void btnAddIndexClick();
  void miDeleteClick();
  void btnDeleteIndexClick();
  void cbbZjChange();
  void lstIndexEnter();
  void btnIndexClick();
  void lstIndexDblClick();
  void pmIndexPopup();
  void RebuildSectionIndex();

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void WMTransferDone(qint64 newSourceId, const QString& file);
  bool UpdateLessonResource(qint64 newSourceId);
  void DeleteSelectedSection();
  QString WorkFolder();
  void StartUpload(const QString& path, bool first);
  // The plan node the pane writes: the one it outlined, else the task's selected plan.
  qint64 PlanId() const;
  // The work file of the save under way and the document's revision when it was written: the
  // completion marks the document saved only while it is still exactly that.
  QString savedFile_;
  quint64 savedRevision_ = 0;
  bool shown_ = false;
};
extern QPointer<TfrmTeachingLesson> frmTeachingLesson;
