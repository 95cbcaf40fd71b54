#include "uProgressPaint.h"

#include <QProgressBar>

void SetProgressQuietly(QProgressBar* bar, int value) {
  if (!bar || bar->value() == value) return;
  // While its updates are off the bar's own repaint() does nothing; turning them on again asks for
  // an ordinary update().
  const bool updates = bar->updatesEnabled();
  bar->setUpdatesEnabled(false);
  bar->setValue(value);
  bar->setUpdatesEnabled(updates);
}

TProgressPainter::TProgressPainter(QProgressBar* bar, int intervalMs) : QObject(bar), FBar(bar) {
  FTimer.setSingleShot(true);
  FTimer.setInterval(intervalMs);
  connect(&FTimer, &QTimer::timeout, this, [this] {
    if (FBar && FBar->value() != FWanted) {
      Apply();
      FTimer.start();
    }
  });
  if (FBar) FWanted = FBar->value();
}

void TProgressPainter::Follow(int value) {
  FWanted = value;
  if (FTimer.isActive()) return;
  Apply();
  FTimer.start();
}

void TProgressPainter::Set(int value) {
  FTimer.stop();
  FWanted = value;
  Apply();
}

void TProgressPainter::Apply() {
  SetProgressQuietly(FBar, FWanted);
}
