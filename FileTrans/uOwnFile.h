#pragma once
// The files a transfer writes live in folders that other local users may be able to write (a
// shared class folder). A file found there under the transfer's name is used only when it is
// plainly the user's own; anything else is taken away and a fresh file is made in its place, so a
// planted link or a file of someone else's never receives the server's bytes.
#include <QString>

#include <sys/types.h>

// True when the entry at path (not followed when it is a link) is a regular file of this user's
// with one name only, which no one else may write: a file a transfer may take up again.
bool IsOwnPrivateFile(const QString& path, qint64* size = nullptr);

// Opens path for reading and writing as a file of the user's own (IsOwnPrivateFile), without
// following a link. Whatever else stands there (a link, a file of another user's, one that others
// may write or that has another name too, a folder, a fifo) is removed and a new empty file is
// made with O_CREAT | O_EXCL. Returns the descriptor, with the bytes it holds in *held; -1 with the
// reason naming the file in *error when no file of the user's own can be had there.
int OpenOwnFile(const QString& path, qint64* held, QString* error);

// True when path names the very file open as fd (a rename landed where it was meant to).
bool IsSameFile(const QString& path, int fd);
