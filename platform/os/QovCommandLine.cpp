#include "QovCommandLine.h"

#include <cstdlib>
#include <cstring>

TCommandLine::TCommandLine(int argc, char** argv) {
  // Plain C++ only: nothing here may wait for a library to start up, the secret is readable until
  // the loop has run.
  for (int i = 0; i < argc && argv && argv[i]; ++i) {
    const std::size_t n = std::strlen(argv[i]);
    copies_.emplace_back(argv[i], argv[i] + n + 1);
    if (i > 0) std::memset(argv[i], 0, n);
  }
  for (std::vector<char>& c : copies_) pointers_.push_back(c.data());
  argc_ = int(copies_.size());
  pointers_.push_back(nullptr);
}

QString TakeSecretEnvironment(const char* name) {
  char* value = std::getenv(name);
  if (!value) return QString();
  const QString text = QString::fromLocal8Bit(value);
  std::memset(value, 0, std::strlen(value));
  ::unsetenv(name);
  return text;
}
