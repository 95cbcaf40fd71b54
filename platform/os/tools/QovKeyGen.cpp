// QovKeyGen: writes a key file with fresh random values (mode 0600).
//   QovKeyGen [--if-missing] FILE
// With --if-missing an existing file is kept as it is (it holds the installation's own keys, which
// the database and the stored passwords depend on).
#include <cstdio>
#include <cstring>

#include <QFileInfo>
#include <QString>

#include "QovKeys.h"

int main(int argc, char** argv) {
  bool ifMissing = false;
  QString path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--if-missing") == 0)
      ifMissing = true;
    else
      path = QString::fromLocal8Bit(argv[i]);
  }
  if (path.isEmpty()) {
    std::fprintf(stderr, "usage: QovKeyGen [--if-missing] FILE\n");
    return 2;
  }
  if (ifMissing && QFileInfo::exists(path)) return 0;
  QString error;
  if (!WriteFreshKeyFile(path, error)) {
    std::fprintf(stderr, "QovKeyGen: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
