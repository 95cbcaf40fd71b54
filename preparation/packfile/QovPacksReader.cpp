// The reader: checks every layer of a package file before anything of it is used, since a package
// file comes from outside (a stick, a mail) and its names become file names.
#include <zip.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryFile>

#include <functional>
#include <memory>

#include "QovPacks.h"
#include "SafeName.h"
#include "TempFolder.h"

namespace qovpacks {

namespace {

const QString kNotAPackage = QStringLiteral("不是有效的备课包文件。");

bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

// The one zlib stream of in, inflated into out; refuses a damaged stream, a stream that inflates to
// more than limit bytes and any byte after the stream's end.
bool Inflate(QIODevice& in, QIODevice& out, qint64 limit, QString* error) {
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) return Fail(error, kNotAPackage);
  const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  QByteArray input(1 << 16, Qt::Uninitialized), output(1 << 18, Qt::Uninitialized);
  qint64 written = 0;
  int code = Z_OK;
  while (code != Z_STREAM_END) {
    const qint64 got = in.read(input.data(), input.size());
    if (got < 0) return Fail(error, in.errorString());
    if (got == 0) return Fail(error, kNotAPackage + QStringLiteral("（文件不完整）"));
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = uInt(got);
    do {
      z.next_out = reinterpret_cast<Bytef*>(output.data());
      z.avail_out = uInt(output.size());
      code = inflate(&z, Z_NO_FLUSH);
      if (code == Z_NEED_DICT || code == Z_DATA_ERROR || code == Z_MEM_ERROR || code == Z_STREAM_ERROR)
        return Fail(error, kNotAPackage + QStringLiteral("（数据已损坏）"));
      const qsizetype produced = output.size() - qsizetype(z.avail_out);
      written += produced;
      if (written > limit) return Fail(error, kNotAPackage + QStringLiteral("（内容过大）"));
      if (out.write(output.constData(), produced) != produced) return Fail(error, out.errorString());
    } while (z.avail_out == 0 && code != Z_STREAM_END);
    if (code == Z_STREAM_END && (z.avail_in > 0 || !in.atEnd()))
      return Fail(error, kNotAPackage + QStringLiteral("（数据流之后还有多余内容）"));
    if (code == Z_BUF_ERROR && z.avail_in > 0) return Fail(error, kNotAPackage);
  }
  return true;
}

bool PlainEntryName(const QString& name) {
  return !name.isEmpty() && SafeFileComponent(name) == name && name.toUtf8().size() <= 255;
}

using TEntryVisitor = std::function<bool(const QString& name, zip_file_t* file, qint64 size)>;

// Every entry of the archive in order, after the checks of names, methods and sizes; an entry is
// read through the visitor, and libzip checks its CRC when it is read to its end.
bool VisitArchive(zip_t* archive, const TPackLimits& limits, const TEntryVisitor& visit, QString* error) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 1 || count > limits.MaxEntries) return Fail(error, kNotAPackage);
  // Every name and size is checked before the first entry is read, so a refused file leaves
  // nothing behind.
  QSet<QString> seen;
  QList<QPair<QString, qint64>> entries;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return Fail(error, kNotAPackage);
    const QString name = QString::fromUtf8(st.name);
    if (!PlainEntryName(name))
      return Fail(error, kNotAPackage + QStringLiteral("（文件名不合法：%1）").arg(name));
    if (seen.contains(name))
      return Fail(error, kNotAPackage + QStringLiteral("（文件名重复：%1）").arg(name));
    seen.insert(name);
    if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_DEFLATE &&
        st.comp_method != ZIP_CM_STORE)
      return Fail(error, kNotAPackage + QStringLiteral("（不支持的压缩方式）"));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return Fail(error, kNotAPackage + QStringLiteral("（文件已加密）"));
    if (st.size > zip_uint64_t(limits.MaxEntryBytes))
      return Fail(error, kNotAPackage + QStringLiteral("（内容过大）"));
    entries.append({name, qint64(st.size)});
  }
  if (!seen.contains(kInfoEntry))
    return Fail(error, kNotAPackage + QStringLiteral("（缺少 %1）").arg(kInfoEntry));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    if (!file)
      return Fail(error,
                  kNotAPackage + QStringLiteral("（%1）").arg(QString::fromUtf8(zip_strerror(archive))));
    const bool ok = visit(entries.at(i).first, file, entries.at(i).second);
    zip_fclose(file);
    if (!ok) return false;
  }
  return true;
}

