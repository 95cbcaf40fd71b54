/*
 * Measures live Qt widgets after layout and returns the geometry faults it finds as text lines; an
 * empty list means nothing was found. LayoutFaults shows and sizes a window, lets its layout
 * settle, then has Walk go down the widget tree, with CheckCut judging single controls and Walk
 * itself comparing siblings. LayoutFaultsAtBothSizes runs that twice. DockFaults, ColumnFaults and
 * ToolBarFaults neither show nor resize anything, so the caller must have the widgets shown and
 * laid out first.
 */
#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace shelltest {

namespace {

QString Name(const QWidget* w) {
  const QString name =
      w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  return QStringLiteral("%1 %2x%3").arg(name).arg(w->width()).arg(w->height());
}

QString Size(const QSize& s) {
  return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Controls whose children are their own parts (a line edit's clear button, a combo box's list):
// they are checked as one control.
bool Composite(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w) ||
         qobject_cast<const QAbstractButton*>(w);
}

// A picture without text lying under its siblings is a background.
bool Background(const QWidget* w) {
  const auto* l = qobject_cast<const QLabel*>(w);
  return l && l->text().isEmpty() && !l->pixmap().isNull();
}

void CheckCut(const QWidget* w, QStringList& faults) {
  if (const auto* l = qobject_cast<const QLabel*>(w)) {
    if (l->text().isEmpty()) return;
    // A wrapped label can always break its lines to fit, so only height counts: the needed width
    // is set to 0, and a label whose text wraps to 48 pixels in a height of 32 is reported as
    // needing 0x48.
    const QSize need = l->wordWrap() ? QSize(0, l->heightForWidth(l->width())) : l->sizeHint();
    if (need.width() > l->width() || need.height() > l->height())
      faults << QStringLiteral("cut label %1 (needs %2): %3").arg(Name(w), Size(need), l->text());
    return;
  }
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
    // Walk does not descend into tab bars, so this matters only when the walk starts at one.
    if (qobject_cast<const QTabBar*>(w->parentWidget())) return;
    const QFontMetrics fm(b->font());
    // Blanks around a caption are padding, not text; a height a few pixels short of the style's
    // wish still shows the whole line.
    const QString text = b->text().trimmed();
    QSize need;
    if (const auto* t = qobject_cast<const QToolButton*>(b)) {
      const bool iconOnly = t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull();
      // An icon-only button without an icon is measured by its text. Text and icon widths are not
      // added up: the larger of the two is the least the button must have.
      const int textWidth = iconOnly || text.isEmpty() ? 0 : fm.horizontalAdvance(text) + 4;
      const int iconWidth = t->icon().isNull() || t->toolButtonStyle() == Qt::ToolButtonTextOnly
                                ? 0
                                : t->iconSize().width() + 2;
      need = QSize(qMax(textWidth, iconWidth), iconOnly ? t->iconSize().height() + 2 : fm.height());
    } else {
      need = b->sizeHint();
      // Takes the width of the outer blanks out of the style's hint, since the hint was computed
      // from the untrimmed caption.
      need.rwidth() -= fm.horizontalAdvance(b->text()) - fm.horizontalAdvance(text);
      // The style's generous margins, and its least width for a button with text, which a short
      // caption such as "..." does not need.
      if (qobject_cast<const QPushButton*>(b))
        need.rwidth() = qMin(need.width() - 8, fm.horizontalAdvance(text) + 12);
      // With a hint of 80x25 and a caption 20 wide, a push button needs min(72, 32) = 32 by 22.
      need.rheight() -= 3;
    }
    if (!text.isEmpty() || !b->icon().isNull())
      if (need.width() > b->width() || need.height() > b->height())
        faults << QStringLiteral("cut button %1 (needs %2): %3").arg(Name(w), Size(need), b->text());
  }
}

// Checks the direct children of parent, then recurses. Sibling geometries share the parent's
// coordinates, so they can be intersected directly.
void Walk(const QWidget* parent, QStringList& faults) {
  QList<const QWidget*> shown;
  for (QObject* o : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    // Child windows have a geometry of their own on the screen, and hidden children, such as the
    // pages of a stack that are not current, may keep stale ones. Both would give false overlaps.
    if (!w || w->isWindow() || !w->isVisibleTo(parent) || w->size().isEmpty()) continue;
    shown << w;
  }
  for (int i = 0; i < shown.size(); ++i) {
    const QWidget* a = shown[i];
    CheckCut(a, faults);
    // Starting at i + 1 compares each pair once, so an overlap is reported once.
    for (int j = i + 1; j < shown.size(); ++j) {
      const QWidget* b = shown[j];
      if (Background(a) || Background(b)) continue;
      const QRect overlap = a->geometry().intersected(b->geometry());
      // One shared pixel row or column is tolerated, as with adjoining frames: a control 100 wide
      // at x 0 and a neighbour at x 99 pass, while one at x 98 overlaps by 2 and fails if the
      // heights overlap by more than 1 too.
      if (overlap.width() > 1 && overlap.height() > 1)
        faults << QStringLiteral("overlap in %1: %2 at (%3,%4) and %5 at (%6,%7)")
                      .arg(Name(parent), Name(a))
                      .arg(a->x())
                      .arg(a->y())
                      .arg(Name(b))
                      .arg(b->x())
                      .arg(b->y());
    }
    if (Composite(a)) continue;
    // Only the viewport's content is walked, so the area's own scroll bars and headers are not
    // compared with it.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(a)) {
      Walk(area->viewport(), faults);
      continue;
    }
    Walk(a, faults);
  }
}

}  // namespace

