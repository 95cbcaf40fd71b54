#pragma once
// Input the way a person gives it, for the cases that run a window modally: on X11 through the X
// server's test extension (the events come back from the server like a keyboard's and a mouse's),
// elsewhere through Qt's window-system interface. Both reach a window only when no modal window
// blocks it. Also where the X server has its keyboard focus, which widgets the toolkit gave the
// keys, and the X server's monitors: one X screen split into two monitors by RandR, as a desktop
// with two monitors side by side has it.
//
// The X libraries are opened at run time, so the tests need no development files of them.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>

class TX11Input {
 public:
  TX11Input() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
    FX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    FTest = dlopen("libXtst.so.6", RTLD_NOW);
    if (!FX11 || !FTest) return;
    FOpen = reinterpret_cast<OpenFn>(dlsym(FX11, "XOpenDisplay"));
    FClose = reinterpret_cast<CloseFn>(dlsym(FX11, "XCloseDisplay"));
    FFlush = reinterpret_cast<CloseFn>(dlsym(FX11, "XFlush"));
    FKeycode = reinterpret_cast<KeycodeFn>(dlsym(FX11, "XKeysymToKeycode"));
    FKey = reinterpret_cast<KeyFn>(dlsym(FTest, "XTestFakeKeyEvent"));
    FButton = reinterpret_cast<KeyFn>(dlsym(FTest, "XTestFakeButtonEvent"));
    FMotion = reinterpret_cast<MotionFn>(dlsym(FTest, "XTestFakeMotionEvent"));
    FGetFocus = reinterpret_cast<GetFocusFn>(dlsym(FX11, "XGetInputFocus"));
    FRoot = reinterpret_cast<RootFn>(dlsym(FX11, "XRootWindow"));
    FWarp = reinterpret_cast<WarpFn>(dlsym(FX11, "XWarpPointer"));
    if (FOpen && FClose && FFlush && FKeycode && FKey && FButton && FMotion && FGetFocus && FRoot && FWarp)
      FDisplay = FOpen(nullptr);
  }
  ~TX11Input() {
    if (FDisplay) FClose(FDisplay);
  }
  TX11Input(const TX11Input&) = delete;
  TX11Input& operator=(const TX11Input&) = delete;

  // True when the events go through the X server.
  bool ThroughServer() const { return FDisplay != nullptr; }

  // Whether the X server gives its keyboard to the window of w (asked of the server itself, not of
  // the toolkit's idea of it); always true where the events do not go through a server.
  bool HasKeyboard(QWidget* w) {
    if (!FDisplay) return true;
    unsigned long focus = 0;
    int revert = 0;
    FGetFocus(FDisplay, &focus, &revert);
    return w && focus == (unsigned long)w->window()->winId();
  }

  // The window the X server gives its keyboard, whichever program's it is; 0 where the events do
  // not go through a server.
  unsigned long FocusWindow() {
    if (!FDisplay) return 0;
    unsigned long focus = 0;
    int revert = 0;
    FGetFocus(FDisplay, &focus, &revert);
    return focus;
  }

  void Key(QWidget* target, Qt::Key key) {
    if (FDisplay) {
      const unsigned long sym = KeySym(key);
      const unsigned int code = FKeycode(FDisplay, sym);
      FKey(FDisplay, code, 1, 0);
      FKey(FDisplay, code, 0, 0);
      FFlush(FDisplay);
      return;
    }
    QTest::keyClick(target->window()->windowHandle(), key);
  }

  // key while held is down (Alt+F4, Alt+Tab, Ctrl+Z): to the window manager when one runs.
  void Chord(QWidget* target, Qt::Key held, Qt::Key key) {
    if (FDisplay) {
      const unsigned int down = FKeycode(FDisplay, KeySym(held));
      const unsigned int code = FKeycode(FDisplay, KeySym(key));
      // A window manager's switch acts on the release of the held key: a person's pace.
      FKey(FDisplay, down, 1, 0);
      FKey(FDisplay, code, 1, 50);
      FKey(FDisplay, code, 0, 50);
      FKey(FDisplay, down, 0, 200);
      FFlush(FDisplay);
      return;
    }
    QTest::keyClick(target->window()->windowHandle(), key,
                    held == Qt::Key_Alt       ? Qt::AltModifier
                    : held == Qt::Key_Control ? Qt::ControlModifier
                                              : Qt::NoModifier);
  }

  // Letters, digits and blanks typed as on a keyboard (capitals with the shift key held), to the
  // window that has the keyboard.
  void Type(QWidget* target, const QString& text) {
    if (FDisplay) {
      const unsigned int shift = FKeycode(FDisplay, 0xffe1);
      for (const QChar c : text) {
        const char ch = c.toLatin1();
        const bool upper = ch >= 'A' && ch <= 'Z';
        const unsigned int code = FKeycode(FDisplay, (unsigned long)(upper ? ch - 'A' + 'a' : ch));
        if (upper) FKey(FDisplay, shift, 1, 0);
        FKey(FDisplay, code, 1, 0);
        FKey(FDisplay, code, 0, 0);
        if (upper) FKey(FDisplay, shift, 0, 0);
      }
      FFlush(FDisplay);
      return;
    }
    QTest::keyClicks(target, text);
  }

  // The number of the X screen that shows screen: each X screen's monitors share one desktop.
  static int XScreenOf(QScreen* screen) {
    int number = -1;
    QList<QScreen*> counted;
    for (QScreen* s : QGuiApplication::screens()) {
      if (!counted.contains(s)) {
        ++number;
        counted << s->virtualSiblings();
      }
      if (s == screen) return number;
    }
    return -1;
  }

  // A left click at a point of the desktop of X screen number xScreen, whatever window is there.
  void ClickAt(QPoint at, int xScreen = 0) {
    if (!FDisplay) return;
    // Onto that X screen first, as in Click below.
    if (XScreenOf(QGuiApplication::screens().last()) > 0)
      FWarp(FDisplay, 0, FRoot(FDisplay, xScreen), 0, 0, 0, 0, at.x(), at.y());
    FMotion(FDisplay, xScreen, at.x(), at.y(), 0);
    FButton(FDisplay, 1, 1, 0);
    FButton(FDisplay, 1, 0, 0);
    FFlush(FDisplay);
  }

  // A left click at pos of target (its own coordinates).
  void Click(QWidget* target, QPoint pos) {
    if (FDisplay) {
      const QPoint at = target->mapToGlobal(pos);
      // A fake motion does not take the pointer onto another X screen (Xvfb leaves it on the one it
      // is on): on a display of several it is warped to the screen's root first, as a mouse
      // crossing over would.
      const int screen = XScreenOf(target->screen());
      if (screen >= 0 && XScreenOf(QGuiApplication::screens().last()) > 0)
        FWarp(FDisplay, 0, FRoot(FDisplay, screen), 0, 0, 0, 0, at.x(), at.y());
      FMotion(FDisplay, screen, at.x(), at.y(), 0);
      FButton(FDisplay, 1, 1, 0);
      FButton(FDisplay, 1, 0, 0);
      FFlush(FDisplay);
      return;
    }
    QWidget* top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, pos));
  }

 private:
  using OpenFn = void* (*)(const char*);
  using CloseFn = int (*)(void*);
  using KeycodeFn = unsigned char (*)(void*, unsigned long);
  using KeyFn = int (*)(void*, unsigned int, int, unsigned long);
  using MotionFn = int (*)(void*, int, int, int, unsigned long);
  using GetFocusFn = int (*)(void*, unsigned long*, int*);
  using RootFn = unsigned long (*)(void*, int);
  using WarpFn = int (*)(void*, unsigned long, unsigned long, int, int, unsigned int, unsigned int, int, int);

  static unsigned long KeySym(Qt::Key key) {
    switch (key) {
      case Qt::Key_Right:
        return 0xff53;
      case Qt::Key_Left:
        return 0xff51;
      case Qt::Key_Up:
        return 0xff52;
      case Qt::Key_Down:
        return 0xff54;
      case Qt::Key_Escape:
        return 0xff1b;
      case Qt::Key_Space:
        return 0x20;
      case Qt::Key_Alt:
        return 0xffe9;
      case Qt::Key_Tab:
        return 0xff09;
      case Qt::Key_Control:
        return 0xffe3;
      case Qt::Key_Z:
        return 0x7a;
      case Qt::Key_Return:
        return 0xff0d;
      case Qt::Key_Enter:
        return 0xff8d;
      case Qt::Key_F4:
        return 0xffc1;
      case Qt::Key_Backspace:
        return 0xff08;
      default:
        // Letters as their keys give them, without the shift key (Ctrl+B, Ctrl+F).
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x61 + (key - Qt::Key_A);
        return 0;
    }
  }

  void* FX11 = nullptr;
  void* FTest = nullptr;
  void* FDisplay = nullptr;
  OpenFn FOpen = nullptr;
  CloseFn FClose = nullptr;
  CloseFn FFlush = nullptr;
  KeycodeFn FKeycode = nullptr;
  KeyFn FKey = nullptr;
  KeyFn FButton = nullptr;
  MotionFn FMotion = nullptr;
  GetFocusFn FGetFocus = nullptr;
  RootFn FRoot = nullptr;
  WarpFn FWarp = nullptr;
};

