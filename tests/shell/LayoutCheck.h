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

}  // namespace shelltest
