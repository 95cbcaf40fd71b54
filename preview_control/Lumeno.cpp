// libLumeno.so: its module state and the five entry points, found by name.
#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

#include "CFilePreview.h"
#include "LumenoRegistration.h"
#include "TDocumentPreviewHandler.h"

// C linkage keeps the names unmangled, which a lookup by plain name needs; default visibility
// keeps them exported even from a build that hides its symbols.
#define LUMENO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TModuleLock gModule;

QString ModulePath() {
  Dl_info info{};
  // Looks up the library that contains this very function, so the path is that of the loaded file.
  // An empty string means the lookup failed.
  if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname) return {};
  return QFile::decodeName(info.dli_fname);
}

// The program's exit kills a conversion that is still running.
void WatchProgramExit() {
  // The flag is set only once an application object exists, so a call made too early leaves the
  // next one to connect. After that, repeated calls add no second connection.
  static bool watching = false;
  if (watching || !QCoreApplication::instance()) return;
  watching = true;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                   [] { TOfficeConverter::CancelAll(); });
}

// The control is a widget: made on the host's thread, after the application object.
class TFilePreviewFactory final : public TComObject<IClassFactory> {
 public:
  using TComObject::TComObject;
  HRESULT QueryInterface(const TIid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* outer, const TIid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return E_UNEXPECTED;
    WatchProgramExit();
    // A new control starts with one reference. QueryInterface adds the caller's, and Release then
    // gives up the first, so a refused interface leaves no reference behind.
    auto* control = new CFilePreview(FModule);
    const HRESULT hr = control->QueryInterface(iid, out);
    control->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    // The factory was built on gModule, so a lock taken here raises the count DllCanUnloadNow
    // reads.
    lock ? FModule.Lock() : FModule.Unlock();
    return S_OK;
  }
};

}  // namespace

LUMENO_EXPORT HRESULT DllCanUnloadNow() {
  // Any count above zero answers S_FALSE and keeps the library loaded.
  return gModule.Count() == 0 ? S_OK : S_FALSE;
}

LUMENO_EXPORT HRESULT DllGetClassObject(const TClsid* clsid, const TIid* iid, void** out) {
  if (!clsid || !iid || !out) return E_POINTER;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  if (*clsid == LumenoLib::CLSID_FilePreview)
    factory = new TFilePreviewFactory(gModule);
  else if (*clsid == CLSID_OfficePreviewHandler)
    factory = new TClassFactory<TOfficePreviewHandler>(gModule);
  else if (*clsid == CLSID_PdfPreviewHandler)
    factory = new TClassFactory<TPdfPreviewHandler>(gModule);
  else
    return CLASS_E_CLASSNOTAVAILABLE;
  const HRESULT hr = factory->QueryInterface(*iid, out);
  // Drops the creation reference; after a success the caller's own keeps the factory alive.
  factory->Release();
  return hr;
}

LUMENO_EXPORT HRESULT DllRegisterServer() {
  return RegisterLumeno(TRegistryScope::Machine, ModulePath());
}

LUMENO_EXPORT HRESULT DllUnregisterServer() {
  return UnregisterLumeno(TRegistryScope::Machine);
}

LUMENO_EXPORT HRESULT DllInstall(bool install, const char16_t* commandLine) {
  return InstallLumeno(install, commandLine, ModulePath());
}
