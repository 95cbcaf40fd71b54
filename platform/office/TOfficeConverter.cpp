#include "TOfficeConverter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>

#include "OfficeKinds.h"
#include "OfficePipes.h"
#include "OfficeProfile.h"
#include "TempFolder.h"

namespace {

QMutex gRunningMutex;
QSet<TOfficeConverter*> gRunning;

void KillGroup(long long pid) {
  // soffice is a launcher script that starts soffice.bin: the process group holds both.
  if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

// LibreOffice's lock file beside a document (".~lock.<name>#"), which a LibreOffice killed in the
// middle of a conversion leaves behind; one that was there before the conversion (the document
// open elsewhere) stays.
class TLockFileSweep {
 public:
  explicit TLockFileSweep(const QFileInfo& document)
      : FPath(document.absolutePath() + QStringLiteral("/.~lock.") + document.fileName() + u'#'),
        FWasThere(QFileInfo::exists(FPath) || QFileInfo(FPath).isSymLink()) {}
  ~TLockFileSweep() {
    const QFileInfo lock(FPath);
    if (!FWasThere && (lock.isFile() || lock.isSymLink())) QFile::remove(FPath);
  }
  TLockFileSweep(const TLockFileSweep&) = delete;
  TLockFileSweep& operator=(const TLockFileSweep&) = delete;

 private:
  QString FPath;
  bool FWasThere;
};

std::atomic<int> gCacheEntries{TOfficeConverter::kDefaultCacheEntries};
std::atomic<qint64> gCacheBytes{TOfficeConverter::kDefaultCacheBytes};
// A half-written copy this old belongs to a process that died while converting.
constexpr qint64 kLeftoverPartSecs = 3600;

// A cached copy: the document's SHA-256 in hexadecimal, its extension, ".pdf" (or the MD5 that
// keyed copies before, which age out like the others).
bool IsCacheEntry(const QString& name) {
  static const QRegularExpression entry(
      QStringLiteral("^([0-9a-f]{64}|[0-9a-f]{32})(\\.[a-z0-9]{1,10})?\\.pdf$"));
  return entry.match(name).hasMatch();
}

// Looking a copy up and trimming the cache take turns, across threads and processes: a copy that is
// being handed out has been marked as used before a trim can see it as the oldest.
class TCacheTurn {
 public:
  explicit TCacheTurn(const QString& folder) : FLock(folder + QStringLiteral("/.turn.lock")) {
    FLock.setStaleLockTime(10000);  // held for a folder listing at most
    FLock.tryLock(10000);           // a folder without locks goes on without taking turns
  }

 private:
  QLockFile FLock;
};

// Removes the copies used longest ago until the cache is within its limits again; keep (the copy just
// made) stays whatever its size.
void TrimCache(const QString& folder, const QString& keep) {
  TCacheTurn turn(folder);
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time);  // newest first
  const int maxEntries = gCacheEntries.load();
  const qint64 maxBytes = gCacheBytes.load();
  const QDateTime leftover = QDateTime::currentDateTime().addSecs(-kLeftoverPartSecs);
  int entries = 0;
  qint64 bytes = 0;
  bool full = false;
  for (const QFileInfo& file : files) {
    const QString name = file.fileName();
    if (!IsCacheEntry(name)) {
      if (name.contains(QLatin1String(".part-")) && file.lastModified() < leftover)
        QFile::remove(file.absoluteFilePath());
      continue;
    }
    const bool mine = file.absoluteFilePath() == keep;
    full = full || entries + 1 > maxEntries || bytes + file.size() > maxBytes;
    if (full && !mine && entries > 0) {
      QFile::remove(file.absoluteFilePath());
      continue;
    }
    ++entries;
    bytes += file.size();
  }
}

// The PDF export of the family an Office extension names: a document that LibreOffice opens as
// another family has no such export and gives no PDF. Any family for other names.
QString PdfExportFor(const QString& suffix) {
  if (suffix == QLatin1String("doc") || suffix == QLatin1String("docx"))
    return QStringLiteral("pdf:writer_pdf_Export");
  if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx"))
    return QStringLiteral("pdf:calc_pdf_Export");
  if (suffix == QLatin1String("ppt") || suffix == QLatin1String("pptx"))
    return QStringLiteral("pdf:impress_pdf_Export");
  return QStringLiteral("pdf");
}

// The bytes the kind of a document is told by: all of them, or for a large file its start and its
// end, where a package keeps its directory.
QByteArray ReadForLook(const QString& path) {
  constexpr qint64 kWhole = 32 << 20;
  constexpr qint64 kEnd = 4 << 20;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  if (f.size() <= kWhole) return f.readAll();
  QByteArray bytes = f.read(kEnd);
  f.seek(f.size() - kEnd);
  return bytes + f.read(kEnd);
}

}  // namespace

