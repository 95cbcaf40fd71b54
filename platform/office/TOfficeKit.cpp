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
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "OfficeHelperProtocol.h"
#include "OfficePipes.h"
#include "OfficeProfile.h"
#include "TOfficeConverter.h"
#include "TempFolder.h"

extern char** environ;

namespace {

using office_helper::TKind;
using office_helper::TMessage;
using Clock = std::chrono::steady_clock;

// LibreOffice's own start on a loaded machine can take tens of seconds; this only bounds a hang.
constexpr int kStartLimitMs = 180000;
// Profiles one user's programs may hold at once (two converters on one profile fail silently).
constexpr int kProfiles = 4;
// Converters of this program at once: the one kept running and the extra ones that take documents
// waiting behind a conversion that runs long (a hostile document holds its converter until its
// limit); each is a LibreOffice of its own on a profile of its own.
constexpr int kMaxConverters = 3;
// A document waits this long behind a running conversion before an extra converter takes it.
constexpr int kOverflowAfterMs = 3000;
// An extra converter with nothing to do for this long is ended.
constexpr int kExtraIdleMs = 15000;
// The address space of one converter, its LibreOffice included: a document that makes LibreOffice
// grow without end fails that conversion instead of taking the machine's memory.
constexpr rlim_t kConverterAddressSpace = rlim_t(4) << 30;

QString ModuleFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) || !info.dli_fname) return {};
  return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

// The helper beside the library: the one on LibreOffice's UNO interface converts every Office type;
// the one on LibreOfficeKit (where the build had no LibreOffice SDK) no workbooks.
QString HelperProgram(bool* convertsWorkbooks = nullptr) {
  const QString folder = ModuleFolder();
  const QString uno = folder + QStringLiteral("/QovOfficeUnoHelper");
  const bool hasUno = QFileInfo(uno).isExecutable();
  if (convertsWorkbooks) *convertsWorkbooks = hasUno;
  return hasUno ? uno : folder + QStringLiteral("/QovOfficeHelper");
}

std::mutex gPipeNameMutex;
std::function<QByteArray()> gPipeNameSource;

QByteArray RandomPipeName() {
  {
    std::lock_guard lock(gPipeNameMutex);
    if (gPipeNameSource)
      if (QByteArray name = gPipeNameSource(); !name.isEmpty()) return name;
  }
  QByteArray bytes(16, 0);
  QFile random(QStringLiteral("/dev/urandom"));
  if (!random.open(QIODevice::ReadOnly) || random.read(bytes.data(), bytes.size()) != bytes.size())
    bytes = QByteArray::number(qint64(::getpid())) + QByteArray::number(Clock::now().time_since_epoch().count());
  return "qovoffice_" + bytes.toHex();
}

// Starts under a name that was not ours to use are tried again under a new one, this many times.
constexpr int kPipeAttempts = 4;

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

// One converter: the thread that owns a helper, starts it, hands it one job at a time from the
// program's queue, reads its answers and kills it. Callers only queue jobs and wait for them. The
// first converter is kept running (and replaced at once when its helper dies, busy or idle); extra
// ones come while it is stuck on a document and end when idle.
struct TOfficeKit::TService {
  TService(TOfficeKit& kit, bool extra) : Kit(kit), Extra(extra) {
    if (::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) WakePipe[0] = WakePipe[1] = -1;
    Thread = std::thread([this] { Run(); });
  }

  ~TService() {
    AskStop();
    if (Thread.joinable()) Thread.join();
    for (int fd : WakePipe)
      if (fd >= 0) ::close(fd);
    if (LockFd >= 0) ::close(LockFd);
  }

  void Poke() {
    if (WakePipe[1] >= 0) {
      const char c = 0;
      [[maybe_unused]] ssize_t n = ::write(WakePipe[1], &c, 1);
    }
  }

  void AskStop() {
    Stop = true;
    Poke();
  }

