/*
 * Builds the window around the view object and turns its controls into named commands. A button
 * triggers an action, the action passes a name to ExecuteCommand, and that calls the view object,
 * which updates the page buttons through UpdatePageButtons when it shows a page. The view object
 * is made by InOpenPDFFile and borrows the controls of the form, so it has to go before they do;
 * while there is none, commands do nothing. The scroll box neither draws nor moves the page: it
 * keeps the scroll ranges and signals changes, and the view object paints on its viewport.
 */
#include "uPDFForm.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "TPdfViewComponent.h"
#include "UnitFunctionsUi.h"

// Set by the constructor to the form made last, and null again once that form is destroyed.
QPointer<TPDFForm> PDFForm;

// The paint box replaces the standard viewport and then belongs to the scroll area. Mouse tracking
// delivers moves without a pressed button, which the link cursor needs. The opaque attribute stops
// Qt from erasing, so whoever paints must fill the whole area.
TPdfScrollBox::TPdfScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("scrlbx1"));
  setFocusPolicy(Qt::StrongFocus);
  auto* paintBox = new QWidget;
  paintBox->setObjectName(QStringLiteral("PDFPaintBox"));
  paintBox->setMouseTracking(true);
  paintBox->setAttribute(Qt::WA_OpaquePaintEvent);
  setViewport(paintBox);
}

void TPdfScrollBox::SetContentSize(const QSize& size) {
  FContent = size;
  UpdateRanges();
}

// The range is the part of the content that does not fit: 1123 pixels in a viewport of 600 give 0
// to 523. Content that fits, or an empty size, gives 0 to 0. Has to run after a change of either
// size.
void TPdfScrollBox::UpdateRanges() {
  const QSize port = viewport()->size();
  horizontalScrollBar()->setRange(0, qMax(0, FContent.width() - port.width()));
  verticalScrollBar()->setRange(0, qMax(0, FContent.height() - port.height()));
  horizontalScrollBar()->setPageStep(port.width());
  verticalScrollBar()->setPageStep(port.height());
}

// No pixels are shifted; the whole paint box is painted again at the new scroll values.
void TPdfScrollBox::scrollContentsBy(int, int) {
  viewport()->update();
  emit Scrolled();
}

void TPdfScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Before the signal, so that its receivers read scroll values that already fit the new size.
  UpdateRanges();
  emit Resized();
}

namespace {

QToolButton* AddButton(QToolBar* bar, const char* name, const QString& caption) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolTip(caption);
  bar->addWidget(button);
  return button;
}

// Being a child is not enough for a shortcut: the action also has to be in the widget's own list,
// which addAction sees to.
QAction* AddAction(QWidget* owner, const char* name) {
  auto* action = new QAction(owner);
  action->setObjectName(QString::fromLatin1(name));
  owner->addAction(action);
  return action;
}

}  // namespace

