#pragma once
// What the reference-data windows share: the error box of the dictionary downloads shown while
// one of them is open, and the placing of a dialog over its opener.
#include <QDialog>
#include <functional>

#include "UBaseData.h"
#include "UnitFunctionsUi.h"

// While it lives, the downloads' own failures (RuvErrorBox) show as error boxes; the box that
// was installed before comes back afterwards (without one they would only reach the log).
class TRuvErrorBoxScope {
 public:
  TRuvErrorBoxScope() : previous_(CurrentRuvErrorBox()) {
    SetRuvErrorBox([](const QString& text) { MsgError(text); });
  }
  ~TRuvErrorBoxScope() { SetRuvErrorBox(previous_); }
  TRuvErrorBoxScope(const TRuvErrorBoxScope&) = delete;
  TRuvErrorBoxScope& operator=(const TRuvErrorBoxScope&) = delete;

 private:
  std::function<void(const QString&)> previous_;
};

class QPushButton;

// A button that Enter in an edit box never presses by default.
QPushButton* RefDataButton(QWidget* owner, const char* name, const QString& caption);

// System menu (and the maximise box when asked), centred on the opener's window.
void PlaceRefDataDialog(QDialog* dialog, bool maximiseBox);

// Test seam for the edit dialogs these windows make for each add or edit: when set, it gets the
// dialog before it would be shown and answers it (fills fields, clicks its buttons); a dialog it
// ended is not shown. Without an answer the dialog runs as usual.
inline std::function<void(QDialog*)> RefDataDialogHook;

// Runs the dialog through the seam or modally; the dialog's result.
int RunRefDataDialog(QDialog* dialog);
