#pragma once
// Every local user can read a running program's command line in /proc/PID/cmdline. A program that
// is handed a secret there (the portal's start-up parameter) takes its arguments as its very first
// step in main: they are copied into the program's own memory and the argument memory is blanked at
// once, as programs given a password on the command line do. That leaves the time the dynamic
// loader takes before main, so the installation starts such a program through its front
// (QovHandOver.h), which hands the parameter down in the environment; the copy here covers an image
// started by its own name.
#include <QString>
#include <QStringList>
#include <vector>

// The program's arguments, kept in memory of its own. The application object is built on Argc()
// and Argv() (it keeps references to both and takes its own options out of them); the original
// argument strings show only zero bytes after the program's name from the constructor on.
class TCommandLine {
 public:
  TCommandLine(int argc, char** argv);
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;

  int& Argc() { return argc_; }
  char** Argv() { return pointers_.data(); }

 private:
  std::vector<std::vector<char>> copies_;
  std::vector<char*> pointers_;  // one per copy, then a null pointer as argv has it
  int argc_ = 0;
};

// A secret handed down by the parent program in the environment, which only the same user (and
// root) can read. Returns the variable's value and removes it, so that nothing this program starts
// inherits it; its bytes in the process's first environment (what /proc/PID/environ shows) are
// overwritten with zero bytes as well. "" when the variable is not set.
QString TakeSecretEnvironment(const char* name);
