#pragma once
// The view object of the PDF viewer: shows one page of a TPdfDocument at a zoom and rotation in the
// form's scroll box, with the bookmark tree, the hand, snapshot and text tools, search and printing.
// It binds the controls of the form that owns it.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include "TPdfDocument.h"

class QAbstractScrollArea;
class QMouseEvent;
class QPrinter;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TPDFForm;

enum class TToolState { HandTool, Snapshot, SelectText };

struct MRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};

inline const QString kPdfShowFailedMsg = QStringLiteral("PDF显示失败!");
inline const QString kPdfOpenFailedMsg = QStringLiteral("打开PDF文件失败!");
inline const QString kPdfSnapshotMsg = QStringLiteral("您所截图形已复制至剪贴板!");
inline const QString kPdfTextCopiedMsg = QStringLiteral("您选中的内容已复制到剪贴板");
inline const QString kPdfSearchEndMsg = QStringLiteral("查找完毕:没有找到您要查找的内容!");

class TPdfViewComponent : public QObject {
  Q_OBJECT
 public:
  // form may be null: opening then only reports that the PDF cannot be shown.
  explicit TPdfViewComponent(TPDFForm* form, QObject* parent = nullptr);
  ~TPdfViewComponent() override;

  void OpenPDFFromFile(const QString& aFileName);
  // Binds the controls and keeps the bytes; loads nothing.
  void OpenPDFFromStream(const QString& aFileName, const QByteArray& aMemoryStream,
                         QWidget* aComponentsParent);

  void FirstPage();
  void LastPage();
  void PreviousPage();
  void NextPage();
  // 1-based; ignored outside 1..PageCount.
  void GotoPage(int NewPageNum);
  void ZoomIn();
  void ZoomOut();
  void ZoomTo(int NewZoomFactor);
  void ChangeZoom(int Index);
  void ActualSize();
  void FitWidth();
  void FitPage();
  void RotateClock();
  void RotateCounterClock();
  void SelectHandTool();
  void SelectSnapShot();
  void SelectTextTool();
  void ToggleBookMark();
  // Pages StartPage..EndPage (1-based) onto the form's printer; PrintFinished follows.
  void Print(int Copies, int StartPage, int EndPage);
  void FindText(const QString& FindWhat, bool IsCase, bool isWholeWord, bool isUnDirection, bool isNewSearch);

  // The largest zoom at which the page still fits the scroll range.
  int MaxZoomFactor() const;
  // The page pixel at a point of the paint box, and back.
  QPoint PaintBoxToPage(const QPoint& p) const;
  QRectF PageToDevice(const QRectF& points) const;
  QPointF DeviceToPage(const QPointF& pixel) const;
  int CharIndexAt(const QPointF& pagePoint) const;
  const TPdfLink* LinkAt(const QPointF& pagePoint) const;
  // The selected characters (lower to higher index, inclusive).
  QString SelectedText() const;

  TPdfDocument* Doc = nullptr;
  QPointer<QTreeWidget> TreeBookMark;
  QPointer<QSplitter> Splitter1;
  QPointer<QAbstractScrollArea> Scrollbox1;
  QPointer<QWidget> PaintBoxPDF;
  QPointer<QWidget> ParentTabShet;
  QByteArray aFileMemStream;
  int Rotate = 0;
  int Flag = 0;
  QString FileName;
  TToolState ToolState = TToolState::HandTool;
  int OriginX = 0, OriginY = 0, OldX = 0, OldY = 0;
  int sizex = 0, sizey = 0;
  bool bHasChar = false;
  int beginIndex = -1, endIndex = -1;
  QList<MRect> rtSelectArray, rtFindArray;
  int SArrayLength = 0, FArrayLength = 0;
  int search_Text_Page = -1, search_PageNum = 0, search_Page = 0;
  int ZoomFactor = 100;
  int PageCount = 0;
  int PageNum = 0;

 signals:
  void Opened(bool ok);
  void PageShown(int pageNum);
  void PageRendered(int pageNum);
  void SearchDone(bool found);
  void PrintFinished(bool ok);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BindControls();
  void OnOpened(quint64 generation, TPdfOpenResult result, int pageCount);
  void BuildBookmarkTree(const QList<TPdfOutlineNode>& outline);
  void TreeBookMarkChange(QTreeWidgetItem* item);
  void ShowPage(int n);
  void RenderPage();
  void UpdateWanted();
  double RenderDpi() const;
  double ScreenDpi() const;
  QSizeF ShownPageSize() const;
  QSizeF DisplayedPageSize() const;
  void PaintBoxPDFPaint();
  void PaintBoxPDFMouseDown(QMouseEvent* event);
  void PaintBoxPDFMouseMove(QMouseEvent* event);
  void PaintBoxPDFMouseUp(QMouseEvent* event);
  void ClearHighlights();
  void ContinueSearch();
  void OnSearchReady(int page, const QString& text, const QList<QRectF>& matches);
  void ShowMatch(const QRectF& match);
  void PrintNext();

  QPointer<TPDFForm> FForm;
  QSizeF FLastPageSize;
  bool FProvisionalSize = false;
  bool FDragging = false;
  bool FMoved = false;
  QRect FSnapRect;
  // Search state
  QString FSearchText;
  bool FSearchCase = false, FSearchWhole = false, FSearchBack = false;
  int FSearchPagesTried = 0;
  int FSearchMatchIndex = -1;
  QList<QRectF> FSearchMatches;
  bool FSearchRunning = false;
  // Print state
  int FPrintRequest = 0, FPrintPage = 0, FPrintEnd = 0;
  bool FPrintFirst = true;
  class QPainter* FPrintPainter = nullptr;
};
