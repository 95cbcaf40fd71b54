/*
 * Settles whether LibreOffice may start for the current user, builds the private /tmp it may need,
 * and clears sockets left by ended runs. RefusalToStart looks for the account entry first and
 * falls back on PrivateTmpWorks, which tries the same Prepare, fork and Enter sequence that a real
 * start goes through. Prepare does the Qt work in the parent and leaves finished byte strings in
 * the object; Enter, in the child, only reads them.
 */
#include "OfficePipes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "DailyLog.h"
#include "TempFolder.h"

namespace office_pipes {

namespace {

// Plain system calls: runs between fork and exec.
bool WriteWhole(const char* path, const char* text, std::size_t size) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One write call, with a short count taken as failure: the kernel accepts an ID map only as a
  // single write, so a loop sending the rest could not help.
  const bool ok = ::write(fd, text, size) == ssize_t(size);
  ::close(fd);
  return ok;
}

}  // namespace

bool UserHasAccountEntry() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    // ERANGE means the entry did not fit: the buffer doubles from 16 KiB up to 1 MiB, after which
    // the answer is false. Success with a null result means there is no such user.
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return rc == 0 && found != nullptr;
  }
}

QByteArray PipeSocketPath(const QByteArray& pipe, bool withUserId) {
  return withUserId ? "/tmp/OSL_PIPE_" + QByteArray::number(qulonglong(::getuid())) + '_' + pipe
                    : "/tmp/OSL_PIPE_" + pipe;
}

void RemoveOwnSocket(const QByteArray& path) {
  // lstat judges a symbolic link itself, not its target, so a link under the socket's name stays.
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
    ::unlink(path.constData());
}

QByteArray OfficeIpcPipe(const QString& profileUrl) {
  const QByteArray utf16(reinterpret_cast<const char*>(profileUrl.utf16()), profileUrl.size() * 2);
  QByteArray name = "SingleOfficeIPC_";
  // The unsigned cast keeps bytes from 0x80 up from going negative where char is signed; 0x0a adds
  // "a" and 0xf3 adds "f3", so the name's length varies.
  for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
    name += QByteArray::number(uchar(byte), 16);
  return name;
}

void RemoveOfficeIpcSockets(const QString& profileUrl) {
  const QByteArray pipe = OfficeIpcPipe(profileUrl);
  RemoveOwnSocket(PipeSocketPath(pipe, true));
  RemoveOwnSocket(PipeSocketPath(pipe, false));
}

