#pragma once
// The rows of the census, grouped by the part of the suite that opens them. Each group lives in a
// file of its own (Rows*.cpp); the census runs the groups in the order the program reaches them.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QPushButton;
class TFormReaderMain;
class TfrmTeaching;

#include "Census.h"

namespace qovtest {
class Standin;
}

namespace census {

// Rows that run one after another, with the faults found in them that are not mended yet.
struct TRowGroup {
  QList<TRow> rows;
  QList<TAwaiting> notMended;
  // Whether the program the rows run in is still running; Teaching's when empty.
  TAlive alive;
  // What ends the group's program or state once its rows have run.
  std::function<void()> after;
};
using TGroups = QList<TRowGroup>;

// What the rows may need of the census's own run.
struct TRun {
  qovtest::Standin* standin = nullptr;
  // The start-up parameter that points a program at the stand-in, as the launcher writes it.
  std::function<QString()> param;
  // Whether Teaching is still running (its end was not asked for).
  std::function<bool()> teachingRuns;
};

// Notes a window as soon as it is up (shown() returns it then), for a row that looks at the
// window from inside waits of its own.
class TFirstShown {
 public:
  explicit TFirstShown(std::function<QWidget*()> shown);
  TFirstShown(const TFirstShown&) = delete;
  TFirstShown& operator=(const TFirstShown&) = delete;
  QPointer<QWidget> up;
  bool Waiting() const { return watch_.isActive(); }

 private:
  QTimer watch_;
};

// Clicks button through the X server until it answers, three times at the most: a click while the
// window manager still restacks the windows may reach nothing, and a person clicks again.
bool ClickUntilAnswered(QPushButton* button);

// The resource of the lesson tree's node named text opened as a double click opens it; its preview
// host once its download has been handed to its viewer (Teaching's lesson and Tessaly's player).
TFormReaderMain* OpenResource(TfrmTeaching* w, const QString& text);

// The task window of the first task of the task list, opened as the list's "编辑" opens it (a modal
// run); act runs in it once it is on screen with the keyboard. The task window closes once act has
// returned and what it opened has gone.
void InTaskWindow(std::function<void()> act, std::function<bool()> opened = {});

// The window of a global pointer, for the rows' openers.
template <class T>
std::function<QWidget*()> Global(QPointer<T>& global) {
  return [&global]() -> QWidget* { return global.data(); };
}

// The input dialog that shows, if one does.
QWidget* InputDialog();
// While it lives, only the first input dialog is the row's: a name refused is asked again, and the
// dialog asked again goes at once.
class TFirstInputOnly {
 public:
  TFirstInputOnly();
  ~TFirstInputOnly();

 private:
  QPointer<QWidget> FFirst;
  bool FHad = false;
  QTimer* FTimer;
};

// The login window as the program runs it: created once, modal.
void RunLogin();
// Runs act once the login window shows and the window manager has placed it.
void WhenLoginShows(std::function<void()> act);
// The package page with its first package selected, as a teacher picks one before acting on it.
bool OnPackagePage();

// Teaching, signed in as teacher01 with the main window up; each group leaves it as it found it.
TGroups MainWindowRows(const TRun& run);   // the main window and its settings (RowsMain.cpp)
TGroups PreparationRows(const TRun& run);  // the task window and its dialogs (RowsPreparation.cpp)
TGroups TaskDialogRows(
    const TRun& run);  // the choosers and dialogs of new tasks, templates, invitations (RowsTaskDialogs.cpp)
// The lesson-plan editor's file dialogs in the task window (RowsFileDialogs.cpp).
TGroups FileDialogRows(const TRun& run);
TGroups LibraryRows(const TRun& run);  // library, favourites, packages, review, users (RowsLibrary.cpp)
TGroups AdminRows(const TRun& run);    // review, users, catalogue, textbooks, course types (RowsAdmin.cpp)
TGroups ViewerRows(const TRun& run);   // viewers, the class's screen, the slide show (RowsViewers.cpp)
TGroups PortalRows(const TRun& run);  // the portal's own windows, last of the signed-in rows (RowsPortal.cpp)
// After the signed-in rows: the account's windows, a sign-out and a new user's first sign-in.
TGroups AccountRows(const TRun& run);  // (RowsAccount.cpp)
// The other programs, each started as its program block starts it.
TGroups ProgramRows(const TRun& run);  // Tessaly, Quillon, Vardel (RowsPrograms.cpp)
// Tessaly started with a package file: its class's screen and slide show (RowsTessaly.cpp).
TGroups TessalyRows(const TRun& run);

// The preview library as the installation registers it: the Office viewer creates its control by
// its class ID.
void RegisterPreviewLibrary();

}  // namespace census
