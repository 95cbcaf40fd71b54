#pragma once
// The window census: every window and dialog of the suite, opened the way its program opens it
// (from its real opener, modally where the program runs it with exec()), under a window manager,
// with keys pressed through the X server. A row names the window and how the program opens it and
// what a user expects of its keys; the runner checks each row and prints the table.
#include <QList>
#include <QString>
#include <QStringList>
#include <qwindowdefs.h>
#include <functional>

class QWidget;

namespace census {

// What Escape does in the window.
enum class TEscape {
  Closes,  // a dialog cancels
  Stays,   // nothing: closing would lose work or end the program
  // The dialog's work is asked to stop (a progress window's cancel); the window goes once the work
  // has stopped, which the check awaits.
  Cancels,
};

// What Enter does in the window.
struct TEnter {
  enum class TKind {
    None,    // no default button
    Button,  // presses the named button
    Focus,   // moves the keyboard to the named field
    Stays,   // chooses nothing while nothing is chosen: the window stays, no button is pressed
    // Checked on the named row, which opens the same dialog: here Enter's work (a save that ends in a
    // box of its opener's) would outlast the row.
    Elsewhere,
  };
  TKind kind = TKind::None;
  const char* name = nullptr;
};
inline TEnter NoDefault() {
  return {};
}
inline TEnter Presses(const char* button) {
  return {TEnter::TKind::Button, button};
}
inline TEnter MovesTo(const char* field) {
  return {TEnter::TKind::Focus, field};
}
inline TEnter ChoosesNothing() {
  return {TEnter::TKind::Stays, nullptr};
}
// Enter is the field's own (a new line of a memo): nothing else happens.
inline TEnter EnterOfTheField() {
  return {TEnter::TKind::Stays, nullptr};
}
inline TEnter CheckedOnRow(const char* row) {
  return {TEnter::TKind::Elsewhere, row};
}

// What a click into the opener's window does while the window shows.
enum class TOpenerClick {
  // A modal window stays in front with the keyboard, since it blocks its opener; a window that
  // blocks nothing is not checked.
  Default,
  Blocked,
  Closes,  // the window goes (a drop-down chooser)
  Fronts,  // the opener comes in front of it with the keyboard (the class's screen on one monitor)
  NotChecked,
};

struct TRow {
  QString window;   // how the table names the window
  QString opener;   // what the user acts in to open it
  QString caption;  // what its title bar reads
  // The window it opens from; null for a window that opens at the program's start.
  std::function<QWidget*()> openerWindow;
  // What the program does to open it; runs the window's own loop where the program does.
  std::function<void()> open;
  // The window once it is open (class name of a visible top-level window by default).
  const char* className = nullptr;
  std::function<QWidget*()> find;
  // The object name of the field that takes the first typed character; null where nothing takes
  // text.
  const char* typedInto = nullptr;
  TEscape escape = TEscape::Closes;
  TEnter enter;
  // Ends what the checks left open (a dialog is rejected, a window closed by default). A window
  // that stays for the rows after it leaves this set and returns.
  std::function<void(QWidget*)> end;
  bool staysOpen = false;
  // A window of its own for the window manager, though the program keeps it with another (the
  // class's screen and the slide show beside the teacher's window): a minimise takes it down alone
  // and a restore brings it back in front.
  bool ownWindow = false;
  // A progress box standing in front of its opener without taking the keyboard from it (a save's
  // box while the teacher types on): the opener's window keeps the keyboard, typed text goes to the
  // opener's field typedInto, Escape goes to the opener and leaves the box, a box raised over both
  // gives the keyboard back to the opener, and a minimise of the opener brings both back with the
  // box in front.
  bool leavesKeyboard = false;
  // The bound on a hang while it opens, where opening it takes real work (a presentation converted
  // before it is projected) that a busy machine stretches; the census's usual bound when 0.
  int openingMs = 0;
  // What a click into the opener does (see TOpenerClick).
  TOpenerClick openerClick = TOpenerClick::Default;
  // The window is another process's (a second start of the program beside the running one): the X
  // window it maps, 0 until it shows and once it has gone. The checks see it through the X server
  // and the window manager alone; open starts the process and returns once it has ended, end (given
  // no widget) ends it where the checks left it running.
  std::function<WId()> foreign;
  // Whether the window's end hands the keyboard back to its opener (a show that ended): the check
  // that another program keeps the keyboard runs again on the opener once Escape has closed it.
  bool otherAfterClose = false;
};

// The checks of a row, in the order of the table's columns.
enum class TCheck { Front, Title, Typed, Escape, Enter, Box, Minimise, Other, Opener };
inline constexpr int kCheckCount = 9;
QString CheckName(TCheck check);

// A check of a row that fails until another branch's change is merged: reported, not counted.
struct TAwaiting {
  const char* window;
  TCheck check;
  const char* why;
};

struct TOutcome {
  enum class TState { NotRun, Passed, Failed, Awaited, NoLongerAwaited, NotApplicable };
  TState state = TState::NotRun;
  QString note;  // what was seen when it failed
};

struct TRowResult {
  QString window;
  QString opener;
  TOutcome checks[kCheckCount];
  bool opened = false;
  QString failure;  // why the row could not run at all
};

// Whether the program is still running (its end was not asked for); the rows of one program share it.
using TAlive = std::function<bool()>;

// Runs the rows one after another and returns what each check gave; awaiting lists the checks that
// other branches' changes mend.
QList<TRowResult> RunRows(const QList<TRow>& rows, const QList<TAwaiting>& awaiting, const TAlive& alive);

// The table as text, one line a row, and the failures as lines of their own.
QString Table(const QList<TRowResult>& results);
QStringList Failures(const QList<TRowResult>& results);

// The visible top-level window of class className (the newest one when several show), or null.
QWidget* VisibleWindow(const char* className);

}  // namespace census
