#pragma once
// The Office viewer "OfficeReader": a Word, Excel or PowerPoint document shown read-only by the
// preview control of libLumeno.so (through its TFilePreview wrapper); a presentation can also run as
// a looping full-screen slide show on the class's monitor (TSlideShow).
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;
class QToolBar;
class QToolButton;
class TFilePreview;
class TSlideShow;

inline const QString kOfficeReaderCaption = QStringLiteral("OfficeReader");
inline const QString kOfficeOpenFailed = QStringLiteral("打开文件失败");
inline const QString kOfficeNotPpt = QStringLiteral("当前不是PPT文档");
inline const QString kOfficeErrorCaption = QStringLiteral("错误");
inline const QString kOfficeSlidePlayHint = QStringLiteral("幻灯片播放");
// The preview control's size at design time, in pixels.
inline constexpr int kOfficeDesignWidth = 712;
inline constexpr int kOfficeDesignHeight = 309;

class TOfficeReader : public QWidget {
  Q_OBJECT
 public:
  explicit TOfficeReader(QWidget* parent = nullptr);
  ~TOfficeReader() override;

  // Previews OFIC_FileName. A control that cannot be created, a preview that does not start and a
  // preview that reports its failure all show "打开文件失败"; false when it did not start. A control
  // without its window yet (a tab page never shown, a window still hidden) previews once it has one:
  // the preview is then pending and true is returned.
  bool OFIC_OpenFile(bool pReadOnly);
  // Starts a pending preview when the control can have its window now (its window shown); the
  // viewer's own first show calls it, and so does a host that shows it later.
  void StartPendingPreview();
  bool PreviewPending() const { return FPreviewPending; }
  // A preview runs: started, and its outcome not told yet.
  bool PreviewRunning() const { return FPreviewRunning; }
  // Program-wide: the slide-show bar is shown for presentations (".ppt", ".pptx") and hidden for
  // every other document each time a file opens. The offline player turns it on at its start;
  // in the main program the bar stays hidden and the teaching window presses the button itself.
  static inline bool SlideBarForPresentations = false;
  void OFIC_CloseFile();
  // 1 saves in place, 2 under pNewFileName; the document itself never changes.
  int OFIC_Save(int SaveType, const QString& pNewFileName = QString());
  int OFIC_SaveOnly();
  // Copies the open document to the new name, so that a save-as uploads a real file.
  int OFIC_SaveAs(const QString& pNewFileName);
  // The document is only previewed, never changed: nothing is unsaved.
  virtual bool OFIC_IsDirty() const { return false; }
  bool FormCloseQuery() const { return true; }

  void btn_sliderplayClick();
  // Activates the running show of this document, or starts one from the copy file + its extension.
  TSlideShow* RunSlideShow(const QString& fileName);
  // The name of the resource this viewer shows (its property "ResourceName", which the preview host
  // sets: the document is a cached file named by its source ID); empty outside a host.
  QString ResourceName() const;
  // Tests shorten the converter's time-out of the shows started here (0: its own).
  int SlideShowTimeoutMs = 0;

  QToolBar* stlbr = nullptr;
  QToolButton* btn_sliderplay = nullptr;
  TFilePreview* flprvw = nullptr;
  QList<QPixmap> ImageList1;
  QTimer* tmr = nullptr;

  bool OFIC_ReadOnly = false;
  QString OFIC_FileName;
  void* PPTpres = nullptr;  // kept for the callers that know it; nothing assigns it

 signals:
  // The outcome of the last preview, after its message when it failed.
  void PreviewFinished(bool success);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ReportOpenFailed();
  bool FOpenFailedShown = false;
  bool FPreviewPending = false;
  bool FPreviewRunning = false;
};
