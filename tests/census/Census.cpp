#include "Census.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QSet>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <iostream>

#include "UnitFunctionsUi.h"
#include "X11Input.h"
#include "X11OtherProgram.h"
#include "X11WindowManager.h"
#include "uLoading.h"

namespace census {

namespace {

using x11wm::Until;

// What a person waits for a window to answer; only a bound on a hang.
constexpr int kAnswerMs = 15000;
// The bound on one opening of a window, all of its checks included (about ten of the waits above,
// and a load of its lists; a sign-in downloads the dictionaries into a fresh database).
constexpr int kOpeningMs = 120000;
// How long a window's loading box may stand over it once the window shows.
constexpr int kLoadMs = 20000;
// How long another program keeps the keyboard the user gave it before the check believes it: longer
// than any of the suite's ways of taking it back waits.
constexpr int kOtherHoldMs = 3000;

const QString kBoxText = QStringLiteral("窗口清点：这个提示框在窗口前面吗？");

// How the X server and the window manager hold a window that did not come up.
QString XState(QWidget* w) {
  QString text =
      QStringLiteral("WM_STATE ") + QString::number(x11wm::Values(w->winId(), "WM_STATE").value(0));
#if QOV_HAVE_XCB
  if (xcb_connection_t* c = x11wm::Connection()) {
    if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(w->winId())),
                                                  nullptr)) {
      text += QStringLiteral(", map state ") + QString::number(a->map_state);
      free(a);
    }
  }
  text += QStringLiteral(", managed ") +
          QString::number(x11wm::Values(x11wm::Root(), "_NET_CLIENT_LIST").contains(quint32(w->winId())));
#endif
  return text;
}

QString Describe(QWidget* w) {
  if (!w) return QStringLiteral("nothing");
  const QString name = w->objectName();
  return QString::fromLatin1(w->metaObject()->className()) +
         (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

// The key releases the toolkit hands out: once a key's release has come, its press has been
// handled.
class TReleases : public QObject {
 public:
  TReleases() { qApp->installEventFilter(this); }
  ~TReleases() override { qApp->removeEventFilter(this); }
  void Clear() {
    FSeen.clear();
    FPressedIn.clear();
  }
  bool Seen(int key) const { return FSeen.contains(key); }
  // The widget the toolkit first handed the key's press, if it handed it out at all.
  QString PressedIn(int key) const { return FPressedIn.value(key); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease) FSeen.insert(static_cast<QKeyEvent*>(e)->key());
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (!FPressedIn.contains(key)) FPressedIn.insert(key, Describe(static_cast<QWidget*>(watched)));
    }
    return false;
  }

 private:
  QSet<int> FSeen;
  QMap<int, QString> FPressedIn;
};

// The text of every field of a window that takes text.
QMap<QWidget*, QString> Texts(QWidget* window) {
  QMap<QWidget*, QString> texts;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
      texts.insert(w, e->text());
    else if (auto* t = qobject_cast<QTextEdit*>(w))
      texts.insert(w, t->toPlainText());
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
      texts.insert(w, p->toPlainText());
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
      texts.insert(w, s->text());
  }
  return texts;
}

// The windows that a minimise of w takes down with it: its owners, and the window it blocks when
// it runs modally.
QList<QWidget*> Chain(QWidget* w, QWidget* opener) {
  QList<QWidget*> chain{w};
  for (QWindow* h = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr; h;
       h = h->transientParent()) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == h && !chain.contains(top)) chain << top;
  }
  if (opener && w->isModal() && !chain.contains(opener->window())) chain << opener->window();
  return chain;
}

bool Every(const QList<QWidget*>& windows, bool (*test)(QWidget*)) {
  for (QWidget* w : windows)
    if (!test(w)) return false;
  return true;
}

bool ActiveOnScreen(QWidget* w) {
  return x11wm::Mapped(w) && x11wm::ActiveWindow() == w->winId() && w->isActiveWindow();
}

// Answers the boxes a key raised (a missing entry, a question) with their cancel, so that a row
// goes on; the census's own box is left to its check.
class TBoxCloser {
 public:
  // over: the window whose key is pressed; a dialog the key opened over it (its own row's window)
  // goes too, so that the check goes on, and is noted.
  explicit TBoxCloser(QWidget* over = nullptr) : FOver(over) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) FBefore << top;
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (FOver)
        if (QDialog* dialog = NewDialog()) {
          opened << Describe(dialog);
          dialog->reject();
        }
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || !box->isVisible() || box->text() == kBoxText) continue;
        seen << box->text();
        if (box->escapeButton())
          box->escapeButton()->click();
        else
          box->done(QMessageBox::Cancel);
      }
    });
    FTimer.start(50);
  }
  QStringList seen;
  QStringList opened;
  // A box or a dialog that the key raised is still up.
  bool Busy() const {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->text() != kBoxText)
        return true;
    return FOver && NewDialog();
  }

 private:
  QDialog* NewDialog() const {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog != FOver && !qobject_cast<QMessageBox*>(dialog) && !FBefore.contains(dialog) ? dialog
                                                                                                          : nullptr;
  }

  QPointer<QWidget> FOver;
  QSet<QWidget*> FBefore;
  QTimer FTimer;
};

// A window of another X client, as another program's window on the desktop: its own connection to
// the X server, so that the window manager and the X server see a program other than the suite.
// It takes the keyboard when the user clicks into it.
// The window of ours that the X server gives the keyboard, or that the window manager names active.
QString KeyboardHolder() {
  const WId active = x11wm::ActiveWindow();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() && top->windowHandle()->handle() && top->winId() == active)
      return Describe(top) + QStringLiteral(" \"") + top->windowTitle() + QLatin1Char('"');
  return QStringLiteral("window 0x") + QString::number(active, 16);
}

class TRowRun {
 public:
  TRowRun(const TRow& row, const TAlive& alive, TRowResult& result)
      : FRow(row), FAlive(alive), FResult(result) {}

