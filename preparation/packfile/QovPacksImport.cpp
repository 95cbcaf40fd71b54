// The import of a package file into the offline player's work folder. The file may come from
// anyone, so it is taken apart in an order that keeps every decision before the disk is touched:
// the archive is inflated into a file that has no name (it cannot be reached, overwritten or left
// behind), its whole directory is checked, "PacksInfo.txt" is read and parsed, and only then are
// the files that the content names written, each created new inside a folder opened once.
#include "QovPacksImport.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTime>

#include "QovJson.h"
#include "QovPacksZip.h"
#include "TempFolder.h"
#include "UApiIntf_Ruv.h"

namespace qovpacks {

namespace {

using zipread::TFailure;
using zipread::TFault;

// A descriptor closed on every way out.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// What the import may still write: the archive and the extracted files each within MaxBytes, and
// both together within the free space the file system had less its reserve.
struct TBudget {
  qint64 archive = 0, files = 0, disk = 0;

  bool Take(qint64& pool, qint64 n, TFailure& failure) {
    if (n > pool || n > disk) {
      failure.Fault = TFault::TooLarge;
      return false;
    }
    pool -= n;
    disk -= n;
    return true;
  }
};

// How far something may inflate: within the free allowance, or within the ratio to what it was
// stored in. Checked as the bytes come, so a bomb stops at the allowance, not at its end.
struct TRatio {
  qint64 free = 0, ratio = 0;

  bool Allows(qint64 produced, qint64 stored) const {
    return produced <= free || (stored > 0 && produced <= stored * ratio);
  }
};

// The progress figure and the cancel of one import.
class TSteps {
 public:
  explicit TSteps(const TImportControl* control) : control_(control) {}

  bool Cancelled() {
    if (control_ && control_->Cancel && control_->Cancel->load()) cancelled_ = true;
    return cancelled_;
  }
  bool WasCancelled() const { return cancelled_; }
  // done of total within the share of 0..100 that begins at from and spans span.
  void Report(qint64 done, qint64 total, int from, int span) {
    if (!control_ || !control_->Progress) return;
    const int percent = from + int(total > 0 ? qBound<qint64>(0, done, total) * span / total : qint64(span));
    if (percent == shown_) return;
    shown_ = percent;
    control_->Progress(percent);
  }

 private:
  const TImportControl* control_;
  bool cancelled_ = false;
  int shown_ = -1;
};

bool WriteAll(int fd, const char* data, qsizetype n, TFailure& failure) {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, size_t(n));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A full disk or quota is the size the computer can take, exceeded; anything else is a
      // failure of this computer, said in its own words.
      const int code = done < 0 ? errno : ENOSPC;
      failure.Fault = code == ENOSPC || code == EDQUOT || code == EFBIG ? TFault::TooLarge : TFault::Io;
      failure.Detail = QString::fromLocal8Bit(strerror(code));
      return false;
    }
    data += done;
    n -= done;
  }
  return true;
}

// A file with no name in folder, for the inflated archive: it goes away with its descriptor.
// Where the file system cannot make one, a named file is created new and unlinked at once.
int AnonymousFile(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const QByteArray name =
        path + "/.inflating-" + QByteArray::number(quint64(::getpid())) + "-" + QByteArray::number(attempt);
    fd = ::open(name.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) ::unlink(name.constData());
  }
  return fd;
}

// A new import folder under importRoot; an existing folder is never reused, since it may hold the
// package the player is showing.
QString NewImportFolder(const QString& importRoot, const QString& base) {
  QTime t = QTime::currentTime();
  for (int attempt = 0; attempt < 1000; ++attempt, t = t.addMSecs(1)) {
    const QString folder = importRoot + base + QLatin1Char('_') + t.toString(QStringLiteral("hhmmsszzz"));
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) return folder + QLatin1Char('/');
    if (errno != EEXIST) return QString();
  }
  return QString();
}