TOfficeConverter::TOfficeConverter() = default;

TOfficeConverter::~TOfficeConverter() {
  Cancel();
}

QString TOfficeConverter::WorkFolder() {
  const QString root = QovTempRoot();
  if (root.isEmpty()) return {};
  const QString folder = root + QStringLiteral("/office");
  QDir().mkpath(folder);
  return folder;
}

QString TOfficeConverter::CacheFolder() {
  const QString work = WorkFolder();
  if (work.isEmpty()) return {};
  const QString folder = work + QStringLiteral("/cache");
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder;
}

void TOfficeConverter::SetCacheLimits(int entries, qint64 bytes) {
  gCacheEntries = qMax(1, entries);
  gCacheBytes = qMax<qint64>(0, bytes);
}

namespace {

// The cache file of a document by the digest of its bytes. The extension stays in the name:
// LibreOffice reads some contents (plain text) by their extension.
QString CacheFileOf(const QByteArray& digest, const QString& fileName) {
  const QString folder = TOfficeConverter::CacheFolder();
  if (folder.isEmpty()) return {};
  QString suffix = QFileInfo(fileName).suffix().toLower();
  suffix.removeIf([](QChar c) { return !((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')); });
  suffix.truncate(10);
  return folder + u'/' + QString::fromLatin1(digest.toHex()) +
         (suffix.isEmpty() ? QString() : u'.' + suffix) + QStringLiteral(".pdf");
}

// The document as it was when its preview asked: a private copy under its own name, made while its
// key is taken from the same bytes. The conversion reads the copy, so a file changed or replaced
// while its conversion waits (behind another document, or for the lock of its key) cannot put its
// new content under the key of its old one.
struct TSnapshot {
  std::unique_ptr<QTemporaryDir> Folder;
  QString Path;    // the copy
  QString Cached;  // its cache file
};

bool TakeSnapshot(const QString& fileName, TSnapshot* out) {
  const QString work = TOfficeConverter::WorkFolder();
  QFile source(fileName);
  if (work.isEmpty() || !source.open(QIODevice::ReadOnly)) return false;
  auto folder = std::make_unique<QTemporaryDir>(work + QStringLiteral("/doc-XXXXXX"));
  if (!folder->isValid()) return false;
  const QString path = folder->path() + u'/' + QFileInfo(fileName).fileName();
  QFile copy(path);
  if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      !copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
    return false;
  QCryptographicHash sha(QCryptographicHash::Sha256);
  QByteArray block(1 << 16, Qt::Uninitialized);
  for (;;) {
    const qint64 n = source.read(block.data(), block.size());
    if (n < 0) return false;
    if (n == 0) break;
    sha.addData(QByteArrayView(block.constData(), n));
    if (copy.write(block.constData(), n) != n) return false;
  }
  if (!copy.flush()) return false;
  copy.close();
  out->Cached = CacheFileOf(sha.result(), fileName);
  if (out->Cached.isEmpty()) return false;
  out->Folder = std::move(folder);
  out->Path = path;
  return true;
}

}  // namespace

QString TOfficeConverter::CachedPdfPath(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) return {};
  QFile file(fileName);
  QCryptographicHash sha(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !sha.addData(&file)) return {};
  return CacheFileOf(sha.result(), fileName);
}

bool TOfficeConverter::TakeFromCache(const QString& cached, QString* pdfPath) {
  TCacheTurn turn(QFileInfo(cached).absolutePath());
  if (QFileInfo(cached).size() <= 0) return false;
  // Marked as used now: the cache lets the copies used longest ago go first.
  ::utimensat(AT_FDCWD, QFile::encodeName(cached).constData(), nullptr, 0);
  FLastUsedKit = false;
  FLastFromCache = true;
  if (pdfPath) *pdfPath = cached;
  return true;
}

bool TOfficeConverter::IsOfficeDocument(const QString& fileNameOrExtension) {
  QString ext = fileNameOrExtension.trimmed().toLower();
  const qsizetype dot = ext.lastIndexOf(u'.');
  if (dot >= 0) ext = ext.mid(dot + 1);
  static const QStringList office = {QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"),
                                     QStringLiteral("xlsx"), QStringLiteral("ppt"),  QStringLiteral("pptx")};
  return office.contains(ext);
}

void TOfficeConverter::WarmUpFor(const QStringList& fileNamesOrExtensions) {
  for (const QString& name : fileNamesOrExtensions)
    if (IsOfficeDocument(name)) {
      TOfficeKit::Instance().WarmUp();
      return;
    }
}

void TOfficeConverter::Cancel() {
  FCancelled = true;
  KillGroup(FPid.load());
  QMutexLocker lock(&FKitMutex);
  if (FKitJob) FKitJob->Abandon();
}

int TOfficeConverter::ConvertWithKit(const QString& fileName, const QString& target, QString* error) {
  FKitRefused = false;
  auto job = std::make_shared<TOfficeKit::TJob>();
  {
    QMutexLocker lock(&FKitMutex);
    FKitJob = job;
  }
  {
    QMutexLocker lock(&gRunningMutex);
    gRunning.insert(this);
  }
  if (FCancelled) job->Abandon();  // a cancel that came before the job was known
  // The kit writes beside the cache and the result is renamed into place, so a half-written PDF is
  // never taken for a converted one.
  const QString out = target + QStringLiteral(".part-%1.pdf").arg(quintptr(job.get()), 0, 16);
  QDir().mkpath(QFileInfo(target).absolutePath());
  QString why;
  const TOfficeKit::TOutcome outcome = TOfficeKit::Instance().Convert(job, fileName, out, FTimeoutMs, &why);
  {
    QMutexLocker lock(&gRunningMutex);
    gRunning.remove(this);
  }
  {
    QMutexLocker lock(&FKitMutex);
    FKitJob.reset();
  }
  auto fail = [&](const QString& text) {
    QFile::remove(out);
    if (error) *error = text;
    return 0;
  };
  switch (outcome) {
    case TOfficeKit::TOutcome::Unavailable:
      QFile::remove(out);
      return -1;
    case TOfficeKit::TOutcome::Abandoned:
      return fail(QStringLiteral("转换已取消"));
    case TOfficeKit::TOutcome::TimedOut:
      return fail(QStringLiteral("LibreOffice 转换超时 (%1 毫秒)").arg(FTimeoutMs));
    case TOfficeKit::TOutcome::HelperLost:
      return fail(QStringLiteral("LibreOffice 转换进程意外结束: %1").arg(why));
    case TOfficeKit::TOutcome::Refused:
      return fail(QStringLiteral("文件不是有效的 %1 文档: %2").arg(QFileInfo(fileName).suffix(), why));
    case TOfficeKit::TOutcome::Failed:
      // The helper on LibreOfficeKit opens less than soffice does; the one on UNO is the same
      // LibreOffice, which would only read the document as something it is not.
      FKitRefused = !TOfficeKit::Instance().ConvertsWorkbooks();
      return fail(QStringLiteral("LibreOffice 转换失败: %1").arg(why));
    case TOfficeKit::TOutcome::Converted:
      break;
  }
  if (QFileInfo(out).size() <= 0) return fail(QStringLiteral("LibreOffice 没有生成 PDF"));
  QFile::remove(target);
  if (!QFile::rename(out, target)) return fail(QStringLiteral("无法保存转换结果"));
  return 1;
}

void TOfficeConverter::CancelAll() {
  {
    QMutexLocker lock(&gRunningMutex);
    for (TOfficeConverter* c : std::as_const(gRunning)) c->Cancel();
  }
  TOfficeKit::Instance().Shutdown();
}

bool TOfficeConverter::ConvertToPdf(const QString& fileName, QString* pdfPath, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (pdfPath) pdfPath->clear();
  FLastFromCache = false;
  const QFileInfo given(fileName);
  if (!given.isFile() || !given.isReadable())
    return fail(QStringLiteral("文件不存在或无法读取: %1").arg(fileName));
  TSnapshot snapshot;
  if (!TakeSnapshot(fileName, &snapshot))
    return fail(CacheFolder().isEmpty() ? QStringLiteral("临时文件夹不可用")
                                        : QStringLiteral("文件不存在或无法读取: %1").arg(fileName));
  const QString cached = snapshot.Cached;
  const QFileInfo info(snapshot.Path);
  // LibreOffice opens an empty file as a new, blank document: no conversion, and nothing cached.
  if (info.size() == 0) return fail(QStringLiteral("文件为空: %1").arg(fileName));
  // What is no document of the kind its name says is refused on every road before LibreOffice
  // sees it, and never served from the cache, whatever an earlier run may have left there.
  const QString suffix = info.suffix().toLower();
  const office_kinds::TLook look = office_kinds::Look(ReadForLook(snapshot.Path), suffix);
  if (look.Kind == office_kinds::TKind::Refused)
    return fail(QStringLiteral("文件不是有效的 %1 文档: %2").arg(QFileInfo(fileName).suffix(), look.Why));
  const bool textTable = look.Kind == office_kinds::TKind::TextTable;
  if (FUseCache && TakeFromCache(cached, pdfPath)) return true;
  if (FCancelled) return fail(QStringLiteral("转换已取消"));
  // A LibreOffice that others could reach is never started: the conversion cannot run.
  if (const QString refusal = office_pipes::RefusalToStart(); !refusal.isEmpty()) {
    office_pipes::LogConversionRefused(refusal);
    return fail(refusal);
  }

  // One conversion of a document at a time, across every copy of this code in the process (the
  // preview library carries its own) and across processes: a second look at a document that is
  // being converted waits for that conversion and takes its result, instead of starting LibreOffice
  // beside it and sharing the machine with it. A holder lives no longer than its time-out; one
  // whose process has ended leaves a lock that is taken over at once.
  std::optional<QLockFile> turn;
  if (FUseCache) {
    turn.emplace(cached + QStringLiteral(".lock"));
    turn->setStaleLockTime(qMax(FTimeoutMs, kDefaultTimeoutMs) + 30000);
    QDir().mkpath(QFileInfo(cached).absolutePath());
    while (!turn->tryLock(100)) {
      if (FCancelled) return fail(QStringLiteral("转换已取消"));
      if (turn->error() != QLockFile::LockFailedError) {
        turn.reset();  // a folder without locks: convert on our own
        break;
      }
    }
    if (turn && TakeFromCache(cached, pdfPath)) return true;
  }
  // Whichever way the conversion goes, the cache is kept within its limits afterwards.
  const auto trim = qScopeGuard([&] {
    if (FUseCache) TrimCache(QFileInfo(cached).absolutePath(), cached);
  });

  FLastUsedKit = false;
  const TLockFileSweep sweep(info);
  // LibreOfficeKit as Debian 12 ships it opens no spreadsheet (the load comes back empty, and the
  // next one brings the helper down): workbooks go to the converter kept running only when its
  // helper drives LibreOffice over UNO, else to soffice per conversion.
  const bool spreadsheet = suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx");
  // A text table goes to soffice per conversion, which takes the import's options (separator,
  // character set) on its command line; the converter kept running has no place for them.
  if (FUseKit && !textTable && (!spreadsheet || TOfficeKit::Instance().ConvertsWorkbooks())) {
    const QString target =
        FUseCache ? cached : WorkFolder() + QStringLiteral("/fresh-%1.pdf").arg(quintptr(this), 0, 16);
    const int kit = ConvertWithKit(info.absoluteFilePath(), target, error);
    FLastUsedKit = kit == 1 || (kit == 0 && !FKitRefused);
    if (kit == 1) {
      if (pdfPath) *pdfPath = target;
      return true;
    }
    if (kit == 0 && !FKitRefused) return false;
    // A document the kit would not open goes the old way, which may still read it.
  }

  const QString program = FProgram.contains(u'/') ? FProgram : QStandardPaths::findExecutable(FProgram);
  if (program.isEmpty() || !QFileInfo(program).isExecutable())
    return fail(QStringLiteral("找不到 LibreOffice (%1)").arg(FProgram));

  QTemporaryDir work(WorkFolder() + QStringLiteral("/run-XXXXXX"));
  if (!work.isValid()) return fail(QStringLiteral("临时文件夹不可用"));
  const QString profile = work.path() + QStringLiteral("/profile");
  const QString outDir = work.path() + QStringLiteral("/out");
  // LibreOffice's own temporary folders (lu*.tmp) go with the run's folder, killed or not.
  const QString tmp = work.path() + QStringLiteral("/tmp");
  if (!WriteOfficeProfile(profile) || !QDir().mkpath(outDir) || !QDir().mkpath(tmp))
    return fail(QStringLiteral("临时文件夹不可用"));
  // A text table is handed over as UTF-8, whatever it was written in, under a name of its kind;
  // the import filter is named where LibreOffice's own detection would pick the wrong one.
  QString input = info.absoluteFilePath();
  QStringList importOptions;
  if (textTable) {
    input = work.path() + QStringLiteral("/table.csv");
    QFile table(input);
    if (!table.open(QIODevice::WriteOnly) || table.write(look.Utf8) != look.Utf8.size())
      return fail(QStringLiteral("临时文件夹不可用"));
    table.close();
  }
  if (!look.Filter.isEmpty()) importOptions << QStringLiteral("--infilter=") + look.Filter;

  // The pipe of a user LibreOffice cannot look up lies in a /tmp of the run's own; every other
  // user's LibreOffice makes its pipe in /tmp under the usual mask, which lets nobody else write to
  // it and so connect. The run's own folders are 0700 and keep the documents private; the mask
  // takes no read right away, since LibreOffice makes shared folders of the system under it too
  // (its extension cache), which every other user's LibreOffice must be able to read.
  const bool privateTmp = !office_pipes::UserHasAccountEntry();
  office_pipes::TPrivateTmp pipes;
  if (privateTmp && !pipes.Prepare(work.path() + QStringLiteral("/pipes")))
    return fail(QStringLiteral("临时文件夹不可用"));

  QProcess proc;
  proc.setProgram(program);
  proc.setArguments(
      QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                  QStringLiteral("--nolockcheck"),
                  QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString()}
      << importOptions
      << QStringList{QStringLiteral("--convert-to"), PdfExportFor(suffix), QStringLiteral("--outdir"), outDir,
                     input});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TMPDIR"), tmp);
  proc.setProcessEnvironment(env);
  proc.setProcessChannelMode(QProcess::MergedChannels);
  proc.setStandardInputFile(QProcess::nullDevice());
  proc.setChildProcessModifier([&pipes, privateTmp] {
    ::setpgid(0, 0);
    ::umask(022);
    if (privateTmp && !pipes.Enter()) ::_exit(office_pipes::kNoPrivateTmpExit);
  });
  {
    QMutexLocker lock(&gRunningMutex);
    gRunning.insert(this);
  }
  proc.start();
  bool started = proc.waitForStarted(10000);
  if (started) FPid = proc.processId();
  if (FCancelled) KillGroup(FPid.load());  // a cancel that came before the pid was known

  QElapsedTimer clock;
  clock.start();
  bool timedOut = false;
  while (started && proc.state() != QProcess::NotRunning) {
    if (proc.waitForFinished(100)) break;
    if (FCancelled) break;
    if (clock.elapsed() >= FTimeoutMs) {
      timedOut = true;
      break;
    }
  }
  if (started && proc.state() != QProcess::NotRunning) {
    KillGroup(FPid.load());
    proc.waitForFinished(5000);
  } else if (started) {
    // The launcher may have left soffice.bin behind in its group.
    KillGroup(FPid.load());
  }
  // A LibreOffice killed on its way out leaves the socket of its profile in /tmp; the profile is
  // this run's alone, so nobody else listens there. (In a /tmp of its own it goes with the folder.)
  if (started && !privateTmp) office_pipes::RemoveOfficeIpcSockets(QUrl::fromLocalFile(profile).toString());
  FPid = 0;
  {
    QMutexLocker lock(&gRunningMutex);
    gRunning.remove(this);
  }
  if (!started) return fail(QStringLiteral("无法启动 LibreOffice: %1").arg(proc.errorString()));
  if (FCancelled) return fail(QStringLiteral("转换已取消"));
  if (timedOut) return fail(QStringLiteral("LibreOffice 转换超时 (%1 毫秒)").arg(FTimeoutMs));
  if (privateTmp && proc.exitStatus() == QProcess::NormalExit &&
      proc.exitCode() == office_pipes::kNoPrivateTmpExit) {
    const QString why = QStringLiteral("LibreOffice 不启动: 它的管道无法保持私有");
    office_pipes::LogConversionRefused(why);
    return fail(why);
  }
  if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
    return fail(QStringLiteral("LibreOffice 转换失败 (退出码 %1)").arg(proc.exitCode()));

  const QString produced = outDir + u'/' + QFileInfo(input).completeBaseName() + QStringLiteral(".pdf");
  if (QFileInfo(produced).size() <= 0) return fail(QStringLiteral("LibreOffice 没有生成 PDF"));
  QString target = cached;
  if (!FUseCache)
    target = WorkFolder() + QStringLiteral("/") + QFileInfo(work.path()).fileName() + QStringLiteral(".pdf");
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile::remove(target);
  if (!QFile::rename(produced, target)) return fail(QStringLiteral("无法保存转换结果"));
  if (pdfPath) *pdfPath = target;
  return true;
}
