#pragma once
// Modal windows as desktops keep them, for every program of the suite.
//
// A modal window blocks the window under it, so the two may only minimise and come back as one: a
// modal window iconified on its own left the blocked window on screen, ignoring every click, and
// under a window manager without a task bar only Alt+Tab found the modal window again.
// - Every modal window belongs to the window it blocks, and the window manager is told so (the
//   window's owner, X11's "transient for") before the window maps. A window opened without a
//   parent (the task window, as its lists open it) was a window of the whole program to the window
//   manager, which minimised it alone; owned, it goes down with the chain of its owners and the
//   windows of their own beside them (the upload manager, a file dialog), and a restore of any of
//   them brings all of them back with the modal window in front, as desktops do with owned windows.
// - An owner is a window on screen. When a window hides while windows of its own are up (the
//   new-task dialog hides behind the task window it opened), they pass to its own owner: owned by a
//   hidden window, the window manager would minimise them alone and leave the main window dead.
// - A modal window never belongs to a window without a frame or a tool window (the loading box, a
//   toast, a progress box): it would stand wherever that window stands and go with it. It belongs
//   to the window the user acted in; one whose owner is not on screen yet is put in front of that
//   owner once it is.
// - While a modal window is up, the loading box, which stays on top of everything, is hidden: the
//   box that reports a failed load is read, not covered by the "please wait" of the same load. It
//   comes back when the modal window has gone and the load still runs.
// - A box of one size that asks for neither a minimise nor a maximise box (the message boxes, the
//   input dialog) gets neither: window managers such as openbox put both on every dialog.
#include <functional>

class QObject;
class QWindow;
class QWidget;

// Installs the handling for every window of the program; once, right after the application object
// exists (PrepareDesktop does it). Calling it again does nothing.
void InstallModalWindowHandling();

// Tells the window system a kind of window that window managers decorate with its title and close
// box only, and neither minimise nor maximise (on X11 _NET_WM_WINDOW_TYPE_TOOLBAR, which openbox,
// for one, never minimises or maximises; Qt offers no kind of its own for it). Takes effect when
// the window maps: call it before the window is shown.
void OfferCloseBoxOnly(QWindow* window);

// True for a window that other windows may belong to: a main window or a dialog with a frame, not a
// tool window, a pop-up, a tip or a window without a frame.
bool CanOwnWindows(const QWidget* w);

// The window w belongs to: itself when it can own windows, else the first of its owners that can;
// null when none can.
QWidget* OwningWindowOf(QWidget* w);

// The window the user last pressed a key or a mouse button in (a tool window stands for the
// window it belongs to), while it is on screen; null otherwise.
QWidget* LastActedWindow();

// Marks a modal window that, when it goes while the program's keyboard is in it or in a window of
// its own (the teaching window with its class's screen and slide show), hands the keyboard to the
// window it blocked: window managers mostly do so by themselves, but with the last key on another X
// screen, or the window destroyed right after it hid, the keyboard went nowhere until a click. Only
// the program's own keyboard is handed on, and only when no other window of the program took it.
void HandKeyboardBackWhenGone(QWidget* modal);

// Marks a window that stands in front only when it is asked to or when the user activates it (the
// class's screen, a slide show): the raise that keeps an owner's modeless windows in front of it at
// each activation, press and expose leaves it where it is, so a window the user activates comes in
// front of it. Another window's activation never raises it.
void KeepOutOfOwnersRaise(QWidget* window);

// From now on window belongs to owner (none when owner is null), also when it is already on screen:
// the window manager is told at once.
void SetWindowOwner(QWindow* window, QWindow* owner);

// True when the window system has given the keyboard to a window of another program (on X11 the
// window manager's active window is one that none of this program's windows is). A window that
// takes the keyboard back after its own work ended (a slide show, a box, a projection) does so
// only while no other program has it: once the user acts in another program, it keeps it.
bool AnotherProgramHasKeyboard();

// Calls changed, while context lives, each time the window manager names another active window (on
// X11 a change of the root window's _NET_ACTIVE_WINDOW); never elsewhere. The keyboard leaving the
// program reaches the toolkit before the window manager has said where it went: this tells when it
// has.
void WatchActiveWindow(QObject* context, std::function<void()> changed);
