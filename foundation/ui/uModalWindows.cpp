#include "uModalWindows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "uLoading.h"
#include "uShowText.h"

#if QOV_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// The window property through which Qt's X11 platform takes the window's kind, and the value for
// the kind _NET_WM_WINDOW_TYPE_TOOLBAR. Qt names the dialog kind after it.
constexpr char kX11WindowTypeProperty[] = "_q_xcb_wm_window_type";
constexpr int kX11ToolbarWindowType = 0x000008;

// Set on a modal window whose owner was given here, so that the window gives it back when it
// closes: shown again later, it belongs to the window it blocks then.
constexpr char kLentOwnerProperty[] = "QovModalOwnerLent";
// Set on a modal window that hid the loading box as it showed.
constexpr char kHidLoadingProperty[] = "QovModalHidLoading";
// Set on a modal window that hands the keyboard back to the window it blocked as it goes.
constexpr char kHandBackProperty[] = "QovHandKeyboardBack";
// Set on the window of a modal window whose going is watched, so that the windows kept beside it are
// released before it unmaps.
constexpr char kBesideWatchProperty[] = "QovBesideWatched";
// Set on a window that the raise of its owner's modeless windows leaves alone.
constexpr char kOutOfRaiseProperty[] = "QovOutOfOwnersRaise";

// The longest chain of owners followed: owners never loop, but nothing else bounds the walk.
constexpr int kMaxOwnerDepth = 32;

// Tells the window manager that a window on screen stands with the modal windows of its owner, or
// no longer does (on X11 _NET_WM_STATE_MODAL, asked for as the state of a mapped window is).
void StandWithModals(QWidget* w, bool with);

