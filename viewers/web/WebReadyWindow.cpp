#include "WebReadyWindow.h"

#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QWidget>

namespace {

constexpr char kReadyName[] = "qovWebReady";

// Only a window system makes native windows (and has a window manager to take a new one on as new);
// a platform that draws off screen has no OpenGL for widgets either.
bool WindowSystem() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

void MakeReadyForWebPages(QWidget* window) {
  if (!window || !window->isWindow() || ReadyForWebPages(window)) return;
  if (window->testAttribute(Qt::WA_WState_Created) || !WindowSystem()) return;
  // A drawing surface of the web view's kind, never shown: its presence alone makes Qt create the
  // window's native window for OpenGL. It takes no room, no keys and no part in any layout.
  auto* surface = new QOpenGLWidget(window);
  surface->setObjectName(QString::fromLatin1(kReadyName));
  surface->setFocusPolicy(Qt::NoFocus);
  surface->setAttribute(Qt::WA_TransparentForMouseEvents);
  surface->setGeometry(0, 0, 1, 1);
  surface->hide();
}

bool ReadyForWebPages(const QWidget* window) {
  return window &&
         window->findChild<QOpenGLWidget*>(QString::fromLatin1(kReadyName), Qt::FindDirectChildrenOnly);
}
