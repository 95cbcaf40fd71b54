#pragma once
// A window of another program on the desktop, as the X server and the window manager see one: it
// belongs to a connection of its own to the X server (another X client than the program under
// test), and it takes the keyboard when the user clicks into it or a task bar activates it. Tests
// use it to show that no window of the suite takes the keyboard back from another program.
//
// The X library is opened at run time, as in X11Input.h, so the tests need no development files.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QThread>

#include <dlfcn.h>

#include "X11WindowManager.h"

class TX11OtherProgram {
 public:
  // On the X screen numbered xScreen of a display of several (-1: the display's default screen).
  explicit TX11OtherProgram(int xScreen = -1) {
    FX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!FX11) return;
    const auto sym = [this](const char* name) { return dlsym(FX11, name); };
    FOpen = reinterpret_cast<OpenFn>(sym("XOpenDisplay"));
    FClose = reinterpret_cast<DisplayFn>(sym("XCloseDisplay"));
    FFlush = reinterpret_cast<DisplayFn>(sym("XFlush"));
    FRoot = reinterpret_cast<RootFn>(sym("XDefaultRootWindow"));
    FRootOf = reinterpret_cast<RootOfFn>(sym("XRootWindow"));
    FMove = reinterpret_cast<MoveFn>(sym("XMoveWindow"));
    FCreate = reinterpret_cast<CreateFn>(sym("XCreateSimpleWindow"));
    FStoreName = reinterpret_cast<StoreNameFn>(sym("XStoreName"));
    FMap = reinterpret_cast<WindowFn>(sym("XMapRaised"));
    FUnmap = reinterpret_cast<WindowFn>(sym("XUnmapWindow"));
    FDestroy = reinterpret_cast<WindowFn>(sym("XDestroyWindow"));
    FAtom = reinterpret_cast<AtomFn>(sym("XInternAtom"));
    FSend = reinterpret_cast<SendFn>(sym("XSendEvent"));
    FProperty = reinterpret_cast<PropertyFn>(sym("XGetWindowProperty"));
    FFree = reinterpret_cast<FreeFn>(sym("XFree"));
    FTranslate = reinterpret_cast<TranslateFn>(sym("XTranslateCoordinates"));
    if (!(FOpen && FClose && FFlush && FRoot && FRootOf && FMove && FCreate && FStoreName && FMap && FUnmap &&
          FDestroy && FAtom && FSend && FProperty && FFree && FTranslate))
      return;
    FDisplay = FOpen(nullptr);
    if (!FDisplay) return;
    FRootWindow = xScreen < 0 ? FRoot(FDisplay) : FRootOf(FDisplay, xScreen);
    FWindow = FCreate(FDisplay, FRootWindow, 40, 40, kWidth, kHeight, 0, 0, 0xffffff);
    FStoreName(FDisplay, FWindow, "another program");
    FFlush(FDisplay);
  }
  ~TX11OtherProgram() {
    if (FDisplay) {
      FDestroy(FDisplay, FWindow);
      FClose(FDisplay);
    }
  }
  TX11OtherProgram(const TX11OtherProgram&) = delete;
  TX11OtherProgram& operator=(const TX11OtherProgram&) = delete;

  bool Usable() const { return FDisplay && FWindow; }
  unsigned long Window() const { return FWindow; }

  // Mapped on top and taken on by the window manager.
  bool Show(int limitMs = 5000) {
    if (!Usable()) return false;
    FMap(FDisplay, FWindow);
    FFlush(FDisplay);
    return x11wm::Until([this] { return State() == 1; }, limitMs);
  }
  // Moved onto a monitor of its X screen's desktop (given in that screen's coordinates), as a program
  // that places its own window asks the window manager; true once it stands on it whole.
  bool MoveOnto(const QRect& monitor, int limitMs = 5000) {
    if (!Usable()) return false;
    const QPoint at = monitor.topLeft() + QPoint(40, 40);
    FMove(FDisplay, FWindow, at.x(), at.y());
    FFlush(FDisplay);
    return x11wm::Until(
        [&] {
          return monitor.contains(QRect(Centre() - QPoint(kWidth / 2, kHeight / 2), QSize(kWidth, kHeight)));
        },
        limitMs);
  }
  void Hide(int limitMs = 5000) {
    if (!Usable()) return;
    FUnmap(FDisplay, FWindow);
    FFlush(FDisplay);
    x11wm::Until([this] { return State() != 1; }, limitMs);
  }
  // Asks the window manager to make the window active and raise it, as a task bar or "wmctrl -a" does.
  void Activate() { ActivateWindow(FWindow); }
  // The same for any window (one of the program's, as a task bar gives it back).
  void ActivateWindow(unsigned long window) {
    if (!Usable()) return;
    Event event = {};
    event.message.type = kClientMessage;
    event.message.display = FDisplay;
    event.message.window = window;
    event.message.message_type = FAtom(FDisplay, "_NET_ACTIVE_WINDOW", 0);
    event.message.format = 32;
    event.message.data[0] = 2;
    FSend(FDisplay, FRootWindow, 0, kSubstructureMasks, &event);
    FFlush(FDisplay);
  }
  // The middle of the window on the desktop, where a click lands in it.
  QPoint Centre() const {
    if (!Usable()) return {};
    int x = 0, y = 0;
    unsigned long child = 0;
    FTranslate(FDisplay, FWindow, FRootWindow, 0, 0, &x, &y, &child);
    return {x + kWidth / 2, y + kHeight / 2};
  }
  // Whether the window manager names this window active.
  bool Active() const { return Usable() && Value(FRootWindow, "_NET_ACTIVE_WINDOW") == FWindow; }
  // Whether the window manager stacks this window above window (one of the program's on the same X
  // screen).
  bool Above(unsigned long window) const {
    const QList<unsigned long> stacking = Values(FRootWindow, "_NET_CLIENT_LIST_STACKING");
    const qsizetype below = stacking.indexOf(window);
    return below >= 0 && stacking.indexOf(FWindow) > below;
  }
  // The window the window manager names active.
  unsigned long ActiveWindow() const { return Usable() ? Value(FRootWindow, "_NET_ACTIVE_WINDOW") : 0; }

  // The window has the keyboard and keeps it for holdMs (longer than any way of taking it back
  // waits); false with the active window that took it in note.
  bool Keeps(int holdMs, QString* note) const {
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < holdMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
      if (!Active()) {
        if (note)
          *note = QStringLiteral("taken after %1 ms by window 0x%2")
                      .arg(held.elapsed())
                      .arg(QString::number(ActiveWindow(), 16));
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr int kWidth = 240, kHeight = 160;
  static constexpr int kClientMessage = 33;
  // SubstructureNotifyMask | SubstructureRedirectMask
  static constexpr long kSubstructureMasks = (1L << 19) | (1L << 20);

  // Xlib's XClientMessageEvent, laid out as the library has it.
  struct ClientMessage {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long window;
    unsigned long message_type;
    int format;
    long data[5];
  };
  // XEvent is a union of 24 longs: the message goes in one of that size.
  union Event {
    ClientMessage message;
    long pad[24];
  };

  using OpenFn = void* (*)(const char*);
  using DisplayFn = int (*)(void*);
  using RootFn = unsigned long (*)(void*);
  using RootOfFn = unsigned long (*)(void*, int);
  using MoveFn = int (*)(void*, unsigned long, int, int);
  using CreateFn = unsigned long (*)(void*, unsigned long, int, int, unsigned int, unsigned int, unsigned int,
                                     unsigned long, unsigned long);
  using StoreNameFn = int (*)(void*, unsigned long, const char*);
  using WindowFn = int (*)(void*, unsigned long);
  using AtomFn = unsigned long (*)(void*, const char*, int);
  using SendFn = int (*)(void*, unsigned long, int, long, void*);
  using PropertyFn = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*,
                             int*, unsigned long*, unsigned long*, unsigned char**);
  using FreeFn = int (*)(void*);
  using TranslateFn = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);

  // The first 32-bit value of a window's property (0 when it has none).
  unsigned long Value(unsigned long window, const char* property) const {
    unsigned long type = 0, count = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // AnyPropertyType is 0.
    if (FProperty(FDisplay, window, FAtom(FDisplay, property, 0), 0, 1, 0, 0, &type, &format, &count, &after,
                  &data) == 0 &&
        data) {
      // Xlib hands 32-bit values as longs.
      if (format == 32 && count > 0) value = *reinterpret_cast<unsigned long*>(data);
      FFree(data);
    }
    return value;
  }
  // All 32-bit values of a window's property (a list of windows).
  QList<unsigned long> Values(unsigned long window, const char* property) const {
    unsigned long type = 0, count = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    QList<unsigned long> values;
    if (FProperty(FDisplay, window, FAtom(FDisplay, property, 0), 0, 4096, 0, 0, &type, &format, &count,
                  &after, &data) == 0 &&
        data) {
      if (format == 32)
        for (unsigned long i = 0; i < count; ++i) values << reinterpret_cast<unsigned long*>(data)[i];
      FFree(data);
    }
    return values;
  }
  // ICCCM's WM_STATE of the window: 1 when the window manager shows it.
  unsigned long State() const { return Value(FWindow, "WM_STATE"); }

  void* FX11 = nullptr;
  void* FDisplay = nullptr;
  unsigned long FRootWindow = 0;
  unsigned long FWindow = 0;
  OpenFn FOpen = nullptr;
  DisplayFn FClose = nullptr;
  DisplayFn FFlush = nullptr;
  RootFn FRoot = nullptr;
  RootOfFn FRootOf = nullptr;
  MoveFn FMove = nullptr;
  CreateFn FCreate = nullptr;
  StoreNameFn FStoreName = nullptr;
  WindowFn FMap = nullptr;
  WindowFn FUnmap = nullptr;
  WindowFn FDestroy = nullptr;
  AtomFn FAtom = nullptr;
  SendFn FSend = nullptr;
  PropertyFn FProperty = nullptr;
  FreeFn FFree = nullptr;
  TranslateFn FTranslate = nullptr;
};
