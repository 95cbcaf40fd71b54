#pragma once
// The launcher's windows and boxes as the program shows them: the start window while it picks its
// servers, the update dialog, and the message boxes of the suite.
#include <QPointer>
#include <QString>

#include "VardelMain.h"

namespace vardel {

class TFormInfo;

class TWidgetUi : public TLauncherUi {
 public:
  void ShowBox(TBox kind, const QString& text, const QString& caption) override;
  void ShowStartWindow(const QString& programFolder, const QString& title) override;
  void SetStage(const QString& text) override;
  void CloseStartWindow() override;
  void ShowUpdateDialog(TLauncher& launcher) override;

 private:
  QPointer<TFormInfo> form_;
  QString folder_, title_;
};

}  // namespace vardel
