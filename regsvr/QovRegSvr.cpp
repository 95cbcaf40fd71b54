// The installation's registration tool: loads a component library from the program folder and calls
// its DllRegisterServer, DllUnregisterServer or DllInstall.
//
//   QovRegSvr [-u] [-n] [-i[:command line]] library
//
// -u unregisters (with -i: DllInstall(false, ...)); -i calls DllInstall with the command line after
// the colon; -n skips DllRegisterServer / DllUnregisterServer (only with -i). A library named without
// a folder is looked up in the program folder; one outside it is refused. Exit code 0 on success,
// 1 for a bad command line, 3 when the library is refused or does not load, 4 when an entry point is
// missing, 5 when the call fails.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdio>

#include "ComBase.h"
#include "CreateComponent.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: QovRegSvr [-u] [-n] [-i[:command line]] library\n");
  return 1;
}

void Say(const QString& text) {
  std::fprintf(stderr, "QovRegSvr: %s\n", qUtf8Printable(text));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool unregister = false, noServer = false, install = false;
  QString commandLine;
  bool hasCommandLine = false;
  QString library;
  const QStringList args = app.arguments().mid(1);
  for (const QString& a : args) {
    if (a.compare(QStringLiteral("-u"), Qt::CaseInsensitive) == 0 ||
        a.compare(QStringLiteral("/u"), Qt::CaseInsensitive) == 0) {
      unregister = true;
    } else if (a.compare(QStringLiteral("-n"), Qt::CaseInsensitive) == 0 ||
               a.compare(QStringLiteral("/n"), Qt::CaseInsensitive) == 0) {
      noServer = true;
    } else if (a.startsWith(QStringLiteral("-i"), Qt::CaseInsensitive) ||
               a.startsWith(QStringLiteral("/i"), Qt::CaseInsensitive)) {
      install = true;
      if (a.size() > 2) {
        if (a[2] != u':') return Usage();
        commandLine = a.mid(3);
        hasCommandLine = true;
      }
    } else if (library.isEmpty() && !a.startsWith(u'-')) {
      library = a;
    } else {
      return Usage();
    }
  }
  if (library.isEmpty() || (noServer && !install)) return Usage();

  if (!library.contains(u'/')) library = ComponentFolder() + u'/' + library;
  library = QFileInfo(library).absoluteFilePath();
  QString error;
  void* h = LoadComponentLibrary(library, &error);
  if (!h) {
    Say(error);
    return 3;
  }
  if (!noServer) {
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<TDllRegisterServer>(dlsym(h, name));
    if (!fn) {
      Say(QStringLiteral("%1 没有入口 %2").arg(library, QLatin1String(name)));
      return 4;
    }
    const HRESULT hr = fn();
    if (FAILED(hr)) {
      Say(QStringLiteral("%1 失败 (0x%2)").arg(QLatin1String(name)).arg(quint32(hr), 8, 16, QChar(u'0')));
      return 5;
    }
  }
  if (install) {
    auto fn = reinterpret_cast<TDllInstall>(dlsym(h, "DllInstall"));
    if (!fn) {
      Say(QStringLiteral("%1 没有入口 DllInstall").arg(library));
      return 4;
    }
    const HRESULT hr =
        fn(!unregister, hasCommandLine ? reinterpret_cast<const char16_t*>(commandLine.utf16()) : nullptr);
    if (FAILED(hr)) {
      Say(QStringLiteral("DllInstall 失败 (0x%1)").arg(quint32(hr), 8, 16, QChar(u'0')));
      return 5;
    }
  }
  return 0;
}
