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
// - A box of one size that asks for neither a minimise nor a maximise box (the message boxes, the
//   input dialog) gets neither: window managers such as openbox put both on every dialog.
class QWindow;

// Installs the handling for every window of the program; once, right after the application object
// exists (PrepareDesktop does it). Calling it again does nothing.
void InstallModalWindowHandling();

// Tells the window system a kind of window that window managers decorate with its title and close
// box only, and neither minimise nor maximise (on X11 _NET_WM_WINDOW_TYPE_TOOLBAR, which openbox,
// for one, never minimises or maximises; Qt offers no kind of its own for it). Takes effect when
// the window maps: call it before the window is shown.
void OfferCloseBoxOnly(QWindow* window);
