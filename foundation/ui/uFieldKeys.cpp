#include "uFieldKeys.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>

namespace fieldkeys {
namespace {

bool IsEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// An editable memo: Enter is its new line, and Tab would type a tab character into it. A rich-text
// editor (the lesson plan's, a QTextEdit) keeps Tab for its own indents.
bool IsMemo(const QWidget* w) {
  const auto* p = qobject_cast<const QPlainTextEdit*>(w);
  return p && !p->isReadOnly();
}

// A memo's key events may reach its viewport first.
QPlainTextEdit* MemoOf(QWidget* w) {
  if (IsMemo(w)) return static_cast<QPlainTextEdit*>(w);
  if (w && w->parentWidget() && IsMemo(w->parentWidget()))
    return static_cast<QPlainTextEdit*>(w->parentWidget());
  return nullptr;
}

class TFieldKeys : public QObject {
 public:
  static TFieldKeys& Instance() {
    static QPointer<TFieldKeys> instance;
    if (!instance) {
      instance = new TFieldKeys(qApp);
      qApp->installEventFilter(instance);
    }
    return *instance;
  }

  void Keep(QWidget* window, QPushButton* defaultButton) {
    Watch(window, windows_);
    windows_[window] = defaultButton;
  }
  void Use(QWidget* field, std::function<void()> use) {
    Watch(field, uses_);
    uses_[field] = std::move(use);
  }
  void Ignore(QWidget* window, std::function<bool()> when) {
    Watch(window, ignored_);
    ignored_[window] = std::move(when);
  }
  void Picker(QDateTimeEdit* picker) {
    Watch(picker, pickers_);
    pickers_[picker] = true;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && !e->spontaneous() && windows_.contains(o)) {
      // A dialog shown without a default makes its first auto-default button the default, after
      // the show; it would look as if Enter pressed it. Only the declared default looks so. The
      // window's own buttons only: a dialog it owns (a picker opened from it) keeps its default,
      // and a window restored from the task bar shows again without being shown anew.
      QPointer<QWidget> window = static_cast<QWidget*>(o);
      QTimer::singleShot(0, this, [this, window] {
        if (!window) return;
        const QPointer<QPushButton> declared = windows_.value(window);
        for (QPushButton* b : window->findChildren<QPushButton*>())
          if (b != declared && b->window() == window && b->isDefault() && !b->hasFocus())
            b->setDefault(false);
      });
      return false;
    }
    if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    const auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    if (auto* picker = qobject_cast<QDateTimeEdit*>(w); picker && pickers_.contains(picker)) {
      if (key == Qt::Key_F4 ||
          ((key == Qt::Key_Down || key == Qt::Key_Up) && (k->modifiers() & Qt::AltModifier))) {
        OpenCalendar(picker);
        return true;
      }
      const bool passes =
          IsEnter(key) || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
      if (!passes) return true;
    }
    QWidget* window = w->window();
    if (IsEnter(key)) {
      for (QWidget* f = w; f && f != window; f = f->parentWidget()) {
        const auto use = uses_.constFind(f);
        if (use == uses_.cend()) continue;
        if (const auto it = ignored_.constFind(window); it != ignored_.cend() && *it && (*it)()) return true;
        // The use may close the window and free the field: it runs from a copy.
        const std::function<void()> run = *use;
        if (f->isEnabled() && run) run();
        return true;
      }
    }
    if (!windows_.contains(window)) return false;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      // Tab leaves a memo as it leaves a line; Ctrl+Tab is the tab pages'.
      if (QPlainTextEdit* memo = MemoOf(w); memo && !(k->modifiers() & Qt::ControlModifier))
        memo->setTabChangesFocus(true);
      return false;
    }
    if (!IsEnter(key)) return false;
    if (const auto it = ignored_.constFind(window); it != ignored_.cend() && *it && (*it)()) return true;
    if (w == window) {
      // Every field below had no use for it and let it pass: the default answers, or nothing.
      const QPointer<QPushButton> button = windows_.value(window);
      if (button && button->isVisible() && button->isEnabled()) button->click();
      return true;
    }
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w)) {
      auto* b = static_cast<QAbstractButton*>(w);
      if (b->isEnabled()) b->click();
      return true;
    }
    // A memo takes its new line; every other field does what it does with Enter (a spin box
    // settles its text) and lets it pass up to the window, where the default answers.
    return false;
  }

 private:
  explicit TFieldKeys(QObject* parent) : QObject(parent) {}

  template <typename Map>
  void Watch(QObject* o, Map& map) {
    if (map.contains(o)) return;
    connect(o, &QObject::destroyed, this, [&map, o] { map.remove(o); });
  }

  QHash<QObject*, QPointer<QPushButton>> windows_;
  QHash<QObject*, std::function<void()>> uses_;
  QHash<QObject*, std::function<bool()>> ignored_;
  QHash<QObject*, bool> pickers_;
};

}  // namespace

void KeepFieldKeys(QWidget* window, QPushButton* defaultButton) {
  if (!window) return;
  if (defaultButton) defaultButton->setDefault(true);
  TFieldKeys::Instance().Keep(window, defaultButton);
}

void SetEnterUse(QWidget* field, std::function<void()> use) {
  if (field) TFieldKeys::Instance().Use(field, std::move(use));
}

void IgnoreEnterWhile(QWidget* window, std::function<bool()> when) {
  if (window) TFieldKeys::Instance().Ignore(window, std::move(when));
}

void ChooseByCalendar(QDateTimeEdit* picker) {
  if (!picker) return;
  picker->setCalendarPopup(true);
  TFieldKeys::Instance().Picker(picker);
}

void OpenCalendar(QDateTimeEdit* picker) {
  if (!picker || !picker->calendarPopup() || !picker->isEnabled() || picker->isReadOnly()) return;
  // Qt opens the calendar only from a press on the picker's arrow: the press is made where the
  // style draws that arrow.
  QStyleOptionComboBox option;
  option.initFrom(picker);
  option.editable = true;
  option.subControls = QStyle::SC_All;
  const QRect arrow =
      picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, picker);
  const QPointF at =
      arrow.isValid() ? QPointF(arrow.center()) : QPointF(picker->width() - 4, picker->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, picker->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(picker, &press);
}

}  // namespace fieldkeys
