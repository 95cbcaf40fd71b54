/*
 * Puts the launcher's requests on screen as message boxes, the start window and the update dialog.
 * ShowStartWindow has to come first, because it stores the folder and title that the update dialog
 * is opened with.
 */
#include "uLauncherWindows.h"

#include <QCoreApplication>
#include <QLabel>

#include "UnitFunctionsUi.h"
#include "uFormInfo.h"
#include "uMorvaneUpdateFrm.h"
#include "uProgramTitle.h"

namespace vardel {

void TWidgetUi::ShowBox(TBox kind, const QString& text, const QString& caption) {
  switch (kind) {
    case TBox::Warning:
      MsgBoxWarning(text, caption);
      break;
    case TBox::Error:
      MsgBoxError(text, caption);
      break;
    default:
      MsgBoxInfo(text, caption);
      break;
  }
}

void TWidgetUi::ShowStartWindow(const QString& programFolder, const QString& title) {
  folder_ = programFolder;
  title_ = title;
  SetProgramTitle(title);
  form_ = new TFormInfo(programFolder, title);
  // Closing deletes the window and turns form_ null, which the checks in SetStage and
  // CloseStartWindow rely on.
  form_->setAttribute(Qt::WA_DeleteOnClose);
  form_->show();
  // Paints the window before the launcher goes on working; user input stays queued.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWidgetUi::SetStage(const QString& text) {
  if (form_) form_->lbl_Info->setText(text);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWidgetUi::CloseStartWindow() {
  if (form_) form_->close();
}

void TWidgetUi::ShowUpdateDialog(TLauncher& launcher) {
  // The dialog of the update module, not this member.
  vardel::ShowUpdateDialog(launcher, folder_, title_);
}

}  // namespace vardel
