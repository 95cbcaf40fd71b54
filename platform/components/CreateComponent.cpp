/*
 * Finds a class's library through the component registry, loads it from inside the component
 * folder and asks its class factory for an instance. CreateComponent runs the whole path: registry
 * entry, ConfinedLibraryPath, LoadComponentLibrary, then the calls into the library. The folder
 * setting, the loaded handles and the kept handles are shared between threads under one mutex,
 * which is not recursive. FreeUnusedComponentLibraries later closes the libraries that are neither
 * kept nor in use.
 */
#include "CreateComponent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <dlfcn.h>

namespace {

QMutex gMutex;
QString gFolder;                   // set by SetComponentFolder
QHash<QString, void*> gLibraries;  // resolved path -> handle
QSet<void*> gKept;

// Reads gFolder without locking, so the caller must hold gMutex. A folder that does not exist
// gives an empty string, and ConfinedLibraryPath then refuses the path.
QString ResolvedFolder() {
  QString folder = gFolder;
  if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical;
}

}  // namespace

QString ComponentFolder() {
  QMutexLocker lock(&gMutex);
  return ResolvedFolder();
}

void SetComponentFolder(const QString& folder) {
  QMutexLocker lock(&gMutex);
  gFolder = folder;
}

QString ConfinedLibraryPath(const QString& path) {
  if (path.isEmpty()) return {};
  const QString folder = ComponentFolder();
  if (folder.isEmpty()) return {};
  // canonicalFilePath resolves every symlink on the way, so a link inside the folder that points out
  // of it is judged by where it points.
  const QFileInfo info(path);
  if (!info.isAbsolute()) return {};
  const QString resolved = info.canonicalFilePath();
  if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) return {};
  // The added slash ends the folder name: with /opt/app as the folder, /opt/app/a.so passes and
  // /opt/app-old/a.so does not.
  if (!resolved.startsWith(folder + u'/')) return {};
  return resolved;
}

void* LoadComponentLibrary(const QString& path, QString* error) {
  // Resolved before the lock is taken, because ConfinedLibraryPath locks gMutex itself through
  // ComponentFolder, and a second lock on the same thread would hang.
  const QString resolved = ConfinedLibraryPath(path);
  if (resolved.isEmpty()) {
    if (error) *error = QStringLiteral("组件库不在程序文件夹内: %1").arg(path);
    return nullptr;
  }
  QMutexLocker lock(&gMutex);
  if (void* h = gLibraries.value(resolved)) return h;
  void* h = dlopen(QFile::encodeName(resolved).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    if (error)
      *error = QStringLiteral("无法加载组件库 %1: %2").arg(resolved, QString::fromLocal8Bit(dlerror()));
    return nullptr;
  }
  gLibraries.insert(resolved, h);
  return h;
}

HRESULT CreateComponent(const TClsid& clsid, const TIid& iid, void** out, QString* error) {
  if (!out) return E_POINTER;
  *out = nullptr;
  bool found = false;
  const QString path = RegistryLookup(InprocServerKey(clsid), kRegDefault, &found);
  if (!found || path.isEmpty()) {
    if (error) *error = QStringLiteral("组件未注册: %1").arg(GuidText(clsid));
    return REGDB_E_CLASSNOTREG;
  }
  if (ConfinedLibraryPath(path).isEmpty()) {
    if (error) *error = QStringLiteral("组件库不在程序文件夹内: %1").arg(path);
    return E_ACCESSDENIED;
  }
  void* h = LoadComponentLibrary(path, error);
  if (!h) return CO_E_DLLNOTFOUND;
  auto get = reinterpret_cast<TDllGetClassObject>(dlsym(h, "DllGetClassObject"));
  if (!get) {
    if (error) *error = QStringLiteral("组件库没有 DllGetClassObject: %1").arg(path);
    return CO_E_ERRORINDLL;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = get(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr) || !factory) {
    if (error) *error = QStringLiteral("组件库不提供该类: %1").arg(GuidText(clsid));
    // A success code that comes without a factory is turned into a failure, so the caller does not
    // read it as an instance made.
    return FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE;
  }
  hr = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  // The cast to quint32 prints the code as eight hex digits, such as 0x80004002, where the signed
  // value would come out negative.
  if (FAILED(hr) && error)
    *error =
        QStringLiteral("无法创建组件 %1 (0x%2)").arg(GuidText(clsid)).arg(quint32(hr), 8, 16, QChar(u'0'));
  return hr;
}

void FreeUnusedComponentLibraries() {
  QMutexLocker lock(&gMutex);
  for (auto it = gLibraries.begin(); it != gLibraries.end();) {
    auto canUnload = reinterpret_cast<TDllCanUnloadNow>(dlsym(it.value(), "DllCanUnloadNow"));
    // Asked under gMutex, so a library's DllCanUnloadNow must not call back into this layer. A
    // library without that function stays loaded.
    if (!gKept.contains(it.value()) && canUnload && canUnload() == S_OK) {
      dlclose(it.value());
      it = gLibraries.erase(it);
    } else {
      ++it;
    }
  }
}

void KeepComponentLibrary(void* handle) {
  QMutexLocker lock(&gMutex);
  if (handle) gKept.insert(handle);
}