  void Run() {
    if (FRow.foreign) return RunForeign();
    Open([this](QWidget* shown) {
      FResult.opened = true;
      QPointer<QWidget> w = shown;
      // A check that closed the window leaves the ones after it failed, with the reason. Enter
      // goes before Escape: a default button that only checks the entries leaves the dialog open
      // for Escape, and one that closes it has Escape tried in a second opening.
      const std::pair<TCheck, void (TRowRun::*)(QWidget*)> checks[] = {
          {TCheck::Front, &TRowRun::CheckFront},
          {TCheck::Title, &TRowRun::CheckTitle},
          {TCheck::Typed, &TRowRun::CheckTyped},
          {TCheck::Box, &TRowRun::CheckBox},
          {TCheck::Minimise, &TRowRun::CheckMinimise},
          {TCheck::Other, &TRowRun::CheckOther},
          {TCheck::Opener, &TRowRun::CheckOpener}};
      for (const auto& [check, run] : checks) {
        if (check == TCheck::Opener && !FRow.openerWindow) {
          Of(check).state = TOutcome::TState::NotApplicable;
          continue;
        }
        if (!w || !w->isVisible()) {
          Set(check, false, QStringLiteral("the window had closed"));
          continue;
        }
        (this->*run)(w);
      }
      if (w && w->isVisible()) CheckEnter(w);
      if (w && w->isVisible()) CheckEscape(w);
      if (FRow.otherAfterClose && Of(TCheck::Escape).state == TOutcome::TState::Passed) OtherAfterClose();
    });
    if (!FResult.opened) return;
    if (Of(TCheck::Escape).state == TOutcome::TState::NotRun) {
      // A window may free itself meanwhile (a transfer box whose transfer ended).
      Open([this](QWidget* shown) {
        QPointer<QWidget> w = shown;
        Until([this, w] { return w && ActiveOnScreen(Holder(w)); }, kAnswerMs);
        if (w && w->isVisible()) CheckEscape(w);
        if (FRow.otherAfterClose && Of(TCheck::Escape).state == TOutcome::TState::Passed) OtherAfterClose();
      });
      if (Of(TCheck::Escape).state == TOutcome::TState::NotRun)
        Set(TCheck::Escape, false, QStringLiteral("did not open again"));
    }
  }

 private:
  TOutcome& Of(TCheck c) { return FResult.checks[int(c)]; }
  void Set(TCheck c, bool passed, const QString& note = QString()) {
    Of(c).state = passed ? TOutcome::TState::Passed : TOutcome::TState::Failed;
    if (!passed) Of(c).note = note;
  }

  // The window that has the keyboard while w shows: w itself, or the opener's window for a box
  // that leaves the keyboard where it was.
  QWidget* Holder(QWidget* w) const {
    if (!FRow.leavesKeyboard) return w;
    QWidget* opener = FRow.openerWindow ? FRow.openerWindow() : nullptr;
    return opener ? opener->window() : w;
  }

  QWidget* Find() const {
    if (FRow.find) return FRow.find();
    return VisibleWindow(FRow.className);
  }