QPointer<QWidget>& LastActed() {
  static QPointer<QWidget> window;
  return window;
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

// The first of w's owners, from its own owner up, that is shown and can own windows.
QWidget* NextShownOwner(QWidget* w) {
  const QList<QWidget*> chain = ChainOf(w);
  for (qsizetype i = 1; i < chain.size(); ++i)
    if (CanOwnWindows(chain[i]) && chain[i]->isVisible()) return chain[i];
  return nullptr;
}

// Where a modal window that names no owner belongs: above the window the user acted in.
QWidget* OwnerFor(QWidget* modal) {
  QWidget* owner = ModalOpener();
  if (owner && owner != modal && !ChainOf(owner).contains(modal)) return owner;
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
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
        if (event->spontaneous() && watched->isWidgetType())
          if (QWidget* w = OwningWindowOf(static_cast<QWidget*>(watched)->window())) {
            LastActed() = w;
            // A press raises the window it lands in (openbox does so before it hands the press on),
            // also one that has the keyboard already, and no activation follows then.
            // (The second press of a double click comes as the double click alone.)
            if (type != QEvent::KeyPress && w->isActiveWindow()) RaiseModelessOf(w);
          }
        return false;
      case QEvent::Expose:
      case QEvent::Paint:
        // A window shows again what another window covered: the window manager may have raised it
        // (a press on its title bar, a task bar's activation of a window that has the keyboard).
        if (!watched->isWidgetType() && event->spontaneous()) {
          auto* window = static_cast<QWindow*>(watched);
          if (type == QEvent::Expose) OwnerExposed(window);
          if (QWidget* w = WidgetOf(window); w && w->isActiveWindow()) RaiseModelessOf(w);
        }
        return false;
      case QEvent::ActivationChange:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
          Activated(static_cast<QWidget*>(watched));
        return false;
      case QEvent::Show:
      case QEvent::Hide:
        break;
      default:
        return false;
    }
    if (event->spontaneous() || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || !CanOwnWindows(w)) return false;
    if (type == QEvent::Hide)
      Hidden(w);
    else if (w->windowModality() != Qt::NonModal)
      Showing(w);
    return false;
  }

 private:
  // Modal windows shown while their owner was not yet on screen, by that owner's window.
  QList<QPair<QPointer<QWindow>, QPointer<QWidget>>> waiting_;

  // Before the window maps, so that what the window manager reads when it takes the window on is
  // right from the start.
  void Showing(QWidget* w) {
    QWindow* handle = w->windowHandle();
    if (!handle) return;
    if (!handle->transientParent() && !w->parentWidget()) {
      if (QWidget* owner = OwnerFor(w); owner && owner->windowHandle()) {
        handle->setTransientParent(owner->windowHandle());
        w->setProperty(kLentOwnerProperty, true);
      }
    }
    if (CloseBoxOnly(w)) OfferCloseBoxOnly(handle);
    KeepModelessBeside(w);
    if (frmLoading && frmLoading->isVisible()) {
      frmLoading->hide();
      w->setProperty(kHidLoadingProperty, true);
    }
    // An owner that has not reached the screen yet: the window manager takes the window on as a
    // window of nobody's, and the owner then maps over it.
    QWidget* owner = Owner(w);
    if (owner && owner->windowHandle() && !owner->windowHandle()->isExposed())
      waiting_.append({owner->windowHandle(), w});
  }

  // Window managers stack the modal windows of a chain of owners above all its modeless windows
  // (openbox does, as a modal window maps and at each raise): as a box or a dialog of the modal
  // task window showed, the task window went over its upload manager, which the teacher lost from
  // sight until the dialog had gone. While a modal window of a modal owner is up, the owner's
  // modeless windows stand with the owner's modal windows: the window manager then keeps them in
  // the order they had, the owner below them and the new dialog on top. Only for that while: a
  // window manager gives the keyboard meant for an owner to a modal window of its, so the owner
  // could no more be clicked into.
  void KeepModelessBeside(QWidget* modal) {
    QWidget* owner = Owner(modal);
    if (!owner || owner->windowModality() == Qt::NonModal || !owner->windowHandle()) return;
    for (QWidget* v : QApplication::topLevelWidgets()) {
      if (v == modal || !IsModelessOf(v, owner) || !v->windowHandle()->handle()) continue;
      bool already = false;
      for (const auto& [m, kept] : beside_) already = already || kept == v;
      if (!already) {
        // In front of the owner first (a raise queued at the owner's activation may not have run):
        // the window manager keeps the order it finds.
        v->raise();
        StandWithModals(v, true);
      }
      beside_.append({QPointer<QWidget>(modal), QPointer<QWidget>(v)});
    }
    // They are modeless again before the modal window leaves the screen: the window manager then
    // hands the keyboard the modal window had to the owner, not to one of them. The toolkit says a
    // window goes before it asks the window system to unmap it.
    QWindow* handle = modal->windowHandle();
    if (!handle || handle->property(kBesideWatchProperty).toBool()) return;
    bool any = false;
    for (const auto& [m, kept] : beside_) any = any || m == modal;
    if (!any) return;
    handle->setProperty(kBesideWatchProperty, true);
    connect(handle, &QWindow::visibleChanged, this, [this, m = QPointer<QWidget>(modal)](bool visible) {
      if (!visible && m) ReleaseModelessBeside(m, true);
    });
  }

  // The modal window goes: the windows kept beside it for that while are modeless again, unless
  // another modal window still keeps them. A window manager that hands the keyboard on while they
  // still count as modal windows of the owner gives it to one of them: the keyboard that was in the
  // modal window goes to the owner it blocked, as it would have.
  void ReleaseModelessBeside(QWidget* modal, bool beforeUnmap = false) {
    QList<QPointer<QWidget>> released;
    for (qsizetype i = beside_.size() - 1; i >= 0; --i) {
      const auto [m, kept] = beside_[i];
      if (m != modal && m && m->isVisible()) continue;
      beside_.removeAt(i);
      if (kept && !released.contains(kept)) released << kept;
    }
    bool any = false;
    for (const QPointer<QWidget>& v : released) {
      bool still = false;
      for (const auto& [m, kept] : beside_) still = still || kept == v;
      if (v && !still) {
        StandWithModals(v, false);
        any = true;
      }
    }
    QWidget* active = QApplication::activeWindow();
    QWidget* owner = Owner(modal);
    if (!any) return;
    // The toolkit forgets the active window as it hides it: none left means the keyboard was in the
    // modal window, unless the window manager names a window of another program.
    const bool inModal =
        active ? active == modal || ChainOf(active).contains(modal) : !AnotherProgramHasKeyboard();
    if (!inModal || !owner || !owner->isVisible() || owner->isMinimized()) return;
    QWidget* top = QApplication::activeModalWidget();
    if (top && top != modal && top != owner) return;
    // Should the window manager hand the keyboard to one of them all the same, that one passes it
    // on. Once the modal window is off the screen the owner is asked for at once, right after the
    // window manager was told, so that it already takes the owner alone.
    handTo_ = owner;
    handFrom_ = released;
    if (!beforeUnmap) owner->activateWindow();
  }

  // The window the keyboard goes to once a modal window kept windows beside it has gone, and those
  // windows, which pass it on when the window manager hands it to them.
  QPointer<QWidget> handTo_;
  QList<QPointer<QWidget>> handFrom_;

  // The first window activated after such a modal window went: one of the windows kept beside it
  // passes the keyboard to the owner; any other keeps it.
  void PassOnFromBeside(QWidget* w) {
    if (!handTo_) return;
    QPointer<QWidget> owner = handTo_;
    const bool passes = handFrom_.contains(w) && w != owner;
    handTo_.clear();
    handFrom_.clear();
    if (passes && owner->isVisible() && !owner->isMinimized() &&
        (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == owner))
      owner->activateWindow();
  }

  // Modeless windows kept with the modal windows of their owner, by the modal window they are kept
  // for.
  QList<QPair<QPointer<QWidget>, QPointer<QWidget>>> beside_;

  // Window managers raise a modal window with the window it blocks and put it above every other
  // window of that window (openbox does): the modeless windows of the modal window itself (the
  // upload manager of the task window) then went behind it at each click into it, and after each
  // box it showed. They are put back in front of it, unless a dialog of its own is up, which they
  // would cover.
  void Activated(QWidget* w) {
    if (!w->isActiveWindow() || !w->windowHandle() || !CanOwnWindows(w)) return;
    PassOnFromBeside(w);
    QWidget* modal = QApplication::activeModalWidget();
    // A modeless window of the modal window on top that takes the keyboard (the upload manager as
    // it opens) is in front of that window too: openbox may map it below.
    if (QWindow* owner = w->windowHandle()->transientParent();
        owner && w->windowModality() == Qt::NonModal && modal && modal->windowHandle() == owner)
      QMetaObject::invokeMethod(
          w,
          [v = QPointer<QWidget>(w)] {
            QWidget* top = QApplication::activeModalWidget();
            if (v && v->isActiveWindow() && v->isVisible() && !v->isMinimized() && top &&
                top->windowHandle() == v->windowHandle()->transientParent())
              v->raise();
          },
          Qt::QueuedConnection);
    RaiseModelessOf(w);
  }

  // Puts the modeless windows of w that are up back in front of it, once the window manager has
  // done what it is doing: only while w has the keyboard and no modal window other than w itself
  // is up (they would cover a dialog or a box of w's). One raise is queued at a time for a window,
  // however many events ask for it.
  void RaiseModelessOf(QWidget* w) {
    if (!w || !w->windowHandle() || !CanOwnWindows(w) || raising_.contains(w)) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != w) return;
    bool any = false;
    for (QWidget* v : QApplication::topLevelWidgets()) any = any || IsModelessOf(v, w);
    if (!any) return;
    raising_ << w;
    QMetaObject::invokeMethod(
        this,
        [this, owner = QPointer<QWidget>(w)] {
          raising_.removeAll(nullptr);
          if (!owner) return;
          raising_.removeAll(owner.data());
          QWidget* top = QApplication::activeModalWidget();
          if (!owner->isActiveWindow() || (top && top != owner)) return;
          for (QWidget* v : QApplication::topLevelWidgets())
            if (IsModelessOf(v, owner)) v->raise();
        },
        Qt::QueuedConnection);
  }

  static bool IsModelessOf(const QWidget* v, const QWidget* w) {
    return v != w && !v->property(kOutOfRaiseProperty).toBool() && v->isVisible() && !v->isMinimized() &&
           v->windowModality() == Qt::NonModal && CanOwnWindows(v) && v->windowHandle() &&
           v->windowHandle()->transientParent() == w->windowHandle();
  }

  // The windows a raise is queued for.
  QList<QPointer<QWidget>> raising_;

  // A modal window that goes while the program has the keyboard in it, or in a window of its own
  // (the class's screen, a slide show), leaves the keyboard with the window it blocked. Window
  // managers mostly do so by themselves, but not always: with the teaching window's last key on
  // another X screen, or the window destroyed right after it hid, the keyboard went nowhere until a
  // click. Only the program's own keyboard is handed on: a window of another program that has it
  // keeps it.
  void HandKeyboardBack(QWidget* modal) {
    QWidget* active = QApplication::activeWindow();
    if (!active || (active != modal && !ChainOf(active).contains(modal))) return;
    QWidget* owner = NextShownOwner(modal);
    if (!owner || owner->isMinimized()) return;
    QMetaObject::invokeMethod(
        owner,
        [owner = QPointer<QWidget>(owner)] {
          // Another window of the program took it meanwhile (a box of the owner's): it stays there.
          QWidget* now = QApplication::activeWindow();
          if (!owner || !owner->isVisible() || owner->isMinimized() || (now && now->isVisible())) return;
          if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != owner) return;
          owner->raise();
          owner->activateWindow();
        },
        Qt::QueuedConnection);
  }

  void OwnerExposed(QWindow* window) {
    if (!window->isExposed()) return;
    for (qsizetype i = waiting_.size() - 1; i >= 0; --i) {
      const auto [owner, modal] = waiting_[i];
      if (owner && modal && owner != window) continue;
      waiting_.removeAt(i);
      if (!owner || !modal || !modal->isVisible() || !modal->windowHandle()) continue;
      // Told again now that the window manager knows the owner, the window is kept in front of it.
      SetWindowOwner(modal->windowHandle(), owner);
      modal->raise();
      modal->activateWindow();
    }
  }

  void Hidden(QWidget* w) {
    if (w->windowModality() != Qt::NonModal && w->property(kHandBackProperty).toBool()) HandKeyboardBack(w);
    if (!beside_.isEmpty()) ReleaseModelessBeside(w);
    // Windows of its own that are still up pass to its owner.
    QWidget* next = nullptr;
    bool nextFound = false;
    for (QWidget* v : QApplication::topLevelWidgets()) {
      if (v == w || !v->isVisible() || !v->windowHandle() ||
          v->windowHandle()->transientParent() != w->windowHandle())
        continue;
      if (!nextFound) {
        next = NextShownOwner(w);
        nextFound = true;
      }
      SetWindowOwner(v->windowHandle(), next ? next->windowHandle() : nullptr);
    }
    if (w->property(kHidLoadingProperty).toBool()) {
      w->setProperty(kHidLoadingProperty, QVariant());
      // The load that showed it still runs: it comes back once no modal window hides it.
      bool stillHidden = false;
      for (QWidget* v : QApplication::topLevelWidgets())
        stillHidden = stillHidden || (v != w && v->isVisible() && v->property(kHidLoadingProperty).toBool());
      if (frmLoading && !frmLoading->isVisible() && !stillHidden) frmLoading->show();
    }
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

bool CanOwnWindows(const QWidget* w) {
  if (!w) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

QWidget* OwningWindowOf(QWidget* w) {
  for (QWidget* at : ChainOf(w))
    if (CanOwnWindows(at)) return at;
  return nullptr;
}

QWidget* LastActedWindow() {
  QWidget* w = LastActed();
  return w && w->isVisible() && !w->isMinimized() ? w : nullptr;
}

void HandKeyboardBackWhenGone(QWidget* modal) {
  if (modal) modal->setProperty(kHandBackProperty, true);
}

void KeepOutOfOwnersRaise(QWidget* window) {
  if (window) window->setProperty(kOutOfRaiseProperty, true);
}

void SetWindowOwner(QWindow* window, QWindow* owner) {
  if (!window || owner == window) return;
  window->setTransientParent(owner);
  // Qt tells the window system a window's owner only as the window maps.
  if (!window->handle()) return;
#if QOV_HAVE_XCB
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const auto id = xcb_window_t(window->winId());
  if (owner && owner->handle()) {
    const auto ownerId = xcb_window_t(owner->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &ownerId);
  } else {
    xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
  }
  xcb_flush(c);
#endif
}

#if QOV_HAVE_XCB
namespace {

// The atom of name; XCB_ATOM_NONE where the server has none (and onlyIfExists) or did not answer.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool onlyIfExists) {
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, uint16_t(qstrlen(name)), name), nullptr);
  const xcb_atom_t value = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(atom);
  return value;
}

