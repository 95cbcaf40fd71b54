/*
 * Decides what the embedded browsers may load and supplies the profile they share. Each navigation
 * is first compared with the one allowed local page and then classified by its address. A request
 * for a new window gets a temporary page, whose first real address comes back through
 * OnNewWindowUrl, so the owner of the page decides what to do with it.
 */
#include "TWebPage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "WebPolicy.h"

QWebEngineProfile* ViewerWebProfile() {
  // The application object owns the profile and deletes it; the QPointer then becomes null instead
  // of dangling.
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    // No storage name: off the record.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // Pages that declare no charset come from Windows teachers: code page 936.
    s->setDefaultTextEncoding(QStringLiteral("GBK"));
    // With the PDF viewer off, a PDF link arrives as a download too and is dropped here.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
  }
  return profile;
}

TWebPage::TWebPage(QObject* parent) : QWebEnginePage(ViewerWebProfile(), parent) {}

bool TWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // Tested first, because the classification refuses every file address. Fragments are left out of
  // the comparison, so a jump to "page.html#part2" inside the allowed page works.
  if (!FLocalUrl.isEmpty() && url.adjusted(QUrl::RemoveFragment) == FLocalUrl.adjusted(QUrl::RemoveFragment))
    return true;
  switch (ClassifyWebAddress(url)) {
    case TWebTarget::Page:
      return true;
    case TWebTarget::Mail:
      // A frame that leads to a mail address is turned down without starting the mail program.
      if (isMainFrame) QDesktopServices::openUrl(url);
      return false;
    case TWebTarget::Refused:
      break;
  }
  // Frames of a page may show blank documents; anything else is refused.
  if (!isMainFrame && url.scheme() == QStringLiteral("about")) return true;
  // Refused frames stay silent, so a page with several of them does not bring up a message for
  // each.
  if (isMainFrame) emit NavigationRefused(url);
  return false;
}

// The engine does not tell the address here, only that a window is wanted; the returned page
// learns it from its first navigation. The handler runs later, hence the guarded pointer.
QWebEnginePage* TWebPage::createWindow(WebWindowType) {
  QPointer<TWebPage> self(this);
  return new TNewWindowPage(
      profile(),
      [self](const QUrl& url) {
        if (self && self->OnNewWindowUrl) self->OnNewWindowUrl(url);
      },
      this);
}

TNewWindowPage::TNewWindowPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> hand,
                               QObject* parent)
    : QWebEnginePage(profile, parent), FHand(std::move(hand)) {}

bool TNewWindowPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  // A new window may begin with a blank document; that must not use up the single hand-over.
  if (url.scheme() == QStringLiteral("about")) return true;
  // Until the deferred deletion runs, further navigations are refused but not handed on again.
  if (!FDone) {
    FDone = true;
    // Handed on after this call returns: the page is gone before it loads anything.
    QTimer::singleShot(0, this, [this, url] {
      if (FHand) FHand(url);
      deleteLater();
    });
  }
  return false;
}
