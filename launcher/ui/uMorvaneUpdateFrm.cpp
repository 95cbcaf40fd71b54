/*
 * Runs the update inside a modal dialog: ShowUpdateDialog starts a timer and enters exec(), and
 * two seconds later the timer's handler calls the launcher, which reports back through the
 * TUpdateView methods. Until that call ends, FCanCloseSelf stays false and the dialog refuses to
 * close.
 */
#include "uMorvaneUpdateFrm.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vardel {

TMorvaneUpdateFrm::TMorvaneUpdateFrm(const QString& programFolder, const QString& title, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("MorvaneUpdateFrm"));
  setWindowTitle(title);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(376, 176);
  auto* layout = new QVBoxLayout(this);
  // The rows just fit the fixed window: 110 + 30 + 12 + 12, three gaps of 2 and this bottom margin
  // of 4 make 174 of 176 pixels, so a higher row needs a higher window.
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(2);
  LogoImage = new QLabel(this);
  LogoImage->setObjectName(QStringLiteral("LogoImage"));
  LogoImage->setFixedSize(376, 110);
  LogoImage->setScaledContents(true);
  const QString logo = programFolder + QStringLiteral("Images/Frame_Product_Launcher.png");
  if (QFileInfo::exists(logo)) LogoImage->setPixmap(QPixmap(logo));
  MessageLab = new QLabel(this);
  MessageLab->setObjectName(QStringLiteral("MessageLab"));
  MessageLab->setFixedHeight(30);
  MessageLab->setTextFormat(Qt::PlainText);
  MessageLab->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  MessageLab->setIndent(8);
  FileProgressBar = new QProgressBar(this);
  FileProgressBar->setObjectName(QStringLiteral("FileProgressBar"));
  AllProgressBar = new QProgressBar(this);
  AllProgressBar->setObjectName(QStringLiteral("AllProgressBar"));
  for (QProgressBar* bar : {FileProgressBar, AllProgressBar}) {
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(12);
  }
  layout->addWidget(LogoImage);
  layout->addWidget(MessageLab);
  layout->addWidget(FileProgressBar);
  layout->addWidget(AllProgressBar);
  WaitTimer = new QTimer(this);
  WaitTimer->setObjectName(QStringLiteral("WaitTimer"));
  WaitTimer->setInterval(2000);
  WaitTimer->setSingleShot(true);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TMorvaneUpdateFrm::SetMessage(const QString& text) {
  MessageLab->setText(text);
}

void TMorvaneUpdateFrm::SetFileProgress(int percent) {
  // Out-of-range values are clamped, 130 to 100 and -5 to 0. Above 0 the whole dialog is repainted
  // at once, since the update runs inside the timer's handler and holds up the event loop.
  FileProgressBar->setValue(qBound(0, percent, 100));
  if (percent > 0) repaint();
}

void TMorvaneUpdateFrm::SetAllProgress(int percent) {
  AllProgressBar->setValue(qBound(0, percent, 100));
}

void TMorvaneUpdateFrm::closeEvent(QCloseEvent* event) {
  if (FCanCloseSelf) {
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

// Escape calls reject() without passing through closeEvent, so the flag has to be checked here as
// well.
void TMorvaneUpdateFrm::reject() {
  if (FCanCloseSelf) QDialog::reject();
}

void ShowUpdateDialog(TLauncher& launcher, const QString& programFolder, const QString& title) {
  TMorvaneUpdateFrm dialog(programFolder, title);
  QObject::connect(dialog.WaitTimer, &QTimer::timeout, &dialog, [&] {
    dialog.WaitTimer->stop();
    try {
      // No exception may leave the handler, as Qt does not support throwing through its event
      // loop; after one, the dialog closes as usual.
      launcher.DoUpdateKooDemon(dialog);
    } catch (...) {
    }
    dialog.FCanCloseSelf = true;
    dialog.accept();
  });
  dialog.WaitTimer->start();
  dialog.exec();
}

}  // namespace vardel
