#pragma once
// The private per-user temporary folder that stands in for the Windows temporary folder, and tree
// deletion that stays inside the tree it is given.
#include <QString>

// $TMPDIR (or /tmp) + "/orvanta-<uid>", created with mode 0700. Empty when that path is a symlink,
// not a folder, or owned by another user: a folder planted by someone else is never used.
QString QovTempRoot();

// The path QovTempRoot would use ($TMPDIR or /tmp, + "/orvanta-<uid>"), whether or not it is usable:
// for the message that names a refused folder.
QString QovTempRootPath();

// Deletes path and everything below it. A symlink is removed as a link, never followed. Refuses an
// empty path and the root folder. True when nothing is left at path.
bool DeleteTree(const QString& path);

// Deletes everything inside the folder path and keeps the folder. Refuses an empty path, the root
// folder and a path that is a symlink. True when the folder is left empty.
bool EmptyFolder(const QString& path);
