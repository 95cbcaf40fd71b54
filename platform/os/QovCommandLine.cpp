#include "QovCommandLine.h"

#include <cstring>

TCommandLine::TCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc && argv; ++i)
    if (argv[i]) strings_.append(argv[i]);
}

void TCommandLine::Hide() {
  for (char* s : strings_) std::memset(s, 0, std::strlen(s));
  strings_.clear();
}
