#pragma once
// Boxes that belong to a window their caller names, rather than to the active window: a viewer's
// own messages belong to the window the viewer sits in, wherever the focus is.
#include <QString>

class QWidget;

// The error box of MsgBoxError, owned by owner's window.
void MsgBoxError(const QString& text, const QString& caption, QWidget* owner);

// While a box goes through the message-box layer (its hook, its log or its window): the owner its
// caller named, or null for a box of the active window.
QWidget* RoutedMsgBoxOwner();
