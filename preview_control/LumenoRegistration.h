#pragma once
// The entries libLumeno.so writes into the component registry when it is registered, and removes
// when it is unregistered: the application ID, the FilePreview class with its ProgIDs, the type
// library, and the preview handlers with their file extensions.
#include <QString>
#include <QStringList>

#include "ComBase.h"
#include "ComponentRegistry.h"

inline constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

inline const QString kLumenoProjectName = QStringLiteral("Lumeno");  // string 100
inline constexpr int kToolboxBitmapId = 102;
inline const QString kFilePreviewDescription = QStringLiteral("FilePreview Class");
inline const QString kProgId = QStringLiteral("Lumeno.FilePreview.1");
inline const QString kVersionIndependentProgId = QStringLiteral("Lumeno.FilePreview");
inline const QString kAppIdName = QStringLiteral("Lumeno.DLL");
inline const QString kTypeLibHelp = QStringLiteral("Lumeno 1.0 类型库");
inline const QString kIFilePreviewHelp = QStringLiteral("IFilePreview 接口");
inline const QString kEventsHelp = QStringLiteral("_IFilePreviewEvents 接口");
inline const QString kMiscStatus = QStringLiteral("131473");

// The extensions each handler is registered for.
QStringList OfficeHandlerExtensions();
QStringList PdfHandlerExtensions();

// Writes the application ID, then the class entries (MODULE = modulePath), then the type library;
// each step is saved on its own. A failing code when a file cannot be written.
HRESULT RegisterLumeno(TRegistryScope scope, const QString& modulePath);
// Removes the class entries and the type library, then the application ID. "AppID" and "CLSID"
// themselves stay.
HRESULT UnregisterLumeno(TRegistryScope scope);
// The command line "user" in any letter case (and nothing more) chooses the user's registry, anything
// else the machine's. A failed registration is rolled back.
HRESULT InstallLumeno(bool install, const char16_t* commandLine, const QString& modulePath);
