#pragma once
// "资源库引用": the window a teacher cites stored resources from into the open preparation task;
// it embeds the personal space and the resource library, one at a time.
#include <QDialog>
#include <QPointer>

#include "UnitSpaceLogic.h"

class ICiteTarget;
class QToolButton;

class TfrmCiteSourceLibrary : public QDialog {
  Q_OBJECT
 public:
  // target receives the cites (none: the browsers cite nothing).
  explicit TfrmCiteSourceLibrary(QWidget* parent = nullptr, ICiteTarget* target = nullptr);
  ~TfrmCiteSourceLibrary() override;

  void btnSpaceClick();
  void btnSourceClick();

  QToolButton *btnSpace, *btnSource;
  QWidget* pnlClient;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Shows browser in the client panel with the keyboard in its search box.
  void Embed(QWidget* browser, QWidget* search);
  ICiteTarget* target_;
  bool shown_ = false;
};
extern QPointer<TfrmCiteSourceLibrary> frmCiteSourceLibrary;

// Opens the host modally for target and frees it afterwards.
void ShowCiteHost(QWidget* parent, ICiteTarget* target);