// Reads exactly size bytes of the entry in pieces to sink, then makes sure nothing follows.
bool ReadEntry(zip_file_t* file, qint64 size, const std::function<bool(const char*, qint64)>& sink,
               QString* error) {
  QByteArray buffer(1 << 18, Qt::Uninitialized);
  qint64 total = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
    if (got < 0)
      return Fail(error,
                  kNotAPackage + QStringLiteral("（%1）").arg(QString::fromUtf8(zip_file_strerror(file))));
    if (got == 0) break;
    total += got;
    if (total > size) return Fail(error, kNotAPackage + QStringLiteral("（内容与记录的大小不符）"));
    if (!sink(buffer.constData(), got)) return false;
  }
  if (total != size) return Fail(error, kNotAPackage + QStringLiteral("（内容与记录的大小不符）"));
  return true;
}

QString ZipOpenError(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&e));
  zip_error_fini(&e);
  return kNotAPackage + QStringLiteral("（%1）").arg(text);
}

bool ReadArchive(zip_t* archive, TPackContents& contents, const TPackLimits& limits, QString* error) {
  TPackContents read;
  const auto visit = [&](const QString& name, zip_file_t* file, qint64 size) {
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    if (!ReadEntry(
            file, size,
            [&](const char* d, qint64 n) {
              bytes.append(d, qsizetype(n));
              return true;
            },
            error))
      return false;
    read.Names << name;
    read.Files.insert(name, bytes);
    return true;
  };
  if (!VisitArchive(archive, limits, visit, error)) return false;
  read.InfoText = PacksInfoText(read.Files.value(kInfoEntry));
  contents = std::move(read);
  return true;
}

}  // namespace

bool ReadPackBytes(const QByteArray& bytes, TPackContents& contents, QString* error,
                   const TPackLimits& limits) {
  QByteArray archive;
  {
    QBuffer in(const_cast<QByteArray*>(&bytes));
    QBuffer out(&archive);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    if (!Inflate(in, out, limits.MaxArchiveBytes, error)) return false;
  }
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &ze);
  if (!source) {
    zip_error_fini(&ze);
    return Fail(error, kNotAPackage);
  }
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  if (!zip) {
    const QString why = ZipOpenError(zip_error_code_zip(&ze));
    zip_source_free(source);
    zip_error_fini(&ze);
    return Fail(error, why);
  }
  zip_error_fini(&ze);
  const bool ok = ReadArchive(zip, contents, limits, error);
  zip_discard(zip);
  return ok;
}

bool ReadPackFile(const QString& path, TPackContents& contents, QString* error, const TPackLimits& limits) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return Fail(error, QStringLiteral("无法打开 %1：%2").arg(path, f.errorString()));
  if (f.size() > limits.MaxArchiveBytes) return Fail(error, kNotAPackage + QStringLiteral("（内容过大）"));
  return ReadPackBytes(f.readAll(), contents, error, limits);
}

bool ExtractPackFile(const QString& path, const QString& folder, QStringList* names, QString* error,
                     const TPackLimits& limits) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly))
    return Fail(error, QStringLiteral("无法打开 %1：%2").arg(path, in.errorString()));
  const QString root = QovTempRoot();
  if (root.isEmpty()) return Fail(error, QStringLiteral("临时文件夹不可用。"));
  QTemporaryFile archive(root + QStringLiteral("/packfile-XXXXXX.zip"));
  if (!archive.open()) return Fail(error, archive.errorString());
  if (!Inflate(in, archive, limits.MaxArchiveBytes, error) || !archive.flush()) return false;
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(archive.fileName()).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!zip) return Fail(error, ZipOpenError(code));
  QStringList extracted;
  const QDir target(folder);
  const auto visit = [&](const QString& name, zip_file_t* file, qint64 size) {
    QFile out(target.filePath(name));
    // NewOnly: an entry never replaces or follows anything already there.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      return Fail(error, QStringLiteral("无法写入 %1：%2").arg(out.fileName(), out.errorString()));
    if (!ReadEntry(
            file, size,
            [&](const char* d, qint64 n) { return out.write(d, n) == n || Fail(error, out.errorString()); },
            error))
      return false;
    if (!out.flush()) return Fail(error, out.errorString());
    extracted << name;
    return true;
  };
  const bool ok = VisitArchive(zip, limits, visit, error);
  zip_discard(zip);
  if (names) *names = extracted;
  return ok;
}

}  // namespace qovpacks
