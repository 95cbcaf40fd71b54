#include "ViewerStartup.h"

#include <QCoreApplication>

#include <unistd.h>

#include <QWebEngineUrlScheme>

void PrepareViewersBeforeApplication() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Windows are composed by Qt's own choice: raster, until a WebEngine view joins one and turns it
  // to OpenGL. The viewers make no native child windows, which that switch would leave on raster
  // surfaces; composing every window with OpenGL from the start would cost each repaint a frame of
  // the whole window where OpenGL is rendered in software.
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
