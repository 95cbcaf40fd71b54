#pragma once
// The PDF viewer "PDF": page toolbar, bookmark tree and page area, run by its view object.
#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrintDialog;
class QPrinter;
class QScrollArea;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TPdfViewComponent;

inline const QString kPdfNotIntegerMsg = QStringLiteral("请输入整数!");

// The page area: a scroll box whose viewport is the paint box; its ranges are the rendered page.
class TPdfScrollBox : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TPdfScrollBox(QWidget* parent = nullptr);
  // The rendered page's size in pixels; the bars scroll over it.
  void SetContentSize(const QSize& size);
  QSize ContentSize() const { return FContent; }

 signals:
  void Scrolled();
  void Resized();

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateRanges();
  QSize FContent;
};

class TPDFForm : public QWidget {
  Q_OBJECT
 public:
  explicit TPDFForm(QWidget* parent = nullptr);
  ~TPDFForm() override;

  // Only for names ending in ".pdf"; the read-only flag has no effect.
  bool InOpenPDFFile(const QString& PDFFileName, bool IsReadOnly);
  void InClosePDFFile();
  void ExecuteCommand(const QString& name);
  void UpdatePageButtons();

  // Made on first use: the first printer of a program loads the print system and asks it for its
  // printers, which takes longer than opening and showing a document.
  QPrinter* Printer();

  QToolBar* ToolBar1 = nullptr;
  QToolButton* PDFFirstPage = nullptr;
  QToolButton* PDFPreviousPage = nullptr;
  QLineEdit* PDFCurentPageEdt = nullptr;
  QLabel* lblSlash = nullptr;
  QLineEdit* PDFTotalPageEdt = nullptr;
  QToolButton* PDFNextPage = nullptr;
  QToolButton* PDFLastPage = nullptr;
  QComboBox* PDFZoomBox = nullptr;
  QSplitter* Splitter1 = nullptr;
  QScrollArea* scrlbx2 = nullptr;
  QTreeWidget* PDFTreeView = nullptr;
  TPdfScrollBox* scrlbx1 = nullptr;
  QWidget* PDFPaintBox = nullptr;
  QAction* PDFFirstPageAction = nullptr;
  QAction* PDFPreviousPageAction = nullptr;
  QAction* PDFNextPageAction = nullptr;
  QAction* PDFLastPageAction = nullptr;
  QAction* PDFZoomBoxChangeAction = nullptr;
  QAction* PDFHandToolAction = nullptr;
  QAction* PDFBookMarkAction = nullptr;
  QPrintDialog* PrintDialog1 = nullptr;

  bool IsPDFOpen = false;
  TPdfViewComponent* FPdfViewObject = nullptr;

 private:
  std::unique_ptr<QPrinter> FPrinter;
};

// The last created PDF viewer.
extern QPointer<TPDFForm> PDFForm;
