#pragma once
// Showing text that comes from a server, a file or a user, and opening modal windows above their
// opener.
//
// Qt guesses rich text in labels, tool tips and message boxes, so a name such as
// "<img src=file:///...>" would load a local picture into the window: outside text goes through
// these helpers, which show it as the characters it holds.
//
// A modal window without an owner may open under a window that stays on top (the login window) and
// then looks frozen behind it: every modal window is attached to its opener before it shows.
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QTabWidget;

class QWidget;

// The label shows text as it stands, markup included.
void SetPlainText(QLabel* label, const QString& text);
// Every label below root (root too) shows its text as it stands; windows call it once they are
// built, so that text set later is never taken for markup.
void SetPlainTextLabels(QWidget* root);
// The widget's tool tip shows text as it stands (an empty text removes the tip).
void SetPlainToolTip(QWidget* widget, const QString& text);
// The text SetPlainToolTip gave the widget; its tool tip as it is when none was given that way.
QString PlainToolTip(const QWidget* widget);
// The tool tip that shows text as it stands, for items of lists and trees.
QString PlainTipText(const QString& text);
// Text escaped for a widget that takes only HTML; line breaks stay line breaks.
QString PlainToHtml(const QString& text);
// A name from outside as the caption of a button, a check box, a tab or a menu item, shown as it
// stands: Qt takes "&" there as the mark of a shortcut key (and drops it), and a tab in a menu
// item's text as the start of its shortcut's column. Markup needs nothing: these captions are
// never rich text.
QString PlainCaption(QString text);
// The tab at index shows text as it stands (PlainCaption); PlainTabText gives it back as given.
void SetPlainTabText(QTabWidget* tabs, int index, const QString& text);
QString PlainTabText(const QTabWidget* tabs, int index);

// The password box masks every character with mask ("*" in the sign-in windows, "·" in the
// personal centre) whatever the style's own choice.
void SetPasswordMask(QLineEdit* edit, QChar mask);

// The width that the longest of texts needs in the widget's font, plus the room a box or a label
// adds around its text.
int TextRoom(const QWidget* widget, const QStringList& texts);

// The window a modal window opened now belongs above: opener's window when given, else the active
// modal window, the active window, or a visible window that stays on top.
QWidget* ModalOpener(QWidget* opener = nullptr);
// Makes window (a top-level dialog) a child window of ModalOpener(opener), so that the window
// manager keeps it above that window and hands it the input; it stays on top when the opener does
// and, unless centre is false, is centred on its screen each time it shows. Nothing happens
// without an opener.
void AttachToOpener(QWidget* window, QWidget* opener = nullptr, bool centre = true);
// A dialog whose frame offers only the close box: no minimise, no maximise, whatever the window
// manager. (Openbox, for one, puts both boxes on every dialog and takes the main window along when
// its dialog is minimised; it leaves them off the kinds of window it never minimises.)
void KeepCloseBoxOnly(QWidget* dialog);
