#pragma once
// The small component model the suite's shared libraries speak: result codes, class and interface
// IDs, reference-counted interfaces asked for by ID, and the class factory a library hands out.
// It mirrors the shape callers of the preview control expect, written for this platform only.
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <utility>

using HRESULT = std::int32_t;
using TClsid = QUuid;
using TIid = QUuid;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT CO_E_APPDIDNTREG = static_cast<HRESULT>(0x800401FEu);

inline bool SUCCEEDED(HRESULT hr) {
  return hr >= 0;
}
inline bool FAILED(HRESULT hr) {
  return hr < 0;
}

// {00000000-0000-0000-C000-000000000046}
inline const TIid IID_IUnknown{0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// {00000001-0000-0000-C000-000000000046}
inline const TIid IID_IClassFactory{0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00,
                                    0x00,       0x00,   0x00,   0x00, 0x46};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const TIid& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const TIid& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The entry points a component library exports by name (C linkage).
using TDllGetClassObject = HRESULT (*)(const TClsid* clsid, const TIid* iid, void** out);
using TDllCanUnloadNow = HRESULT (*)();
using TDllRegisterServer = HRESULT (*)();
using TDllUnregisterServer = HRESULT (*)();
// commandLine is UTF-16 (null-terminated) or null.
using TDllInstall = HRESULT (*)(bool install, const char16_t* commandLine);

// Owns one reference of an interface pointer.
template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  TComPtr(std::nullptr_t) {}
  explicit TComPtr(T* p, bool addRef = true) : FPtr(p) {
    if (FPtr && addRef) FPtr->AddRef();
  }
  TComPtr(const TComPtr& o) : FPtr(o.FPtr) {
    if (FPtr) FPtr->AddRef();
  }
  TComPtr(TComPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  TComPtr& operator=(TComPtr o) noexcept {
    std::swap(FPtr, o.FPtr);
    return *this;
  }
  ~TComPtr() { Reset(); }

  void Reset() {
    if (T* p = std::exchange(FPtr, nullptr)) p->Release();
  }
  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  // For out-parameters: releases what is held and gives the slot to fill.
  void** PutVoid() {
    Reset();
    return reinterpret_cast<void**>(&FPtr);
  }
  T** Put() {
    Reset();
    return &FPtr;
  }
  T* Detach() { return std::exchange(FPtr, nullptr); }

  template <class U>
  TComPtr<U> As(const TIid& iid) const {
    TComPtr<U> r;
    if (FPtr) FPtr->QueryInterface(iid, r.PutVoid());
    return r;
  }

 private:
  T* FPtr = nullptr;
};

// A library's count of live objects and server locks, read by DllCanUnloadNow.
class TModuleLock {
 public:
  void Lock() { FCount.fetch_add(1); }
  void Unlock() { FCount.fetch_sub(1); }
  long Count() const { return FCount.load(); }

 private:
  std::atomic<long> FCount{0};
};
