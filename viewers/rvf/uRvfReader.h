#pragma once
// The rich-text reader "Rvf文档预览": a lesson document (".rvf") with its section index on the left,
// read-only or editable, on the program's shared rich-text actions.
#include <QPointer>
#include <QWidget>

class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class TRvEditView;
class TRvEditor;
class TrvActionsResource;

inline const QString kRvfReaderCaption = QStringLiteral("Rvf文档预览");
inline const QString kRvfCaptionSuffix = QStringLiteral("教案信息");
inline const QString kRvfHelpFile = QStringLiteral("Help/RichViewActions.chm");

class TfrmRvfReader : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmRvfReader(QWidget* parent = nullptr);
  ~TfrmRvfReader() override;

  // Only for names ending in "rvf" (any letter case). A file that exists and loads is shown with its
  // index; a damaged one shows the layer's message and leaves the reader empty. False when nothing
  // was opened.
  bool InOpenRvfFile(const QString& RvfFileName, bool IsReadOnly);
  void InCloseRvfFile();

  void RebuildSectionIndex();
  void UpdateDocCaption();
  void btnIndexClick();
  void lstIndexDblClick();
  void mitHelpTOCClick();
  void cmbUnitsClick();
  // The help file beside the program, else in the folder above it, else two above; empty if none.
  static QString FindHelpFile();

  TRvEditor* Editor() const { return RichViewEdit1; }

  QWidget* pnlIndex = nullptr;
  QListWidget* lstIndex = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* Panel2 = nullptr;
  TRvEditView* View = nullptr;
  TRvEditor* RichViewEdit1 = nullptr;
  QWidget* CoolBar1 = nullptr;
  QToolBar* ToolBarMY = nullptr;
  QToolButton* btnIndex = nullptr;
  QMenu* RVAPopupMenu1 = nullptr;
  QPushButton* btnLanguage = nullptr;
  QPushButton* btnStyle = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  QString OpenedFileName;
  bool RvfIsOpen = false;
  bool RvfReadOnly = false;
  bool UpdatingCombos = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TrvActionsResource* Actions() const;
  void MakeView(bool editable);
  void ShowStyleInspector();
  void RefreshStyleInspector();

  QPointer<TrvActionsResource> ownActions_;
  QPointer<QWidget> styleInspector_;
};
