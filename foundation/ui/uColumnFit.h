#pragma once
// Columns that show their texts whole: each visible column of a list or a grid is as wide as its
// header and the texts of its rows need; the room the columns do not need goes to one column (the
// name, as a rule), and where they need more room than the list has, the list scrolls sideways
// instead of cutting them. The widths follow the rows and the list's size by themselves.
#include <QList>

class QAbstractItemView;

// Keeps view's columns fitted from now on. stretch is the column that takes the spare room (-1:
// none); the columns in keep (a width the window fixes, such as a column kept at 0) are left alone.
void FitColumns(QAbstractItemView* view, int stretch = -1, const QList<int>& keep = {});
// Fits the columns once more at once (after rows were filled while the view was hidden, say).
void RefitColumns(QAbstractItemView* view);
