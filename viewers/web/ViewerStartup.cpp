#include "ViewerStartup.h"

#include <QCoreApplication>

#include <unistd.h>

#include <QWebEngineUrlScheme>

void PrepareViewersBeforeApplication() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  RegisterFlashScheme();
}

void RegisterFlashScheme() {
  if (QWebEngineUrlScheme::schemeByName(kFlashScheme).name() == kFlashScheme) return;
  QWebEngineUrlScheme scheme(kFlashScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}
