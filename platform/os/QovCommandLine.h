#pragma once
// Every local user can read a running program's command line in /proc/PID/cmdline. A program that
// is handed a secret there (the portal's start-up parameter) takes its arguments once, at start,
// and then blanks the argument memory, as programs given a password on the command line do.
#include <QString>
#include <QStringList>

// The original argument strings, kept before QCoreApplication may reorder argv.
class TCommandLine {
 public:
  TCommandLine(int argc, char** argv);
  // Overwrites every argument after the program's name with zero bytes; the program name stays.
  // QCoreApplication::arguments() reads the same memory, so take the arguments first.
  void Hide();

 private:
  QList<char*> strings_;
};

// A secret handed down by the parent program in the environment, which only the same user (and
// root) can read. Returns the variable's value and removes it, so that nothing this program starts
// inherits it; its bytes in the process's first environment (what /proc/PID/environ shows) are
// overwritten with zero bytes as well. "" when the variable is not set.
QString TakeSecretEnvironment(const char* name);
