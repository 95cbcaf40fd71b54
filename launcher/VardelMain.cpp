#include "VardelMain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>

#include "AnsiCodec.h"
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

bool IsElf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray(
                                                         "\x7f"
                                                         "ELF");
}

bool SyncFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool FolderWritable(const QString& folder) {
  return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Puts the complete, checked file over target in one step, so the target is always either the old
// file or the new one. A replaced file keeps its mode; a new ELF file gets 0755, anything else
// 0644. Across file systems the copy goes to a temporary name beside the target first.
bool PlaceFile(const QString& source, const QString& target, QString& error) {
  const QByteArray src = QFile::encodeName(source);
  const QByteArray dst = QFile::encodeName(target);
  struct stat old {};
  mode_t mode = IsElf(source) ? 0755 : 0644;
  if (::stat(dst.constData(), &old) == 0) mode = old.st_mode & 07777;
  ::chmod(src.constData(), mode);
  if (::rename(src.constData(), dst.constData()) == 0) return true;
  if (errno != EXDEV) {
    error = QString::fromLocal8Bit(strerror(errno));
    return false;
  }
  const QString temp = QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                       QFileInfo(target).fileName() + QStringLiteral(".qovnew");
  QFile::remove(temp);
  if (!QFile::copy(source, temp) || !SyncFile(temp)) {
    QFile::remove(temp);
    error = QStringLiteral("cannot copy into the target folder");
    return false;
  }
  ::chmod(QFile::encodeName(temp).constData(), mode);
  if (::rename(QFile::encodeName(temp).constData(), dst.constData()) != 0) {
    error = QString::fromLocal8Bit(strerror(errno));
    QFile::remove(temp);
    return false;
  }
  QFile::remove(source);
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

QString TLauncher::SelfName() const {
  return QFileInfo(selfPath_).fileName();
}

bool TLauncher::IsSelf(const UpgradeFileInfo& e) const {
  // Only an entry whose target is the running launcher is the launcher's own copy; a file of that
  // name elsewhere is installed like any other.
  return e.FileName.compare(SelfName(), Qt::CaseInsensitive) == 0 &&
         QFileInfo(TargetPath(e, places_)).absoluteFilePath() == QFileInfo(selfPath_).absoluteFilePath();
}

QString TLauncher::PendingPath(const QString& fileName) const {
  return programFolder_ + QStringLiteral("TmpFiles/") + fileName + QStringLiteral(".Upd");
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
    Box(TBox::Information, text::kMainRunning, text::kCaptionInfo);
    ui_.CloseStartWindow();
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
  if (!ParseUpgradeReply(reply, places_, published, reason)) {
    Log(QStringLiteral("Send"), reason);
    return false;
  }
  for (const UpgradeFileInfo& e : published) {
    const QString local = TargetPath(e, places_);
    QString version = QStringLiteral("0");
    QString md5;
    if (QFileInfo(local).isFile()) {
      version = NormaliseVersion(GetFileVersionText(local));
      if (version.isEmpty()) version = QStringLiteral("0");
      md5 = GetFileMD5(local).toUpper();
    }
    if (NeedsUpdate(e.Version, e.MD5, version, md5)) upgradeList_.append(e);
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
  checked_.clear();
  selfChecked_ = false;
  for (int i = 0; i < n; ++i) {
    const UpgradeFileInfo& e = upgradeList_[i];
    const QString head = QStringLiteral("正在更新《") + title + QStringLiteral("》…");
    view.SetMessage(head);
    view.SetMessage(head + QStringLiteral("   下载文件：") + e.FileName);
    const QString pending = PendingPath(e.FileName);
    QString failure;
    QFile out(pending);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      failure = QStringLiteral("cannot create %1: %2").arg(pending, out.errorString());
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
      if (failure.isEmpty() && (!out.flush() || ::fsync(out.handle()) != 0))
        failure = QStringLiteral("cannot write %1").arg(pending);
      out.close();
      view.SetFileProgress(100);
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      if (failure.isEmpty()) {
        const QString md5 = GetFileMD5(pending);
        if (md5.compare(e.MD5, Qt::CaseInsensitive) != 0)
          failure = QStringLiteral("MD5 %1 of %2 does not match %3").arg(md5, e.FileName, e.MD5);
      }
    }
    out.close();
    if (!failure.isEmpty()) {
      upgradeOk_ = false;
      // The partial copy of the failed file is of no use; the complete ones before it stay.
      QFile::remove(pending);
      QFile::remove(PendingPath(SelfName()));
      Log(QStringLiteral("DoUpdateKooDemon"), failure);
      Box(TBox::Error, e.FileName + text::kDownloadFailed, title);
      checked_.clear();
      selfChecked_ = false;
      return;
    }
    checked_.append(pending);
    if (IsSelf(e)) selfChecked_ = true;
    ++downloaded;
    view.SetAllProgress((i * 90 + 90) / n);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  for (const UpgradeFileInfo& e : upgradeList_) ForceDirs(ResolveUpgradePath(e.FileRelativePath, places_));
  if (upgradeOk_ && downloaded == n) ReplaceUpgradedFiles();
  view.SetAllProgress(100);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TLauncher::ReplaceUpgradedFiles() {
  struct TMove {
    QString source, target, name;
  };
  QList<TMove> moves;
  for (const UpgradeFileInfo& e : upgradeList_) {
    // The launcher's own copy waits for RunMainProgram, which puts it over the running file.
    if (IsSelf(e)) continue;
    const QString source = PendingPath(e.FileName);
    if (!checked_.contains(source)) continue;
    moves.append({source, TargetPath(e, places_), e.FileName});
  }
  // All or nothing: a folder that cannot take its file stops the whole replacement before the
  // first rename, and the main program starts on the old installation.
  for (const TMove& m : moves) {
    const QString folder = QFileInfo(m.target).absolutePath();
    if (!FolderWritable(folder) || (QFileInfo::exists(m.target) && !QFileInfo(m.target).isFile())) {
      Log(QStringLiteral("ReplaceUpgradedFiles"),
          QStringLiteral("%1: %2 is not writable").arg(m.name, folder));
      return;
    }
  }
  for (const TMove& m : moves) {
    QString error;
    if (!PlaceFile(m.source, m.target, error))
      Log(QStringLiteral("ReplaceUpgradedFiles"), QStringLiteral("%1: %2").arg(m.name, error));
  }
}

bool TLauncher::InstallSelf() {
  const QString pending = PendingPath(SelfName());
  if (!selfChecked_ || !checked_.contains(pending)) return false;
  QString error;
  // The running process keeps its old file; the next start runs the new one.
  if (!PlaceFile(pending, selfPath_, error)) {
    Log(QStringLiteral("RunMainProgram"), QStringLiteral("%1: %2").arg(SelfName(), error));
    return false;
  }
  return true;
}

void TLauncher::RunMainProgram(bool withArguments, const QStringList& arguments) {
  ui_.SetStage(text::kStageMain);
  QStringList args;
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
    args << uStartupParam::MakeStartupParam(fields, keys_.StartupKey);
  } else {
    // Handed on as given: what the shell would split again out of the blank-joined text.
    args = arguments;
  }
  InstallSelf();
  QProcess::startDetached(programFolder_ + options_->i_StartMainApp, args, programFolder_);
  ui_.CloseStartWindow();
}

}  // namespace vardel