xcb_atom_t ActiveWindowAtom(xcb_connection_t* c) {
  return InternAtom(c, "_NET_ACTIVE_WINDOW", true);
}

xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace
#endif

namespace {

void StandWithModals(QWidget* w, bool with) {
#if QOV_HAVE_XCB
  if (!w || !w->windowHandle() || !w->windowHandle()->handle()) return;
  xcb_connection_t* c = X11Connection();
  if (!c) return;
  const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE", false);
  const xcb_atom_t modal = InternAtom(c, "_NET_WM_STATE_MODAL", false);
  if (state == XCB_ATOM_NONE || modal == XCB_ATOM_NONE) return;
  const auto id = xcb_window_t(w->winId());
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // The root of the window's own X screen, where its window manager listens.
  xcb_window_t root = screen ? screen->root : XCB_WINDOW_NONE;
  if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr)) {
    root = tree->root;
    free(tree);
  }
  if (root == XCB_WINDOW_NONE) return;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = id;
  event.type = state;
  event.data.data32[0] = with ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
  event.data.data32[1] = modal;
  event.data.data32[3] = 1;  // asked for by the program, not by a pager
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
#else
  Q_UNUSED(w);
  Q_UNUSED(with);
#endif
}

}  // namespace

#if QOV_HAVE_XCB
namespace {

// The root windows' property changes reach the program already (the toolkit follows the work
// area through them): the change of the active window is picked out of them.
class TActiveWindowWatch : public QAbstractNativeEventFilter {
 public:
  explicit TActiveWindowWatch(xcb_atom_t atom) : atom_(atom) {}
  QList<QPair<QPointer<QObject>, std::function<void()>>> watchers;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    if (reinterpret_cast<const xcb_property_notify_event_t*>(e)->atom != atom_) return false;
    watchers.removeIf([](const auto& w) { return !w.first; });
    // Called after the toolkit has handled the event: a watcher may show or close windows.
    const auto copy = watchers;
    for (const auto& [context, changed] : copy)
      QMetaObject::invokeMethod(
          context,
          [c = context, changed] {
            if (c) changed();
          },
          Qt::QueuedConnection);
    return false;
  }

