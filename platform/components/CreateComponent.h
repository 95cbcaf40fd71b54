#pragma once
// Creating a component by its class ID: the class's InprocServer32 entry (per user, then for the
// machine), the library path resolved with every symlink and accepted only inside the program folder,
// then the library's DllGetClassObject, its class factory and the instance. Libraries stay loaded
// while any of them says through DllCanUnloadNow that it is in use.
#include <QString>

#include "ComBase.h"
#include "ComponentRegistry.h"

// The folder libraries must lie in: the running program's folder unless set otherwise (tests point
// it at their build tree). Resolved with its symlinks.
QOV_COMPONENTS_EXPORT QString ComponentFolder();
QOV_COMPONENTS_EXPORT void SetComponentFolder(const QString& folder);

// The path with its symlinks resolved when it is an existing file inside the component folder;
// empty otherwise.
QOV_COMPONENTS_EXPORT QString ConfinedLibraryPath(const QString& path);

// Loads (or finds loaded) the library at a path inside the component folder; null with the reason
// otherwise. The handle is kept by the component layer; never dlclose it yourself.
QOV_COMPONENTS_EXPORT void* LoadComponentLibrary(const QString& path, QString* error = nullptr);

// S_OK and *out set, or a failing code with a reason in *error: REGDB_E_CLASSNOTREG (no entry),
// E_ACCESSDENIED (the library lies outside the program folder), CO_E_DLLNOTFOUND (it does not load),
// CO_E_ERRORINDLL (no DllGetClassObject), or what the factory answered.
QOV_COMPONENTS_EXPORT HRESULT CreateComponent(const TClsid& clsid, const TIid& iid, void** out,
                                              QString* error = nullptr);

template <class T>
HRESULT CreateComponent(const TClsid& clsid, const TIid& iid, TComPtr<T>& out, QString* error = nullptr) {
  return CreateComponent(clsid, iid, out.PutVoid(), error);
}

// Unloads the libraries whose DllCanUnloadNow answers S_OK; a library kept by KeepComponentLibrary
// stays.
QOV_COMPONENTS_EXPORT void FreeUnusedComponentLibraries();
QOV_COMPONENTS_EXPORT void KeepComponentLibrary(void* handle);