// The new import folder, made when the first file is to be written into it, so that a package
// refused before that (most damaged ones) never touches "Import/". Opened once, without following
// a link; every file of the import is created relative to it.
class TImportFolder {
 public:
  TImportFolder(const QString& importRoot, const QString& base) : root_(importRoot), base_(base) {}
  TImportFolder(const TImportFolder&) = delete;
  TImportFolder& operator=(const TImportFolder&) = delete;
  ~TImportFolder() { Close(); }

  // The folder's descriptor, made and opened at the first call; -1 when it cannot be made.
  int Open() {
    if (fd_ >= 0 || failed_) return fd_;
    path_ = NewImportFolder(root_, base_);
    if (!path_.isEmpty())
      fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0 || ::mkdirat(fd_, "Temp", 0700) != 0) {
      Remove();
      failed_ = true;
    }
    return fd_;
  }
  // Takes away what was made (nothing when the folder never was).
  void Remove() {
    Close();
    if (!path_.isEmpty()) DeleteTree(path_);
    path_.clear();
  }
  const QString& Path() const { return path_; }  // ending in "/"

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  QString root_, base_, path_;
  int fd_ = -1;
  bool failed_ = false;
};

QString ReasonOf(const TFailure& f, const QString& ioReason = kReasonNotZip) {
  switch (f.Fault) {
    case TFault::NotZlib:
      return kReasonNotZlib;
    case TFault::NotZip:
      return kReasonNotZip;
    case TFault::Unsafe:
      return kReasonUnsafe + f.Detail;
    case TFault::TooLarge:
      return kReasonTooLarge;
    case TFault::Io:
    case TFault::None:
      break;
  }
  // A read or write that failed on this computer: the package could not be taken apart.
  return ioReason;
}

TImportResult Refused(const QString& reason) {
  TImportResult r;
  r.Status = TImportStatus::Refused;
  r.Reason = reason;
  return r;
}

// The names the content lets the import write beside "PacksInfo.txt".
QSet<QString> AcceptedNames(const TPackContent& content) {
  QSet<QString> names;
  for (const rTask& r : content.ResourceList)
    if (IsExportable(r)) names.insert(PackEntryName(r));
  names.remove(kInfoEntry);
  return names;
}

TImportResult Cancelled() {
  TImportResult r;
  r.Status = TImportStatus::Cancelled;
  return r;
}

// The share of the progress figure that inflating the package takes; extracting takes the rest.
constexpr int kInflateShare = 50;

TImportResult FolderFailed() {
  TImportResult r = Refused(kFolderFailed);
  r.Status = TImportStatus::FolderFailed;
  return r;
}

