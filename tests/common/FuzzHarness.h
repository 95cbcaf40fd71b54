#pragma once
// What the fuzz targets share about their own surroundings. Only the code under test may end a run
// as a crash: when the harness cannot do its part (a socket that will not open or connect, a folder
// that cannot be written), the input is skipped and counted, and a world that cannot be set up at
// all ends the process with kFuzzHarnessExit, which scripts/fuzz tells apart from a crash. Neither
// path goes through abort() or exit(), so libFuzzer keeps no input of them as a crash.
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

// The exit status of a target whose world could not be set up (EX_TEMPFAIL: try again later).
inline constexpr int kFuzzHarnessExit = 75;

[[noreturn]] inline void FuzzHarnessFault(const char* what) {
  std::fprintf(stderr, "fuzz harness: %s; the target cannot run here\n", what);
  std::fflush(stderr);
  _exit(kFuzzHarnessExit);
}

// One input the harness could not deliver. The count is printed at 1, 2, 4, 8, ... and once more
// when the process ends ("fuzz harness: N inputs skipped", which scripts/fuzz reports), so a
// campaign's log shows how many were lost without a line per input.
inline unsigned long& FuzzSkippedInputs() {
  static unsigned long skipped = 0;
  return skipped;
}

inline void FuzzSkipInput(const char* why) {
  unsigned long& skipped = FuzzSkippedInputs();
  if (skipped++ == 0)
    std::atexit([] { std::fprintf(stderr, "fuzz harness: %lu inputs skipped\n", FuzzSkippedInputs()); });
  if ((skipped & (skipped - 1)) == 0) {
    std::fprintf(stderr, "fuzz harness: %s; input skipped (%lu so far)\n", why, skipped);
    std::fflush(stderr);
  }
}

// A fresh private folder for the files a target writes per input, in memory where the machine has
// a memory-backed folder (/dev/shm), so that millions of inputs neither wait for a disk nor wear
// it; elsewhere in the usual temporary folder. The caller owns it and it goes when destroyed.
inline std::unique_ptr<QTemporaryDir> FuzzScratchFolder() {
  constexpr long kTmpfsMagic = 0x01021994;
  struct statfs fs {};
  const char* shm = "/dev/shm";
  std::unique_ptr<QTemporaryDir> dir;
  if (::statfs(shm, &fs) == 0 && long(fs.f_type) == kTmpfsMagic && ::access(shm, W_OK | X_OK) == 0)
    dir = std::make_unique<QTemporaryDir>(QString::fromLatin1(shm) + QStringLiteral("/orvanta-fuzz-XXXXXX"));
  if (!dir || !dir->isValid()) dir = std::make_unique<QTemporaryDir>();
  if (!dir->isValid()) FuzzHarnessFault("no temporary folder can be created");
  return dir;
}
