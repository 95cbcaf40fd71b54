// Runs one package import in a process of its own, so that its peak resident memory is the import's
// alone: "packfile_import_probe PACKAGE WORKFOLDER" prints "seconds peak_kib status". The peak is
// the high-water mark of this program's own memory (VmHWM), which starts afresh at exec, unlike the
// maximum that getrusage keeps from the forked parent.
#include <QElapsedTimer>
#include <QFile>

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
  long peakKib = -1;
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmHWM:")) peakKib = line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  std::printf("%.6f %ld %d\n", seconds, peakKib, int(r.Status));
  if (r.Status != qovpacks::TImportStatus::Ok)
    std::fprintf(stderr, "%s\n", r.Reason.toLocal8Bit().constData());
  return r.Status == qovpacks::TImportStatus::Ok ? 0 : 1;
}