// Unpacks an opened package into the new, empty import folder, made once the package has shown
// an archive with a content description.
TImportResult Unpack(QFile& package, const QString& workFolder, TImportFolder& folder,
                     const TImportLimits& limits, TSteps& steps) {
  TFailure failure;
  TBudget budget;
  const TRatio ratio{limits.RatioFreeBytes, limits.MaxRatio};
  const qint64 packageSize = package.size();
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(workFolder).constData(), &fs) != 0) return Refused(kReasonTooLarge);
  budget.disk = qint64(fs.f_bavail) * qint64(fs.f_frsize) - limits.ReserveBytes;
  budget.archive = budget.files = limits.MaxBytes;
  if (budget.disk <= 0) return Refused(kReasonTooLarge);

  const TFd archiveFd(AnonymousFile(workFolder));
  if (archiveFd.get() < 0) return FolderFailed();
  // A stop asked for, told apart from a refusal afterwards.
  const auto stop = [&]() {
    if (!steps.Cancelled()) return false;
    failure.Fault = TFault::Io;
    return true;
  };
  qint64 inflated = 0;
  const auto toArchive = [&](const char* data, qsizetype n) {
    if (stop()) return false;
    inflated += n;
    if (!ratio.Allows(inflated, packageSize)) {
      failure.Fault = TFault::TooLarge;
      return false;
    }
    steps.Report(package.pos(), packageSize, 0, kInflateShare);
    return budget.Take(budget.archive, n, failure) && WriteAll(archiveFd.get(), data, n, failure);
  };
  if (!zipread::InflateZlib(package, toArchive, failure))
    return steps.WasCancelled() ? Cancelled() : Refused(ReasonOf(failure, kReasonNotZlib));
  QFile archive;
  if (!archive.open(archiveFd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !archive.seek(0))
    return Refused(kReasonNotZip);

  QList<zipread::TEntry> entries;
  if (!zipread::ReadDirectory(archive, limits.MaxEntries, entries, failure))
    return Refused(ReasonOf(failure));
  const auto info = std::find_if(entries.cbegin(), entries.cend(),
                                 [](const zipread::TEntry& e) { return e.Name == kInfoEntry; });
  if (info == entries.cend()) return Refused(kReasonNoInfo);
  if (info->Size > quint64(limits.MaxInfoBytes)) return Refused(kReasonTooLarge);
  const int dir = folder.Open();
  if (dir < 0) return FolderFailed();

  TImportResult result;
  qint64 extracted = 0;
  // What is to be written, for the progress: every entry until the content tells which it uses,
  // then only those, so the figure never goes back.
  const auto sizeOf = [&](const zipread::TEntry& e) {
    return qint64(qMin<quint64>(e.Size, quint64(limits.MaxBytes)));
  };
  qint64 toExtract = 0;
  for (const zipread::TEntry& e : entries) toExtract += sizeOf(e);
  const auto extract = [&](const zipread::TEntry& e, QByteArray* keep) {
    if (stop()) return false;
    const QByteArray name = QFile::encodeName(e.Name);
    // Created new, never through a link: the folder is ours and fresh, but nothing is assumed.
    const TFd out(
        ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) {
      const int code = errno;
      failure.Fault = code == ENOSPC || code == EDQUOT  ? TFault::TooLarge
                      : code == EEXIST || code == ELOOP ? TFault::Unsafe
                                                        : TFault::Io;
      failure.Detail = failure.Fault == TFault::Unsafe ? e.Name : QString::fromLocal8Bit(strerror(code));
      return false;
    }
    qint64 infoLeft = limits.MaxInfoBytes;
    qint64 produced = 0;
    // Bounded by the archive it lies in, which ReadEntryData holds it to.
    const qint64 packed = qint64(e.Packed);
    const auto toFile = [&](const char* data, qsizetype n) {
      if (stop()) return false;
      if (keep) {
        if ((infoLeft -= n) < 0) {
          failure.Fault = TFault::TooLarge;
          return false;
        }
        keep->append(data, n);
      }
      produced += n;
      extracted += n;
      // A stored entry is its own size; a deflated one and the whole archive are held to the
      // ratio, the archive against the package file it came in.
      if ((e.Method != 0 && !ratio.Allows(produced, packed)) || !ratio.Allows(extracted, packageSize)) {
        failure.Fault = TFault::TooLarge;
        return false;
      }
      steps.Report(extracted, toExtract, kInflateShare, 100 - kInflateShare);
      return budget.Take(budget.files, n, failure) && WriteAll(out.get(), data, n, failure);
    };
    if (!zipread::ReadEntryData(archive, e, toFile, failure)) return false;
    result.Extracted << e.Name;
    return true;
  };

  QByteArray infoBytes;
  if (!extract(*info, &infoBytes)) return steps.WasCancelled() ? Cancelled() : Refused(ReasonOf(failure));
  result.InfoText = PacksInfoText(infoBytes);
  infoBytes = QByteArray();
  QString why;
  switch (CheckTaskContent(result.InfoText, result.Content, &why)) {
    case TContentCheck::Ok:
      break;
    case TContentCheck::Refused: {
      // The content is readable and says itself why it cannot be shown: its words, not ours.
      TImportResult r;
      r.Status = TImportStatus::ContentRefused;
      r.Reason = why;
      return r;
    }
    case TContentCheck::Unreadable:
      return Refused(kReasonBadInfo);
  }
  if (result.Content.TaskList.isEmpty()) return Refused(kReasonBadInfo);

  const QSet<QString> accepted = AcceptedNames(result.Content);
  toExtract = sizeOf(*info);
  for (const zipread::TEntry& e : entries)
    if (e.Name != kInfoEntry && accepted.contains(e.Name)) toExtract += sizeOf(e);
  for (const zipread::TEntry& e : entries) {
    if (e.Name == kInfoEntry) continue;
    if (!accepted.contains(e.Name)) {
      result.Skipped << e.Name;
      continue;
    }
    if (!extract(e, nullptr)) return steps.WasCancelled() ? Cancelled() : Refused(ReasonOf(failure));
  }
  if (stop()) return Cancelled();
  steps.Report(1, 1, 0, 100);
  result.Status = TImportStatus::Ok;
  return result;
}

}  // namespace

