#pragma once
// The program's windows as a window manager sees and handles them on X11: their properties as the
// X server holds them (what the window manager offers, whether it has iconified a window, which
// window it made active, how it stacks them), and the requests that a title bar's box or a task bar
// sends it (a minimise, an activation). Through Qt's own connection to the X server; on another
// platform every query is empty and every request does nothing.
//
// RunUnderWindowManager runs cases of the test program as a child on an X server of its own with
// openbox managing its windows; in the child, UnderWindowManager() is true.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <functional>

#include "PrivateXvfb.h"

#if QOV_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace x11wm {

inline const char* const kWindowManagerVariable = "QOV_TEST_WINDOW_MANAGER";

// True in the child that RunUnderWindowManager started.
inline bool UnderWindowManager() {
  return qEnvironmentVariableIsSet(kWindowManagerVariable) && QGuiApplication::platformName() == "xcb";
}

// Runs the cases of filter as a child of this test program on a private X server with openbox
// beside it, and expects "[  PASSED  ] " + passed (for example "3 tests") in what it wrote.
inline void RunUnderWindowManager(const QString& filter, const QString& passed) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  if (!TPrivateXvfb().Installed()) GTEST_SKIP() << "Xvfb is not installed";
  // The package lists install openbox: a machine without it cannot show what a teacher meets.
  TChildRun run;
  QString why;
  ASSERT_TRUE(RunThisProgramUnderOpenbox(filter, &run, &why)) << why.toStdString();
  const std::string tail = run.output.right(8000).toStdString();
  ASSERT_TRUE(run.finished) << tail;
  ASSERT_FALSE(run.crashed) << tail;
  EXPECT_EQ(run.exitCode, 0) << tail;
  EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] ") + passed)) << tail;
}

// Lets the event loop run until pred holds; false when limitMs passed first (a bound on a hang).
inline bool Until(const std::function<bool()>& pred, int limitMs = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

#if QOV_HAVE_XCB

inline xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

inline xcb_atom_t Atom(const char* name) {
  xcb_connection_t* c = Connection();
  if (!c) return XCB_ATOM_NONE;
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

inline xcb_window_t Root() {
  xcb_connection_t* c = Connection();
  return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : 0;
}

// The 32-bit values of a window's property, whatever its type; empty when it has none.
inline QList<quint32> Values(WId window, const char* property) {
  QList<quint32> values;
  xcb_connection_t* c = Connection();
  if (!c) return values;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, xcb_window_t(window), Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr);
  if (!reply) return values;
  if (reply->format == 32) {
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) values << data[i];
  }
  free(reply);
  return values;
}

// A window's text property as UTF-8 (_NET_WM_NAME, what a title bar and a task bar show); empty
// when it has none.
inline QString Text(WId window, const char* property) {
  xcb_connection_t* c = Connection();
  if (!c) return QString();
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, xcb_window_t(window), Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr);
  if (!reply) return QString();
  const QString text = reply->format == 8 ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                                              xcb_get_property_value_length(reply))
                                          : QString();
  free(reply);
  return text;
}

// The names of the atoms a window's property holds (_NET_WM_ALLOWED_ACTIONS, _NET_WM_STATE).
inline QStringList AtomNames(WId window, const char* property) {
  QStringList names;
  xcb_connection_t* c = Connection();
  for (quint32 atom : Values(window, property)) {
    xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (!name) continue;
    names << QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
    free(name);
  }
  return names;
}

// The window manager has iconified the window (ICCCM's WM_STATE is IconicState).
inline bool Iconic(QWidget* w) {
  return Values(w->winId(), "WM_STATE").value(0) == 3;
}

// The window manager shows the window (WM_STATE NormalState).
inline bool Mapped(QWidget* w) {
  return Values(w->winId(), "WM_STATE").value(0) == 1;
}

// The window the window manager made active.
inline WId ActiveWindow() {
  return Values(Root(), "_NET_ACTIVE_WINDOW").value(0);
}

// The managed windows from the bottom to the top, as the window manager stacks them.
inline QList<WId> Stacking() {
  QList<WId> windows;
  for (quint32 w : Values(Root(), "_NET_CLIENT_LIST_STACKING")) windows << WId(w);
  return windows;
}

// The first of windows that the window manager stacks highest; null when it stacks none of them.
inline QWidget* Topmost(const QList<QWidget*>& windows) {
  const QList<WId> stacking = Stacking();
  QWidget* top = nullptr;
  qsizetype at = -1;
  for (QWidget* w : windows) {
    const qsizetype i = stacking.indexOf(w->winId());
    if (i > at) {
      at = i;
      top = w;
    }
  }
  return top;
}

// The X server has the window where the toolkit believes it is: a click aimed by the toolkit's
// coordinates lands in it. Right after a window maps, the window manager may still be placing it.
inline bool Placed(QWidget* w) {
  xcb_connection_t* c = Connection();
  if (!c) return true;
  xcb_translate_coordinates_reply_t* reply =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(w->winId()), Root(), 0, 0), nullptr);
  if (!reply) return false;
  const QPoint server(reply->dst_x, reply->dst_y);
  free(reply);
  return server == w->mapToGlobal(QPoint(0, 0));
}

inline void SendToRoot(WId window, const char* type, std::initializer_list<quint32> data) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  xcb_client_message_event_t event = {};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = xcb_window_t(window);
  event.type = Atom(type);
  int i = 0;
  for (quint32 d : data) event.data.data32[i++] = d;
  xcb_send_event(c, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

#else

inline QList<quint32> Values(WId, const char*) {
  return {};
}
inline QString Text(WId, const char*) {
  return {};
}
inline QStringList AtomNames(WId, const char*) {
  return {};
}
inline bool Iconic(QWidget*) {
  return false;
}
inline bool Placed(QWidget*) {
  return true;
}
inline bool Mapped(QWidget*) {
  return false;
}
inline WId ActiveWindow() {
  return 0;
}
inline QWidget* Topmost(const QList<QWidget*>&) {
  return nullptr;
}
inline void SendToRoot(WId, const char*, std::initializer_list<quint32>) {}

#endif

// The two ways a window manager is asked to minimise a window: ICCCM's WM_CHANGE_STATE (what a
// title bar's box or a task bar sends) and EWMH's _NET_WM_STATE with _NET_WM_STATE_HIDDEN.
enum class TMinimise { ChangeState, NetWmState };

inline void Minimise(QWidget* w, TMinimise how) {
#if QOV_HAVE_XCB
  if (how == TMinimise::ChangeState)
    SendToRoot(w->winId(), "WM_CHANGE_STATE", {3});
  else
    SendToRoot(w->winId(), "_NET_WM_STATE", {1, Atom("_NET_WM_STATE_HIDDEN"), 0, 2});
#else
  Q_UNUSED(w);
  Q_UNUSED(how);
#endif
}

// Asks the window manager to make the window active, as a task bar or a pager does (source 2).
inline void Activate(QWidget* w) {
  SendToRoot(w->winId(), "_NET_ACTIVE_WINDOW", {2, 0, 0});
}

}  // namespace x11wm