// The key presses the toolkit hands out while it lives, each with the widget that had the keyboard
// and took it first (before any parent it goes on to).
class TKeyLog : public QObject {
 public:
  struct TKey {
    QPointer<QWidget> to;
    QString toName;
    int key;
  };
  TKeyLog() { qApp->installEventFilter(this); }
  QList<TKey> keys;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (w && (w == focus || (!focus && w->isWindow())))
      keys << TKey{w, QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName(),
                   static_cast<QKeyEvent*>(e)->key()};
    return false;
  }
};

// The keyboard brought to target by Tab through the X server, as a person reaches a field from the
// keyboard: each Tab answered before the next. False when a Tab moved nothing (a field that keeps
// its Tab) or target did not come within most presses.
inline bool TabTo(TX11Input& input, QWidget* target, int most = 40) {
  for (int i = 0; i < most; ++i) {
    QWidget* before = QApplication::focusWidget();
    if (before == target) return true;
    input.Key(target, Qt::Key_Tab);
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 10000)) return false;
  }
  return QApplication::focusWidget() == target;
}

// The keyboard brought to target by a click through the X server at pos (its own coordinates), as a
// person clicks into a text box; true once target took it.
inline bool ClickInto(TX11Input& input, QWidget* target, QPoint pos) {
  input.Click(target, pos);
  return QTest::qWaitFor([&] { return QApplication::focusWidget() == target; }, 10000);
}

