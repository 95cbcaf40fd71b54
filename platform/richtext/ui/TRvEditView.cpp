/*
 * Stacks a ruler, an editor and a status bar and steers them together. SetEditable switches the
 * editor's writability and shows or hides the ruler and status bar with it. Hints from the editor,
 * from status tip events and from BeginProgress pass through ShowHint, which drops them while
 * autoHints_ is off.
 */
#include "TRvEditView.h"

#include <QApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "TRvEditor.h"
#include "TRvRuler.h"

TRvEditView::TRvEditView(QWidget* parent, bool readOnly) : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  ruler_ = new TRvRuler(this);
  editor_ = readOnly ? new TRvViewer(this) : new TRvEditor(this);
  ruler_->SetEditor(editor_);
  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  progress_ = new QProgressBar(status_);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setRange(0, 100);
  progress_->setMaximumWidth(160);
  progress_->hide();
  status_->addPermanentWidget(progress_);
  connect(editor_, &TRvEditor::HintChanged, this, [this](const QString& h) {
    if (h.isEmpty())
      status_->clearMessage();
    else
      ShowHint(h);
  });
  lay->addWidget(ruler_);
  lay->addWidget(editor_, 1);
  lay->addWidget(status_);
  // This comes last because it reaches into the editor, the ruler and the status bar, which must
  // exist by then.
  SetEditable(!readOnly);
}

TRvDocument* TRvEditView::Document() const {
  return editor_->RvDocument();
}

void TRvEditView::SetEditable(bool editable) {
  editor_->SetReadOnlyMode(!editable);
  SetRulerVisible(editable);
  SetStatusVisible(editable);
}

void TRvEditView::SetRulerVisible(bool on) {
  ruler_->setVisible(on);
}

void TRvEditView::SetStatusVisible(bool on) {
  status_->setVisible(on);
  // Hints arriving while the bar is hidden are dropped, not kept for later.
  autoHints_ = on;
}

void TRvEditView::BeginProgress(const QString& what) {
  progress_->setValue(0);
  progress_->show();
  ShowHint(what);
}

void TRvEditView::SetProgress(int percent) {
  // Values outside the range are clamped: 130 shows as 100 and -5 as 0.
  progress_->setValue(qBound(0, percent, 100));
}

void TRvEditView::EndProgress() {
  progress_->setValue(100);
  progress_->hide();
  status_->clearMessage();
}

void TRvEditView::ShowHint(const QString& hint) {
  if (autoHints_) status_->showMessage(hint);
}

bool TRvEditView::event(QEvent* e) {
  // Hints of the tool buttons and menu items above the view land in its status bar.
  if (e->type() == QEvent::StatusTip) {
    ShowHint(static_cast<QStatusTipEvent*>(e)->tip());
    // Returning true marks the tip as handled, so it does not travel on to the parent window.
    return true;
  }
  return QWidget::event(e);
}

TRvReadView::TRvReadView(QWidget* parent) : TRvEditView(parent, true) {}
