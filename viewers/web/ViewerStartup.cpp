#include "ViewerStartup.h"

#include <QCoreApplication>

#include <unistd.h>

#include <QWebEngineUrlScheme>

namespace {

// The window systems where a widget with a native window of its own (the Office preview control)
// shares a window with WebEngine views: X11 and Wayland, the default being one of them. The
// offscreen and minimal platforms, which tests use, put nothing on a screen.
bool NativeWindowingPlatform() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  return platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
}

}  // namespace

void PrepareViewersBeforeApplication() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // A WebEngine view turns its window's composition to OpenGL when it is added. Native child
  // windows made before that (the Office control's and its ancestors') keep raster surfaces that
  // OpenGL cannot draw into: from then on the window no longer updates on screen, so a movie or page
  // opened after a presentation stays black and tabs seem not to switch. Composing every window
  // with OpenGL from the start gives each native window an OpenGL surface when it is made.
  if (NativeWindowingPlatform() && !qEnvironmentVariableIsSet("QT_WIDGETS_RHI"))
    qputenv("QT_WIDGETS_RHI", "1");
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
