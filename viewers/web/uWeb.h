#pragma once
// The embedded browser "互联网引用资源页面" for internet-link resources: back, forward, stop, refresh
// and home, and the read-only address box. Links that open a new window open in place.
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class QWebEngineView;
class TWebPage;

class TfrmWeb : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmWeb(QWidget* parent = nullptr);

  // The link's address, set by the opener before the form is shown.
  QString fUrl;

  void btnHomeClick();
  void btnBackClick();
  void btnForwardClick();
  void btnStopClick();
  void btnRefreshClick();
  void btnGoClick();
  void cboUrlChange();
  void cboUrlClick();
  // Navigates when the address may be shown here; otherwise shows "暂时无法打开此站点!".
  bool Navigate(const QString& address);

  QWebEngineView* web = nullptr;
  TWebPage* page = nullptr;
  QToolBar* tb = nullptr;
  QToolButton* btnBack = nullptr;
  QToolButton* btnForward = nullptr;
  QToolButton* btnStop = nullptr;
  QToolButton* btnRefresh = nullptr;
  QToolButton* btnHome = nullptr;
  QLabel* lblUrl = nullptr;
  QLineEdit* edtUrl = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void webCommandStateChange();
  void webDocumentComplete(bool ok);
  void webNewWindow2(const QUrl& url);
};

extern QPointer<TfrmWeb> frmWeb;
