#pragma once
// The teaching window "备课包授课": opened by the main window's teach action and the home page's
// finished-package card for the package in SelectedPackageID.
#include <QDialog>
#include <QPointer>

class TfrmTeaching : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTeaching(QWidget* parent = nullptr);
  // Loads the package content of taskID for the user and builds the window from it.
  bool GetTaskContent(qint64 taskID, qint64 UserID);
};
extern QPointer<TfrmTeaching> frmTeaching;