  // Opens the window as its program does and runs body once it shows; ends what is left open.
  void Open(const std::function<void(QWidget*)>& body) {
    QSet<QWidget*> before;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) before << top;
    bool done = false;
    QElapsedTimer waited;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // A box that comes up before the window is a fault of the row (a load that failed): it is
      // noted and answered, so that the row goes on. A row whose window is a box keeps it.
      QWidget* w = Find();
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || box == w || !box->isVisible() || box->text() == kBoxText || before.contains(box))
          continue;
        FResult.failure += QStringLiteral("a box as it opened: ") + box->windowTitle() +
                           QStringLiteral(": ") + box->text().simplified() + QLatin1Char(' ');
        if (box->escapeButton())
          box->escapeButton()->click();
        else
          box->done(QMessageBox::Cancel);
      }
      if (!w || !w->isVisible() || before.contains(w)) return;
      // A window that loads its lists shows the loading box first: it is open once that has gone
      // and the window manager has taken it (a window shown from inside a load is mapped once the
      // load returns).
      if (x11wm::Values(w->winId(), "WM_STATE").isEmpty()) return;
      if (frmLoading && frmLoading->isVisible()) {
        // A loading box that outstays a load is the row's fault, not a reason to wait on.
        if (!waited.isValid()) waited.start();
        if (waited.elapsed() < kLoadMs) return;
        FResult.failure += QStringLiteral("the loading box stayed up ");
      }
      poll.stop();
      QPointer<QWidget> window = w;
      body(w);
      if (window && window->isVisible() && !FRow.staysOpen) {
        if (FRow.end)
          FRow.end(window);
        else if (auto* dialog = qobject_cast<QDialog*>(window.data()))
          dialog->reject();
        else
          window->close();
      }
      done = true;
    });
    poll.start(20);
    // A bound on a hang: whatever still runs modally goes, and the row says so.
    const int openingMs = FRow.openingMs > 0 ? FRow.openingMs : kOpeningMs;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
      if (FResult.failure.isEmpty())
        FResult.failure = (done ? QStringLiteral("did not end") : QStringLiteral("did not open")) +
                          QStringLiteral(" in %1 s").arg(openingMs / 1000);
      // What was still up, so that a hang can be told from a slow machine.
      QStringList up;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
          up << Describe(top) + QStringLiteral(" \"") + top->windowTitle() + QLatin1Char('"');
      FResult.failure += QStringLiteral(" (modal: ") + Describe(QApplication::activeModalWidget()) +
                         QStringLiteral("; shown: ") + up.join(QStringLiteral(", ")) + QLatin1Char(')');
      while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
        QCoreApplication::processEvents();
      }
      done = true;
    });
    bound.start(openingMs);
    FRow.open();
    Until([&] { return done; }, openingMs + 10000);
    poll.stop();
  }

  // ---- Another process's window -------------------------------------------------------------

  // The checks of a window of another process, in the order of the in-process ones; a click into
  // the opener is not checked, since the window blocks nothing of this program.
  void RunForeign() {
    OpenForeign([this](WId w) {
      FResult.opened = true;
      const std::pair<TCheck, void (TRowRun::*)(WId)> checks[] = {
          {TCheck::Front, &TRowRun::CheckFrontOf},     {TCheck::Title, &TRowRun::CheckTitleOf},
          {TCheck::Typed, &TRowRun::CheckTypedInto},   {TCheck::Box, &TRowRun::CheckBoxOver},
          {TCheck::Minimise, &TRowRun::CheckMinimiseOf}, {TCheck::Other, &TRowRun::CheckOtherBeside}};
      for (const auto& [check, run] : checks) {
        if (!Shows(w)) {
          Set(check, false, QStringLiteral("the window had closed"));
          continue;
        }
        (this->*run)(w);
      }
      Of(TCheck::Opener).state = TOutcome::TState::NotApplicable;
      if (Shows(w)) CheckKeyOf(w, TCheck::Enter);
      if (Shows(w)) CheckKeyOf(w, TCheck::Escape);
    });
    if (!FResult.opened || Of(TCheck::Escape).state != TOutcome::TState::NotRun) return;
    OpenForeign([this](WId w) {
      Until([w] { return x11wm::ActiveWindow() == w; }, kAnswerMs);
      CheckKeyOf(w, TCheck::Escape);
    });
    if (Of(TCheck::Escape).state == TOutcome::TState::NotRun)
      Set(TCheck::Escape, false, QStringLiteral("did not open again"));
  }

  // The process's window still shows: the window manager keeps it mapped.
  bool Shows(WId w) const { return w && FRow.foreign() == w && x11wm::Values(w, "WM_STATE").value(0) == 1; }

  // Whether w stands above the opener's window in the window manager's stacking.
  bool AboveOpener(WId w) const {
    QWidget* opener = FRow.openerWindow ? FRow.openerWindow() : nullptr;
    if (!opener || !opener->window()->isVisible()) return true;
    const QList<WId> stacking = x11wm::Stacking();
    return stacking.indexOf(w) > stacking.indexOf(opener->window()->winId());
  }

  // Starts the process as the row does and runs body once its window shows; ends the process where
  // body left it running.
  void OpenForeign(const std::function<void(WId)>& body) {
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const WId w = FRow.foreign();
      if (!w || x11wm::Values(w, "WM_STATE").value(0) != 1) return;
      poll.stop();
      body(w);
      if (FRow.foreign() && FRow.end) FRow.end(nullptr);
      done = true;
    });
    poll.start(20);
    const int openingMs = FRow.openingMs > 0 ? FRow.openingMs : kOpeningMs;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
      if (FResult.failure.isEmpty())
        FResult.failure = (done ? QStringLiteral("did not end") : QStringLiteral("did not open")) +
                          QStringLiteral(" in %1 s").arg(openingMs / 1000);
      if (FRow.end) FRow.end(nullptr);
      done = true;
    });
    bound.start(openingMs);
    FRow.open();
    // The process has ended: its window, if it ever came, has been looked at.
    Until([&] { return done || !poll.isActive(); }, openingMs + 10000);
    if (!done && poll.isActive() && FResult.failure.isEmpty())
      FResult.failure = QStringLiteral("the process ended without its window");
    poll.stop();
  }

  void CheckFrontOf(WId w) {
    const bool active = Until([&] { return x11wm::ActiveWindow() == w && FInput.FocusWindow() == w; }, kAnswerMs);
    const bool inFront = Until([&] { return AboveOpener(w); }, kAnswerMs);
    QString note;
    if (!active) note = QStringLiteral("active: ") + KeyboardHolder();
    if (!inFront) note += QStringLiteral(" behind its opener");
    Set(TCheck::Front, active && inFront, note.trimmed());
  }

  void CheckTitleOf(WId w) {
    const QString title = x11wm::Text(w, "_NET_WM_NAME");
    Set(TCheck::Title, title == FRow.caption, QStringLiteral("\"") + title + QLatin1Char('"'));
  }

  // A letter goes where the X server gives the keyboard: to the window, not into a field of the
  // opener's.
  void CheckTypedInto(WId w) {
    QWidget* opener = FRow.openerWindow ? FRow.openerWindow() : nullptr;
    QPointer<QWidget> guard = opener ? opener->window() : nullptr;
    const QMap<QWidget*, QString> before = guard ? Texts(guard) : QMap<QWidget*, QString>();
    const bool focused = Until([&] { return FInput.FocusWindow() == w; }, kAnswerMs);
    FReleases.Clear();
    FInput.Type(nullptr, QStringLiteral("q"));
    QCoreApplication::processEvents();
    const bool stays = Shows(w) && FInput.FocusWindow() == w;
    const bool untouched = !guard || Texts(guard) == before;
    Set(TCheck::Typed, focused && stays && untouched && !FReleases.Seen(Qt::Key_Q),
        !focused ? QStringLiteral("the X server gives the keyboard to window 0x") + QString::number(FInput.FocusWindow(), 16)
        : !untouched || FReleases.Seen(Qt::Key_Q) ? QStringLiteral("went to the opener")
                                                 : QStringLiteral("the window lost the keyboard"));
  }

  void CheckBoxOver(WId w) {
    QString note;
    const bool answered = ShowAndAnswerTheBox(
        [w](QMessageBox* box) {
          const QList<WId> stacking = x11wm::Stacking();
          return ActiveOnScreen(box) && stacking.indexOf(box->winId()) > stacking.indexOf(w);
        },
        [] { return KeyboardHolder(); }, &note);
    // The box was this program's, answered in it: the keyboard goes back to the program's own
    // window, in front. The other process's window still shows, and the user activating it (its
    // task bar entry) has it in front with the keyboard again.
    x11wm::SendToRoot(w, "_NET_ACTIVE_WINDOW", {2, 0, 0});
    const bool back = Until([&] { return Shows(w) && x11wm::ActiveWindow() == w && AboveOpener(w); }, kAnswerMs);
    if (!back) note += QStringLiteral(" the window did not get the keyboard back (active: ") + KeyboardHolder() + ")";
    Set(TCheck::Box, answered && back, note.trimmed());
  }

  void CheckMinimiseOf(WId w) {
    // A window the window manager offers no minimise has nothing of this program's to go down with.
    const QStringList allowed = x11wm::AtomNames(w, "_NET_WM_ALLOWED_ACTIONS");
    if (!allowed.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"))) {
      Of(TCheck::Minimise).state = TOutcome::TState::NotApplicable;
      Of(TCheck::Minimise).note = allowed.join(QLatin1Char(' '));
      return;
    }
    x11wm::SendToRoot(w, "WM_CHANGE_STATE", {3});
    const bool down = Until([&] { return x11wm::Values(w, "WM_STATE").value(0) == 3; }, kAnswerMs);
    x11wm::SendToRoot(w, "_NET_ACTIVE_WINDOW", {2, 0, 0});
    const bool back = Until([&] { return Shows(w) && x11wm::ActiveWindow() == w && AboveOpener(w); }, kAnswerMs);
    QString note;
    if (!down) note = QStringLiteral("still shown");
    if (!back) note += QStringLiteral(" not back in front (active: ") + KeyboardHolder() + ")";
    Set(TCheck::Minimise, down && back, note.trimmed());
  }

  void CheckOtherBeside(WId w) {
    QString note;
    const bool kept = OtherProgramKeeps(&note);
    x11wm::SendToRoot(w, "_NET_ACTIVE_WINDOW", {2, 0, 0});
    const bool back = Until([&] { return !Shows(w) || x11wm::ActiveWindow() == w; }, kAnswerMs);
    if (!back) note += QStringLiteral(" the window did not get the keyboard back");
    Set(TCheck::Other, kept && back, note.trimmed());
  }

  // Enter (where the window has a default button) or Escape: the window goes when the row says so.
  void CheckKeyOf(WId w, TCheck check) {
    const bool closes = check == TCheck::Enter ? FRow.enter.kind == TEnter::TKind::Button
                                               : FRow.escape != TEscape::Stays;
    if (check == TCheck::Enter && FRow.enter.kind == TEnter::TKind::None) return;
    // Pressed once the X server gives the window the keys, as a person waits for it to show so.
    Until([&] { return !Shows(w) || FInput.FocusWindow() == w; }, kAnswerMs);
    FInput.Key(nullptr, check == TCheck::Enter ? Qt::Key_Return : Qt::Key_Escape);
    const bool gone = Until([&] { return !Shows(w); }, closes ? kAnswerMs : 0);
    Set(check, gone == closes, closes ? QStringLiteral("stayed open") : QStringLiteral("closed it"));
  }

  void CheckFront(QWidget* w) {
    QWidget* holder = Holder(w);
    const bool active = Until(
        [w, holder] {
          return ActiveOnScreen(holder) && (holder == w || (x11wm::Mapped(w) && !w->isActiveWindow()));
        },
        kAnswerMs);
    QWidget* opener = FRow.openerWindow ? FRow.openerWindow() : nullptr;
    bool inFront = true;
    if (opener && opener->window()->isVisible())
      inFront = Until([&] { return x11wm::Topmost({opener->window(), w}) == w; }, kAnswerMs);
    QString note;
    if (!active)
      note = QStringLiteral("active: ") + Describe(QApplication::activeWindow()) + QStringLiteral(", ") +
             XState(w) + QStringLiteral(", visible ") + QString::number(w->isVisible()) +
             QStringLiteral(", state ") + QString::number(int(w->windowState()));
    if (!inFront) note += QStringLiteral(" behind its opener");
    Set(TCheck::Front, active && inFront, note.trimmed());
  }

  void CheckTitle(QWidget* w) {
    const QString title = x11wm::Text(w->winId(), "_NET_WM_NAME");
    Set(TCheck::Title, title == FRow.caption, QStringLiteral("\"") + title + QLatin1Char('"'));
  }

  // A person presses a key once the window shows that it has the keyboard: the X server gives it
  // the keys, not only the window manager's word and the toolkit's.
  void AwaitKeyboard(QWidget* w) {
    QWidget* holder = Holder(w);
    QPointer<QWidget> guard = holder;
    Until([&] { return !guard || (FInput.HasKeyboard(holder) && holder->isActiveWindow()); }, kAnswerMs);
  }

  void CheckTyped(QWidget* box) {
    QWidget* w = Holder(box);
    const QMap<QWidget*, QString> before = Texts(w);
    QPointer<QWidget> guard = w, boxGuard = box;
    AwaitKeyboard(box);
    FReleases.Clear();
    FInput.Type(w, QStringLiteral("q"));
    const bool handled = Until([this] { return FReleases.Seen(Qt::Key_Q); }, kAnswerMs);
    // A field that takes the letter may show it a moment after the key (an editor busy with a
    // save): the letter is awaited there too, bounded.
    if (FRow.typedInto) Until([&] { return !guard || Texts(w) != before; }, kAnswerMs);
    QCoreApplication::processEvents();
    if (!guard || !w->isVisible() || !boxGuard || !box->isVisible())
      return Set(TCheck::Typed, false, QStringLiteral("the window closed"));
    const QMap<QWidget*, QString> after = Texts(w);
    QStringList changed;
    QWidget* took = nullptr;
    for (auto it = after.begin(); it != after.end(); ++it)
      if (before.value(it.key()) != it.value()) {
        changed << Describe(it.key());
        took = it.key();
      }
    bool ok = false;
    if (!FRow.typedInto)
      ok = changed.isEmpty();
    else
      ok = changed.size() == 1 && took->objectName() == QLatin1String(FRow.typedInto) &&
           after.value(took).contains(QLatin1Char('q'));
    Set(TCheck::Typed, ok,
        changed.isEmpty()
            ? QStringLiteral("went nowhere (focus: ") + Describe(QApplication::focusWidget()) +
                  QStringLiteral(", pressed in: ") +
                  (FReleases.PressedIn(Qt::Key_Q).isEmpty() ? QStringLiteral("nothing")
                                                            : FReleases.PressedIn(Qt::Key_Q)) +
                  (handled ? QString() : QStringLiteral(", the key reached no window of the program")) + ")"
            : QStringLiteral("went to ") + changed.join(QStringLiteral(", ")));
    // The letter goes again: the later checks meet the window as it opened.
    if (took) {
      FReleases.Clear();
      FInput.Key(w, Qt::Key_Backspace);
      Until([this] { return FReleases.Seen(Qt::Key_Backspace); }, kAnswerMs);
    }
  }

  // Shows the census's own box and answers it with Enter, as the user does once it is in front
  // (inFront tells when it is) with its caption alone on its title bar. False with the reasons in
  // *note when one of those failed; holder names who had the keyboard instead.
  bool ShowAndAnswerTheBox(const std::function<bool(QMessageBox*)>& inFrontOf,
                           const std::function<QString()>& holder, QString* note) {
    bool shown = false, inFront = false, tookEnter = false, titled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QMessageBox* box = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible() && b->text() == kBoxText) box = b;
      if (!box) return;
      poll.stop();
      shown = true;
      inFront = Until([&] { return inFrontOf(box); }, kAnswerMs);
      if (!inFront) *note = QStringLiteral("active: ") + holder();
      // Its title bar reads its caption alone, not the program's name after it.
      const QString title = x11wm::Text(box->winId(), "_NET_WM_NAME");
      titled = title == kMsgCaption;
      if (!titled) *note += QStringLiteral(" its title reads \"") + title + QLatin1Char('"');
      FReleases.Clear();
      FInput.Key(box, Qt::Key_Return);
      tookEnter = Until([box] { return !box->isVisible(); }, kAnswerMs);
      if (!tookEnter) {
        *note += QStringLiteral(" Enter did not answer it");
        box->done(QMessageBox::Ok);
      }
    });
    poll.start(20);
    MsgInfo(kBoxText);
    poll.stop();
    if (!shown) *note = QStringLiteral("no box showed");
    return shown && inFront && titled && tookEnter;
  }

  void CheckBox(QWidget* w) {
    QPointer<QWidget> guard = w;
    QString note;
    const bool answered = ShowAndAnswerTheBox(
        [this, w](QMessageBox* box) { return ActiveOnScreen(box) && x11wm::Topmost({Holder(w), w, box}) == box; },
        [] { return Describe(QApplication::activeWindow()); }, &note);
    // The window it stood over has the keyboard again (its opener, for a box that leaves it there).
    const bool back = guard && w->isVisible() &&
                      Until([&] { return guard && ActiveOnScreen(Holder(w)); }, kAnswerMs) && guard &&
                      w->isVisible();
    if (!back) note += QStringLiteral(" the window did not get the keyboard back");
    Set(TCheck::Box, answered && back, note.trimmed());
  }

  // Minimises w through the window manager and waits until its whole chain is down. A dialog that
  // offers no minimise of its own goes down with the window it belongs to (the last of the chain),
  // as a task bar's entry of that window minimises it; target tells which window was minimised.
  static bool MinimiseChain(QWidget* w, const QList<QWidget*>& chain, QWidget** target) {
    QWidget* minimised = w;
    if (!x11wm::AtomNames(w->winId(), "_NET_WM_ALLOWED_ACTIONS")
             .contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")))
      minimised = chain.last();
    if (target) *target = minimised;
    x11wm::Minimise(minimised, x11wm::TMinimise::ChangeState);
    return Until([&] { return Every(chain, x11wm::Iconic); }, kAnswerMs);
  }

  void CheckMinimise(QWidget* box) {
    if (FRow.leavesKeyboard) return CheckMinimiseUnder(box);
    QWidget* w = box;
    QPointer<QWidget> guard = w;
    QWidget* opener = FRow.openerWindow ? FRow.openerWindow() : nullptr;
    const QList<QWidget*> chain = FRow.ownWindow ? QList<QWidget*>{w} : Chain(w, opener);
    QWidget* target = nullptr;
    const bool down = MinimiseChain(w, chain, &target);
    x11wm::Activate(w);
    const bool back = Until(
        [&] {
          return guard && Every(chain, x11wm::Mapped) && ActiveOnScreen(w) && x11wm::Topmost(chain) == w;
        },
        kAnswerMs);
    QStringList up;
    if (!down)
      for (QWidget* c : chain)
        if (!x11wm::Iconic(c)) up << Describe(c);
    QString note;
    if (!down) note = QStringLiteral("still shown: ") + up.join(QStringLiteral(", "));
    if (target != w) note += QStringLiteral(" (minimised through ") + Describe(target) + QLatin1Char(')');
    if (!back)
      note += QStringLiteral(" not back in front (active: ") + Describe(QApplication::activeWindow()) + ")";
    Set(TCheck::Minimise, down && back, note.trimmed());
  }

  // A box that leaves the keyboard to its opener goes down with the opener's window and comes back
  // in front of it, the opener with the keyboard.
  void CheckMinimiseUnder(QWidget* box) {
    QPointer<QWidget> guard = box;
    QWidget* w = Holder(box);
    const QList<QWidget*> chain = Chain(w, nullptr);
    const bool down = MinimiseChain(w, chain, nullptr);
    x11wm::Activate(w);
    const bool back = Until(
        [&] {
          return guard && box->isVisible() && Every(chain, x11wm::Mapped) && ActiveOnScreen(w) &&
                 x11wm::Topmost(chain + QList<QWidget*>{box}) == box;
        },
        kAnswerMs);
    QString note;
    if (!down) note = QStringLiteral("the opener stayed up");
    if (!back)
      note += QStringLiteral(" not back with the box in front (active: ") +
              Describe(QApplication::activeWindow()) + QStringLiteral(", box ") +
              (guard && box->isVisible() ? QStringLiteral("shown") : QStringLiteral("gone")) + ")";
    Set(TCheck::Minimise, down && back, note.trimmed());
  }

  // The user clicks into another program's window: that program has the keyboard and keeps it
  // (3 s, longer than any of the suite's ways of taking it back would wait). The window the row
  // left with the keyboard then gets it back from the window manager, as a task bar gives it.
  void CheckOther(QWidget* w) {
    QString note;
    const bool kept = OtherProgramKeeps(&note);
    QWidget* holder = Holder(w);
    QPointer<QWidget> guard = holder, window = w;
    if (guard) x11wm::Activate(holder);
    // A window that ended with its work meanwhile (the launcher's update) has nothing to get back.
    const bool back = Until([&] { return !window || !window->isVisible() || (guard && ActiveOnScreen(holder)); },
                            kAnswerMs);
    if (!back) note += QStringLiteral(" the window did not get the keyboard back");
    Set(TCheck::Other, kept && back, note.trimmed());
  }

  // The show ended: the opener took the keyboard back, for that moment only.
  void OtherAfterClose() {
    QWidget* opener = FRow.openerWindow ? FRow.openerWindow() : nullptr;
    if (!opener) return;
    QPointer<QWidget> guard = opener->window();
    Until([&] { return guard && ActiveOnScreen(guard); }, kAnswerMs);
    QString note;
    const bool kept = OtherProgramKeeps(&note);
    if (guard) x11wm::Activate(guard);
    Until([&] { return guard && ActiveOnScreen(guard); }, kAnswerMs);
    // A fault of its own, not the row's window's: it fails the row whatever the row awaits.
    if (!kept) FResult.failure += QStringLiteral("after it closed another program lost the keyboard: ") + note;
  }

  bool OtherProgramKeeps(QString* note) {
    static TX11OtherProgram other;
    if (!other.Show()) {
      *note = QStringLiteral("the other program's window did not show");
      return false;
    }
    // Raised as a task bar raises it, so that the click lands in it and not in a window of ours.
    other.Activate();
    const bool onTop = Until(
        [&] { return x11wm::Stacking().value(x11wm::Stacking().size() - 1) == WId(other.Window()); }, kAnswerMs);
    if (!onTop) {
      const WId top = x11wm::Stacking().value(x11wm::Stacking().size() - 1);
      QString above = QStringLiteral("window 0x") + QString::number(top, 16);
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->windowHandle() && t->windowHandle()->handle() && t->winId() == top) above = Describe(t);
      *note = QStringLiteral("activated, it stays behind ") + above + QStringLiteral("; ");
    }
    FInput.ClickAt(other.Centre());
    bool kept = Until([&] { return other.Active(); }, kAnswerMs);
    if (!kept) *note += QStringLiteral("the click gave it no keyboard (active: ") + KeyboardHolder() + ")";
    QString taken;
    if (kept && !other.Keeps(kOtherHoldMs, &taken)) {
      kept = false;
      *note += taken + QStringLiteral(": ") + KeyboardHolder();
    }
    other.Hide();
    return kept;
  }

  // A free spot of the opener's window: inside it, outside the row's window and every other window
  // of the program that shows.
  static bool FreeSpot(QWidget* opener, QWidget* w, QPoint* at) {
    const QRect r = opener->rect();
    const int in = 8;
    const QPoint candidates[] = {{in, r.height() - in}, {r.width() - in, r.height() - in}, {in, in},
                                 {r.width() - in, in}, {r.width() / 2, r.height() - in}, {in, r.height() / 2},
                                 {r.width() - in, r.height() / 2}};
    // Only the windows the window manager stacks above the opener cover it.
    const QList<WId> stacking = x11wm::Stacking();
    const qsizetype openerAt = stacking.indexOf(opener->winId());
    for (const QPoint& p : candidates) {
      const QPoint global = opener->mapToGlobal(p);
      bool covered = false;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top != opener && top->isVisible() && !top->isMinimized() && top->frameGeometry().contains(global) &&
            (top == w || stacking.indexOf(top->winId()) > openerAt))
          covered = true;
      if (!covered) {
        *at = p;
        return true;
      }
    }
    return false;
  }

  // A click into the opener does what the row says it does.
  void CheckOpener(QWidget* w) {
    QWidget* openerWidget = FRow.openerWindow ? FRow.openerWindow() : nullptr;
    TOpenerClick expect = FRow.openerClick;
    if (expect == TOpenerClick::Default)
      expect = w->isModal() && !FRow.leavesKeyboard ? TOpenerClick::Blocked : TOpenerClick::NotChecked;
    if (expect == TOpenerClick::NotChecked || !openerWidget) {
      Of(TCheck::Opener).state = TOutcome::TState::NotApplicable;
      return;
    }
    QWidget* opener = openerWidget->window();
    QPointer<QWidget> guard = w, openerGuard = opener;
    QPoint spot;
    // An opener the window covers whole offers the user nothing to click.
    if (!opener->isVisible() || !FreeSpot(opener, w, &spot)) {
      Of(TCheck::Opener).state = TOutcome::TState::NotApplicable;
      return;
    }
    // The press has reached the program once the opener's window notes the user's time of it.
    const quint32 before = x11wm::Values(opener->winId(), "_NET_WM_USER_TIME").value(0);
    FInput.Click(opener, spot);
    Until([&] { return !openerGuard || x11wm::Values(opener->winId(), "_NET_WM_USER_TIME").value(0) != before; },
          kAnswerMs);
    QCoreApplication::processEvents();
    bool ok = false;
    QString note;
    switch (expect) {
      case TOpenerClick::Blocked:
        ok = Until([&] { return guard && w->isVisible() && ActiveOnScreen(w) && x11wm::Topmost({opener, w}) == w; },
                   kAnswerMs);
        if (!ok) note = QStringLiteral("active: ") + KeyboardHolder();
        break;
      case TOpenerClick::Closes:
        ok = Until([&] { return !guard || !w->isVisible(); }, kAnswerMs);
        if (!ok) note = QStringLiteral("stayed open");
        break;
      case TOpenerClick::Fronts:
        ok = Until([&] { return openerGuard && ActiveOnScreen(opener) && guard &&
                                x11wm::Topmost({opener, w}) == opener; },
                   kAnswerMs);
        if (!ok) note = QStringLiteral("not in front (active: ") + KeyboardHolder() + ")";
        break;
      default:
        break;
    }
    Set(TCheck::Opener, ok, note);
    // The later checks meet the window in front with the keyboard, as it opened.
    if (guard && w->isVisible() && !ActiveOnScreen(Holder(w))) {
      x11wm::Activate(Holder(w));
      Until([&] { return guard && ActiveOnScreen(Holder(w)); }, kAnswerMs);
    }
  }

  void CheckEscape(QWidget* w) {
    AwaitKeyboard(w);
    FReleases.Clear();
    FInput.Key(w, Qt::Key_Escape);
    QPointer<QWidget> window = w;
    Until([&] { return FReleases.Seen(Qt::Key_Escape) || !window || !window->isVisible(); }, kAnswerMs);
    QCoreApplication::processEvents();
    if (FRow.escape == TEscape::Cancels) Until([&] { return !window || !window->isVisible(); }, kAnswerMs);
    const bool open = window && window->isVisible();
    if (FRow.escape != TEscape::Stays)
      Set(TCheck::Escape, !open, QStringLiteral("stayed open"));
    else
      Set(TCheck::Escape, open && FAlive(),
          open ? QStringLiteral("ended the program") : QStringLiteral("closed it"));
  }

  // Enter chooses nothing while nothing is chosen (an open dialog with an empty name): the window
  // stays and its default button is not pressed.
  void CheckEnterStays(QWidget* w) {
    QPointer<QWidget> guard = w;
    bool pressed = false;
    QList<QMetaObject::Connection> spies;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      spies << QObject::connect(b, &QAbstractButton::pressed, [&pressed] { pressed = true; });
    TBoxCloser boxes(w);
    AwaitKeyboard(w);
    FReleases.Clear();
    FInput.Key(w, Qt::Key_Return);
    Until([&] { return FReleases.Seen(Qt::Key_Return) || !guard || !w->isVisible(); }, kAnswerMs);
    QCoreApplication::processEvents();
    for (const auto& c : spies) QObject::disconnect(c);
    Until([&] { return !boxes.Busy(); }, kAnswerMs);
    if (!boxes.opened.isEmpty()) pressed = true;
    const bool stays = guard && w->isVisible();
    Set(TCheck::Enter, stays && !pressed && boxes.seen.isEmpty(),
        !stays ? QStringLiteral("the window closed")
               : pressed ? QStringLiteral("a button was pressed")
                         : QStringLiteral("a box: ") + boxes.seen.join(QStringLiteral(" | ")));
  }

  // The button Enter presses in w, as the toolkit picks it: the default button that shows.
  static QPushButton* DefaultButton(QWidget* w) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->isDefault() && b->isVisible() && b->isEnabled() && b->window() == w) return b;
    return nullptr;
  }

  void CheckEnter(QWidget* w) {
    TEnter enter = FRow.enter;
    if (enter.kind == TEnter::TKind::Elsewhere) return;
    QPushButton* byDefault = nullptr;
    if (enter.kind == TEnter::TKind::None) {
      // A window with a default button answers Enter with it, whatever the row names.
      byDefault = DefaultButton(w);
      if (!byDefault) return;
      enter.kind = TEnter::TKind::Button;
    }
    if (enter.kind == TEnter::TKind::Stays) return CheckEnterStays(w);
    const QString name = byDefault ? byDefault->objectName() : QLatin1String(enter.name);
    bool pressed = false;
    QMetaObject::Connection spy, accepted;
    // A dialog may accept by its own road where its default button would (a file dialog takes a
    // name from its field): the dialog's acceptance is what the default button gives.
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && byDefault)
      accepted = QObject::connect(dialog, &QDialog::accepted, [&pressed] { pressed = true; });
    if (enter.kind == TEnter::TKind::Button) {
      QAbstractButton* button = byDefault ? byDefault : w->findChild<QAbstractButton*>(name);
      if (!button) return Set(TCheck::Enter, false, QStringLiteral("no button ") + name);
      spy = QObject::connect(button, &QAbstractButton::pressed, [&pressed] { pressed = true; });
    }
    TBoxCloser boxes(w);
    AwaitKeyboard(w);
    FReleases.Clear();
    FInput.Key(w, Qt::Key_Return);
    const auto moved = [&] {
      QWidget* f = QApplication::focusWidget();
      return f && f->objectName() == name;
    };
    const bool ok = enter.kind == TEnter::TKind::Button ? Until([&] { return pressed; }, kAnswerMs)
                                                        : Until(moved, kAnswerMs);
    // A box the key raised (an entry missing) is answered before the checks go on: the key's
    // release comes once its press has been handled, inside the box's loop when it raised one. A
    // window the key closed has handled it: its release may reach no window of the program.
    QPointer<QWidget> window = w;
    Until(
        [&] {
          return (FReleases.Seen(Qt::Key_Return) || !window || !window->isVisible()) && !boxes.Busy();
        },
        kAnswerMs);
    QObject::disconnect(spy);
    QObject::disconnect(accepted);
    Set(TCheck::Enter, ok,
        (byDefault ? QStringLiteral("default button ") + byDefault->text() + QStringLiteral(" not pressed, ")
                   : QString()) +
            QStringLiteral("focus: ") + Describe(QApplication::focusWidget()) + QStringLiteral(", pressed in: ") +
            (FReleases.PressedIn(Qt::Key_Return).isEmpty() ? QStringLiteral("nothing")
                                                            : FReleases.PressedIn(Qt::Key_Return)) +
            QStringLiteral(", default: ") + Describe(DefaultButton(w)));
  }

  const TRow& FRow;
  const TAlive& FAlive;
  TRowResult& FResult;
  TX11Input FInput;
  TReleases FReleases;
};

}  // namespace

