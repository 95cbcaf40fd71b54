#pragma once
// The update dialog: the logo, the message and two progress bars while the launcher downloads and
// installs the upgrade list. Only its own work closes it.
#include <QDialog>

#include "VardelMain.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace vardel {

class TMorvaneUpdateFrm : public QDialog, public TUpdateView {
 public:
  TMorvaneUpdateFrm(const QString& programFolder, const QString& title, QWidget* parent = nullptr);

  void SetMessage(const QString& text) override;
  void SetFileProgress(int percent) override;
  void SetAllProgress(int percent) override;

  QLabel* LogoImage = nullptr;
  QLabel* MessageLab = nullptr;
  QProgressBar* FileProgressBar = nullptr;
  QProgressBar* AllProgressBar = nullptr;
  QTimer* WaitTimer = nullptr;
  bool FCanCloseSelf = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
};

// Creates the dialog, binds its timer to the launcher's DoUpdateKooDemon (run once), shows it
// modally and frees it.
void ShowUpdateDialog(TLauncher& launcher, const QString& programFolder, const QString& title);

}  // namespace vardel
