#include "uModalWindows.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "uShowText.h"

namespace {

// The window property through which Qt's X11 platform takes the window's kind, and the value for
// the kind _NET_WM_WINDOW_TYPE_TOOLBAR. Qt names the dialog kind after it.
constexpr char kX11WindowTypeProperty[] = "_q_xcb_wm_window_type";
constexpr int kX11ToolbarWindowType = 0x000008;

// Set on a modal window whose owner was given here, so that the window gives it back when it
// closes: shown again later, it belongs to the window it blocks then.
constexpr char kLentOwnerProperty[] = "QovModalOwnerLent";

// The longest chain of owners followed: owners never loop, but nothing else bounds the walk.
constexpr int kMaxOwnerDepth = 32;

// The kinds of window that belong to an owner here: main windows and dialogs, framed or not; never
// pop-ups, tips, tool windows (the loading box, toasts) or splash screens.
bool Ownable(const QWidget* w) {
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

QWidget* WidgetOf(const QWindow* window) {
  if (!window) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) return w;
  return nullptr;
}

// The window w stands above: its parent's window, else the window the window system was told.
QWidget* Owner(const QWidget* w) {
  if (QWidget* parent = w->parentWidget()) return parent->window();
  return w->windowHandle() ? WidgetOf(w->windowHandle()->transientParent()) : nullptr;
}

// w, the window it stands above, that window's owner, and so on to the top.
QList<QWidget*> ChainOf(QWidget* w) {
  QList<QWidget*> chain;
  for (QWidget* at = w; at && chain.size() < kMaxOwnerDepth && !chain.contains(at); at = Owner(at))
    chain << at;
  return chain;
}

// Where a modal window that names no owner belongs: above the window the user acted in.
QWidget* OwnerFor(QWidget* modal) {
  QWidget* owner = ModalOpener();
  if (owner && !ChainOf(owner).contains(modal)) return owner;
  // Nothing active (a box of a timer, a window manager that has not yet handed the focus over):
  // the program's main window.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != modal && qobject_cast<QMainWindow*>(w) && w->isVisible() && !w->isMinimized()) return w;
  return nullptr;
}

// A box of one size that asks for neither a minimise nor a maximise box.
bool CloseBoxOnly(const QWidget* w) {
  const Qt::WindowFlags flags = w->windowFlags();
  if (flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::FramelessWindowHint))
    return false;
  // A message box takes its one size only as it shows, after the window manager has been told.
  return qobject_cast<const QMessageBox*>(w) || (flags & Qt::MSWindowsFixedSizeDialogHint) ||
         w->minimumSize() == w->maximumSize();
}

class TModalWindows : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType())
      return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || !Ownable(w)) return false;
    if (type == QEvent::Hide)
      Hidden(w);
    else if (w->windowModality() != Qt::NonModal)
      Showing(w);
    return false;
  }

 private:
  // Before the window maps, so that what the window manager reads when it takes the window on is
  // right from the start.
  static void Showing(QWidget* w) {
    QWindow* handle = w->windowHandle();
    if (!handle) return;
    if (!handle->transientParent() && !w->parentWidget()) {
      if (QWidget* owner = OwnerFor(w); owner && owner->windowHandle()) {
        handle->setTransientParent(owner->windowHandle());
        w->setProperty(kLentOwnerProperty, true);
      }
    }
    if (CloseBoxOnly(w)) OfferCloseBoxOnly(handle);
  }

  static void Hidden(QWidget* w) {
    if (!w->property(kLentOwnerProperty).toBool()) return;
    w->setProperty(kLentOwnerProperty, QVariant());
    if (w->windowHandle()) w->windowHandle()->setTransientParent(nullptr);
  }
};

}  // namespace

void InstallModalWindowHandling() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->property("QovModalWindowHandling").toBool()) return;
  app->setProperty("QovModalWindowHandling", true);
  app->installEventFilter(new TModalWindows(app));
}

void OfferCloseBoxOnly(QWindow* window) {
  if (!window || window->property(kX11WindowTypeProperty).toInt() == kX11ToolbarWindowType) return;
  window->setProperty(kX11WindowTypeProperty, kX11ToolbarWindowType);
  // The platform reads the property when the window's flags change; the help box means nothing on
  // X11, so a change of it and back sends the kind alone.
  const Qt::WindowFlags flags = window->flags();
  window->setFlags(flags ^ Qt::WindowContextHelpButtonHint);
  window->setFlags(flags);
}
