// Any bytes as a package file opened by the offline player: the import refuses or unpacks them into
// a throwaway work folder, never crashes, and leaves no import folder behind when it refuses. The
// first byte chooses the layer: odd, the rest is taken as the ZIP archive and wrapped in a zlib
// stream here (so that mutations reach the archive reader rather than dying at the checksum);
// even, the rest is the package file as it is. The package and the work folder live in a
// memory-backed folder, so the import's own reading and writing is what takes the time.
#include <zlib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>

#include "../common/FuzzHarness.h"
#include "QovPacksImport.h"
#include "TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<QTemporaryDir> scratch = FuzzScratchFolder();
  static const QString work = scratch->path() + QLatin1Char('/');
  if (size == 0) return 0;
  QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  if (data[0] & 1) {
    uLongf packed = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(packed), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &packed,
              reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()), 1);
    out.resize(qsizetype(packed));
    bytes = out;
  }
  const QString package = work + QStringLiteral("input.QovPacks");
  {
    QFile f(package);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
      FuzzSkipInput("the package file cannot be written");
      return 0;
    }
  }
  qovpacks::TImportLimits limits;
  limits.MaxBytes = qint64(64) << 20;
  limits.ReserveBytes = 0;
  limits.MaxInfoBytes = qint64(1) << 20;
  const qovpacks::TImportResult r =
      qovpacks::ImportPackFile(package, work + QStringLiteral("Qov_Teaching/"), limits);
  if (r.Status != qovpacks::TImportStatus::Ok &&
      !QDir(work + QStringLiteral("Qov_Teaching/Import")).isEmpty())
    std::abort();  // a refused package left something behind
  DeleteTree(work + QStringLiteral("Qov_Teaching"));
  return 0;
}
