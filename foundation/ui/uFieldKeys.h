#pragma once
// Enter belongs to the field first. A window that keeps its fields' keys answers Enter (Return or
// the keypad's Enter) by these rules, in this order, and nowhere else:
//   1. while the window ignores Enter (a running transfer), nothing answers it;
//   2. a field with a use of its own for Enter (a page box goes to its page, a keyword box or a
//      filter list searches, a tree takes its row) does that;
//   3. a focused push or tool button presses, as Space does;
//   4. a multi-line box takes its new line; an open list or calendar takes its row or date (they
//      are windows of their own);
//   5. from every other field the window's default button presses, when it has one that is
//      visible and enabled; without one, Enter does nothing (a button that merely had the
//      keyboard last never stands in as the default).
// Tab and Shift+Tab move to the next or previous field from every box, a plain memo's too (a
// rich-text editor keeps Tab for its indents); a date picker whose calendar chooses opens that
// calendar on Alt+Down or F4 and passes Enter on to the default.
// One filter on the application holds the rules, so that every window reads them from one place.
#include <functional>

class QDateTimeEdit;
class QPushButton;
class QWidget;

namespace fieldkeys {

// Window keeps its fields' keys by the rules above; defaultButton (may be null) is the one that
// answers Enter from fields without a use of their own, and is shown as the default.
void KeepFieldKeys(QWidget* window, QPushButton* defaultButton);

// Enter in field (or in a child of it, the line of a spin box) runs use and goes no further, in
// any window.
void SetEnterUse(QWidget* field, std::function<void()> use);

// While when() holds, Enter anywhere in window does nothing.
void IgnoreEnterWhile(QWidget* window, std::function<bool()> when);

// A date picker whose calendar chooses: typed keys do not change it, Alt+Down and F4 open its
// calendar, Enter passes on to the default, Tab and Escape go their usual ways.
void ChooseByCalendar(QDateTimeEdit* picker);

// Opens picker's calendar, as a click on its arrow does.
void OpenCalendar(QDateTimeEdit* picker);

}  // namespace fieldkeys
