// Any bytes as a package file opened by the offline player: the import refuses or unpacks them into
// a throwaway work folder, never crashes, and leaves no import folder behind when it refuses. The
// first byte chooses the layer: odd, the rest is taken as the ZIP archive and wrapped in a zlib
// stream here (so that mutations reach the archive reader rather than dying at the checksum);
// even, the rest is the package file as it is. The package and the work folder live in a
// memory-backed folder, and what the harness does per input is a rewrite of the package in place
// and the removal of the import's folder, so the import's own reading and writing is what takes
// the time.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>

#include "../common/FuzzHarness.h"
#include "QovPacksImport.h"
#include "TempFolder.h"

namespace {

// The zlib layer the odd inputs are wrapped in, set up once: a fresh deflate stream per input
// would allocate and clear its tables every time. Stored blocks (level 0, a small hash table):
// the archive the import inflates is the same bytes whatever the level, and compressing them
// only spent the time of the run on the harness.
QByteArray Wrapped(const QByteArray& bytes) {
  static z_stream z = [] {
    z_stream s{};
    if (deflateInit2(&s, 0, Z_DEFLATED, 15, 1, Z_DEFAULT_STRATEGY) != Z_OK)
      FuzzHarnessFault("zlib cannot be set up");
    return s;
  }();
  deflateReset(&z);
  QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  z.avail_in = uInt(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return QByteArray();
  out.resize(qsizetype(z.total_out));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<QTemporaryDir> scratch = FuzzScratchFolder();
  static const QString work = scratch->path() + QLatin1Char('/');
  static const QString package = work + QStringLiteral("input.QovPacks");
  static const QString teaching = work + QStringLiteral("Qov_Teaching/");
  static const QByteArray importRoot = QFile::encodeName(teaching + QStringLiteral("Import"));
  // The package file stays open here and is rewritten in place for each input.
  static const int packageFd = [] {
    const int fd =
        ::open(QFile::encodeName(package).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) FuzzHarnessFault("the package file cannot be created");
    return fd;
  }();
  if (size == 0) return 0;
  QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  if (data[0] & 1) bytes = Wrapped(bytes);
  if (::ftruncate(packageFd, 0) != 0 ||
      ::pwrite(packageFd, bytes.constData(), size_t(bytes.size()), 0) != ssize_t(bytes.size())) {
    FuzzSkipInput("the package file cannot be written");
    return 0;
  }
  qovpacks::TImportLimits limits;
  limits.MaxBytes = qint64(64) << 20;
  limits.ReserveBytes = 0;
  limits.MaxInfoBytes = qint64(1) << 20;
  const qovpacks::TImportResult r = qovpacks::ImportPackFile(package, teaching, limits);
  if (r.Status == qovpacks::TImportStatus::Ok) DeleteTree(r.Folder);
  // Every input starts from an empty work folder without "Import/": removing the folder is also
  // the test that a refused package left nothing in it, and the import makes it again.
  if (::rmdir(importRoot.constData()) != 0 && errno != ENOENT) {
    if (errno == ENOTEMPTY && r.Status != qovpacks::TImportStatus::Ok) std::abort();  // something left behind
    DeleteTree(teaching);
  }
  return 0;
}
