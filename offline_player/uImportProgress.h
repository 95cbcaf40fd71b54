#pragma once
// The import of a package file off the user-interface thread: a modal window with the progress of
// the unpacking and a "取消" button, while a worker thread takes the package apart. A large package
// takes a while to write; the player keeps painting and answers its cancel throughout.
#include <QDialog>

#include <atomic>
#include <functional>

#include "QovPacksImport.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessaly {

inline const QString kImportCaption = QStringLiteral("加载备课包");
inline const QString kImportRunning = QStringLiteral("正在加载备课包，请稍候...");
inline const QString kImportCancelling = QStringLiteral("正在取消加载...");
inline const QString kImportCancel = QStringLiteral("取消");

class TfrmImportProgress : public QDialog {
 public:
  explicit TfrmImportProgress(QWidget* parent = nullptr);

  QLabel* lblInfo = nullptr;
  QProgressBar* pbImport = nullptr;
  QPushButton* btnCancel = nullptr;

  // Set by the cancel button, Escape and the title bar's close; read by the import.
  const std::atomic<bool>& CancelAsked() const { return cancel_; }
  void AskCancel();

 protected:
  // The window goes only when the import has ended; until then closing it means cancelling.
  void reject() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  std::atomic<bool> cancel_{false};
  bool done_ = false;
  friend qovpacks::TImportResult RunImportWithProgress(QWidget*, const QString&, const QString&,
                                                       const qovpacks::TImportLimits&);
};

// Tests that look at the progress window while an import runs stand in for a package that takes
// its time: the hook runs on the importing thread before the import and returns when the import
// may begin (it is told the cancel flag, so that a cancel ends the wait). Unset in the programs.
using TImportStartHook = std::function<void(const std::atomic<bool>& cancelAsked)>;
void SetImportStartHookForTest(TImportStartHook hook);

// Imports packFile into workFolder on a worker thread, with the progress window shown modally over
// owner until the import has ended; the result as qovpacks::ImportPackFile gives it (Cancelled
// after a cancel).
qovpacks::TImportResult RunImportWithProgress(QWidget* owner, const QString& packFile,
                                              const QString& workFolder,
                                              const qovpacks::TImportLimits& limits);

}  // namespace tessaly
