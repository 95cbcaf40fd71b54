// Runs one package import in a process of its own, so that its peak resident memory is the import's
// alone: "packfile_import_probe PACKAGE WORKFOLDER" prints "seconds peak_kib status".
#include <sys/resource.h>

#include <QElapsedTimer>

#include <cstdio>

#include "QovPacksImport.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PACKAGE WORKFOLDER\n", argv[0]);
    return 2;
  }
  QElapsedTimer t;
  t.start();
  const qovpacks::TImportResult r =
      qovpacks::ImportPackFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  const double seconds = double(t.nsecsElapsed()) / 1e9;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %ld %d\n", seconds, usage.ru_maxrss, int(r.Status));
  if (r.Status != qovpacks::TImportStatus::Ok) std::fprintf(stderr, "%s\n", r.Reason.toLocal8Bit().constData());
  return r.Status == qovpacks::TImportStatus::Ok ? 0 : 1;
}