TPDFForm::TPDFForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PDFForm"));
  setWindowTitle(QStringLiteral("PDF"));
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  PDFFirstPage = AddButton(ToolBar1, "PDFFirstPage", QStringLiteral("首页"));
  PDFPreviousPage = AddButton(ToolBar1, "PDFPreviousPage", QStringLiteral("上一页"));
  PDFCurentPageEdt = new QLineEdit(ToolBar1);
  PDFCurentPageEdt->setObjectName(QStringLiteral("PDFCurentPageEdt"));
  PDFCurentPageEdt->setMaximumWidth(60);
  ToolBar1->addWidget(PDFCurentPageEdt);
  lblSlash = new QLabel(QStringLiteral("/"), ToolBar1);
  ToolBar1->addWidget(lblSlash);
  PDFTotalPageEdt = new QLineEdit(ToolBar1);
  PDFTotalPageEdt->setObjectName(QStringLiteral("PDFTotalPageEdt"));
  PDFTotalPageEdt->setReadOnly(true);
  PDFTotalPageEdt->setMaximumWidth(60);
  ToolBar1->addWidget(PDFTotalPageEdt);
  PDFNextPage = AddButton(ToolBar1, "PDFNextPage", QStringLiteral("下一页"));
  PDFLastPage = AddButton(ToolBar1, "PDFLastPage", QStringLiteral("尾页"));
  PDFZoomBox = new QComboBox(ToolBar1);
  PDFZoomBox->setObjectName(QStringLiteral("PDFZoomBox"));
  // The order is fixed by ChangeZoom, which receives the row number: 0 to 6 are percentages, 7 the
  // page width, 8 the whole page, 9 the actual size.
  PDFZoomBox->addItems({QStringLiteral("500%"), QStringLiteral("200%"), QStringLiteral("150%"),
                        QStringLiteral("100%"), QStringLiteral("75%"), QStringLiteral("50%"),
                        QStringLiteral("25%"), QStringLiteral("页宽"), QStringLiteral("整页显示"),
                        QStringLiteral("实际大小")});
  // Row 3 is 100%, the zoom at which a file is opened.
  PDFZoomBox->setCurrentIndex(3);
  ToolBar1->addWidget(PDFZoomBox);
  layout->addWidget(ToolBar1);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  scrlbx2 = new QScrollArea(Splitter1);
  scrlbx2->setObjectName(QStringLiteral("scrlbx2"));
  scrlbx2->setWidgetResizable(true);
  PDFTreeView = new QTreeWidget;
  PDFTreeView->setObjectName(QStringLiteral("PDFTreeView"));
  PDFTreeView->setHeaderHidden(true);
  PDFTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  scrlbx2->setWidget(PDFTreeView);
  // Stays hidden until the view object binds the controls at opening.
  scrlbx2->hide();
  scrlbx1 = new TPdfScrollBox(Splitter1);
  PDFPaintBox = scrlbx1->viewport();
  // Fixes the order in the splitter: the bookmark pane is 0 and the page is 1. The stretch factor
  // below then gives extra width to the page.
  Splitter1->addWidget(scrlbx2);
  Splitter1->addWidget(scrlbx1);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({200, 600});
  layout->addWidget(Splitter1, 1);

  PDFFirstPageAction = AddAction(this, "PDFFirstPageAction");
  PDFPreviousPageAction = AddAction(this, "PDFPreviousPageAction");
  PDFNextPageAction = AddAction(this, "PDFNextPageAction");
  PDFLastPageAction = AddAction(this, "PDFLastPageAction");
  PDFZoomBoxChangeAction = AddAction(this, "PDFZoomBoxChangeAction");
  PDFHandToolAction = AddAction(this, "PDFHandToolAction");
  PDFBookMarkAction = AddAction(this, "PDFBookMarkAction");

  // The lambda outlives the constructor, so it captures the command by value. For page commands
  // the buttons are refreshed even when the page did not change.
  auto bind = [this](QAction* action, const QString& command, bool pageButton) {
    connect(action, &QAction::triggered, this, [this, command, pageButton] {
      ExecuteCommand(command);
      if (pageButton) UpdatePageButtons();
    });
  };
  bind(PDFFirstPageAction, QStringLiteral("FirstPage"), true);
  bind(PDFPreviousPageAction, QStringLiteral("PreviousPage"), true);
  bind(PDFNextPageAction, QStringLiteral("NextPage"), true);
  bind(PDFLastPageAction, QStringLiteral("LastPage"), true);
  bind(PDFZoomBoxChangeAction, QStringLiteral("ZoomBoxChanged"), false);
  bind(PDFHandToolAction, QStringLiteral("SelectHandTool"), false);
  bind(PDFBookMarkAction, QStringLiteral("ToggleBookMark"), false);
  connect(PDFFirstPage, &QToolButton::clicked, PDFFirstPageAction, &QAction::trigger);
  connect(PDFPreviousPage, &QToolButton::clicked, PDFPreviousPageAction, &QAction::trigger);
  connect(PDFNextPage, &QToolButton::clicked, PDFNextPageAction, &QAction::trigger);
  connect(PDFLastPage, &QToolButton::clicked, PDFLastPageAction, &QAction::trigger);
  // activated comes only from a choice by the user, also when the same row is chosen again;
  // setting the row in code does not zoom.
  connect(PDFZoomBox, &QComboBox::activated, PDFZoomBoxChangeAction, &QAction::trigger);
  connect(PDFCurentPageEdt, &QLineEdit::returnPressed, this,
          [this] { ExecuteCommand(QStringLiteral("PDFChageCureentPage")); });

  UpdatePageButtons();
  PDFForm = this;
}

TPDFForm::~TPDFForm() {
  // The view object goes first: its document joins its worker before the controls go.
  delete FPdfViewObject;
  FPdfViewObject = nullptr;
}

// Made on first use and then kept. The print dialog and the view object share this one printer,
// which is how the choices made in the dialog reach the job.
QPrinter* TPDFForm::Printer() {
  if (!FPrinter) FPrinter = std::make_unique<QPrinter>();
  return FPrinter.get();
}

// True means that opening has begun, not that it succeeded; the view object reports the outcome
// later through its Opened signal. The ending is compared without case, so "A.PDF" is accepted.
// Another name returns false and leaves the open document alone. The view object is reused for the
// next file.
bool TPDFForm::InOpenPDFFile(const QString& PDFFileName, bool) {
  if (!PDFFileName.toLower().endsWith(QStringLiteral(".pdf"))) return false;
  if (!FPdfViewObject) FPdfViewObject = new TPdfViewComponent(this, this);
  FPdfViewObject->OpenPDFFromFile(PDFFileName);
  IsPDFOpen = true;
  return true;
}

