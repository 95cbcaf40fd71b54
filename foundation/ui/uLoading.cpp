/*
 * Puts a message on screen around work that blocks the event loop. ShowLoading makes or reuses the
 * box in frmLoading and paints it at once; CloseLoading closes it, and closeEvent clears the
 * pointer so that the next ShowLoading makes a new box.
 */
#include "uLoading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QVBoxLayout>

QPointer<TfrmLoading> frmLoading;

namespace {

// Pending events are handled so the box is drawn before the caller blocks on its request; user
// input waits, so a click cannot start a second load underneath the first.
void Pump() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QWidget* MainForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return QApplication::activeWindow();
}

}  // namespace

TfrmLoading::TfrmLoading(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmLoading"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  lbl_Hint = new QLabel(kLoadingDefaultText, this);
  lbl_Hint->setObjectName(QStringLiteral("lbl_Hint"));
  lbl_Hint->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 16, 24, 16);
  layout->addWidget(lbl_Hint);
  setStyleSheet(QStringLiteral("TfrmLoading { border: 1px solid #808080; background: #ffffff; }"));
  // A QWidget subclass draws no style sheet background without this.
  setAttribute(Qt::WA_StyledBackground);
  resize(280, 70);
}

void TfrmLoading::closeEvent(QCloseEvent* event) {
  // WA_DeleteOnClose deletes later, from the event loop; with the pointer still set, a ShowLoading
  // before that would reuse a box about to go.
  if (frmLoading == this) frmLoading = nullptr;
  event->accept();
}

void ShowLoading(const QString& text) {
  Pump();
  if (!frmLoading) frmLoading = new TfrmLoading();
  frmLoading->lbl_Hint->setText(text.trimmed().isEmpty() ? kLoadingDefaultText : text);
  frmLoading->lbl_Hint->repaint();
  if (frmLoading->isVisible()) {
    frmLoading->raise();
  } else {
    QRect area;
    if (QWidget* main = MainForm())
      area = main->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
      area = s->availableGeometry();
    // The size must be settled before the move, as the centre depends on it: a 200x50 box over a
    // 1000x700 window at 0,0 goes to 499-99 and 349-24, that is 400,325.
    frmLoading->adjustSize();
    frmLoading->move(area.center() - frmLoading->rect().center());
    frmLoading->show();
  }
  frmLoading->repaint();
  Pump();
}

void CloseLoading() {
  if (frmLoading) frmLoading->close();
}