// What the widget shows: on X11 what the X server holds for its place on the screen.
inline QImage Shown(QWidget* w) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return w->grab().toImage();
  // A grab of the whole screen counts from the monitor's corner, not from the X screen's.
  QScreen* screen = w->screen();
  const QPoint at = w->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
  return screen->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

// The share of the widget's own pixels that the screen shows where the widget is: near 1 when no
// other window covers it.
inline double ShownShare(QWidget* w) {
  const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage seen = Shown(w).convertToFormat(QImage::Format_RGB32);
  if (own.size() != seen.size() || own.isNull()) return 0;
  int same = 0, all = 0;
  for (int y = 0; y < own.height(); y += 2)
    for (int x = 0; x < own.width(); x += 2, ++all) same += own.pixel(x, y) == seen.pixel(x, y);
  return all ? double(same) / all : 0;
}

// The connection that split an X screen into monitors, open as long as the object lives: the server
// forgets the monitors when it resets, and it resets when its last client leaves, which before the
// program starts would leave it one monitor again.
class TMonitorSplit {
 public:
  TMonitorSplit() = default;
  TMonitorSplit(const TMonitorSplit&) = delete;
  TMonitorSplit& operator=(const TMonitorSplit&) = delete;
  ~TMonitorSplit() {
    if (FDisplay) FClose(FDisplay);
  }

