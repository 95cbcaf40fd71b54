#include "uOwnFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TransTexts.h"

namespace {

bool IsOwnPrivate(const struct stat& st) {
  // A second name (a hard link made by someone else) would make the user's own other file receive
  // the bytes; write rights of the group or of others would let them change it later.
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool IsOwnPrivateFile(const QString& path, qint64* size) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !IsOwnPrivate(st)) return false;
  if (size) *size = qint64(st.st_size);
  return true;
}

int OpenOwnFile(const QString& path, qint64* held, QString* error) {
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK: a fifo in the file's place must not hold the open until someone writes to it.
  int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && IsOwnPrivate(st)) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      if (held) *held = qint64(st.st_size);
      return fd;
    }
    ::close(fd);
    fd = -1;
  }
  struct stat st {};
  if (::lstat(name.constData(), &st) == 0) {
    // Not the user's own: the entry goes (a link as a link, never its target; a folder only when
    // empty), and a new file takes its name.
    const int removed = S_ISDIR(st.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData());
    if (removed != 0 && errno != ENOENT) {
      if (error) *error = TransText::kNotOwnFile + path;
      return -1;
    }
  } else if (errno != ENOENT) {
    if (error) *error = TransText::kCannotWrite + path;
    return -1;
  }
  fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Something new stands there again (someone is racing the download for the name): nothing of
    // theirs is used.
    if (error) *error = (errno == EEXIST ? TransText::kNotOwnFile : TransText::kCannotWrite) + path;
    return -1;
  }
  if (held) *held = 0;
  return fd;
}

bool IsSameFile(const QString& path, int fd) {
  struct stat a {};
  struct stat b {};
  return fd >= 0 && ::fstat(fd, &a) == 0 && ::lstat(QFile::encodeName(path).constData(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
