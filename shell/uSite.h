#pragma once
// The portal: the application's main form. It shows the region's figures, the package lists, the
// rankings and the chart, and its banner button hands over to the main window.
#include <QPointer>
#include <QWidget>

class TfrmSite : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSite(QWidget* parent = nullptr);
  ~TfrmSite() override;
};
extern QPointer<TfrmSite> frmSite;
