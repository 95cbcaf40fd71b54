#include "QovCommandLine.h"

#include <cstdlib>
#include <cstring>

TCommandLine::TCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc && argv; ++i)
    if (argv[i]) strings_.append(argv[i]);
}

void TCommandLine::Hide() {
  for (char* s : strings_) std::memset(s, 0, std::strlen(s));
  strings_.clear();
}

QString TakeSecretEnvironment(const char* name) {
  char* value = std::getenv(name);
  if (!value) return QString();
  const QString text = QString::fromLocal8Bit(value);
  std::memset(value, 0, std::strlen(value));
  ::unsetenv(name);
  return text;
}