QString CheckName(TCheck check) {
  switch (check) {
    case TCheck::Front:
      return QStringLiteral("front");
    case TCheck::Title:
      return QStringLiteral("title");
    case TCheck::Typed:
      return QStringLiteral("typed");
    case TCheck::Escape:
      return QStringLiteral("Esc");
    case TCheck::Enter:
      return QStringLiteral("Enter");
    case TCheck::Box:
      return QStringLiteral("box");
    case TCheck::Minimise:
      return QStringLiteral("minimise");
    case TCheck::Other:
      return QStringLiteral("other program");
    case TCheck::Opener:
      return QStringLiteral("opener click");
  }
  return QString();
}

QWidget* VisibleWindow(const char* className) {
  QWidget* found = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->inherits(className)) found = top;
  return found;
}

QList<TRowResult> RunRows(const QList<TRow>& rows, const QList<TAwaiting>& awaiting, const TAlive& alive) {
  QList<TRowResult> results;
  for (const TRow& row : rows) {
    TRowResult result;
    result.window = row.window;
    result.opener = row.opener;
    TRowRun(row, alive, result).Run();
    if (!result.opened && result.failure.isEmpty()) result.failure = QStringLiteral("did not open");
    for (int i = 0; i < kCheckCount; ++i) {
      TOutcome& o = result.checks[i];
      if (i == int(TCheck::Enter) && o.state == TOutcome::TState::NotRun &&
          (row.enter.kind == TEnter::TKind::None || row.enter.kind == TEnter::TKind::Elsewhere))
        o.state = TOutcome::TState::NotApplicable;
      for (const TAwaiting& a : awaiting) {
        if (row.window != QString::fromUtf8(a.window) || int(a.check) != i) continue;
        if (o.state == TOutcome::TState::Failed) {
          o.state = TOutcome::TState::Awaited;
          o.note += QStringLiteral(" [") + QString::fromUtf8(a.why) + QLatin1Char(']');
        } else if (o.state == TOutcome::TState::Passed) {
          o.state = TOutcome::TState::NoLongerAwaited;
        }
      }
    }
    results << result;
    // Each row as it ends: a run that hangs shows where.
    std::cout << "census row: " << row.window.toStdString() << (result.failure.isEmpty() ? "" : " - ")
              << result.failure.toStdString() << std::endl;
    // What the row closed goes before the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  return results;
}

QString Table(const QList<TRowResult>& results) {
  const auto cell = [](const TOutcome& o) {
    switch (o.state) {
      case TOutcome::TState::NotRun:
        return QStringLiteral("?");
      case TOutcome::TState::Passed:
        return QStringLiteral("ok");
      case TOutcome::TState::Failed:
        return QStringLiteral("FAIL");
      case TOutcome::TState::Awaited:
        return QStringLiteral("awaited");
      case TOutcome::TState::NoLongerAwaited:
        return QStringLiteral("ok*");
      case TOutcome::TState::NotApplicable:
        return QStringLiteral("-");
    }
    return QString();
  };
  QString text =
      QStringLiteral("%1 | %2").arg(QStringLiteral("window"), -24).arg(QStringLiteral("opener"), -20);
  for (int i = 0; i < kCheckCount; ++i) text += QStringLiteral(" | %1").arg(CheckName(TCheck(i)), -8);
  text += QLatin1Char('\n');
  for (const TRowResult& r : results) {
    text += QStringLiteral("%1 | %2").arg(r.window, -24).arg(r.opener, -20);
    for (const TOutcome& o : r.checks) text += QStringLiteral(" | %1").arg(cell(o), -8);
    if (!r.failure.isEmpty()) text += QStringLiteral("  (") + r.failure + QLatin1Char(')');
    text += QLatin1Char('\n');
  }
  text += QStringLiteral(
      "awaited: fails until another branch's change is merged; ok*: passes now, to be taken "
      "off the list of awaited checks\n");
  for (const TRowResult& r : results)
    for (int i = 0; i < kCheckCount; ++i)
      if (r.checks[i].state == TOutcome::TState::Awaited || r.checks[i].state == TOutcome::TState::Failed)
        text += QStringLiteral("  %1 / %2: %3\n").arg(r.window, CheckName(TCheck(i)), r.checks[i].note);
  return text;
}

QStringList Failures(const QList<TRowResult>& results) {
  QStringList failures;
  for (const TRowResult& r : results) {
    if (!r.failure.isEmpty()) failures << r.window + QStringLiteral(": ") + r.failure;
    for (int i = 0; i < kCheckCount; ++i) {
      const TOutcome& o = r.checks[i];
      if (o.state == TOutcome::TState::Failed || (r.opened && o.state == TOutcome::TState::NotRun))
        failures << r.window + QStringLiteral(" / ") + CheckName(TCheck(i)) + QStringLiteral(": ") + o.note;
    }
  }
  return failures;
}

}  // namespace census
