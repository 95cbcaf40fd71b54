#pragma once
// The preview-handler interfaces the FilePreview control drives, and the window it hands a handler.
// A handler lives in a component library of the program folder, registered per file extension under
// "<ext>\shellex\{8895b1c6-b41f-4c1c-a562-0d564250836f}". The control creates it on its preview
// thread and calls every member there; a handler makes its widgets only through
// TPreviewWindow::Post, which runs them on the user-interface thread.
#include <QByteArray>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "ComBase.h"

inline const TIid IID_IPreviewHandler{0x8895b1c6, 0xb41f, 0x4c1c, 0xa5, 0x62, 0x0d,
                                      0x56,       0x42,   0x50,   0x83, 0x6f};
inline const TIid IID_IInitializeWithFile{0xb7d14566, 0x0509, 0x4cce, 0xa7, 0x1f, 0x0a,
                                          0x55,       0x42,   0x33,   0xbd, 0x9b};
inline const TIid IID_IInitializeWithStream{0xb824b49d, 0x22ac, 0x4161, 0xac, 0x8a, 0x99,
                                            0x16,       0xe8,   0xfa,   0x3f, 0x7f};
inline const TIid IID_IPreviewHandlerVisuals{0x196bf9a5, 0xb346, 0x4ef0, 0xaa, 0x1e, 0x5d,
                                             0xcd,       0xb7,   0x67,   0x68, 0xb1};
inline const TIid IID_IStream{0x0000000c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

inline constexpr std::uint32_t STGM_READ = 0;

// The control's window as a preview thread sees it. Every member may be called from any thread; the
// window may be gone (the control destroyed, or a newer preview started), and then nothing runs.
class TPreviewWindow {
 public:
  // Queues fn to the user-interface thread with the control's widget as the parent for views. It runs
  // only while this preview is still the control's current one; false when it is already stale.
  virtual bool Post(std::function<void(QWidget* parent)> fn) = 0;
  // Like Post, but also for a stale preview while the control lives (tearing a view down).
  virtual bool PostCleanup(std::function<void(QWidget* parent)> fn) = 0;
  // True once the control asked this preview to end (a newer Preview, ClearPreviewer, destruction).
  virtual bool IsCancelled() const = 0;
  // fn runs (on the asking thread) when the preview is asked to end: a long conversion stops there.
  virtual void SetCancelHandler(std::function<void()> fn) = 0;

 protected:
  ~TPreviewWindow() = default;
};

class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) = 0;
  virtual HRESULT GetSize(std::uint64_t* size) = 0;

 protected:
  ~IStream() = default;
};

class IInitializeWithFile : public IUnknown {
 public:
  virtual HRESULT Initialize(const QString& filePath, std::uint32_t mode) = 0;

 protected:
  ~IInitializeWithFile() = default;
};

class IInitializeWithStream : public IUnknown {
 public:
  virtual HRESULT Initialize(IStream* stream, std::uint32_t mode) = 0;

 protected:
  ~IInitializeWithStream() = default;
};

class IPreviewHandler : public IUnknown {
 public:
  virtual HRESULT SetWindow(TPreviewWindow* window, const QRect& rect) = 0;
  virtual HRESULT SetRect(const QRect& rect) = 0;
  virtual HRESULT DoPreview() = 0;
  virtual HRESULT Unload() = 0;
  virtual HRESULT SetFocus() = 0;

 protected:
  ~IPreviewHandler() = default;
};

class IPreviewHandlerVisuals : public IUnknown {
 public:
  virtual HRESULT SetBackgroundColor(std::uint32_t rgb) = 0;

 protected:
  ~IPreviewHandlerVisuals() = default;
};

// A reference-counted object of a component library: counts itself in the module's lock while alive.
// Derived classes answer their interfaces in QueryInterface.
template <class Base>
class TComObject : public Base {
 public:
  explicit TComObject(TModuleLock& module) : FModule(module) { FModule.Lock(); }
  virtual ~TComObject() { FModule.Unlock(); }
  std::uint32_t AddRef() override { return ++FRefs; }
  std::uint32_t Release() override {
    const std::uint32_t r = --FRefs;
    if (r == 0) delete this;
    return r;
  }

 protected:
  TModuleLock& FModule;

 private:
  std::atomic<std::uint32_t> FRefs{1};
};

// The class factory of one class: Create makes a new object with one reference.
template <class T>
class TClassFactory final : public TComObject<IClassFactory> {
 public:
  using TComObject<IClassFactory>::TComObject;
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
    T* obj = new T(FModule);
    const HRESULT hr = obj->QueryInterface(iid, out);
    obj->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    lock ? FModule.Lock() : FModule.Unlock();
    return S_OK;
  }
};
