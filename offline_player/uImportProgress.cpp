/*
 * Runs a package import on a worker thread while a modal window keeps events flowing. Two atomics
 * cross between the threads during the run: the percentage goes to the window and the cancel flag
 * goes to the worker. Cancelling is only a request, so the window stays until the thread's
 * finished signal arrives, and the result is read after the thread has been joined.
 */
#include "uImportProgress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace tessaly {

namespace {
TImportStartHook& StartHook() {
  static TImportStartHook hook;
  return hook;
}
}  // namespace

void SetImportStartHookForTest(TImportStartHook hook) {
  StartHook() = std::move(hook);
}

TfrmImportProgress::TfrmImportProgress(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmImportProgress"));
  setWindowTitle(kImportCaption);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The whole player waits for the import, the student screen too; it paints all the same.
  setWindowModality(Qt::ApplicationModal);
  auto* column = new QVBoxLayout(this);
  lblInfo = new QLabel(kImportRunning, this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setTextFormat(Qt::PlainText);
  pbImport = new QProgressBar(this);
  pbImport->setObjectName(QStringLiteral("pbImport"));
  pbImport->setRange(0, 100);
  pbImport->setValue(0);
  btnCancel = new QPushButton(kImportCancel, this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(btnCancel);
  column->addWidget(lblInfo);
  column->addWidget(pbImport);
  column->addLayout(row);
  setMinimumWidth(360);
  connect(btnCancel, &QPushButton::clicked, this, [this] { AskCancel(); });
}

// Raises the flag and stops nothing itself; the disabled button and changed text show that the
// request was taken while the worker winds down.
void TfrmImportProgress::AskCancel() {
  cancel_ = true;
  btnCancel->setEnabled(false);
  lblInfo->setText(kImportCancelling);
}

// QDialog routes Escape here, so before the end of the import it becomes a cancel request instead
// of hiding the window.
void TfrmImportProgress::reject() {
  if (done_) {
    QDialog::reject();
    return;
  }
  AskCancel();
}

void TfrmImportProgress::closeEvent(QCloseEvent* e) {
  if (done_) {
    QDialog::closeEvent(e);
    return;
  }
  e->ignore();
  AskCancel();
}

qovpacks::TImportResult RunImportWithProgress(QWidget* owner, const QString& packFile,
                                              const QString& workFolder,
                                              const qovpacks::TImportLimits& limits) {
  TfrmImportProgress dialog(owner);
  std::atomic<int> percent{0};
  qovpacks::TImportResult result;
  qovpacks::TImportControl control;
  control.Progress = [&percent](int p) { percent = p; };
  // The import holds a pointer into the dialog, so the dialog must outlive the worker; the wait
  // below guarantees that.
  control.Cancel = &dialog.CancelAsked();
  // The worker touches only its files and the two atomics; the window reads the figure on its own
  // thread.
  std::unique_ptr<QThread> worker(
      QThread::create([&, hook = StartHook()] {
        // The hook was copied into the lambda on the calling thread, so a later change of it does
        // not touch this run.
        if (hook) hook(dialog.CancelAsked());
        result = qovpacks::ImportPackFile(packFile, workFolder, limits, &control);
      }));
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&] { dialog.pbImport->setValue(percent.load()); });
  // With the dialog as context object, this handler runs on the dialog's thread, inside exec(),
  // where widgets may be touched.
  QObject::connect(worker.get(), &QThread::finished, &dialog, [&] {
    poll.stop();
    // The last poll can be up to 50 ms old, so the final figure is fetched once more.
    dialog.pbImport->setValue(percent.load());
    // Must precede accept(): from here on reject() and closeEvent() let the window go.
    dialog.done_ = true;
    dialog.accept();
  });
  poll.start();
  worker->start();
  dialog.exec();
  // The finished signal comes just before the thread really ends, and destroying a running QThread
  // aborts the program.
  worker->wait();
  return result;
}

}  // namespace tessaly
