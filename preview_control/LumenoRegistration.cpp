/*
 * Writes and removes the registry entries through which the control and its two document handlers
 * are found. Every change goes through Apply, which loads the registry of one scope, runs an edit
 * on it and saves it. Registration proceeds from the application ID to the classes and then the
 * type library, stopping at the first failure; removal attempts all of them. InstallLumeno chooses
 * the scope and takes back a registration that failed partway.
 */
#include "LumenoRegistration.h"

#include <QFileInfo>

#include "LumenoLib_TLB.h"
#include "TDocumentPreviewHandler.h"

using namespace LumenoLib;

namespace {

const QString kAppIdKey = QStringLiteral("AppID");
const QString kClsidKey = QStringLiteral("CLSID");

QString ClassKey(const QUuid& clsid) {
  return kClsidKey + u'\\' + GuidText(clsid);
}
QString TypeLibKey() {
  return QStringLiteral("TypeLib\\") + GuidText(LIBID_LumenoLib);
}
QString InterfaceKey(const QUuid& iid) {
  return QStringLiteral("Interface\\") + GuidText(iid);
}

struct THandlerClass {
  QUuid Clsid;
  QString Description;
  QStringList Extensions;
};

// WriteClasses and RemoveClasses both walk this list, so a handler added here is registered and
// removed without further changes.
QList<THandlerClass> Handlers() {
  return {{CLSID_OfficePreviewHandler, QStringLiteral("Lumeno Office Preview Handler"),
           OfficeHandlerExtensions()},
          {CLSID_PdfPreviewHandler, QStringLiteral("Lumeno PDF Preview Handler"), PdfHandlerExtensions()}};
}

// The edit runs only on a registry that loaded, so one that can't be read is not saved over. A
// failed load and a failed save both return the caller's code, which tells the steps apart but not
// the two causes.
HRESULT Apply(TRegistryScope scope, HRESULT failure, const std::function<void(TComponentRegistry&)>& edit) {
  TComponentRegistry reg(scope);
  if (!reg.Load()) return failure;
  edit(reg);
  return reg.Save() ? S_OK : failure;
}

void WriteAppId(TComponentRegistry& reg) {
  reg.CreateKey(kAppIdKey);
  reg.SetDefault(kAppIdKey + u'\\' + GuidText(APPID_Lumeno), kLumenoProjectName);
  // The second key leads from the name kAppIdName back to the ID, whose own key holds the project
  // name.
  reg.SetValue(kAppIdKey + u'\\' + kAppIdName, QStringLiteral("AppID"), GuidText(APPID_Lumeno));
}

void RemoveAppId(TComponentRegistry& reg) {
  // Only our two entries go; the AppID key above them is left for other applications.
  reg.DeleteKey(kAppIdKey + u'\\' + GuidText(APPID_Lumeno));
  reg.DeleteKey(kAppIdKey + u'\\' + kAppIdName);
}

void WriteClasses(TComponentRegistry& reg, const QString& module) {
  const QString clsid = GuidText(CLSID_FilePreview);
  reg.SetDefault(kProgId, kFilePreviewDescription);
  reg.SetDefault(kProgId + QStringLiteral("\\CLSID"), clsid);
  reg.SetDefault(kVersionIndependentProgId, kFilePreviewDescription);
  reg.SetDefault(kVersionIndependentProgId + QStringLiteral("\\CLSID"), clsid);
  // Leads from the name without a version to the current versioned one, so a new version must
  // update this entry.
  reg.SetDefault(kVersionIndependentProgId + QStringLiteral("\\CurVer"), kProgId);
  reg.CreateKey(kClsidKey);
  const QString key = ClassKey(CLSID_FilePreview);
  // Keys that are replaced lose whatever an earlier registration left in them.
  reg.DeleteKey(key);
  reg.SetDefault(key, kFilePreviewDescription);
  reg.SetValue(key, QStringLiteral("AppID"), GuidText(APPID_Lumeno));
  reg.SetDefault(key + QStringLiteral("\\ProgID"), kProgId);
  reg.SetDefault(key + QStringLiteral("\\VersionIndependentProgID"), kVersionIndependentProgId);
  reg.DeleteKey(key + QStringLiteral("\\Programmable"));
  reg.CreateKey(key + QStringLiteral("\\Programmable"));
  // The path of the library that holds the class. It is written as passed in, so moving the
  // library calls for registering again.
  reg.SetDefault(key + QStringLiteral("\\InprocServer32"), module);
  // Apartment means that an object is used on the thread that made it. This fits the control's
  // factory, which refuses any thread but the application's.
  reg.SetValue(key + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
               QStringLiteral("Apartment"));
  reg.DeleteKey(key + QStringLiteral("\\Control"));
  reg.CreateKey(key + QStringLiteral("\\Control"));
  reg.DeleteKey(key + QStringLiteral("\\ToolboxBitmap32"));
  // The value is the module path, a comma with a space, and the bitmap's number.
  reg.SetDefault(key + QStringLiteral("\\ToolboxBitmap32"),
                 module + QStringLiteral(", ") + QString::number(kToolboxBitmapId));
  reg.SetDefault(key + QStringLiteral("\\MiscStatus"), QStringLiteral("0"));
  // The subkey 1 holds the status for the content aspect; the 0 above it is the default for the
  // other aspects.
  reg.SetDefault(key + QStringLiteral("\\MiscStatus\\1"), kMiscStatus);
  reg.SetDefault(key + QStringLiteral("\\TypeLib"), GuidText(LIBID_LumenoLib));
  reg.SetDefault(key + QStringLiteral("\\Version"), QStringLiteral("1.0"));

  for (const THandlerClass& h : Handlers()) {
    const QString hk = ClassKey(h.Clsid);
    reg.DeleteKey(hk);
    reg.SetDefault(hk, h.Description);
    reg.SetValue(hk, QStringLiteral("AppID"), GuidText(APPID_Lumeno));
    reg.SetDefault(hk + QStringLiteral("\\InprocServer32"), module);
    reg.SetValue(hk + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
                 QStringLiteral("Apartment"));
    // Points each extension at its handler's class: .docx gets the Office handler's ID, .pdf the
    // PDF handler's. An entry that named another handler is replaced.
    for (const QString& ext : h.Extensions) reg.SetDefault(PreviewHandlerKey(ext), GuidText(h.Clsid));
  }
}

void RemoveClasses(TComponentRegistry& reg) {
  reg.DeleteKey(kProgId);
  reg.DeleteKey(kVersionIndependentProgId);
  reg.DeleteKey(ClassKey(CLSID_FilePreview));
  for (const THandlerClass& h : Handlers()) {
    reg.DeleteKey(ClassKey(h.Clsid));
    // Only an extension entry that still names our handler is ours to remove.
    for (const QString& ext : h.Extensions)
      if (reg.Value(PreviewHandlerKey(ext)).compare(GuidText(h.Clsid), Qt::CaseInsensitive) == 0)
        reg.DeleteKey(PreviewHandlerKey(ext));
  }
}

void WriteTypeLib(TComponentRegistry& reg, const QString& module) {
  // The version is part of the key and must agree with the Version values written for the
  // interfaces and the control.
  const QString lib = TypeLibKey() + QStringLiteral("\\1.0");
  reg.SetDefault(lib, kTypeLibHelp);
  // The 0 is the language-neutral locale, and linux64 names the platform the module is for.
  reg.SetDefault(lib + QStringLiteral("\\0\\linux64"), module);
  reg.SetDefault(lib + QStringLiteral("\\FLAGS"), QStringLiteral("0"));
  // The folder of the module: /opt/demo/libLumeno.so gives /opt/demo.
  reg.SetDefault(lib + QStringLiteral("\\HELPDIR"), QFileInfo(module).absolutePath());
  const QList<QPair<QUuid, QString>> interfaces = {
      {IID_IFilePreview, QStringLiteral("IFilePreview")},
      {DIID__IFilePreviewEvents, QStringLiteral("_IFilePreviewEvents")}};
  for (const auto& [iid, name] : interfaces) {
    reg.SetDefault(InterfaceKey(iid), name);
    reg.SetDefault(InterfaceKey(iid) + QStringLiteral("\\TypeLib"), GuidText(LIBID_LumenoLib));
    reg.SetValue(InterfaceKey(iid) + QStringLiteral("\\TypeLib"), QStringLiteral("Version"),
                 QStringLiteral("1.0"));
  }
}

// Starts at the library's own key, one level above the 1.0 key that WriteTypeLib fills. The
// interfaces are named here again, so one added there must be added here too.
void RemoveTypeLib(TComponentRegistry& reg) {
  reg.DeleteKey(TypeLibKey());
  reg.DeleteKey(InterfaceKey(IID_IFilePreview));
  reg.DeleteKey(InterfaceKey(DIID__IFilePreviewEvents));
}

}  // namespace