bool TPrivateTmp::Prepare(const QString& folder) {
  DeleteTree(folder);
  if (!QDir().mkpath(folder) ||
      !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    return false;
  FFolderText = folder;
  FFolder = QFile::encodeName(QDir(folder).canonicalPath());
  FKeep.clear();
  FKeepLevels.clear();
  const QString root = QovTempRoot();
  const QString real = root.isEmpty() ? QString() : QDir(root).canonicalPath();
  if (real.startsWith(QLatin1String("/tmp/"))) {
    // For /tmp/a/b the loop below stops at index 6 and at the end, 8, and stores "/tmp/a" and
    // "/tmp/a/b": parents first, as the mkdir calls in Enter need them.
    FKeep = QFile::encodeName(real);
    // Each level of its path below /tmp, to be made inside the private folder.
    for (qsizetype at = 5; at <= FKeep.size(); ++at)
      if (at == FKeep.size() || FKeep[at] == '/') FKeepLevels += FKeep.left(at) + '\0';
  }
  // For user 1000 this reads "1000 1000 1": one ID, mapped to itself, so files keep their owner
  // inside the namespace.
  FUidMap =
      QByteArray::number(qulonglong(::getuid())) + ' ' + QByteArray::number(qulonglong(::getuid())) + " 1";
  FGidMap =
      QByteArray::number(qulonglong(::getgid())) + ' ' + QByteArray::number(qulonglong(::getgid())) + " 1";
  return !FFolder.isEmpty();
}

bool TPrivateTmp::Enter() const {
  // Runs on whatever small stack the process starter gives the child: no large buffers here.
  if (FFolder.isEmpty()) return false;
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  if (!WriteWhole("/proc/self/uid_map", FUidMap.constData(), std::size_t(FUidMap.size()))) return false;
  // The kernel lets an unprivileged process write gid_map only after setgroups is denied; the
  // result goes unchecked because the gid_map write that follows fails if this was needed and did
  // not work.
  WriteWhole("/proc/self/setgroups", "deny", 4);
  if (!WriteWhole("/proc/self/gid_map", FGidMap.constData(), std::size_t(FGidMap.size()))) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  // The suite's root is opened before /tmp is covered and bound again afterwards: it holds the
  // profile, the documents and the results LibreOffice works on.
  int keep = -1;
  if (!FKeep.isEmpty()) {
    keep = ::open(FKeep.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (keep < 0) return false;
  }
  if (::mount(FFolder.constData(), "/tmp", nullptr, MS_BIND, nullptr) != 0) return false;
  if (keep >= 0) {
    for (const char* level = FKeepLevels.constData(); level < FKeepLevels.constData() + FKeepLevels.size();
         level += std::strlen(level) + 1)
      if (::mkdir(level, 0700) != 0 && errno != EEXIST) return false;
    // The folder opened above, by its descriptor: its path now leads into the private folder.
    char source[32] = "/proc/self/fd/";
    // Writes the number by hand, lowest digit first, then reversed: descriptor 12 gives "21" in
    // digits and /proc/self/fd/12 in source. The d == 0 test yields one digit for descriptor 0.
    std::size_t at = std::strlen(source);
    char digits[12];
    int d = 0;
    for (int v = keep; v > 0 || d == 0; v /= 10) digits[d++] = char('0' + v % 10);
    while (d > 0) source[at++] = digits[--d];
    source[at] = '\0';
    if (::mount(source, FKeep.constData(), nullptr, MS_BIND, nullptr) != 0) return false;
    ::close(keep);
  }
  // A working folder below the old /tmp would be out of reach now.
  return ::chdir("/") == 0;
}

bool PrivateTmpWorks(QString* why) {
  static std::once_flag once;
  static bool works = false;
  static QString failure;
  std::call_once(once, [] {
    const QString root = QovTempRoot();
    if (root.isEmpty()) {
      failure = QStringLiteral("the private temporary folder cannot be used");
      return;
    }
    TPrivateTmp probe;
    const QString folder = root + QStringLiteral("/office-tmp-probe-%1").arg(::getpid());
    if (!probe.Prepare(folder)) {
      failure = QStringLiteral("the folder %1 cannot be made").arg(folder);
      return;
    }
    const pid_t pid = ::fork();
    // A child does the trial because Enter changes the namespaces of its caller for good, and the
    // kernel refuses a new user namespace to a process with several threads. _exit skips the exit
    // handlers inherited from the parent.
    if (pid == 0) ::_exit(probe.Enter() ? 0 : kNoPrivateTmpExit);
    int status = 0;
    if (pid > 0)
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    DeleteTree(folder);
    works = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!works) failure = QStringLiteral("this machine gives a process no mount namespace of its own");
  });
  if (why) *why = failure;
  return works;
}

QString RefusalToStart() {
  if (UserHasAccountEntry()) return {};
  QString why;
  if (PrivateTmpWorks(&why)) return {};
  return QStringLiteral(
             "LibreOffice 不启动: 用户 %1 没有账户记录 (LibreOffice 会让本机其他用户连上它的管道), "
             "且本机不能给它一个私有的临时文件夹 (%2)")
      .arg(::getuid())
      .arg(why);
}

void LogConversionRefused(const QString& why) {
  AppendToDailyLog(DailyLogProgramFolder(), QString(), QStringLiteral("OfficeConverter"), why);
}

}  // namespace office_pipes
