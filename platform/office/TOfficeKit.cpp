#include "TOfficeKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "OfficeHelperProtocol.h"
#include "OfficeProfile.h"
#include "TOfficeConverter.h"

extern char** environ;

namespace {

using office_helper::TKind;
using office_helper::TMessage;
using Clock = std::chrono::steady_clock;

// LibreOffice's own start on a loaded machine can take tens of seconds; this only bounds a hang.
constexpr int kStartLimitMs = 180000;
// Profiles one user's programs may hold at once (two converters on one profile fail silently).
constexpr int kProfiles = 4;
constexpr std::size_t kMaxPath = 16 * 1024;

QString ModuleFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) || !info.dli_fname) return {};
  return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

// LibreOffice is where its soffice is: the setting, else the program folder of the soffice on PATH.
// Without either there is no LibreOffice to load.
QString KitFolder() {
  const QString set = qEnvironmentVariable("QOV_OFFICE_KIT_PATH");
  if (!set.isEmpty()) return set;
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) return {};
  const QString real = QFileInfo(soffice).canonicalFilePath();
  return real.isEmpty() ? QString() : QFileInfo(real).absolutePath();
}

long long Millis(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

void TOfficeKit::TJob::Abandon() {
  {
    std::lock_guard lock(Mutex);
    Abandoned = true;
  }
  Changed.notify_all();
}

bool TOfficeKit::TJob::IsAbandoned() {
  std::lock_guard lock(Mutex);
  return Abandoned;
}

// The thread that owns the helper: it starts it, hands it one job at a time, reads its answers and
// kills it. Callers only queue jobs and wait for them.
struct TOfficeKit::TService {
  explicit TService(TOfficeKit& kit) : Kit(kit) {
    if (::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) WakePipe[0] = WakePipe[1] = -1;
    Thread = std::thread([this] { Run(); });
  }

  ~TService() {
    {
      std::lock_guard lock(Mutex);
      Stop = true;
    }
    Wake.notify_all();
    if (WakePipe[1] >= 0) {
      const char c = 0;
      [[maybe_unused]] ssize_t n = ::write(WakePipe[1], &c, 1);
    }
    if (Thread.joinable()) Thread.join();
    for (int fd : WakePipe)
      if (fd >= 0) ::close(fd);
    if (LockFd >= 0) ::close(LockFd);
  }

  void Queue(const std::shared_ptr<TJob>& job) {
    {
      std::lock_guard lock(Mutex);
      Jobs.push_back(job);
    }
    Wake.notify_all();
  }

  void AskWarm() {
    {
      std::lock_guard lock(Mutex);
      Warm = true;
    }
    Wake.notify_all();
  }

  static void Finish(const std::shared_ptr<TJob>& job, TOutcome outcome, std::string why = {}) {
    {
      std::lock_guard lock(job->Mutex);
      job->Finished = true;
      job->Outcome = job->Abandoned && outcome != TOutcome::Converted ? TOutcome::Abandoned : outcome;
      job->Why = std::move(why);
    }
    job->Changed.notify_all();
  }

  void Run() {
    for (;;) {
      std::shared_ptr<TJob> job;
      {
        std::unique_lock lock(Mutex);
        Wake.wait(lock, [this] { return Stop || !Jobs.empty() || (Warm && Pid == 0 && Kit.Available()); });
        if (Stop) break;
        Warm = false;
        if (!Jobs.empty()) {
          job = Jobs.front();
          Jobs.pop_front();
        }
      }
      if (job && job->IsAbandoned()) {
        Finish(job, TOutcome::Abandoned);
        continue;
      }
      if (Pid == 0 && Kit.Available()) StartHelper();
      if (!job) continue;
      if (Pid == 0) {
        Finish(job, TOutcome::Unavailable, StartFailure);
        continue;
      }
      RunJob(job);
    }
    EndHelper();
    std::deque<std::shared_ptr<TJob>> left;
    {
      std::lock_guard lock(Mutex);
      left.swap(Jobs);
    }
    for (const auto& job : left) Finish(job, TOutcome::Abandoned);
  }

  bool StopAsked() {
    std::lock_guard lock(Mutex);
    return Stop;
  }

  // A profile folder of this user that no other program of theirs uses now; its lock is held for
  // the life of this service.
  bool TakeProfile() {
    if (LockFd >= 0) return true;
    const QString work = TOfficeConverter::WorkFolder();
    if (work.isEmpty()) return false;
    for (int i = 0; i < kProfiles; ++i) {
      const QString lock = work + QStringLiteral("/kit-profile-%1.lock").arg(i);
      const int fd =
          ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        LockFd = fd;
        Profile = work + QStringLiteral("/kit-profile-%1").arg(i);
        return true;
      }
      ::close(fd);
    }
    return false;
  }

  void MarkUnavailable(std::string why) {
    StartFailure = std::move(why);
    Kit.FAvailable = false;
  }

  void StartHelper() {
    StartFailure = "the Office converter did not start";
    const QString helper = ModuleFolder() + QStringLiteral("/QovOfficeHelper");
    if (!QFileInfo(helper).isExecutable()) return MarkUnavailable("no converter helper beside the library");
    const QString kitFolder = KitFolder();
    if (kitFolder.isEmpty()) return MarkUnavailable("no LibreOffice found");
    if (!TakeProfile()) return MarkUnavailable("every converter profile is in use");
    if (!WriteOfficeProfile(Profile)) return;
    {
      std::lock_guard lock(Mutex);
      ProfileText = Profile;
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Everything the child needs is made before the fork: after it only plain system calls run.
    const QByteArray program = QFile::encodeName(helper);
    const QByteArray kit = QFile::encodeName(kitFolder);
    const QByteArray profileUrl = "file://" + QUrl::toPercentEncoding(QDir(Profile).absolutePath(), "/");
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    std::vector<char*> argv{const_cast<char*>(program.constData()), const_cast<char*>(kit.constData()),
                            const_cast<char*>(profileUrl.constData()), const_cast<char*>(parent.constData()),
                            nullptr};
    // No window system: LibreOffice draws into memory only.
    std::vector<QByteArray> envText;
    for (char** e = environ; e && *e; ++e)
      if (std::strncmp(*e, "SAL_USE_VCLPLUGIN=", 18) != 0) envText.emplace_back(*e);
    envText.emplace_back("SAL_USE_VCLPLUGIN=svp");
    std::vector<char*> envp;
    for (QByteArray& t : envText) envp.push_back(t.data());
    envp.push_back(nullptr);
    const long maxFd = ::sysconf(_SC_OPEN_MAX);

    const pid_t pid = ::fork();
    if (pid == 0) {
      // The death signal belongs to this thread: it lives as long as the service.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::setpgid(0, 0);
      if (pair[1] == 3) {
        ::fcntl(3, F_SETFD, 0);
      } else {
        ::dup2(pair[1], 3);
      }
      if (nullFd >= 0) {
        ::dup2(nullFd, 0);
        ::dup2(nullFd, 1);
        ::dup2(nullFd, 2);
      }
      if (::syscall(SYS_close_range, 4u, ~0u, 0) != 0)
        for (long fd = 4; fd < maxFd; ++fd) ::close(int(fd));
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    if (nullFd >= 0) ::close(nullFd);
    if (pid < 0) {
      ::close(pair[0]);
      return;
    }
    Socket = pair[0];
    Pid = pid;
    Kit.FPid = pid;
    Reader = office_helper::TFrameReader();

    TMessage first;
    const TWait wait = WaitMessage(kStartLimitMs, &first);
    if (wait == TWait::Message && first.Kind == TKind::Ready) {
      Kit.FReady = true;
      return;
    }
    const int status = EndHelper();
    if (wait == TWait::Message && first.Kind == TKind::Fatal) return MarkUnavailable(first.Text);
    // The helper could not run, or LibreOffice fell over while it loaded: no kit here.
    if (wait == TWait::Closed && ((WIFEXITED(status) && WEXITSTATUS(status) != 0) || WIFSIGNALED(status)))
      return MarkUnavailable("the Office converter ended while it started");
  }

  enum class TWait { Message, TimedOut, Closed, Garbage, Stopped };

  // The next message of the helper within limitMs.
  TWait WaitMessage(long long limitMs, TMessage* out) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      if (std::optional<TMessage> m = Reader.Next()) {
        *out = std::move(*m);
        return TWait::Message;
      }
      if (Reader.Broken()) return TWait::Garbage;
      if (StopAsked()) return TWait::Stopped;
      const long long left = Millis(deadline - Clock::now());
      if (left <= 0) return TWait::TimedOut;
      pollfd fds[2] = {{Socket, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
      const int n = ::poll(fds, WakePipe[0] >= 0 ? 2 : 1, int(std::min<long long>(left, 1000)));
      if (n < 0 && errno != EINTR) return TWait::Closed;
      if (n <= 0) continue;
      if (fds[1].revents) return TWait::Stopped;
      if (fds[0].revents) {
        std::uint8_t buffer[4096];
        const ssize_t got = ::recv(Socket, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return TWait::Closed;
        Reader.Append(buffer, std::size_t(got));
      }
    }
  }

  bool SendAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(Socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  }

  void RunJob(const std::shared_ptr<TJob>& job) {
    if (job->Input.size() > kMaxPath || job->Output.size() > kMaxPath)
      return Finish(job, TOutcome::Failed, "path too long");
    TMessage request;
    request.Kind = TKind::Convert;
    request.Id = ++LastId;
    request.Text = job->Input;
    request.Output = job->Output;
    Kit.FBusy = true;
    TOutcome outcome = TOutcome::HelperLost;
    std::string why = "the Office converter ended during the conversion";
    if (SendAll(office_helper::Encode(request))) {
      TMessage reply;
      const TWait wait = WaitMessage(job->TimeoutMs, &reply);
      if (wait == TWait::Message && reply.Kind == TKind::Done && reply.Id == request.Id) {
        outcome = reply.Status == office_helper::kConverted ? TOutcome::Converted : TOutcome::Failed;
        why = reply.Text;
      } else if (wait == TWait::TimedOut) {
        outcome = TOutcome::TimedOut;
        why = "time limit";
      } else if (wait == TWait::Stopped) {
        outcome = TOutcome::Abandoned;
      } else if (wait != TWait::Closed) {
        why = "the Office converter answered garbage";
      }
    }
    Kit.FBusy = false;
    // A document that failed may have left LibreOffice in a state the next one trips over (a
    // workbook that would not open brings it down at the next load): only a converted document
    // keeps the helper.
    if (outcome != TOutcome::Converted) {
      EndHelper();
      // The next document goes to a fresh helper, started now so that it does not wait for it.
      if (outcome != TOutcome::Abandoned) AskWarm();
    }
    if (job->IsAbandoned()) ::unlink(job->Output.c_str());
    Finish(job, outcome, why);
  }

  // Kills the helper and its group and reaps it; its wait status (0 when there was none).
  int EndHelper() {
    Kit.FReady = false;
    Kit.FBusy = false;
    int status = 0;
    if (Socket >= 0) ::close(Socket);
    Socket = -1;
    if (Pid > 0) {
      ::kill(-Pid, SIGKILL);
      ::kill(Pid, SIGKILL);
      while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    Pid = 0;
    Kit.FPid = 0;
    return status;
  }

  TOfficeKit& Kit;
  std::thread Thread;
  std::mutex Mutex;  // guards Jobs, Warm, Stop, ProfileText
  std::condition_variable Wake;
  std::deque<std::shared_ptr<TJob>> Jobs;
  bool Warm = false;
  bool Stop = false;
  QString ProfileText;
  int WakePipe[2] = {-1, -1};
  // Touched by the service thread only.
  pid_t Pid = 0;
  int Socket = -1;
  int LockFd = -1;
  QString Profile;
  std::uint32_t LastId = 0;
  std::string StartFailure;
  office_helper::TFrameReader Reader;
};

TOfficeKit& TOfficeKit::Instance() {
  static TOfficeKit kit;
  return kit;
}

TOfficeKit::TOfficeKit() = default;

TOfficeKit::~TOfficeKit() {
  Shutdown();
}

void TOfficeKit::EnsureService() {
  if (!FService) FService = std::make_unique<TService>(*this);
}

void TOfficeKit::WarmUp() {
  std::lock_guard lock(FControl);
  if (!FAvailable) return;
  EnsureService();
  FService->AskWarm();
}

TOfficeKit::TOutcome TOfficeKit::Convert(const std::shared_ptr<TJob>& job, const QString& input,
                                         const QString& output, int timeoutMs, QString* why) {
  if (why) why->clear();
  if (!job) return TOutcome::Abandoned;
  job->Input = QFile::encodeName(QFileInfo(input).absoluteFilePath()).toStdString();
  job->Output = QFile::encodeName(QFileInfo(output).absoluteFilePath()).toStdString();
  job->TimeoutMs = timeoutMs > 0 ? timeoutMs : 1;
  {
    std::lock_guard lock(FControl);
    if (!FAvailable) return TOutcome::Unavailable;
    EnsureService();
    FService->Queue(job);
  }
  std::unique_lock lock(job->Mutex);
  job->Changed.wait(lock, [&] { return job->Finished || job->Abandoned; });
  if (!job->Finished) return TOutcome::Abandoned;
  if (why) *why = QString::fromUtf8(job->Why.data(), qsizetype(job->Why.size()));
  return job->Outcome;
}

void TOfficeKit::Shutdown() {
  std::unique_ptr<TService> service;
  {
    std::lock_guard lock(FControl);
    service.swap(FService);
  }
  service.reset();  // joins the thread, which kills the helper
  FAvailable = true;
}

QString TOfficeKit::ProfileFolder() {
  std::lock_guard control(FControl);
  TService* service = FService.get();
  if (!service) return {};
  std::lock_guard lock(service->Mutex);
  return service->ProfileText;
}