// Unregistering goes by the current list: an extension taken out of it keeps the entry that an
// earlier registration wrote.
QStringList OfficeHandlerExtensions() {
  return {QStringLiteral(".doc"),  QStringLiteral(".docx"), QStringLiteral(".xls"),
          QStringLiteral(".xlsx"), QStringLiteral(".ppt"),  QStringLiteral(".pptx")};
}

QStringList PdfHandlerExtensions() {
  return {QStringLiteral(".pdf")};
}

// Each step loads and saves on its own, so the earlier ones stay stored when a later one fails.
// The code returned tells a type library failure from one in the application ID or the classes.
HRESULT RegisterLumeno(TRegistryScope scope, const QString& modulePath) {
  HRESULT hr = Apply(scope, SELFREG_E_CLASS, WriteAppId);
  if (SUCCEEDED(hr))
    hr = Apply(scope, SELFREG_E_CLASS, [&](TComponentRegistry& r) { WriteClasses(r, modulePath); });
  if (SUCCEEDED(hr))
    hr = Apply(scope, SELFREG_E_TYPELIB, [&](TComponentRegistry& r) { WriteTypeLib(r, modulePath); });
  return hr;
}

HRESULT UnregisterLumeno(TRegistryScope scope) {
  HRESULT hr = Apply(scope, SELFREG_E_CLASS, [](TComponentRegistry& r) {
    RemoveClasses(r);
    RemoveTypeLib(r);
  });
  // Runs even if the first removal failed, so that as much as possible is taken out; the first
  // failure is still the one reported.
  const HRESULT app = Apply(scope, SELFREG_E_CLASS, RemoveAppId);
  return FAILED(hr) ? hr : app;
}

HRESULT InstallLumeno(bool install, const char16_t* commandLine, const QString& modulePath) {
  TRegistryScope scope = TRegistryScope::Machine;
  // Only the whole word counts, in any case: "USER" selects the user's registry, while a null
  // pointer or any other text selects the machine's.
  if (commandLine &&
      QString::fromUtf16(commandLine).compare(QStringLiteral("user"), Qt::CaseInsensitive) == 0)
    scope = TRegistryScope::User;
  if (!install) return UnregisterLumeno(scope);
  const HRESULT hr = RegisterLumeno(scope, modulePath);
  // The result of this undo is ignored, so the caller learns why the registration failed.
  if (FAILED(hr)) UnregisterLumeno(scope);
  return hr;
}
