#pragma once
// The student screen "学生界面": the borderless, stay-on-top window the class sees on the second
// monitor, one projected file or web address per tab, every viewer read-only. Flash movies and
// audio/video play in panels with fixed tags so that the teacher's side can find and close them.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;
class QWebEngineView;
class TFormReaderMain;

// What the student screen needs of the teacher's window (the teaching window, or the offline
// player's). The student screen never includes them; they fill this and hand it over.
class TTeacherSide {
 public:
  virtual ~TTeacherSide() = default;
  virtual void ClearVideoFlag() = 0;  // fbVideo := false
  virtual void ClearFlashFlag() = 0;  // fbFlash := false
  // Frees the teacher's active resource tab before a Flash or audio/video plays here.
  virtual void FreeActiveResourceTab() = 0;
  // The teacher's "显示学生界面" button, once the student screen is gone.
  virtual void SetStudentButtonCaption(const QString& caption) = 0;
};

inline const QString kStudentShowCaption = QStringLiteral("显示学生界面");
inline const QString kStudentFullScreen = QStringLiteral("全屏");
inline const QString kStudentLeaveFullScreen = QStringLiteral("退出全屏");
inline constexpr int kFlashPanelTag = 56789;
inline constexpr int kVideoPanelTag = 98765;

struct rTabInfo {
  QString Title;
  QString FileName;
  int Tag = 0;
  bool IsClose = false;
  int FileType = -1;
  int OfficeID = 0;
};

class TfrmTeachingStudentNew : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTeachingStudentNew(QWidget* parent = nullptr);
  ~TfrmTeachingStudentNew() override;

  // aType 1 a file, any other value a web address.
  void ShowFile(const QString& aTabName, const QString& aFile, const QString& aTitle, int aType);
  void CloseFlashPanel();
  void CloseVideoPanel();
  QWebEngineView* ShowFlash(const QString& aTitle, const QString& tabName);
  QWidget* ShowVideo(const QString& aTitle, const QString& tabName);

  // Out of the teacher's way after it was shown: behind the teaching window on a monitor of its
  // own, put away (minimised) on the teacher's only monitor. BringToFront undoes either.
  void SendBehind();
  void BringToFront();

  void FormShow();
  void FormResize();
  void FormClose();
  void btnCloseClick();
  void btnStateClick();
  void pcDisplayCloseBtnClick(int index);

  // The teacher's side; not owned, may be null (then nothing of the teacher changes).
  TTeacherSide* TeacherSide = nullptr;

  QWidget* pnl1 = nullptr;
  QLabel* lblCaption = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnState = nullptr;
  QTabWidget* pcDisplay = nullptr;
  QWidget* pnlVideo = nullptr;

  int fiOfficeID = 0;
  int fiTabCount = 0;
  // Indexed alike by the order of adding; an entry whose tab or viewer is gone is skipped.
  QList<QPointer<QWidget>> fTab;
  QList<QPointer<QWidget>> fPnl;
  QList<QPointer<TFormReaderMain>> fView;
  QList<QPointer<QWidget>> flOffice;
  QList<rTabInfo> flInfo;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool FindDisplayTab(const QString& aFile);
  void AddDisplayTab(const QString& aTabName, const QString& aFile, const QString& aTitle, int aType);
  QWidget* AddTab(const QString& aTabName, const QString& aTitle, const QString& aFile, int panelTag);
  void ShowByFileType(const QString& aTabName, const QString& aFile, const QString& aTitle);
  void ClosePanelTagged(int tag);
  // An Office document whose preview fails shows the host's failure text in its tab, as the
  // teacher's preview does, instead of an empty white page.
  void WatchOfficePreview(QWidget* panel, class TOfficeReader* reader);
  static void ShowPreviewFailed(QWidget* panel, QWidget* viewer);
  QRect ClassScreenRect(bool available) const;
  void StartMove();
};

extern QPointer<TfrmTeachingStudentNew> frmTeachingStudentNew;
