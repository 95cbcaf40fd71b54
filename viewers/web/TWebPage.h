#pragma once
// The page of the embedded browsers: an off-the-record profile without plugins or downloads, local
// content kept from files and remote addresses, pages without a declared charset read as code page 936,
// and every navigation checked against the address rules.
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QWebEngineProfile;

inline const QString kWebCannotOpenMsg = QStringLiteral("暂时无法打开此站点!");

// One private profile per program: nothing is stored on disk.
QWebEngineProfile* ViewerWebProfile();

class TWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit TWebPage(QObject* parent = nullptr);

  // The one local page this page may show (the HTML viewer's file); empty for none.
  void SetAllowedLocalUrl(const QUrl& url) { FLocalUrl = url; }
  // Where a page asked to open in a new window is handed (the browser shows it in place).
  std::function<void(const QUrl&)> OnNewWindowUrl;

 signals:
  void NavigationRefused(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  QUrl FLocalUrl;
};

// The throw-away page of a new window: its first navigation is handed on and it goes.
class TNewWindowPage : public QWebEnginePage {
  Q_OBJECT
 public:
  TNewWindowPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> hand, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  std::function<void(const QUrl&)> FHand;
  bool FDone = false;
};