void TPDFForm::InClosePDFFile() {
  if (!IsPDFOpen) return;
  delete FPdfViewObject;
  FPdfViewObject = nullptr;
  IsPDFOpen = false;
  close();
}

// Also works without a view object, as in the constructor: buttons off, fields empty. PageNum
// counts from 0, so on the first of 3 pages the fields show 1 and 3, and only next and last are
// enabled.
void TPDFForm::UpdatePageButtons() {
  const int page = FPdfViewObject ? FPdfViewObject->PageNum : 0;
  const int count = FPdfViewObject ? FPdfViewObject->PageCount : 0;
  PDFFirstPage->setEnabled(count > 0 && page > 0);
  PDFPreviousPage->setEnabled(count > 0 && page > 0);
  PDFNextPage->setEnabled(count > 0 && page < count - 1);
  PDFLastPage->setEnabled(count > 0 && page < count - 1);
  PDFCurentPageEdt->setText(count > 0 ? QString::number(page + 1) : QString());
  PDFTotalPageEdt->setText(count > 0 ? QString::number(count) : QString());
}

// Names are compared exactly, and an unknown one does nothing. The spelling must match the strings
// given in the constructor, "PDFChageCureentPage" included.
void TPDFForm::ExecuteCommand(const QString& name) {
  TPdfViewComponent* view = FPdfViewObject;
  if (!view) return;
  if (name == QStringLiteral("ToggleBookMark")) {
    view->ToggleBookMark();
  } else if (name == QStringLiteral("FirstPage")) {
    view->FirstPage();
  } else if (name == QStringLiteral("PreviousPage")) {
    view->PreviousPage();
  } else if (name == QStringLiteral("NextPage")) {
    view->NextPage();
  } else if (name == QStringLiteral("LastPage")) {
    view->LastPage();
  } else if (name == QStringLiteral("ZoomIn")) {
    view->ZoomIn();
  } else if (name == QStringLiteral("ZoomOut")) {
    view->ZoomOut();
  } else if (name == QStringLiteral("ZoomBoxChanged")) {
    view->ChangeZoom(PDFZoomBox->currentIndex());
  } else if (name == QStringLiteral("RotateClock")) {
    view->RotateClock();
  } else if (name == QStringLiteral("RotateCounterClock")) {
    view->RotateCounterClock();
  } else if (name == QStringLiteral("SelectHandTool")) {
    view->SelectHandTool();
  } else if (name == QStringLiteral("SelectSnapShot")) {
    view->SelectSnapShot();
  } else if (name == QStringLiteral("SelectPDFText")) {
    view->SelectTextTool();
  } else if (name == QStringLiteral("ActualSize")) {
    view->ActualSize();
  } else if (name == QStringLiteral("FitWidth")) {
    view->FitWidth();
  } else if (name == QStringLiteral("FitPage")) {
    view->FitPage();
  } else if (name == QStringLiteral("FindText")) {
    // No control of the viewer starts a search.
  } else if (name == QStringLiteral("PDFChageCureentPage")) {
    bool ok = false;
    // ok is false for an empty field as well as for text that is not a whole number.
    const int page = PDFCurentPageEdt->text().trimmed().toInt(&ok);
    if (!ok) {
      MsgInfo(kPdfNotIntegerMsg);
    } else if (page < 1 || page > view->PageCount) {
      MsgInfo(QStringLiteral("页码范围:1~") + QString::number(view->PageCount) + QStringLiteral("！"));
    } else {
      view->GotoPage(page);
      UpdatePageButtons();
    }
  } else if (name == QStringLiteral("PDFPrint")) {
    if (view->PageCount <= 0) return;
    // Made on first use: building it asks the print system for its printers.
    if (!PrintDialog1) {
      PrintDialog1 = new QPrintDialog(Printer(), this);
      PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
      PrintDialog1->setOption(QAbstractPrintDialog::PrintToFile, false);
      PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    // Set each time, because the dialog is kept while the document may have changed.
    PrintDialog1->setMinMax(1, view->PageCount);
    PrintDialog1->setFromTo(1, view->PageCount);
    if (PrintDialog1->exec() != QDialog::Accepted) return;
    // The whole document unless a page range was chosen. A range of 3 to 99 in a document of 10
    // pages becomes 3 to 10.
    int from = 1, to = view->PageCount;
    if (Printer()->printRange() == QPrinter::PageRange) {
      from = qMax(1, Printer()->fromPage());
      to = qMin(view->PageCount, Printer()->toPage());
    }
    view->Print(Printer()->copyCount(), from, to);
  }
}
