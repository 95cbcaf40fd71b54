#pragma once
// The preview host "资源预览": put into a tab page by the window that previews a stored resource, it
// downloads the file into the work folder, shows the progress while it waits, opens the viewer of
// the file's type through the viewer factory, and can save an edited document back to the server.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "CommonIntf.h"

class QEvent;
class QLabel;
class QProgressBar;
class TProgressPainter;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TOfficeReader;

inline const QString kPreviewTabPrefix = QStringLiteral("PREVIEW");
inline const QString kPreviewLoadingText = QStringLiteral("正在加载资源，请稍候......");
inline const QString kPreviewSavingText = QStringLiteral("正在保存资源，请稍候……");
inline const QString kPreviewFailedText = QStringLiteral("文件在线预览失败！");
inline const QString kPreviewSavedText = QStringLiteral("文档保存成功！");
inline const QString kPreviewSaveFailedText = QStringLiteral("文档保存失败");
inline const QString kPreviewDiscardText = QStringLiteral("文件未保存，确认放弃修改？");

// Who reloads a personal folder after a document was saved into it (the personal space while it
// is shown); a callback, so that the viewers never include the resource windows.
struct TSaveDirHook {
  QPointer<QObject> target;
  std::function<void(qint64)> call;
};
inline TSaveDirHook SaveDirRefreshHook;

class TFormReaderMain : public QWidget {
  Q_OBJECT
 public:
  explicit TFormReaderMain(QWidget* parent = nullptr);
  ~TFormReaderMain() override;

  // Opens a local file in the viewer of its type code inside pnl_Client; false when no viewer
  // takes it or the viewer could not open it (the page then stays empty).
  bool OpenFile(const QString& sFileName, bool ReadOnly);
  // Whether the host may go now; stops a running download and removes its partial file.
  bool FormCloseQuery();
  void FormResize();
  void tbMainShow();
  void btn_SaveClick();
  void btn_saveAsClick();
  // The save routine for sType 1 (update in place) and 2 (save as newName).
  void SaveDocument(const QString& newName = QString());
  // The resource ID used by "save".
  qint64 Tag() const { return tag_; }
  void SetTag(qint64 id) { tag_ = id; }
  // The tab page this host lives in, and the tab control that holds it, when it has them.
  QTabWidget* HostTabs() const;
  // The wait page telling that the preview failed, with the reason below when there is one.
  void ShowFailurePage(const QString& reason);

  QStackedWidget* pg1 = nullptr;
  QWidget* tbMain = nullptr;
  QWidget* spnl_1 = nullptr;
  QToolButton* btn_Save = nullptr;
  QToolButton* btn_SaveAs = nullptr;
  QWidget* pnl_Client = nullptr;
  QWidget* tb_ini = nullptr;
  QLabel* lblInfo = nullptr;
  QProgressBar* Progress = nullptr;

  bool FileTXTFormIsOpen = false;
  QPointer<QWidget> FileTXTForm;
  bool FileWordFormIsOpen = false;
  QPointer<QWidget> FileWordForm;
  bool FileExcelFormIsOpen = false;
  QPointer<QWidget> FileExcelForm;
  bool FilePPTFormIsOpen = false;
  QPointer<QWidget> FilePPTForm;
  // The HTML viewer is tracked like the others so that the host resizes and closes it too.
  bool HTMLFormIsOpen = false;
  QPointer<QWidget> HTMLForm;
  bool FileFlashFormIsOpen = false;
  QPointer<QWidget> FileFlashForm;
  bool VideoFormIsOpen = false;
  QPointer<QWidget> VideoForm;
  bool FilePDFFormIsOpen = false;
  QPointer<QWidget> FilePDFForm;
  bool FilePicFormIsOPen = false;
  QPointer<QWidget> FilePicForm;
  bool FileRvfFormIsOpen = false;
  QPointer<QWidget> FileRvfForm;
  int sSaveType = 0;

  QObject* sHandle = nullptr;
  qint64 sFileSize = 0;
  int sType = 0;  // 0 view, 1 editable / save running, 2 save as running, 3 update running
  QString sFileType;
  QString sFilePath;
  TUploadData sSourceInfo;
  QString sFilename;
  int sProcessType = 0;
  QString sTaskId;
  QString sGuidStr;
  int sDirID = 0;
  QString sTitle;
  qint64 sSaveDir = 0;
  int sDocType = 0;
  bool isclose = false;

  // The local names of the copies that open hosts hold, so that a second host of one resource
  // never downloads over the first one's file.
  static bool IsHeld(const QString& path);
  void HoldFile(const QString& path);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void CallBackMsg(int progress, const QString& error);
  void ShowWaitPage(const QString& text);
  void ShowViewerPage();
  void WaitForOffice(TOfficeReader* office);
  void SetTabClosable(bool on);
  void FreeTab();
  void CloseViewers(bool editableOnly, int saveType, const QString& newName);
  QList<QWidget*> OpenViewers() const;

  qint64 tag_ = 0;
  TProgressPainter* progressPaint_ = nullptr;  // the transfer's reports on Progress
  bool officeWaiting_ = false;  // an Office document is being converted: the wait page stays
  bool officeFailed_ = false;   // its preview failed: the host's page says so and stays
  QString heldPath_;
  QString saveAsName_;
};

// The caller protocol every window that previews a stored resource uses: a tab "PREVIEW" + ID in
// pages (hint the title), a host in it, the download ticket, the local name (decimal ID + the
// title's plain extension inside the work folder's "Qov/"), the download with the host as receiver,
// and the tab's close button once the transfer has started. Returns the host; on a failure returns
// it still (its tab closable, its wait page telling why) with the reason in *error, or null when
// not even the tab could be made.
TFormReaderMain* OpenPreviewHost(QTabWidget* pages, const UploadData& record, QString* error);

// The tab page named name in pages, or null: names are compared whole, so "PREVIEW30" never finds
// "PREVIEW3010".
QWidget* FindNamedTab(QTabWidget* pages, const QString& name);
// Turns the close button of a tab page on or off.
void SetTabCloseButton(QTabWidget* pages, QWidget* page, bool on);
// The preview host inside a tab page, or null.
TFormReaderMain* PreviewHostOf(QWidget* page);
