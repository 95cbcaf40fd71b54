#include "uOfficeReader.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "LumenoLib_TLB.h"
#include "TSlideShow.h"
#include "UnitFunctionsUi.h"
#include "uMsgBoxOwner.h"

namespace {

// The slide-show button's picture: a small screen with a play mark.
QPixmap SlidePlayIcon() {
  QPixmap pix(16, 16);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x33, 0x33, 0x33));
  p.setBrush(QColor(0xF4, 0xF4, 0xF4));
  p.drawRect(1, 2, 13, 10);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC6, 0x28, 0x28));
  const QPointF play[] = {{6, 4.5}, {11, 7}, {6, 9.5}};
  p.drawPolygon(play, 3);
  p.setBrush(QColor(0x33, 0x33, 0x33));
  p.drawRect(7, 12, 2, 3);
  return pix;
}

}  // namespace

TOfficeReader::TOfficeReader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OfficeReader"));
  setWindowTitle(kOfficeReaderCaption);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ImageList1 << SlidePlayIcon();
  stlbr = new QToolBar(QStringLiteral("stlbr"), this);
  stlbr->setObjectName(QStringLiteral("stlbr"));
  stlbr->setFixedHeight(25);
  btn_sliderplay = new QToolButton(stlbr);
  btn_sliderplay->setObjectName(QStringLiteral("btn_sliderplay"));
  btn_sliderplay->setToolTip(kOfficeSlidePlayHint);
  btn_sliderplay->setIcon(ImageList1.first());
  connect(btn_sliderplay, &QToolButton::clicked, this, &TOfficeReader::btn_sliderplayClick);
  stlbr->addWidget(btn_sliderplay);
  // Nothing shows the bar: the teaching window clicks the button for its projection.
  stlbr->hide();
  layout->addWidget(stlbr);

  flprvw = new TFilePreview(this);
  flprvw->setObjectName(QStringLiteral("flprvw"));
  flprvw->resize(kOfficeDesignWidth, kOfficeDesignHeight);
  flprvw->LoadState(
      SaveControlState(PixelsToHimetric(kOfficeDesignWidth), PixelsToHimetric(kOfficeDesignHeight)));
  layout->addWidget(flprvw, 1);
  connect(flprvw, &TFilePreview::OnFinishPreviewSuccess, this, [this] {
    FPreviewRunning = false;
    emit PreviewFinished(true);
  });
  connect(flprvw, &TFilePreview::OnFinishPreviewError, this, [this] {
    FPreviewRunning = false;
    ReportOpenFailed();
    emit PreviewFinished(false);
  });

  tmr = new QTimer(this);
  tmr->setObjectName(QStringLiteral("tmr"));
  tmr->setInterval(10);
}

TOfficeReader::~TOfficeReader() {
  OFIC_CloseFile();
}

void TOfficeReader::ReportOpenFailed() {
  // One message per opening: a failed start and its error event are the same failure.
  if (FOpenFailedShown) return;
  FOpenFailedShown = true;
  MsgInfo(kOfficeOpenFailed);
}

bool TOfficeReader::OFIC_OpenFile(bool pReadOnly) {
  if (SlideBarForPresentations) {
    const QString suffix = QFileInfo(OFIC_FileName).suffix().toLower();
    stlbr->setVisible(suffix == QLatin1String("ppt") || suffix == QLatin1String("pptx"));
  }
  OFIC_ReadOnly = pReadOnly;
  FOpenFailedShown = false;
  FPreviewPending = false;
  FPreviewRunning = false;
  if (!flprvw->IsCreated()) {
    ReportOpenFailed();
    emit PreviewFinished(false);
    return false;
  }
  // The control answers -1 while it has no window (a tab page not shown yet, the information page
  // in front, the lesson plan alone): the document waits for the window instead of failing.
  FPreviewPending = true;
  StartPendingPreview();
  return true;
}

void TOfficeReader::StartPendingPreview() {
  if (!FPreviewPending || !flprvw->IsCreated()) return;
  // The control has a window once the window that holds the viewer is on the screen, even while its
  // page is hidden, so that the conversion runs before the page is first looked at.
  if (flprvw->HWND() == 0) return;
  FPreviewPending = false;
  FPreviewRunning = true;
  const std::int32_t result = flprvw->Preview(OFIC_FileName);
  if (result != 0) {
    FPreviewRunning = false;
    ReportOpenFailed();
    emit PreviewFinished(false);
  }
}

void TOfficeReader::OFIC_CloseFile() {
  FPreviewPending = false;
  FPreviewRunning = false;
  if (flprvw) flprvw->ClearPreviewer();
}

void TOfficeReader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window of the control is made as the page is shown, after this event: start right after.
  if (FPreviewPending)
    QTimer::singleShot(0, this, [self = QPointer<TOfficeReader>(this)] {
      if (self) self->StartPendingPreview();
    });
}

int TOfficeReader::OFIC_Save(int SaveType, const QString& pNewFileName) {
  if (SaveType == 1) return OFIC_SaveOnly();
  if (SaveType == 2) return OFIC_SaveAs(pNewFileName);
  return 0;
}

int TOfficeReader::OFIC_SaveOnly() {
  return 0;
}

int TOfficeReader::OFIC_SaveAs(const QString& pNewFileName) {
  if (pNewFileName.isEmpty() || OFIC_FileName.isEmpty()) return 0;
  const QFileInfo from(OFIC_FileName), to(pNewFileName);
  if (from.absoluteFilePath() == to.absoluteFilePath()) return 0;
  QFile::remove(pNewFileName);
  QFile::copy(OFIC_FileName, pNewFileName);
  return 0;
}

void TOfficeReader::btn_sliderplayClick() {
  const QString suffix = QFileInfo(OFIC_FileName).suffix().toLower();
  if (suffix == QLatin1String("pptx") || suffix == QLatin1String("ppt")) {
    RunSlideShow(OFIC_FileName);
    return;
  }
  MsgBoxError(kOfficeNotPpt, kOfficeErrorCaption, this);
}

TSlideShow* TOfficeReader::RunSlideShow(const QString& fileName) {
  if (TSlideShow* running = TSlideShow::Running(fileName)) {
    running->Activate();
    return running;
  }
  // The show runs from a copy beside the document (file + its own extension), so that the document
  // itself stays free for the preview.
  const QString copy = fileName + QLatin1Char('.') + QFileInfo(fileName).suffix();
  QFile::remove(copy);
  if (!QFile::copy(fileName, copy)) {
    MsgInfo(kOfficeOpenFailed);
    return nullptr;
  }
  // The show belongs to the window this viewer sits in: the teaching window runs modally, and a
  // show of no one's would be blocked by it, unable to go on or end while it covers the screen.
  TSlideShow* show = TSlideShow::Start(fileName, copy, SlideShowTimeoutMs, window(), ResourceName());
  connect(show, &TSlideShow::Failed, this, [] { MsgInfo(kOfficeOpenFailed); });
  return show;
}

QString TOfficeReader::ResourceName() const {
  return property("ResourceName").toString();
}

void TOfficeReader::closeEvent(QCloseEvent* event) {
  OFIC_CloseFile();
  event->accept();
}
