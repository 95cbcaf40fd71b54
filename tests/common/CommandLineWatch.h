#pragma once
// Watches what another local user sees of a program's command line: starts the program (fork,
// exec) and reads its /proc/PID/cmdline alone, as often as the machine allows, from the moment of
// exec until the program has ended or the caller says it has seen enough. Nothing else is read in
// the loop but the program's error output (kept, and searched for a mark the caller names), so no
// sample waits for a directory scan.
//
// Plain POSIX calls: the child runs only dup2, execve and _exit between fork and exec.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "QovHandOver.h"

namespace qovtest {

// The loader's own word that a program's image is executing: with kLoaderDebug in its environment
// the dynamic loader of a program that links Qt writes kImageLoaderMark to the error output when it
// maps Qt's core library, long before main. A front (linked statically) has no dynamic loader and
// writes nothing, so a sample read after the mark is a sample of the image.
inline constexpr char kLoaderDebug[] = "LD_DEBUG=files";
inline constexpr char kImageLoaderMark[] = "file=libQt6Core.so";

// Copies the program from (its front) to to, and its image beside it when it has one.
inline bool CopyProgram(const QString& from, const QString& to) {
  const QString suffix = QString::fromLatin1(kProgramImageSuffix);
  if (!QFile::copy(from, to)) return false;
  return !QFile::exists(from + suffix) || QFile::copy(from + suffix, to + suffix);
}

struct TCommandLineWatch {
  bool started = false;        // the program's own command line was read at least once
  bool seen = false;           // the secret showed in some sample
  bool gone = false;           // a sample of the program's own command line showed it no more
  bool seenAfterMark = false;  // a sample read after the mark had appeared showed the secret
  bool seenAfterGone = false;  // it came back after a sample had shown it gone
  bool markSeen = false;       // the mark appeared in the program's error output
  bool exited = false;         // the program ended by itself
  long samples = 0;
  double visibleMs = -1;   // from the first sample of the program's own line to the first without it
  QByteArray errorOutput;  // the program's error output while it was watched
};

// Runs program with args (args[0] is the program's name as the child sees it) in the environment
// env ("NAME=value" each). secret: the bytes to look for. mark: a text of the program's error
// output after whose appearance the secret must be gone ("" for none). enough: asked with what was
// seen so far after each sample once the secret is gone, and every few hundred samples before;
// true ends the watch and the program (SIGKILL by its process ID).
inline TCommandLineWatch WatchCommandLine(const QByteArray& program, const QByteArrayList& args,
                                          const QByteArrayList& env, const QByteArray& secret,
                                          const QByteArray& mark,
                                          const std::function<bool(const TCommandLineWatch&)>& enough) {
  TCommandLineWatch w;
  std::vector<std::string> argStore(args.cbegin(), args.cend());
  std::vector<std::string> envStore(env.cbegin(), env.cend());
  std::vector<char*> argv, envp;
  for (std::string& s : argStore) argv.push_back(s.data());
  for (std::string& s : envStore) envp.push_back(s.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string path = program.toStdString();

  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return w;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(err[0]);
    ::close(err[1]);
    return w;
  }
  if (pid == 0) {
    ::dup2(err[1], 2);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(err[1]);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);

  const std::string procPath = "/proc/" + std::to_string(pid) + "/cmdline";
  // The program's own line starts with its name followed by the terminating zero byte; before exec
  // the child still shows this process's line.
  const std::string ownStart = argStore.empty() ? path : argStore.front();
  std::vector<char> buffer(1 << 16);
  timespec first{};
  const auto ms = [](const timespec& a, const timespec& b) {
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
  };
  for (;;) {
    // The error output first: a sample read after the mark was read is later than the mark.
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(err[0], chunk, sizeof(chunk));
      if (n <= 0) break;
      w.errorOutput.append(chunk, n);
    }
    if (!w.markSeen && !mark.isEmpty() && w.errorOutput.contains(mark)) w.markSeen = true;

    size_t length = 0;
    const int fd = ::open(procPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + length, buffer.size() - length);
        if (n <= 0) break;
        length += size_t(n);
        if (length == buffer.size()) buffer.resize(buffer.size() * 2);
      }
      ::close(fd);
    }
    ++w.samples;
    const bool own = length > ownStart.size() &&
                     std::memcmp(buffer.data(), ownStart.c_str(), ownStart.size()) == 0 &&
                     buffer[ownStart.size()] == '\0';
    const bool showing =
        length >= size_t(secret.size()) && ::memmem(buffer.data(), length, secret.constData(), secret.size());
    if (own) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      if (!w.started) first = now;
      w.started = true;
      if (showing) {
        w.seen = true;
        if (w.markSeen) w.seenAfterMark = true;
        if (w.gone) w.seenAfterGone = true;
      } else if (!w.gone) {
        w.gone = true;
        w.visibleMs = ms(first, now);
      }
    }
    if (length == 0 || w.samples % 256 == 0) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        w.exited = true;
        break;
      }
    }
    if ((w.gone || w.samples % 256 == 0) && enough && enough(w)) break;
  }
  if (!w.exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  // A program that ended by itself may have started another that shares its error output (a
  // launcher starting the main program): keep reading it until the caller has seen enough or no one
  // writes it any more, so that one is never ended by a closed pipe or held by a full one.
  const bool waitForOthers = w.exited && enough && !enough(w);
  timespec until{};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += 60;
  for (;;) {
    char chunk[4096];
    const ssize_t n = ::read(err[0], chunk, sizeof(chunk));
    if (n > 0) {
      w.errorOutput.append(chunk, n);
      continue;
    }
    if (n == 0 || !waitForOthers || errno != EAGAIN) break;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > until.tv_sec || enough(w)) break;
    pollfd p{err[0], POLLIN, 0};
    ::poll(&p, 1, 20);
  }
  ::close(err[0]);
  return w;
}

}  // namespace qovtest