  // Splits the one X screen of display into monitors (RandR 1.5 monitors, what a desktop of two
  // monitors on one X screen reports); false with nothing changed when the server or the library
  // cannot.
  bool Split(const QString& display, const QList<QRect>& monitors, QString* why) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    void* randr = dlopen("libXrandr.so.2", RTLD_NOW);
    if (!x11 || !randr) {
      *why = QStringLiteral("libX11 or libXrandr is missing");
      return false;
    }
    // XRRMonitorInfo of Xrandr.h.
    struct TMonitorInfo {
      unsigned long name;
      int primary, automatic, noutput, x, y, width, height, mwidth, mheight;
      unsigned long* outputs;
    };
    using OpenFn = void* (*)(const char*);
    using RootFn = unsigned long (*)(void*);
    using AtomFn = unsigned long (*)(void*, const char*, int);
    using AllocFn = TMonitorInfo* (*)(void*, int);
    using GetFn = TMonitorInfo* (*)(void*, unsigned long, int, int*);
    using SetFn = void (*)(void*, unsigned long, TMonitorInfo*);
    using FreeMonitorsFn = void (*)(TMonitorInfo*);
    using FreeFn = int (*)(void*);
    using SyncFn = int (*)(void*, int);
    auto open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseFn>(dlsym(x11, "XCloseDisplay"));
    auto root = reinterpret_cast<RootFn>(dlsym(x11, "XDefaultRootWindow"));
    auto atom = reinterpret_cast<AtomFn>(dlsym(x11, "XInternAtom"));
    auto sync = reinterpret_cast<SyncFn>(dlsym(x11, "XSync"));
    auto freeFn = reinterpret_cast<FreeFn>(dlsym(x11, "XFree"));
    auto alloc = reinterpret_cast<AllocFn>(dlsym(randr, "XRRAllocateMonitor"));
    auto get = reinterpret_cast<GetFn>(dlsym(randr, "XRRGetMonitors"));
    auto set = reinterpret_cast<SetFn>(dlsym(randr, "XRRSetMonitor"));
    auto freeMonitors = reinterpret_cast<FreeMonitorsFn>(dlsym(randr, "XRRFreeMonitors"));
    if (!open || !close || !root || !atom || !sync || !freeFn || !alloc || !get || !set || !freeMonitors) {
      *why = QStringLiteral("libXrandr has no monitors (RandR 1.5)");
      return false;
    }
    void* dpy = open(display.toLocal8Bit().constData());
    if (!dpy) {
      *why = QStringLiteral("cannot open ") + display;
      return false;
    }
    // The screen's own output goes to the first monitor: an output no monitor names keeps a monitor
    // of the whole screen beside the new ones.
    unsigned long output = 0;
    int count = 0;
    if (TMonitorInfo* whole = get(dpy, root(dpy), 1, &count)) {
      if (count > 0 && whole[0].noutput > 0) output = whole[0].outputs[0];
      freeMonitors(whole);
    }
    for (int i = 0; i < monitors.size(); ++i) {
      const bool first = i == 0 && output != 0;
      TMonitorInfo* m = alloc(dpy, first ? 1 : 0);
      if (!m) break;
      const QRect& r = monitors[i];
      m->name = atom(dpy, QStringLiteral("QOV-%1").arg(i + 1).toLatin1().constData(), 0);
      m->primary = i == 0;
      m->automatic = 0;
      if (first) m->outputs[0] = output;
      m->x = r.x();
      m->y = r.y();
      m->width = r.width();
      m->height = r.height();
      m->mwidth = r.width() * 254 / 960;
      m->mheight = r.height() * 254 / 960;
      set(dpy, root(dpy), m);
      freeFn(m);
    }
    sync(dpy, 0);
    FDisplay = dpy;
    FClose = close;
    return true;
  }

 private:
  using CloseFn = int (*)(void*);
  void* FDisplay = nullptr;
  CloseFn FClose = nullptr;
};