QStringList LayoutFaults(QWidget* window, QSize size) {
  // The default QSize() is -1x-1 and so not valid, which leaves the window's size alone; 0x0 is
  // valid and resizes to the minimum.
  if (size.isValid()) {
    // A maximized or full-screen window must return to its normal state before the resize can set
    // its size.
    window->showNormal();
    window->resize(size.expandedTo(window->minimumSize()));
  } else {
    window->show();
  }
  // Layout requests are posted events, and handling one can post more, so several rounds run
  // before the geometry is read.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  if (QLayout* l = window->layout()) l->activate();
  QApplication::processEvents();
  QStringList faults;
  Walk(window, faults);
  return faults;
}

QStringList LayoutFaultsAtBothSizes(QWidget* window) {
  QStringList faults;
  // A minimum with either side 0 counts as empty, so 400x0 falls back to the layout's hint.
  const QSize least = window->minimumSize().isValid() && !window->minimumSize().isEmpty()
                          ? window->minimumSize()
                          : window->minimumSizeHint();
  for (const QSize& s : {least, QSize(1600, 1000)}) {
    // The maximum wins over the requested size: a window limited to 1200x800 is checked at that
    // size in the second pass, and the prefix says so.
    const QSize wanted = window->maximumSize().boundedTo(s.expandedTo(window->minimumSize()));
    for (const QString& f : LayoutFaults(window, wanted)) faults << Size(wanted) + QStringLiteral(": ") + f;
  }
  return faults;
}

QStringList DockFaults(QWidget* area) {
  QStringList faults;
  for (QObject* o : area->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (!w || w->isWindow() || !w->isVisibleTo(area)) continue;
    if (w->geometry() != area->rect())
      faults << QStringLiteral("page %1 at (%2,%3) does not cover %4")
                    .arg(Name(w))
                    .arg(w->x())
                    .arg(w->y())
                    .arg(Name(area));
    // A page counts as opaque if any one of these three holds.
    if (!w->autoFillBackground() && !w->testAttribute(Qt::WA_StyledBackground) &&
        !w->testAttribute(Qt::WA_OpaquePaintEvent))
      faults << QStringLiteral("page %1 lets the page under it show through").arg(Name(w));
  }
  int shown = 0;
  for (QObject* o : area->children())
    if (const auto* w = qobject_cast<const QWidget*>(o); w && !w->isWindow() && w->isVisibleTo(area)) ++shown;
  if (shown > 1) faults << QStringLiteral("%1 pages show at once in %2").arg(shown).arg(Name(area));
  return faults;
}

QStringList ColumnFaults(QWidget* root) {
  QStringList faults;
  QList<QAbstractItemView*> views = root->findChildren<QAbstractItemView*>();
  // findChildren does not return root itself.
  if (auto* self = qobject_cast<QAbstractItemView*>(root)) views.prepend(self);
  for (QAbstractItemView* view : views) {
    if (!view->isVisible() || !view->model()) continue;
    QHeaderView* header = nullptr;
    if (auto* t = qobject_cast<QTreeView*>(view)) header = t->header();
    if (auto* t = qobject_cast<QTableView*>(view)) header = t->horizontalHeader();
    // Views that are neither trees nor tables have no header here and are skipped.
    if (!header) continue;
    for (int c = 0; c < header->count(); ++c) {
      if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
      const int has = header->sectionSize(c);
      const int rows = view->sizeHintForColumn(c);
      // A hidden header shows no caption, so it asks for no width. With a section of 80, rows
      // needing 95 and a caption needing 60, the rows make it a fault.
      const int caption = header->isVisible() ? header->sectionSizeHint(c) : 0;
      if (rows > has || caption > has)
        faults << QStringLiteral("cut column %1 of %2 \"%3\" (rows need %4, caption %5, has %6)")
                      .arg(c)
                      .arg(Name(view), view->model()->headerData(c, Qt::Horizontal).toString())
                      .arg(rows)
                      .arg(caption)
                      .arg(has);
    }
  }
  return faults;
}

QStringList ToolBarFaults(QWidget* root, bool pictures) {
  QStringList faults;
  QList<QToolBar*> bars = root->findChildren<QToolBar*>();
  if (auto* self = qobject_cast<QToolBar*>(root)) bars.prepend(self);
  for (QToolBar* bar : bars) {
    if (!bar->isVisible()) continue;
    for (QAction* a : bar->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      QWidget* w = bar->widgetForAction(a);
      const QString what = a->objectName().isEmpty() ? a->text() : a->objectName();
      // The action is visible but its widget is not, which is how a bar too short for its tools
      // leaves them.
      if (!w || !w->isVisible()) {
        faults << QStringLiteral("hidden tool %1 of %2").arg(what, Name(bar));
        continue;
      }
      // Other widgets placed in the bar, such as a combo box, give null here and need no picture.
      auto* button = qobject_cast<QToolButton*>(w);
      if (pictures && button && button->icon().isNull())
        faults << QStringLiteral("tool %1 of %2 without a picture").arg(what, Name(bar));
    }
  }
  return faults;
}

}  // namespace shelltest
