#include "VardelMain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "AnsiCodec.h"
#include "QovHandOver.h"
#include "QovHttp.h"
#include "QovJson.h"
#include "QuorinCryptUit.h"
#include "TempFolder.h"
#include "VardelSystem.h"
#include "uStartupParam.h"

namespace vardel {
namespace {

constexpr int kServiceTimeoutMs = 5000;
constexpr int kDownloadTimeoutMs = 10000;

// A descriptor closed on every way out.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  TFd(TFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

QString Errno(int code = errno) {
  return QString::fromLocal8Bit(strerror(code));
}

// The folder itself, never a link in its place: "TmpFiles" is where the downloads are written.
int OpenOwnFolder(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Where an open folder really is.
QString FolderOf(int fd) {
  char target[4096];
  const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target,
                               sizeof(target) - 1);
  return n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString();
}

// The MD5 of the whole file behind fd, 32 upper-case hexadecimal digits; "" when it cannot be read.
QString HashFd(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return QString();
  QCryptographicHash hash(QCryptographicHash::Md5);
  QByteArray block(1 << 16, Qt::Uninitialized);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), size_t(block.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return QString();
    if (n == 0) break;
    hash.addData(QByteArrayView(block.constData(), n));
  }
  return QString::fromLatin1(hash.result().toHex().toUpper());
}

bool IsElfFd(int fd) {
  char head[4];
  return ::pread(fd, head, 4, 0) == 4 && memcmp(head,
                                                "\x7f"
                                                "ELF",
                                                4) == 0;
}

// Creates name in dir new: whatever stands there (a planted link, a copy of an earlier run) is
// removed first, and the create neither follows a link nor takes an existing file. -1 with the
// reason otherwise.
int CreateNew(int dir, const QByteArray& name, QString& error) {
  if (::unlinkat(dir, name.constData(), 0) != 0 && errno != ENOENT) {
    error = QStringLiteral("cannot remove the old %1: %2").arg(QFile::decodeName(name), Errno());
    return -1;
  }
  const int fd = ::openat(dir, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) error = QStringLiteral("cannot create %1: %2").arg(QFile::decodeName(name), Errno());
  return fd;
}

bool SyncFd(int fd) {
  return ::fsync(fd) == 0;
}

// Puts the complete, checked file (open as source, named sourceName in sourceDir) over name in
// targetDir in one step, so the target is always either the old file or the new one; a link at
// the target is replaced, never followed. A replaced file keeps its mode; a new ELF file gets 0755,
// anything else 0644. Across file systems the copy goes to a hidden name beside the target first.
bool PlaceFile(int sourceDir, const QByteArray& sourceName, int source, int targetDir, const QByteArray& name,
               QString& error) {
  struct stat old {};
  mode_t mode = IsElfFd(source) ? 0755 : 0644;
  if (::fstatat(targetDir, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
    mode = old.st_mode & 07777;
  ::fchmod(source, mode);
  if (::renameat(sourceDir, sourceName.constData(), targetDir, name.constData()) == 0) return true;
  if (errno != EXDEV) {
    error = Errno();
    return false;
  }
  const QByteArray temp = "." + name + ".qovnew";
  const TFd copy(CreateNew(targetDir, temp, error));
  if (copy.get() < 0) return false;
  bool ok = ::lseek(source, 0, SEEK_SET) == 0;
  QByteArray block(1 << 16, Qt::Uninitialized);
  while (ok) {
    const ssize_t n = ::read(source, block.data(), size_t(block.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(copy.get(), block.constData() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
  }
  ok = ok && ::fchmod(copy.get(), mode) == 0 && SyncFd(copy.get()) &&
       ::renameat(targetDir, temp.constData(), targetDir, name.constData()) == 0;
  if (!ok) {
    error = QStringLiteral("cannot copy into the target folder: %1").arg(Errno());
    ::unlinkat(targetDir, temp.constData(), 0);
    return false;
  }
  ::unlinkat(sourceDir, sourceName.constData(), 0);
  return true;
}

}  // namespace

TLauncher::TLauncher(TLauncherUi& ui, const QString& programFolder, const QString& selfPath)
    : ui_(ui), programFolder_(programFolder), selfPath_(selfPath), alive_(std::make_shared<bool>(true)) {
  places_.ProgramFolder = programFolder_;
  places_.CommonFolder = CommonFolder();
  places_.TempFolder = QovTempRoot();
  if (!places_.TempFolder.isEmpty() && !places_.TempFolder.endsWith(QLatin1Char('/')))
    places_.TempFolder += QLatin1Char('/');
}

TLauncher::~TLauncher() {
  *alive_ = false;
}

void TLauncher::Log(const QString& tag, const QString& text) {
  WriteLog(programFolder_, tag, text);
}

void TLauncher::Box(TBox kind, const QString& text, const QString& caption) {
  ui_.ShowBox(kind, text, caption);
}

bool TLauncher::IsSelf(const UpgradeFileInfo& e) const {
  // Only an entry whose target is the running launcher is the launcher's own copy; a file of that
  // name elsewhere is installed like any other.
  const QFileInfo self(selfPath_);
  const QString folder = ResolveFolder(self.absolutePath());
  return !folder.isEmpty() && ResolvedTarget(e) == folder + self.fileName();
}

QString TLauncher::TmpFilesFolder() const {
  return programFolder_ + QStringLiteral("TmpFiles");
}

int TLauncher::Run(const QStringList& arguments) {
  InstallXPFonts();
  upgradeOk_ = true;
  // Only tells other programs that a launcher runs; being held elsewhere never stops a start.
  platformGuard_ = std::make_unique<TNamedGuard>(kPlatformMainGuard);
  platformGuard_->TryAcquire();
  LoadOptions();
  if (options_->i_MyMutex.isEmpty()) {
    Box(TBox::Warning, text::kNoMutex, text::kCaptionWarning);
    return 0;
  }
  myGuard_ = std::make_unique<TNamedGuard>(options_->i_MyMutex);
  if (options_->i_StartMainApp.isEmpty()) {
    Box(TBox::Warning, text::kNoMainApp, text::kCaptionWarning);
    return 0;
  }
  if (options_->i_AppCode.isEmpty() || options_->I_AppPwd.isEmpty()) {
    Box(TBox::Warning, text::kNoAppCode, text::kCaptionWarning);
    return 0;
  }
  QString error;
  if (!LoadKeys(error)) {
    Box(TBox::Error, error, text::kCaptionInfo);
    return 1;
  }
  appPwd_ = DecryptStr(options_->I_AppPwd, keys_.DefaultKey);
  DeleteOverdueLogs(programFolder_, options_->I_LogPastDueDays);
  if (!myGuard_->TryAcquire()) {
    Box(TBox::Plain, options_->I_AppTitle + text::kRunning, options_->I_AppTitle);
    return 0;
  }
  QCoreApplication::setApplicationName(options_->I_AppTitle);
  ui_.ShowStartWindow(programFolder_, options_->I_AppTitle);
  if (IsProcessRunning(options_->i_StartMainApp)) {
    // The main program may be showing its login window, which stays on top of every window: a box
    // that belonged to the start window would lie under it with the keyboard. The start window
    // goes first, so that the box stands alone and, like the main program's box of a second
    // start, over that window.
    ui_.CloseStartWindow();
    Box(TBox::Information, text::kMainRunning, text::kCaptionInfo);
    return 0;
  }
  EnsureFolder(programFolder_ + QStringLiteral("TmpFiles"));
  EnsureFolder(programFolder_ + QStringLiteral("Data"));
  EnsureFolder(places_.CommonFolder);
  upgradeList_.clear();

  bool upgrade = false;
  QByteArray reply;
  if (arguments.isEmpty()) {
    ui_.SetStage(text::kStageNetwork);
    ApiIndex = FileIndex = -1;
    ApiDone = FileDone = false;
    SelectApiServer();
    SelectFileServer();
    // Both selections call back on this thread; the loop ends when both are done, taking no user
    // input meanwhile.
    if (!ApiDone || !FileDone) {
      QEventLoop loop;
      selectionLoop_ = &loop;
      loop.exec(QEventLoop::ExcludeUserInputEvents);
      selectionLoop_ = nullptr;
    }
    if (ApiIndex < 0 && FileIndex < 0) {
      Box(TBox::Error, text::kNoBoth, text::kCaptionError);
    } else if (ApiIndex < 0) {
      Box(TBox::Error, text::kNoApi, text::kCaptionError);
    } else if (FileIndex < 0) {
      Box(TBox::Error, text::kNoFile, text::kCaptionError);
    } else {
      ui_.SetStage(text::kStageUpgrade);
      reply = ApiResultInfo.toUtf8();
      upgrade = true;
    }
  } else {
    ui_.SetStage(text::kStageUpgrade);
    upgrade = ParseStartupParam(arguments.first());
  }
  if (upgrade) {
    // The priority raise around the dialog is left out: an ordinary process could not lower its
    // nice value back.
    if (BuildUpgradeList(reply) && !upgradeList_.isEmpty()) ui_.ShowUpdateDialog(*this);
    if (upgradeOk_) RunMainProgram(!arguments.isEmpty(), arguments);
  }
  options_->SaveConfig();
  ui_.CloseStartWindow();
  return 0;
}

void TLauncher::LoadOptions() {
  options_ = std::make_unique<TIniOptions>(programFolder_);
  ReadPlatformConfig(programFolder_);
}

bool TLauncher::LoadKeys(QString& error) {
  if (!LoadKeyFile(programFolder_ + QStringLiteral("Qov_Keys.ini"), keys_, error)) return false;
  SetQovKeys(keys_);
  return true;
}

// ---- server selection ----

void TLauncher::CheckSelectionDone() {
  if (ApiDone && FileDone && selectionLoop_) selectionLoop_->quit();
}

bool TLauncher::StartApiPass() {
  qjson::Json body = qjson::Json::object();
  QString name = options_->i_AppCode;
  name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
  body["ApplyName"] = qjson::Str(name);
  body["ApplyPasswd"] = qjson::Str(appPwd_);
  QString error;
  std::weak_ptr<bool> alive = alive_;
  const bool started =
      GetApiServerInfo(apiList_, kUserPortalBase, kQueryAction, qjson::DumpText(body), options_->iTimeout_Api,
                       options_->iGetFastest_Api, error, [this, alive](int index, const lSvrInfo& servers) {
                         if (auto a = alive.lock(); a && *a) ApiServerSelected(index, servers);
                       });
  if (!started) Box(TBox::Error, text::kApiTestFailed + error, text::kCaptionError);
  return started;
}

bool TLauncher::StartFilePass() {
  QString error;
  std::weak_ptr<bool> alive = alive_;
  const bool started = GetFileServerInfo(fileList_, options_->iTimeout_File, options_->iGetFastest_File,
                                         error, [this, alive](int index, const lSvrInfo& servers) {
                                           if (auto a = alive.lock(); a && *a)
                                             FileServerSelected(index, servers);
                                         });
  if (!started) Box(TBox::Error, text::kFileTestFailed + error, text::kCaptionError);
  return started;
}

void TLauncher::SelectApiServer() {
  const QString path = places_.CommonFolder + QStringLiteral("ApiServerList.txt");
  if (!QFileInfo(path).isFile() || !ReadServerListFile(path, apiList_)) {
    Box(TBox::Error, text::kNoApiList + path, text::kCaptionError);
    ApiDone = true;
    return;
  }
  ApiTryCount = 1;
  if (!StartApiPass()) ApiDone = true;
}

void TLauncher::ApiServerSelected(int index, const lSvrInfo& servers) {
  if (ApiDone) return;
  if (index < 0) {
    // A repeat pass keeps the selection open: the passes are counted as the setting means.
    if (ApiTryCount < options_->iMaxTryCount_Api) {
      ++ApiTryCount;
      if (StartApiPass()) return;
    }
  } else if (index < servers.size()) {
    ApiIndex = index;
    ApiHost = servers[index].Address;
    ApiPort = servers[index].Port;
    ApiResultInfo = servers[index].ResultInfo;
    BuildBases();
  }
  apiList_.clear();
  ApiDone = true;
  CheckSelectionDone();
}

void TLauncher::SelectFileServer() {
  const QString path = places_.CommonFolder + QStringLiteral("FileServerList.txt");
  if (!QFileInfo(path).isFile() || !ReadServerListFile(path, fileList_)) {
    Box(TBox::Error, text::kNoFileList + path, text::kCaptionError);
    FileDone = true;
    return;
  }
  FileTryCount = 1;
  if (!StartFilePass()) FileDone = true;
}

void TLauncher::FileServerSelected(int index, const lSvrInfo& servers) {
  if (FileDone) return;
  if (index < 0) {
    if (FileTryCount < options_->iMaxTryCount_File) {
      ++FileTryCount;
      if (StartFilePass()) return;
    }
  } else if (index < servers.size()) {
    FileIndex = index;
    FileHost = servers[index].Address;
    FilePort = servers[index].Port;
  }
  fileList_.clear();
  FileDone = true;
  CheckSelectionDone();
}

void TLauncher::BuildBases() {
  options_->iUserBaseUrl = uStartupParam::NormalisePath(options_->iUserBaseUrl);
  options_->iDownFileUrl = uStartupParam::NormalisePath(options_->iDownFileUrl);
  const QString prefix = ApiPort.trimmed().isEmpty() ? ApiHost : ApiHost + QLatin1Char(':') + ApiPort;
  UpgradeBaseUrl = prefix + options_->iUserBaseUrl;
  FileBaseUrl = prefix + options_->iDownFileUrl;
}

bool TLauncher::ParseStartupParam(const QString& param) {
  using namespace uStartupParam;
  if (param.trimmed().isEmpty()) {
    Box(TBox::Error, kBlankMessage, text::kCaptionError);
    return false;
  }
  const QStringList f = SplitFields(DecryptStr(param.trimmed(), keys_.StartupKey));
  // The main program refuses a user ID that is no number as malformed and a file-server port that
  // is no port as a bad server; the launcher refuses the same parameters with the same words.
  bool idOk = true;
  if (f.size() >= kFieldCount && !f[3].trimmed().isEmpty()) f[3].trimmed().toLongLong(&idOk);
  if (f.size() < kFieldCount || !idOk) {
    Box(TBox::Error, kMalformedMessage, text::kCaptionError);
    return false;
  }
  ApiHost = f[7];
  ApiPort = f[8];
  FileHost = f[9];
  FilePort = f[10];
  bool portOk = false;
  const int port = FilePort.trimmed().toInt(&portOk);
  if (ApiHost.trimmed().isEmpty() || FileHost.trimmed().isEmpty() || FilePort.trimmed().isEmpty() ||
      !portOk || port <= 0 || port > 65535) {
    Box(TBox::Error, kServerMessage, text::kCaptionError);
    return false;
  }
  BuildBases();
  return true;
}

// ---- the upgrade service ----

QByteArray TLauncher::Send(const QString& action, const QByteArray& body, const QString& tag) {
  qovhttp::TRequest request;
  request.url = UpgradeBaseUrl + action;
  request.body = body;
  request.contentType = QByteArrayLiteral("application/json");
  request.readTimeoutMs = kServiceTimeoutMs;
  request.followRedirects = true;
  const qovhttp::TResponse response = qovhttp::Post(request);
  if (!response.ok) {
    upgradeOk_ = false;
    Log(tag, response.error);
    Box(TBox::Error, text::kTimeout, options_->I_AppTitle);
    return QByteArray();
  }
  return response.body;
}

QByteArray TLauncher::QueryAppUpgradeInfo() {
  qjson::Json body = qjson::Json::object();
  QString name = options_->i_AppCode;
  name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
  body["ApplyName"] = qjson::Str(name);
  body["ApplyPasswd"] = qjson::Str(appPwd_);
  return Send(kQueryAction, Ansi::FromUnicode(qjson::DumpText(body)), QStringLiteral("Send"));
}

bool TLauncher::GetDownloadFilePath(qint64 fileID, QString& path) {
  qjson::Json body = qjson::Json::object();
  body["FileID"] = fileID;
  const QByteArray reply =
      Send(kDownloadAction, Ansi::FromUnicode(qjson::DumpText(body)), QStringLiteral("DownloadUpgradeFile"));
  if (reply.trimmed().isEmpty()) return false;
  QString reason;
  if (!CheckResponseText(reply, reason)) {
    Log(QStringLiteral("DownloadUpgradeFile"), reason);
    return false;
  }
  qjson::Json obj;
  qjson::ParseObject(reply, obj);
  path = qjson::Text(obj, "FilePath");
  return !path.isEmpty();
}

bool TLauncher::BuildUpgradeList(const QByteArray& given) {
  QByteArray reply = given;
  if (reply.trimmed().isEmpty()) reply = QueryAppUpgradeInfo();
  if (reply.trimmed().isEmpty()) return false;
  TUpgradeFileInfo published;
  QString reason;
  QStringList skipped;
  if (!ParseUpgradeReply(reply, places_, published, reason, &skipped)) {
    Log(QStringLiteral("Send"), reason);
    return false;
  }
  // An entry that cannot be placed costs only itself; the rest of the list is installed.
  for (const QString& why : skipped)
    Log(QStringLiteral("BuildUpgradeList"), QStringLiteral("skipped ") + why);
  for (const UpgradeFileInfo& e : published) {
    const QString local = ResolvedTarget(e);
    QString version = QStringLiteral("0");
    QString md5;
    if (QFileInfo(local).isFile()) {
      version = NormaliseVersion(GetFileVersionText(local));
      if (version.isEmpty()) version = QStringLiteral("0");
      md5 = GetFileMD5(local).toUpper();
    }
    if (!NeedsUpdate(e.Version, e.MD5, version, md5)) continue;
    // An entry under a front's name may carry the program itself, which is installed as the image
    // beside the front: current when the image is.
    if (NamesProgramFront(e)) {
      const QString image = local + QLatin1String(kProgramImageSuffix);
      if (QFileInfo(image).isFile()) {
        QString imageVersion = NormaliseVersion(GetFileVersionText(image));
        if (imageVersion.isEmpty()) imageVersion = QStringLiteral("0");
        if (!NeedsUpdate(e.Version, e.MD5, imageVersion, GetFileMD5(image).toUpper())) continue;
      }
    }
    upgradeList_.append(e);
  }
  return true;
}

// ---- download and replacement ----

qint64 TLauncher::GetUrlFileSize(const QString& url) {
  qovhttp::TRequest request;
  request.url = url;
  request.readTimeoutMs = kDownloadTimeoutMs;
  request.followRedirects = true;
  qint64 length = -1;
  const qovhttp::TResponse response = qovhttp::Head(request, length);
  if (!response.ok) {
    upgradeOk_ = false;
    Log(QStringLiteral("GetUrlFileSize"), response.error);
    Box(TBox::Error, text::kTimeout, options_->I_AppTitle);
    return -1;
  }
  return length;
}

void TLauncher::DoUpdateKooDemon(TUpdateView& view) {
  view.SetAllProgress(0);
  const int n = int(upgradeList_.size());
  const QString title = options_->I_AppTitle;
  int downloaded = 0;
  verified_.clear();
  selfIndex_ = -1;
  const TFd tmp(OpenOwnFolder(TmpFilesFolder()));
  for (int i = 0; i < n; ++i) {
    const UpgradeFileInfo& e = upgradeList_[i];
    const QString head = QStringLiteral("正在更新《") + title + QStringLiteral("》…");
    view.SetMessage(head);
    view.SetMessage(head + QStringLiteral("   下载文件：") + e.FileName);
    // Each entry has a pending file of its own, made new: two entries of one name never share one.
    const QByteArray pending = QFile::encodeName(PendingFileName(i, e));
    QString failure;
    QFile out;
    if (tmp.get() < 0) {
      failure = QStringLiteral("%1 is not a folder of its own: %2").arg(TmpFilesFolder(), Errno());
    } else {
      const int fd = CreateNew(tmp.get(), pending, failure);
      if (fd >= 0 && !out.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failure = QStringLiteral("cannot open %1").arg(QFile::decodeName(pending));
      }
    }
    QString path;
    if (failure.isEmpty() && !GetDownloadFilePath(e.FileID, path))
      failure = QStringLiteral("no download path for file %1").arg(e.FileID);
    if (failure.isEmpty()) {
      const QString url = FileBaseUrl + path;
      const qint64 announced = GetUrlFileSize(url);
      const qint64 expected = announced < 1 ? kAssumedFileSize : announced;
      view.SetFileProgress(0);
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      qovhttp::TRequest request;
      request.url = url;
      request.readTimeoutMs = kDownloadTimeoutMs;
      request.followRedirects = true;
      int shown = 0;
      const qovhttp::TResponse response = qovhttp::GetToFile(
          request, out, announced >= 1 ? announced : kMaxUnannouncedSize, [&](qint64 received) {
            const int percent = int(qMin<qint64>(100, received * 100 / expected));
            if (percent != shown) {
              shown = percent;
              view.SetFileProgress(percent);
            }
          });
      if (!response.ok) failure = response.error;
      if (failure.isEmpty() && (!out.flush() || !SyncFd(out.handle())))
        failure = QStringLiteral("cannot write %1").arg(QFile::decodeName(pending));
      view.SetFileProgress(100);
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      if (failure.isEmpty()) {
        const QString md5 = HashFd(out.handle());
        if (md5.compare(e.MD5, Qt::CaseInsensitive) != 0)
          failure = QStringLiteral("MD5 %1 of %2 does not match %3").arg(md5, e.FileName, e.MD5);
      }
    }
    out.close();
    if (!failure.isEmpty()) {
      upgradeOk_ = false;
      // The partial copy of the failed file is of no use, nor is a new launcher that will not be
      // installed; the other complete ones stay.
      if (tmp.get() >= 0) {
        ::unlinkat(tmp.get(), pending.constData(), 0);
        if (selfIndex_ >= 0)
          ::unlinkat(tmp.get(), QFile::encodeName(PendingFileName(selfIndex_, upgradeList_[selfIndex_])), 0);
      }
      Log(QStringLiteral("DoUpdateKooDemon"), failure);
      Box(TBox::Error, e.FileName + text::kDownloadFailed, title);
      verified_.clear();
      selfIndex_ = -1;
      return;
    }
    verified_.insert(i);
    // A file published under a front's name that is no front goes beside it, as its image: the
    // front keeps taking the start-up parameter off the command line.
    {
      QFile downloaded;
      const TFd fd(::openat(tmp.get(), pending.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      if (fd.get() >= 0 && downloaded.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        upgradeList_[i].InstallName = InstallNameFor(upgradeList_[i], downloaded);
    }
    if (IsSelf(upgradeList_[i])) selfIndex_ = i;
    ++downloaded;
    view.SetAllProgress((i * 90 + 90) / n);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // The folders as they were checked, links followed: a link planted since cannot redirect them.
  for (const UpgradeFileInfo& e : upgradeList_) ForceDirs(e.TargetFolder);
  if (upgradeOk_ && downloaded == n) ReplaceUpgradedFiles();
  view.SetAllProgress(100);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TLauncher::OpenTargetFolder(const UpgradeFileInfo& e, QString& error) const {
  TFd dir(::open(QFile::encodeName(e.TargetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    error = QStringLiteral("%1: %2 is not writable (%3)").arg(e.FileName, e.TargetFolder, Errno());
    return -1;
  }
  // Checked again on the folder as it is now open: whatever its path became meanwhile, the file goes
  // into this folder, and this folder must still lie where the entry's placeholder points.
  const QString real = FolderOf(dir.get());
  const QStringList roots = AllowedRoots(GetPathKind(e.FileRelativePath), places_);
  if (real.isEmpty() ||
      !std::any_of(roots.cbegin(), roots.cend(), [&](const QString& r) { return IsInsideFolder(real, r); })) {
    error = QStringLiteral("%1: %2 now lies outside its folder").arg(e.FileName, real);
    return -1;
  }
  struct stat st {};
  if (::faccessat(dir.get(), ".", W_OK | X_OK, 0) != 0 ||
      (::fstatat(dir.get(), QFile::encodeName(InstalledName(e)).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
       S_ISDIR(st.st_mode))) {
    error = QStringLiteral("%1: %2 is not writable").arg(e.FileName, e.TargetFolder);
    return -1;
  }
  return dir.release();
}

bool TLauncher::InstallVerified(int tmp, int index, int targetDir, QString& error) {
  const UpgradeFileInfo& e = upgradeList_[index];
  const QByteArray pending = QFile::encodeName(PendingFileName(index, e));
  const TFd source(::openat(tmp, pending.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (source.get() < 0) {
    error = QStringLiteral("%1: its download is gone (%2)").arg(e.FileName, Errno());
    return false;
  }
  // The bytes that go in are the bytes that were checked: the digest is taken once more right
  // before the rename.
  const QString md5 = HashFd(source.get());
  if (md5.compare(e.MD5, Qt::CaseInsensitive) != 0) {
    error = QStringLiteral("%1: its download changed since it was checked (MD5 %2, not %3)")
                .arg(e.FileName, md5, e.MD5);
    ::unlinkat(tmp, pending.constData(), 0);
    return false;
  }
  if (!PlaceFile(tmp, pending, source.get(), targetDir, QFile::encodeName(InstalledName(e)), error)) {
    error = QStringLiteral("%1: %2").arg(e.FileName, error);
    return false;
  }
  return true;
}

void TLauncher::ReplaceUpgradedFiles() {
  const TFd tmp(OpenOwnFolder(TmpFilesFolder()));
  if (tmp.get() < 0) {
    Log(QStringLiteral("ReplaceUpgradedFiles"), QStringLiteral("%1: %2").arg(TmpFilesFolder(), Errno()));
    return;
  }
  struct TMove {
    int index;
    TFd dir;
  };
  std::vector<TMove> moves;
  // All or nothing: a folder that cannot take its file stops the whole replacement before the
  // first rename, and the main program starts on the old installation.
  for (int i = 0; i < upgradeList_.size(); ++i) {
    // The launcher's own copy waits for RunMainProgram, which puts it over the running file.
    if (i == selfIndex_ || !verified_.contains(i)) continue;
    QString error;
    TFd dir(OpenTargetFolder(upgradeList_[i], error));
    if (dir.get() < 0) {
      Log(QStringLiteral("ReplaceUpgradedFiles"), error);
      return;
    }
    moves.push_back({i, std::move(dir)});
  }
  for (const TMove& m : moves) {
    QString error;
    if (!InstallVerified(tmp.get(), m.index, m.dir.get(), error))
      Log(QStringLiteral("ReplaceUpgradedFiles"), error);
  }
}

bool TLauncher::InstallSelf() {
  if (selfIndex_ < 0 || !verified_.contains(selfIndex_)) return false;
  const TFd tmp(OpenOwnFolder(TmpFilesFolder()));
  QString error;
  const TFd dir(tmp.get() < 0 ? -1 : OpenTargetFolder(upgradeList_[selfIndex_], error));
  // The running process keeps its old file; the next start runs the new one.
  if (dir.get() < 0 || !InstallVerified(tmp.get(), selfIndex_, dir.get(), error)) {
    Log(QStringLiteral("RunMainProgram"),
        error.isEmpty() ? TmpFilesFolder() + QLatin1String(": ") + Errno() : error);
    return false;
  }
  return true;
}

void TLauncher::RunMainProgram(bool withArguments, const QStringList& arguments) {
  ui_.SetStage(text::kStageMain);
  QString param;
  if (!withArguments) {
    if (ApiHost.trimmed().isEmpty()) {
      Box(TBox::Error, text::kApiUnavailable, text::kCaptionError);
      return;
    }
    if (FileHost.trimmed().isEmpty() || FilePort.trimmed().isEmpty()) {
      Box(TBox::Error, text::kFileUnavailable, text::kCaptionError);
      return;
    }
    QStringList fields(7, QStringLiteral(" "));
    fields << ApiHost << ApiPort << FileHost << FilePort;
    param = uStartupParam::MakeStartupParam(fields, keys_.StartupKey);
  } else {
    // The portal's parameter as given. The main program reads its first argument only, so the
    // first is what it gets.
    param = arguments.first();
  }
  InstallSelf();
  // The parameter goes down in the environment, which only this user can read, and not on the
  // command line, which every local user can.
  QProcess main;
  main.setProgram(programFolder_ + options_->i_StartMainApp);
  main.setArguments({});
  main.setWorkingDirectory(programFolder_);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(uStartupParam::kHandedParamVariable), param);
  main.setProcessEnvironment(env);
  main.startDetached();
  ui_.CloseStartWindow();
}

}  // namespace vardel
