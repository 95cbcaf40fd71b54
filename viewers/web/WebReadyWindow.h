#pragma once
// Windows that may come to hold a web page (a link, an HTML file, a Flash movie) get a native window
// made for one from the start.
//
// Qt draws a window that holds a web view through OpenGL, and a window first made for plain drawing
// has its native window destroyed and made anew as the first web view arrives in it. The new one
// comes up as a fresh window: the window manager places and sizes it as a new window, without its
// maximised state, without the modal state (Qt no longer counts it as the modal window, so the
// window it blocks takes keys again), on the first X screen of a display of two, and hands it the
// keyboard. A window made for OpenGL from the start is never made anew, so it keeps all of that.
class QWidget;

// Call before the window's native window exists (in its constructor, before it is first shown); a
// window already on screen is left as it is (preparing it then would itself make it anew).
void MakeReadyForWebPages(QWidget* window);

// True when the window was made ready (or holds a web view's kind of drawing already).
bool ReadyForWebPages(const QWidget* window);
