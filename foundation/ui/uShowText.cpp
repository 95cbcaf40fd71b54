#include "uShowText.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "uModalWindows.h"

void SetPlainText(QLabel* label, const QString& text) {
  if (!label) return;
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
}

void SetPlainTextLabels(QWidget* root) {
  if (!root) return;
  if (auto* label = qobject_cast<QLabel*>(root)) label->setTextFormat(Qt::PlainText);
  for (QLabel* label : root->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

namespace {
const char* const kPlainTipProperty = "QovPlainToolTip";
}

QString PlainToolTip(const QWidget* widget) {
  if (!widget) return QString();
  const QVariant plain = widget->property(kPlainTipProperty);
  return plain.isValid() ? plain.toString() : widget->toolTip();
}

void SetPlainToolTip(QWidget* widget, const QString& text) {
  if (!widget) return;
  widget->setProperty(kPlainTipProperty, text);
  widget->setToolTip(PlainTipText(text));
}

QString PlainTipText(const QString& text) {
  // A tool tip has no text format of its own; escaped text inside a paragraph that keeps blanks
  // reads exactly as the plain text does.
  if (text.isEmpty()) return QString();
  return QStringLiteral("<p style='white-space:pre'>") + PlainToHtml(text) + QStringLiteral("</p>");
}

QString PlainToHtml(const QString& text) {
  QString html = text.toHtmlEscaped();
  html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
  html.replace(QLatin1Char('\r'), QLatin1String("<br>"));
  html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  return html;
}

QString PlainCaption(QString text) {
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

void SetPlainTabText(QTabWidget* tabs, int index, const QString& text) {
  QWidget* page = tabs ? tabs->widget(index) : nullptr;
  if (!page) return;
  page->setProperty("plainTabText", text);
  tabs->setTabText(index, PlainCaption(text));
}

QString PlainTabText(const QTabWidget* tabs, int index) {
  const QWidget* page = tabs ? tabs->widget(index) : nullptr;
  if (!page) return QString();
  const QVariant given = page->property("plainTabText");
  return given.isValid() ? given.toString() : tabs->tabText(index);
}

void SetPasswordMask(QLineEdit* edit, QChar mask) {
  if (!edit) return;
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.unicode()));
}

int TextRoom(const QWidget* widget, const QStringList& texts) {
  const QFontMetrics fm(widget->font());
  int widest = 0;
  for (const QString& t : texts) widest = qMax(widest, fm.horizontalAdvance(t));
  return widest + 16;
}

namespace {

// Whether w is a window of owner's, or of a window of owner's, and so on.
bool StandsAbove(const QWidget* w, const QWidget* owner) {
  // Owners never loop; the bound only ends the walk.
  int depth = 0;
  for (const QWidget* at = w; at && depth < 32; ++depth) {
    const QWidget* next = at->parentWidget() ? at->parentWidget()->window() : nullptr;
    const QWindow* parent = at->windowHandle() ? at->windowHandle()->transientParent() : nullptr;
    if (!next && parent)
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == parent) next = top;
    if (next == owner) return true;
    at = next;
  }
  return false;
}

}  // namespace

QWidget* ModalOpener(QWidget* opener) {
  // A tool window (the loading box, a toast, a chooser) stands for the window it belongs to: a
  // window of its own would stand wherever the tool window stands and go when it goes.
  if (opener) return OwningWindowOf(opener->window()) ? OwningWindowOf(opener->window()) : opener->window();
  // A window that has just been hidden may still count as the active one until the window manager
  // has moved the focus on (the portal and the main window as a sign-out shows the login window):
  // a window that belonged to it would stand over nothing, and go down with nothing.
  QWidget* modal = OwningWindowOf(QApplication::activeModalWidget());
  if (modal && !modal->isVisible()) modal = nullptr;
  QWidget* active = OwningWindowOf(QApplication::activeWindow());
  if (active && !active->isVisible()) active = nullptr;
  // The modal window blocks every window but its own: an active window of its own (the upload
  // manager beside the task window, the class's screen and the slide show of a lesson beside the
  // teaching window) is where the user works, and what opens stands in front of it and gives it
  // the keyboard back. Any other active window is one the modal window blocks (its
  // opener, while the window manager has not handed the keyboard over yet).
  if (modal && active && active != modal && StandsAbove(active, modal)) return active;
  if (modal) return modal;
  if (active) return active;
  // Nothing active (a window manager that has not handed the focus over yet, or none at all): the
  // window the user acted in, else the visible window that stays on top, else the one visible
  // window, is what the user looks at.
  if (QWidget* w = LastActedWindow()) return w;
  QWidget* visible = nullptr;
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !CanOwnWindows(w)) continue;
    if (w->windowFlags() & Qt::WindowStaysOnTopHint) return w;
    visible = w;
    ++count;
  }
  return count == 1 ? visible : nullptr;
}

namespace {

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  window->move(qMax(frame.left(), area.left()), qMax(frame.top(), area.top()));
}

// Centres its window each time it shows, once the window has its final size.
class TCentreOnShow : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType())
      CentreOnScreen(static_cast<QWidget*>(watched));
    return false;
  }
};

class TCloseBoxOnly : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // On its first showing the dialog's window exists and is not yet mapped: what the window
    // manager reads when it maps it is right from the start.
    if (event->type() == QEvent::Show && watched->isWidgetType())
      OfferCloseBoxOnly(static_cast<QWidget*>(watched)->windowHandle());
    return false;
  }
};

}  // namespace

void KeepCloseBoxOnly(QWidget* dialog) {
  if (!dialog) return;
  dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dialog->installEventFilter(new TCloseBoxOnly(dialog));
}

void AttachToOpener(QWidget* window, QWidget* opener, bool centre) {
  if (!window) return;
  QWidget* owner = ModalOpener(opener);
  if (!owner || owner == window || owner->window() == window) return;
  Qt::WindowFlags flags = window->windowFlags();
  if ((flags & Qt::WindowType_Mask) != Qt::Dialog && (flags & Qt::WindowType_Mask) != Qt::Tool)
    flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
  if (owner->windowFlags() & Qt::WindowStaysOnTopHint) flags |= Qt::WindowStaysOnTopHint;
  const bool wasVisible = window->isVisible();
  if (window->parentWidget() != owner || window->windowFlags() != flags) window->setParent(owner, flags);
  if (wasVisible && !centre) window->show();
  if (!centre) return;
  if (!window->property("QovCentredOnShow").toBool()) {
    window->setProperty("QovCentredOnShow", true);
    window->installEventFilter(new TCentreOnShow(window));
  }
  if (wasVisible) {
    window->show();
    CentreOnScreen(window);
  }
}
