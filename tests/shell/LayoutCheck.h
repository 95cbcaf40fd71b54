#pragma once
// A check of a window as a user sees it: shown on the offscreen platform at a given size, no
// child control is cut (its caption or text needs more room than it has), no two visible sibling
// controls overlap, and every docked page covers the area it is docked into.
#include <QSize>
#include <QStringList>

class QWidget;

namespace shelltest {

// One fault per line, naming the controls by their object names (or class names) and sizes.
// window is resized to size (a null size keeps the window's size) and shown first.
QStringList LayoutFaults(QWidget* window, QSize size = QSize());

// The faults of the window at its minimum size and at 1600 x 1000, each line prefixed with the size.
QStringList LayoutFaultsAtBothSizes(QWidget* window);

// A fault for every visible direct child of area that does not cover area's whole rectangle.
QStringList DockFaults(QWidget* area);

// A fault for every shown column of the shown lists and grids below root (root too) that is
// narrower than its header's caption or its rows' texts need. Columns kept at width 0 are not
// shown and not checked.
QStringList ColumnFaults(QWidget* root);

// A fault for every visible action of the shown tool bars below root whose button is hidden (moved
// behind the bar's extension button) and, when pictures is set, whose button shows no picture.
QStringList ToolBarFaults(QWidget* root, bool pictures);

}  // namespace shelltest
