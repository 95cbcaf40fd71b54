#pragma once
// The icon view of the lists that offer "列表" and "图标" (the personal space, the task window's
// folder page): large pictures on a fixed grid, names wrapped below them, laid out again when the
// view is resized, and no dragging of entries about.
#include <QSize>

class QListView;

inline constexpr QSize kIconViewIconSize{48, 48};
inline constexpr QSize kIconViewGridSize{110, 90};

void SetupIconView(QListView* view);