TImportResult ImportPackFile(const QString& packFile, const QString& workFolder, const TImportLimits& limits,
                             const TImportControl* control) {
  TSteps steps(control);
  TImportResult result;
  const QString base = QFileInfo(packFile).completeBaseName();
  if (base.size() > kMaxPackNameLength) {
    result.Status = TImportStatus::NameTooLong;
    result.Reason = kNameTooLong;
    return result;
  }
  result.Status = TImportStatus::FolderFailed;
  result.Reason = kFolderFailed;
  const QString work = workFolder.endsWith(QLatin1Char('/')) ? workFolder : workFolder + QLatin1Char('/');
  const QString importRoot = work + QStringLiteral("Import/");
  if (!QDir().mkpath(importRoot)) return result;
  // Only a regular file is read: a named pipe or a device would hang the player or never end.
  const int packageFd = ::open(QFile::encodeName(packFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  QFile package;
  if (packageFd < 0 || ::fstat(packageFd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(packageFd, F_SETFL, ::fcntl(packageFd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      !package.open(packageFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (packageFd >= 0) ::close(packageFd);
    return Refused(kReasonNotZlib);
  }
  TImportFolder folder(importRoot, base);
  result = Unpack(package, work, folder, limits, steps);
  if (result.Status != TImportStatus::Ok) {
    folder.Remove();
    return result;
  }
  result.Folder = folder.Path();
  return result;
}

TContentCheck CheckTaskContent(const QString& content, TPackContent& out, QString* error) {
  out = TPackContent();
  const auto refuse = [&](TContentCheck check, const QString& text) {
    if (error) *error = text;
    return check;
  };
  if (content.isEmpty()) return refuse(TContentCheck::Unreadable, kReasonBadInfo);
  qjson::Json reply;
  if (!qjson::ParseObject(content, reply)) return refuse(TContentCheck::Unreadable, kReasonBadInfo);
  // The envelope: an "ErrorCode" that is not empty is a failure told by "Message"; otherwise
  // "Result", where the reply has one, is the outcome.
  if (!qjson::Text(reply, "ErrorCode").isEmpty())
    return refuse(TContentCheck::Refused, qjson::Text(reply, "Message"));
  if (qjson::Has(reply, "Result") && !qjson::Bool(reply, "Result"))
    return refuse(TContentCheck::Refused, qjson::Text(reply, "Message"));
  rTaskInfo info;
  UApiIntf_Ruv::ReadTaskContent(reply, info);
  out.TaskList = std::move(info.TaskList);
  out.PreparingList = std::move(info.PreparingList);
  out.ResourceList = std::move(info.ResourceList);
  out.ReferencesList = std::move(info.ReferencesList);
  return TContentCheck::Ok;
}

bool ParseTaskContent(const QString& content, TPackContent& out, QString* error) {
  QString why;
  const bool ok = CheckTaskContent(content, out, &why) == TContentCheck::Ok;
  if (!ok && error) *error = why.isEmpty() ? kReasonBadInfo : why;
  return ok;
}

}  // namespace qovpacks
