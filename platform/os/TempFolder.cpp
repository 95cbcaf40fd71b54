#include "TempFolder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace {

bool IsRefused(const QString& path) {
  if (path.trimmed().isEmpty()) return true;
  const QString clean = QDir::cleanPath(path);
  return clean == QLatin1String("/") || clean == QLatin1String(".") || clean == QLatin1String("..");
}

// Removes every entry inside the open folder dirFd (which it closes). Entries are opened relative
// to their parent with O_NOFOLLOW, so a symlink swapped in during the walk is unlinked, not entered.
bool EmptyAt(int dirFd) {
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    close(dirFd);
    return false;
  }
  bool ok = true;
  while (dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    // The kind the folder listing gives saves a look at each entry; only a file system that does
    // not say (DT_UNKNOWN) is asked per entry.
    bool isDir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ok = false;
        continue;
      }
      isDir = S_ISDIR(st.st_mode);
    }
    if (isDir) {
      const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 || !EmptyAt(sub)) ok = false;
      if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) ok = false;
    } else if (unlinkat(dirfd(dir), name, 0) != 0) {
      ok = false;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

QString QovTempRootPath() {
  QString base = qEnvironmentVariable("TMPDIR");
  if (base.isEmpty()) base = QStringLiteral("/tmp");
  return QDir::cleanPath(base) + QStringLiteral("/orvanta-") + QString::number(getuid());
}

QString QovTempRoot() {
  const QString root = QovTempRootPath();
  const QByteArray native = QFile::encodeName(root);
  if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return QString();
  struct stat st;
  if (lstat(native.constData(), &st) != 0) return QString();
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return QString();
  if ((st.st_mode & 07777) != 0700 && chmod(native.constData(), 0700) != 0) return QString();
  return root;
}

bool DeleteTree(const QString& path) {
  if (IsRefused(path)) return false;
  const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
  struct stat st;
  if (lstat(native.constData(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(native.constData()) == 0;
  const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  EmptyAt(fd);
  return rmdir(native.constData()) == 0;
}

bool EmptyFolder(const QString& path) {
  if (IsRefused(path)) return false;
  const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
  const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  return EmptyAt(fd);
}
