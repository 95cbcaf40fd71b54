#pragma once
// One level of a folder path bar (the personal space's and the package favourites'): the folder,
// its button and the popup of its sub-folders.
#include <QtGlobal>

class QMenu;
class QToolButton;

struct TDirBtn {
  qint64 DirID = 0;
  QToolButton* btn = nullptr;
  QMenu* pop = nullptr;
};
