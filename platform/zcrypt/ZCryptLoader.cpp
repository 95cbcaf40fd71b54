/*
 * Opens the cipher library once per process and keeps its two entry points in one record that the
 * functions here share. A program tries its own folder first, then the one named by an environment
 * variable; once a load has succeeded, later loads return at once. Crypt and Decrypt forward to
 * the stored pointers, and Encipher and Decipher wrap those calls with buffers sized from the
 * format's fixed overhead.
 */
#include "ZCryptLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace zcrypt {
namespace {

using CipherFn = int (*)(unsigned char*, int32_t*, const unsigned char*, int32_t, const char*);

struct Loaded {
  QMutex mutex;
  QLibrary* lib = nullptr;  // kept open for the life of the process
  CipherFn crypt = nullptr;
  CipherFn decrypt = nullptr;
};

Loaded& State() {
  static Loaded s;
  return s;
}

}  // namespace

bool Load(const QString& libAvDir, QString* error) {
  Loaded& s = State();
  QMutexLocker lock(&s.mutex);
  // The first library opened wins: a later call succeeds whatever folder it names.
  if (s.crypt && s.decrypt) return true;
  const QString path = QDir(libAvDir).filePath(QStringLiteral("libzcrypt.so"));
  if (!QFileInfo::exists(path)) {
    if (error) *error = MissingLibraryMessage(path);
    return false;
  }
  auto* lib = new QLibrary(path);
  // The library is linked -Bsymbolic and opened RTLD_LOCAL, so "crypt" here is ours, not libcrypt's.
  lib->setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!lib->load()) {
    if (error) *error = MissingLibraryMessage(lib->errorString());
    delete lib;
    return false;
  }
  auto c = reinterpret_cast<CipherFn>(lib->resolve("crypt"));
  auto d = reinterpret_cast<CipherFn>(lib->resolve("decrypt"));
  // Both entry points or neither: the record is filled only below, so a library lacking one leaves
  // it empty and a later Load can try another folder.
  if (!c || !d) {
    if (error) *error = MissingLibraryMessage(path);
    // Deleting a QLibrary does not unload it, hence the explicit unload.
    lib->unload();
    delete lib;
    return false;
  }
  s.lib = lib;
  s.crypt = c;
  s.decrypt = d;
  return true;
}

bool LoadForProgram(QString* error) {
  QString firstError;
  if (QCoreApplication::instance()) {
    if (Load(QCoreApplication::applicationDirPath() + QStringLiteral("/LibAV"), &firstError)) return true;
  }
  const QByteArray binDir = qgetenv("QOV_BIN_DIR");
  // A failure here passes on no error text, so the message stays the one about the program's own
  // folder.
  if (!binDir.isEmpty() && Load(QString::fromUtf8(binDir) + QStringLiteral("/LibAV"), nullptr)) return true;
  if (error)
    *error = firstError.isEmpty() ? MissingLibraryMessage(QStringLiteral("LibAV/libzcrypt.so")) : firstError;
  return false;
}

bool IsLoaded() {
  Loaded& s = State();
  QMutexLocker lock(&s.mutex);
  return s.crypt != nullptr;
}

QString MissingLibraryMessage(const QString& detail) {
  return QStringLiteral("无法加载通讯加密组件 LibAV/libzcrypt.so，程序不能启动。\r\n%1").arg(detail);
}

int Crypt(unsigned char* out, int32_t* outLen, const unsigned char* in, int32_t inLen, const char* key) {
  CipherFn f = State().crypt;
  return f ? f(out, outLen, in, inLen, key) : kNotLoaded;
}

int Decrypt(unsigned char* out, int32_t* outLen, const unsigned char* in, int32_t inLen, const char* key) {
  CipherFn f = State().decrypt;
  return f ? f(out, outLen, in, inLen, key) : kNotLoaded;
}

// Five plain bytes get a 37-byte buffer (5 + 32), exactly what the library demands; len goes in as
// the capacity and comes back as the bytes produced.
QByteArray Encipher(const QByteArray& plain, const QByteArray& key, int* rc) {
  QByteArray out(plain.size() + kOverhead, Qt::Uninitialized);
  int32_t len = static_cast<int32_t>(out.size());
  const int r = Crypt(reinterpret_cast<unsigned char*>(out.data()), &len,
                      reinterpret_cast<const unsigned char*>(plain.constData()),
                      static_cast<int32_t>(plain.size()), key.constData());
  if (rc) *rc = r;
  if (r != kOk) return {};
  out.truncate(len);
  return out;
}

QByteArray Decipher(const QByteArray& sealed, const QByteArray& key, int* rc) {
  // Sealed input of 37 bytes leaves room for 5. Anything under 32 gives capacity 0 instead of a
  // negative size, and the library then answers kShortInput.
  const qsizetype cap = sealed.size() >= kOverhead ? sealed.size() - kOverhead : 0;
  QByteArray out(cap, Qt::Uninitialized);
  int32_t len = static_cast<int32_t>(cap);
  const int r = Decrypt(reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(sealed.constData()),
                        static_cast<int32_t>(sealed.size()), key.constData());
  if (rc) *rc = r;
  if (r != kOk) return {};
  out.truncate(len);
  return out;
}

}  // namespace zcrypt
