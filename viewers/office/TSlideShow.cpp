#include "TSlideShow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "TOfficeConverter.h"
#include "TPdfDocument.h"
#include "UnitFunctionsUi.h"
#include "uModalWindows.h"

namespace {

QHash<QString, QPointer<TSlideShow>>& Shows() {
  static QHash<QString, QPointer<TSlideShow>> shows;
  return shows;
}

QString KeyOf(const QString& document) {
  return QFileInfo(document).absoluteFilePath();
}

}  // namespace

TSlideShow* TSlideShow::Running(const QString& document) {
  return Shows().value(KeyOf(document)).data();
}

QScreen* TSlideShow::ClassScreen() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  return screens.size() >= 2 ? screens.at(1) : QGuiApplication::primaryScreen();
}

TSlideShow* TSlideShow::Start(const QString& document, const QString& copy, int timeoutMs, QWidget* owner,
                              const QString& caption) {
  if (TSlideShow* running = Running(document)) {
    running->Activate();
    return running;
  }
  auto* show = new TSlideShow(document, copy, timeoutMs, owner ? owner->window() : nullptr, caption);
  Shows().insert(KeyOf(document), show);
  show->Activate();
  return show;
}

// On a monitor of its own the show stays on top of what the class sees, as the class's screen does
// there. On the teacher's only monitor it is raised and activated as it starts and covers the monitor
// from there, but a window the user activates afterwards (another program, from a task bar or by a
// click) comes in front of it and takes the clicks aimed at it.
static Qt::WindowFlags ShowFlags() {
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (QGuiApplication::screens().size() >= 2) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

TSlideShow::TSlideShow(const QString& document, const QString& copy, int timeoutMs, QWidget* owner,
                       const QString& caption)
    : QWidget(owner, ShowFlags()),
      FDocument(KeyOf(document)),
      FConverter(std::make_unique<TOfficeConverter>()) {
  setObjectName(QStringLiteral("SlideShow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption.isEmpty() ? QFileInfo(document).fileName() : caption);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::BlankCursor);
  // The class sees the show: the teacher's activation of the teaching window, or a click into it,
  // brings the teaching window in front of it, never the show over the teacher's window.
  KeepOutOfOwnersRaise(this);
  if (timeoutMs > 0) FConverter->SetTimeout(timeoutMs);

  FPdf = new TPdfDocument(this);
  connect(FPdf, &TPdfDocument::Opened, this, [this](quint64 generation, TPdfOpenResult result, int pages) {
    if (generation != FPdf->Generation()) return;
    if (result != TPdfOpenResult::Ok || pages <= 0) {
      Fail(QStringLiteral("幻灯片无法显示"));
      return;
    }
    FImagesDpi = FitDpi();
    GoTo(0);
  });
  connect(FPdf, &TPdfDocument::PageImageReady, this,
          [this](quint64 generation, int request, const QImage& image) {
            if (generation != FPdf->Generation() || !FRequests.contains(request)) return;
            const int slide = FRequests.take(request);
            FImages.insert(slide, image);
            if (slide == FCurrent) {
              update();
              emit SlideShown(slide);
            }
          });

  // The document's conversion is the preview's: done already, or still running, in which case the
  // converter waits for it rather than running a second LibreOffice beside it. Only a document
  // the converter cannot read goes through the copy.
  const QString source = QFileInfo(document).isReadable() ? document : copy;
  TOfficeConverter* converter = FConverter.get();
  FWorker = std::thread([this, converter, source] {
    QString pdf, error;
    const bool ok = converter->ConvertToPdf(source, &pdf, &error);
    // Queued on this show: dropped when it is gone (the destructor joins before it goes).
    QMetaObject::invokeMethod(
        this, [this, ok, pdf, error] { Converted(ok, pdf, error); }, Qt::QueuedConnection);
  });

  if (QScreen* screen = ClassScreen()) {
    // Given its screen before its window is made: on a display of two X screens a window moved
    // to the other one afterwards would have to be made anew.
    setScreen(screen);
    setGeometry(screen->geometry());
  }
  showFullScreen();
}

TSlideShow::~TSlideShow() {
  FConverter->Cancel();
  if (FWorker.joinable()) FWorker.join();
  auto& shows = Shows();
  for (auto it = shows.begin(); it != shows.end();) {
    if (!it.value() || it.value() == this)
      it = shows.erase(it);
    else
      ++it;
  }
}

void TSlideShow::Activate() {
  show();
  raise();
  activateWindow();
}

int TSlideShow::SlideCount() const {
  return FPdf->PageCount();
}

void TSlideShow::Converted(bool ok, const QString& pdf, const QString& error) {
  if (!ok) {
    Fail(error);
    return;
  }
  FPdf->Open(pdf);
}

void TSlideShow::Fail(const QString& reason) {
  emit Failed(reason);
  close();
}

double TSlideShow::FitDpi() const {
  const QSizeF page = FPdf->KnownPageSize(0);
  if (!page.isValid() || page.isEmpty()) return 96;
  const double ratio = devicePixelRatioF();
  return qMax(1.0, qMin(width() / page.width(), height() / page.height()) * 72.0 * ratio);
}

void TSlideShow::Request(int slide) {
  if (FImages.contains(slide)) return;
  for (auto it = FRequests.cbegin(); it != FRequests.cend(); ++it)
    if (it.value() == slide) return;
  FRequests.insert(FPdf->RequestPageImage(slide, FitDpi(), 0), slide);
}

void TSlideShow::GoTo(int slide) {
  const int count = SlideCount();
  if (count <= 0) return;
  FCurrent = ((slide % count) + count) % count;
  const int next = (FCurrent + 1) % count;
  const int previous = (FCurrent + count - 1) % count;
  // Only the shown slide and its neighbours are kept.
  for (auto it = FImages.begin(); it != FImages.end();) {
    if (it.key() != FCurrent && it.key() != next && it.key() != previous)
      it = FImages.erase(it);
    else
      ++it;
  }
  if (FImages.contains(FCurrent)) {
    update();
    emit SlideShown(FCurrent);
  } else {
    Request(FCurrent);
  }
  Request(next);
  update();
}

void TSlideShow::Next() {
  GoTo(FCurrent + 1);
}

void TSlideShow::Previous() {
  GoTo(FCurrent - 1);
}

void TSlideShow::End() {
  close();
}

void TSlideShow::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  if (e->isAccepted()) emit Ended();
}

void TSlideShow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const QImage image = FImages.value(FCurrent);
  if (image.isNull()) {
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, kSlideShowPreparing);
    return;
  }
  const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio() / devicePixelRatioF();
  const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  p.drawImage(target, image);
}

void TSlideShow::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Next();
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_Backspace:
      Previous();
      break;
    case Qt::Key_Home:
      GoTo(0);
      break;
    case Qt::Key_End:
      GoTo(SlideCount() - 1);
      break;
    case Qt::Key_Escape:
      End();
      break;
    default:
      QWidget::keyPressEvent(e);
  }
}

void TSlideShow::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    Next();
  else if (e->button() == Qt::RightButton)
    Previous();
}

void TSlideShow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (SlideCount() <= 0 || qFuzzyCompare(FitDpi(), FImagesDpi)) return;
  // A new size wants new images: the old ones are dropped and the shown slide asked for again.
  FImagesDpi = FitDpi();
  FImages.clear();
  FRequests.clear();
  if (FCurrent >= 0) GoTo(FCurrent);
}