 private:
  xcb_atom_t atom_;
};

}  // namespace
#endif

void WatchActiveWindow(QObject* context, std::function<void()> changed) {
#if QOV_HAVE_XCB
  xcb_connection_t* c = X11Connection();
  if (!c || !context) return;
  static TActiveWindowWatch* watch = nullptr;
  if (!watch) {
    watch = new TActiveWindowWatch(ActiveWindowAtom(c));
    qApp->installNativeEventFilter(watch);
  }
  watch->watchers.append({QPointer<QObject>(context), std::move(changed)});
#else
  Q_UNUSED(context);
  Q_UNUSED(changed);
#endif
}

bool AnotherProgramHasKeyboard() {
#if QOV_HAVE_XCB
  xcb_connection_t* c = X11Connection();
  if (!c) return false;
  const xcb_atom_t activeAtom = ActiveWindowAtom(c);
  if (activeAtom == XCB_ATOM_NONE) return false;
  // Each X screen has a window manager of its own, which names the active window on its root.
  for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem; xcb_screen_next(&roots)) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, roots.data->root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!reply) continue;
    xcb_window_t active = XCB_WINDOW_NONE;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
      active = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    // No active window at all (the window manager handed the keyboard to nobody) is not another
    // program's.
    if (active == XCB_WINDOW_NONE) continue;
    bool ours = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      ours = ours || (w->windowHandle() && w->windowHandle()->handle() && xcb_window_t(w->winId()) == active);
    if (!ours) return true;
  }
  return false;
#else
  return false;
#endif
}
