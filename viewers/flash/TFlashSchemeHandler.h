#pragma once
// Serves the private Flash scheme: the player page, Ruffle's own files from bin/ruffle/ and, for each
// open viewer, the one movie it was given under a random name. Nothing else is served.
#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class TFlashSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // The handler of the viewers' profile (installed on first use).
  static TFlashSchemeHandler* Instance();

  // The address of the player page for the movie; Forget ends it.
  QUrl RegisterMovie(const QString& fileName);
  void Forget(const QUrl& pageUrl);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  static QByteArray PlayerPage();

 private:
  explicit TFlashSchemeHandler(QObject* parent);
  QHash<QString, QString> FMovies;  // token -> file
};