  void AskWarm() {
    Warm = true;
    Poke();
  }

  // Free to take a waiting document now or as soon as its helper is up.
  bool Free() const { return !Busy && !Ending && !Done; }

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
    bool started = false;
    Clock::time_point idleSince = Clock::now();
    while (!StopAsked()) {
      // A helper that died, idle or killed from outside, is seen at once: the converter kept
      // running is replaced now, not when the next document comes; an extra one ends.
      if (Pid != 0 && HelperExited()) {
        EndHelper();
        if (!Extra) Warm = true;
      }
      if (Pid == 0) {
        if (Extra) {
          if (started) break;
          started = true;
          StartHelper();
          idleSince = Clock::now();
          continue;
        }
        const bool waiting = Kit.JobWaiting();
        if ((Warm.exchange(false) || waiting) && Kit.Available()) StartHelper();
        if (Pid == 0 && waiting && !StopAsked()) {
          if (std::shared_ptr<TJob> job = Kit.TakeJob()) Finish(job, TOutcome::Unavailable, StartFailure);
          continue;
        }
        if (Pid == 0) {
          WaitIdle(-1);
          continue;
        }
      }
      if (std::shared_ptr<TJob> job = Kit.TakeJob()) {
        RunJob(job);
        idleSince = Clock::now();
        continue;
      }
      long long waitMs = -1;
      if (Extra) {
        const long long idle = Millis(Clock::now() - idleSince);
        if (idle >= kExtraIdleMs && Kit.EndIdleExtra(*this)) break;
        waitMs = std::max<long long>(kExtraIdleMs - idle, 50);
      }
      WaitIdle(waitMs);
    }
    EndHelper();
    if (Extra && LockFd >= 0) {
      ::close(LockFd);  // the profile is free for another converter
      LockFd = -1;
    }
    Done = true;
  }

  // Waits for a wake-up (a job, a warm-up, the stop) or the idle helper's end, at most limitMs
  // (-1: no limit). Anything the idle helper says, or its socket closing, ends it.
  void WaitIdle(long long limitMs) {
    pollfd fds[2] = {{WakePipe[0], POLLIN, 0}, {Socket, POLLIN, 0}};
    const int n =
        ::poll(fds, Socket >= 0 ? 2 : 1, limitMs < 0 ? 1000 : int(std::min<long long>(limitMs, 1000)));
    if (n <= 0) return;
    if (fds[0].revents) DrainWake();
    if (Socket >= 0 && fds[1].revents) {
      EndHelper();
      if (!Extra) Warm = true;
    }
  }

  void DrainWake() {
    char buffer[64];
    while (WakePipe[0] >= 0 && ::read(WakePipe[0], buffer, sizeof buffer) > 0) {
    }
  }

  bool StopAsked() const { return Stop; }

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
    // An extra converter that cannot start only leaves the documents to the others.
    if (!Extra) Kit.StartFailed();
  }

  void ShowReady(bool ready) {
    if (!Extra) Kit.FReady = ready;
  }
  void ShowBusy(bool busy) {
    Busy = busy;
    if (!Extra) Kit.FBusy = busy;
  }
  void ShowPid(pid_t pid) {
    Alive = pid != 0;
    if (!Extra) Kit.FPid = pid;
  }

  // A helper ready for conversions, or none with the reason in StartFailure. A start whose pipe name
  // was not ours to use (someone else's socket under it, or a LibreOffice that opened it to others)
  // is made again under a new name: a stranger who binds the name first does not take the
  // converter kept running away.
  void StartHelper() {
    StartFailure = "the Office converter did not start";
    const QString refusal = office_pipes::RefusalToStart();
    if (!refusal.isEmpty()) return MarkUnavailable(refusal.toStdString());
    for (int attempt = 1; attempt <= kPipeAttempts; ++attempt) {
      if (StartHelperOnce() != TStart::Again) return;
      if (StopAsked()) return;
    }
    MarkUnavailable("no pipe name of the Office converter was ours to use");
  }

  enum class TStart { Done, Again };
  TStart GiveUp(std::string why) {
    MarkUnavailable(std::move(why));
    return TStart::Done;
  }

  TStart StartHelperOnce() {
    const QString helper = HelperProgram();
    if (!QFileInfo(helper).isExecutable()) return GiveUp("no converter helper beside the library");
    const QString kitFolder = KitFolder();
    if (kitFolder.isEmpty()) return GiveUp("no LibreOffice found");
    if (!TakeProfile()) return GiveUp("every converter profile is in use");
    if (!WriteOfficeProfile(Profile)) return TStart::Done;
    {
      std::lock_guard lock(Mutex);
      ProfileText = Profile;
    }
    // LibreOffice's temporary folders (lu*.tmp) go into a folder of this helper's life, removed
    // when it ends: a killed LibreOffice cannot tidy them away itself.
    TempFolder = Profile + QStringLiteral("-tmp");
    DeleteTree(TempFolder);
    if (!QDir().mkpath(TempFolder)) return TStart::Done;
    Pipe = RandomPipeName();
    // LibreOffice opens its pipes to every local user when it cannot look the user up: such a
    // user's helper and LibreOffice get a /tmp of their own.
    const bool privateTmp = !office_pipes::UserHasAccountEntry();
    office_pipes::TPrivateTmp tmp;
    if (privateTmp) {
      if (!tmp.Prepare(Profile + QStringLiteral("-pipes")))
        return GiveUp("no private folder for LibreOffice's pipes");
      PrivateTmpFolder = tmp.Folder();
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return TStart::Done;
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
      if (std::strncmp(*e, "SAL_USE_VCLPLUGIN=", 18) != 0 && std::strncmp(*e, "TMPDIR=", 7) != 0 &&
          std::strncmp(*e, "QOV_OFFICE_PIPE=", 16) != 0 &&
          std::strncmp(*e, "QOV_OFFICE_PRIVATE_TMP=", 23) != 0)
        envText.emplace_back(*e);
    envText.emplace_back("SAL_USE_VCLPLUGIN=svp");
    envText.emplace_back("TMPDIR=" + QFile::encodeName(TempFolder));
    envText.emplace_back("QOV_OFFICE_PIPE=" + Pipe);
    if (privateTmp) envText.emplace_back("QOV_OFFICE_PRIVATE_TMP=1");
    std::vector<char*> envp;
    for (QByteArray& t : envText) envp.push_back(t.data());
    envp.push_back(nullptr);
    const long maxFd = ::sysconf(_SC_OPEN_MAX);

    const pid_t pid = ::fork();
    if (pid == 0) {
      // The death signal belongs to this thread: it lives as long as the service.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      BoundMemory();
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
      // The usual mask whatever the program's: LibreOffice makes shared folders of the system
      // under it (its extension cache), which every other user's LibreOffice must read. What is
      // private lies in folders of mode 0700.
      ::umask(022);
      // Never a LibreOffice whose pipe others could reach.
      if (privateTmp && !tmp.Enter()) ::_exit(office_pipes::kNoPrivateTmpExit);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    if (nullFd >= 0) ::close(nullFd);
    if (pid < 0) {
      ::close(pair[0]);
      return TStart::Done;
    }
    Socket = pair[0];
    Pid = pid;
    ShowPid(pid);
    Reader = office_helper::TFrameReader();

    TMessage first;
    const TWait wait = WaitMessage(kStartLimitMs, &first);
    if (wait == TWait::Message && first.Kind == TKind::Ready) {
      ShowReady(true);
      if (!Extra) Kit.StartSucceeded();
      return TStart::Done;
    }
    const int status = EndHelper();
    if (wait == TWait::Message && first.Kind == TKind::Again) {
      StartFailure = first.Text;
      return TStart::Again;
    }
    if (wait == TWait::Message && first.Kind == TKind::Fatal) return GiveUp(first.Text);
    if (wait == TWait::Closed && WIFEXITED(status) && WEXITSTATUS(status) == office_pipes::kNoPrivateTmpExit)
      return GiveUp("LibreOffice's pipes could not be kept private");
    // The helper could not run, or LibreOffice fell over while it loaded: no kit here.
    if (wait == TWait::Closed && ((WIFEXITED(status) && WEXITSTATUS(status) != 0) || WIFSIGNALED(status)))
      return GiveUp("the Office converter ended while it started");
    return TStart::Done;
  }

  enum class TWait { Message, TimedOut, Closed, Garbage, Stopped, Abandoned };

  // The next message of the helper within limitMs; while a job runs, until its caller abandons it.
  TWait WaitMessage(long long limitMs, TMessage* out, const std::shared_ptr<TJob>& job = {}) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      if (std::optional<TMessage> m = Reader.Next()) {
        *out = std::move(*m);
        return TWait::Message;
      }
      if (Reader.Broken()) return TWait::Garbage;
      if (StopAsked()) return TWait::Stopped;
      if (job && job->IsAbandoned()) return TWait::Abandoned;
      // Documents that wait behind this one long enough go to an extra converter.
      if (job && Millis(Clock::now() - JobStarted) >= kOverflowAfterMs) Kit.AddConverterIfStuck(*this);
      const long long left = Millis(deadline - Clock::now());
      if (left <= 0) return TWait::TimedOut;
      pollfd fds[2] = {{Socket, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
      // A job's caller may abandon it at any moment (its preview was closed): looked at often.
      const int n = ::poll(fds, WakePipe[0] >= 0 ? 2 : 1, int(std::min<long long>(left, job ? 50 : 1000)));
      if (n < 0 && errno != EINTR) return TWait::Closed;
      if (n <= 0) continue;
      // The wake-up pipe also tells of queued documents: only a stop ends the wait.
      if (fds[1].revents) DrainWake();
      if (StopAsked()) return TWait::Stopped;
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
    TMessage request;
    request.Kind = TKind::Convert;
    request.Id = ++LastId;
    request.Text = job->Input;
    request.Output = job->Output;
    const std::vector<std::uint8_t> frame = office_helper::Encode(request);
    if (frame.empty()) return Finish(job, TOutcome::Failed, "paths refused");
    JobStarted = Clock::now();
    ShowBusy(true);
    TOutcome outcome = TOutcome::HelperLost;
    std::string why = "the Office converter ended during the conversion";
    if (SendAll(frame)) {
      TMessage reply;
      const TWait wait = WaitMessage(job->TimeoutMs, &reply, job);
      if (wait == TWait::Message && reply.Kind == TKind::Done && reply.Id == request.Id) {
        outcome = reply.Status == office_helper::kConverted      ? TOutcome::Converted
                  : reply.Status == office_helper::kNotOfItsKind ? TOutcome::Refused
                                                                 : TOutcome::Failed;
        why = reply.Text;
      } else if (wait == TWait::TimedOut) {
        outcome = TOutcome::TimedOut;
        why = "time limit";
      } else if (wait == TWait::Stopped || wait == TWait::Abandoned) {
        outcome = TOutcome::Abandoned;
      } else if (wait != TWait::Closed) {
        why = "the Office converter answered garbage";
      }
    }
    ShowBusy(false);
    // A document that failed may have left LibreOffice in a state the next one trips over (a
    // workbook that would not open brings it down at the next load): only a converted document,
    // or one that opened cleanly as another kind and was closed again, keeps the helper.
    // An abandoned one would run on to its time limit and hold up every preview after it.
    if (outcome != TOutcome::Converted && outcome != TOutcome::Refused) {
      EndHelper();
      // The next document goes to a fresh helper, started now so that it does not wait for it.
      if (!StopAsked() && !Extra) AskWarm();
    }
    if (job->IsAbandoned()) ::unlink(job->Output.c_str());
    Finish(job, outcome, why);
  }

  // Left unreaped: EndHelper reaps it.
  bool HelperExited() {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(Pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == Pid;
  }

  // Kills the helper and its group and reaps it; its wait status (0 when there was none).
  int EndHelper() {
    ShowReady(false);
    ShowBusy(false);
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
    ShowPid(0);
    if (!Pipe.isEmpty()) {
      // A killed LibreOffice leaves its socket behind, under either name; only the user's own goes,
      // a file of that name that someone else made stays.
      office_pipes::RemoveOwnSocket(office_pipes::PipeSocketPath(Pipe, true));
      office_pipes::RemoveOwnSocket(office_pipes::PipeSocketPath(Pipe, false));
      Pipe.clear();
    }
    if (!Profile.isEmpty())
      office_pipes::RemoveOfficeIpcSockets(
          QString::fromUtf8("file://" + QUrl::toPercentEncoding(QDir(Profile).absolutePath(), "/")));
    if (!TempFolder.isEmpty()) DeleteTree(TempFolder);
    if (!PrivateTmpFolder.isEmpty()) DeleteTree(PrivateTmpFolder);
    PrivateTmpFolder.clear();
    return status;
  }

  // Bounds the helper and the LibreOffice it starts (run in the child between fork and exec).
  static void BoundMemory() {
    const rlimit limit{kConverterAddressSpace, kConverterAddressSpace};
    ::setrlimit(RLIMIT_AS, &limit);
  }

  TOfficeKit& Kit;
  const bool Extra;
  std::thread Thread;
  std::mutex Mutex;  // guards ProfileText
  QString ProfileText;
  std::atomic<bool> Warm{false};
  std::atomic<bool> Stop{false};
  std::atomic<bool> Busy{false};
  std::atomic<bool> Alive{false};   // a helper runs
  std::atomic<bool> Ending{false};  // an extra converter that takes no more documents
  std::atomic<bool> Done{false};    // the thread has ended
  int WakePipe[2] = {-1, -1};
  Clock::time_point JobStarted;
  // Touched by the service thread only.
  pid_t Pid = 0;
  int Socket = -1;
  int LockFd = -1;
  QString Profile;
  QString TempFolder;
  QString PrivateTmpFolder;  // the helper's own /tmp, for a user without an account entry
  QByteArray Pipe;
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
  ReapEnded();
  if (FServices.empty()) FServices.push_back(std::make_unique<TService>(*this, false));
}

void TOfficeKit::ReapEnded() {
  // An ended extra converter's thread has nothing left to do but return: joined at once.
  for (auto it = FServices.begin(); it != FServices.end();)
    if ((*it)->Extra && (*it)->Done)
      it = FServices.erase(it);
    else
      ++it;
}

bool TOfficeKit::JobWaiting() {
  std::lock_guard lock(FControl);
  return !FJobs.empty();
}

std::shared_ptr<TOfficeKit::TJob> TOfficeKit::TakeJob() {
  std::lock_guard lock(FControl);
  while (!FJobs.empty()) {
    std::shared_ptr<TJob> job = FJobs.front();
    FJobs.pop_front();
    if (!job->IsAbandoned()) return job;
    TService::Finish(job, TOutcome::Abandoned);
  }
  return {};
}

bool TOfficeKit::EndIdleExtra(TService& extra) {
  std::lock_guard lock(FControl);
  if (!FJobs.empty()) return false;
  extra.Ending = true;
  return true;
}

void TOfficeKit::AddConverterIfStuck(const TService& busy) {
  std::lock_guard lock(FControl);
  if (busy.StopAsked()) return;  // the kit is being shut down: its converters are no longer listed
  ReapEnded();
  int waiting = 0;
  for (const auto& job : FJobs) waiting += job->IsAbandoned() ? 0 : 1;
  int free = 0;
  for (const auto& service : FServices) free += service->Free() ? 1 : 0;
  if (waiting <= free || int(FServices.size()) >= kMaxConverters) return;
  FServices.push_back(std::make_unique<TService>(*this, true));
}

int TOfficeKit::ConverterCount() {
  std::lock_guard lock(FControl);
  int alive = 0;
  for (const auto& service : FServices) alive += service->Alive ? 1 : 0;
  return alive;
}

void TOfficeKit::StartFailed() {
  std::lock_guard lock(FRetryMutex);
  // A helper that could not start is tried again at a later conversion; after failures in a row,
  // at ever later ones, so that a machine without a working LibreOffice does not pay a failed
  // start at every preview.
  const int failures = ++FStartFailures;
  FRetryAfter = (1 << std::min(failures - 1, 4)) - 1;
  FAvailable = false;
}

void TOfficeKit::StartSucceeded() {
  std::lock_guard lock(FRetryMutex);
  FStartFailures = 0;
}

bool TOfficeKit::TryAgain() {
  std::lock_guard lock(FRetryMutex);
  if (FAvailable) return true;
  if (FRetryAfter > 0) {
    --FRetryAfter;
    return false;
  }
  FAvailable = true;
  return true;
}

bool TOfficeKit::ConvertsWorkbooks() const {
  bool workbooks = false;
  HelperProgram(&workbooks);
  return workbooks;
}

void TOfficeKit::WarmUp() {
  std::lock_guard lock(FControl);
  if (!FAvailable) return;
  EnsureService();
  FServices.front()->AskWarm();
}

TOfficeKit::TOutcome TOfficeKit::Convert(const std::shared_ptr<TJob>& job, const QString& input,
                                         const QString& output, int timeoutMs, QString* why) {
  if (why) why->clear();
  if (!job) return TOutcome::Abandoned;
  job->Input = QFile::encodeName(QFileInfo(input).absoluteFilePath()).toStdString();
  job->Output = QFile::encodeName(QFileInfo(output).absoluteFilePath()).toStdString();
  job->TimeoutMs = timeoutMs > 0 ? timeoutMs : 1;
  if (!TryAgain()) return TOutcome::Unavailable;
  {
    std::lock_guard lock(FControl);
    EnsureService();
    FJobs.push_back(job);
    for (const auto& service : FServices) service->Poke();
  }
  std::unique_lock lock(job->Mutex);
  job->Changed.wait(lock, [&] { return job->Finished || job->Abandoned; });
  if (!job->Finished) return TOutcome::Abandoned;
  if (why) *why = QString::fromUtf8(job->Why.data(), qsizetype(job->Why.size()));
  return job->Outcome;
}

void TOfficeKit::Shutdown() {
  std::vector<std::unique_ptr<TService>> services;
  std::deque<std::shared_ptr<TJob>> left;
  {
    std::lock_guard lock(FControl);
    services.swap(FServices);
    left.swap(FJobs);
    for (const auto& service : services) service->AskStop();
  }
  services.clear();  // joins the threads, which kill their helpers
  for (const auto& job : left) TService::Finish(job, TOutcome::Abandoned);
  std::lock_guard lock(FRetryMutex);
  FAvailable = true;
  FStartFailures = 0;
  FRetryAfter = 0;
}

void TOfficeKit::SetPipeNameSource(std::function<QByteArray()> source) {
  std::lock_guard lock(gPipeNameMutex);
  gPipeNameSource = std::move(source);
}

QString TOfficeKit::ProfileFolder() {
  std::lock_guard control(FControl);
  TService* service = FServices.empty() ? nullptr : FServices.front().get();
  if (!service) return {};
  std::lock_guard lock(service->Mutex);
  return service->ProfileText;
}
