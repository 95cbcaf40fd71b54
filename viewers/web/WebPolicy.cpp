/*
 * Sorts addresses by scheme, turns typed text into an address, and recognises local HTML files by
 * name. Nothing here loads a page or looks at the disk.
 */
#include "WebPolicy.h"

#include <QFileInfo>

TWebTarget ClassifyWebAddress(const QUrl& url) {
  if (!url.isValid()) return TWebTarget::Refused;
  const QString scheme = url.scheme().toLower();
  if ((scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty())
    return TWebTarget::Page;
  if (scheme == QStringLiteral("mailto")) return TWebTarget::Mail;
  return TWebTarget::Refused;
}

QUrl ParseWebAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  // An empty address is not valid, so ClassifyWebAddress refuses it.
  if (trimmed.isEmpty()) return {};
  QUrl url(trimmed, QUrl::TolerantMode);
  // A bare host name ("www.example.com/x") has no scheme: it is a web address.
  if (url.scheme().isEmpty()) url = QUrl(QStringLiteral("http://") + trimmed, QUrl::TolerantMode);
  return url;
}

bool IsLocalHtmlName(const QString& fileName) {
  static const QStringList kSuffixes{QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("shtml"),
                                     QStringLiteral("shtm"), QStringLiteral("mht"), QStringLiteral("mhtml")};
  // Only the part after the last dot counts, in any letter case: "unit.1.HTM" gives "htm".
  return kSuffixes.contains(QFileInfo(fileName).suffix().toLower());
}
