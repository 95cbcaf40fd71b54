// A preview handler for the control's tests, built once per kind: initialised with a file only, with a
// stream only, with neither, one whose DoPreview hangs until the test lets it go, or one that fails
// at the step its stream names ("init", "window", "preview", "focus"; "throw" throws in DoPreview).
// It shows a label and counts what the control did to it in a state the test reads through
// TestHandlerState.
#include <QLabel>
#include <QPointer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "PreviewHandler.h"
#include "TestHandlerState.h"

namespace {

// Builds one handler library whose kind is set by the TEST_HANDLER macros. DllGetClassObject gives
// out a factory, the factory makes TTestHandler objects, and each takes its text in Initialize,
// its window in SetWindow and shows a label in DoPreview. In the "steps" build that same text
// names the step that fails. Widgets are touched only in callbacks posted through the window. All
// handlers of the library share gState and the hang lock, which the test reaches through two
// exported functions.
TModuleLock gModule;
TTestHandlerState gState;
std::mutex gHangMutex;
std::condition_variable gHangRelease;

// Runs when the library is loaded, before any class is asked for, so it counts real loads and not
// further opens of a loaded library.
__attribute__((constructor)) void CountLoad() {
  gState.Loads++;
}

const TClsid kClsid = QUuid::fromString(QStringLiteral(TEST_HANDLER_CLSID));
// Served by the "steps" library too: a class whose factory answers success and gives no object.
const TClsid kNullClsid = QUuid::fromString(QStringLiteral("{5D0E1B7A-3C9F-4E21-8B6D-7A2C4E9F1B03}"));

// The step a "steps" handler fails at, from its stream.
bool FailsAt(const QString& text, const char* step) {
  // The whole text must equal the step's name; in builds other than "steps" this is false for any
  // text.
  return TEST_HANDLER_STEPS && text == QLatin1String(step);
}

// Shared between the handler and its posted callbacks, so it can outlive the handler. The QPointer
// turns null if the parent widget deletes the label first.
struct TSlot {
  QPointer<QLabel> View;
};

class TTestHandler final : public TComObject<IPreviewHandler>
#if TEST_HANDLER_FILE
    ,
                           public IInitializeWithFile
#endif
#if TEST_HANDLER_STREAM
    ,
                           public IInitializeWithStream
#endif
{
 public:
  explicit TTestHandler(TModuleLock& module) : TComObject(module) {
    gState.Created++;
  }
  ~TTestHandler() override {
    gState.Released++;
  }

  HRESULT QueryInterface(const TIid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPreviewHandler) *out = static_cast<IPreviewHandler*>(this);
#if TEST_HANDLER_FILE
    else if (iid == IID_IInitializeWithFile)
      *out = static_cast<IInitializeWithFile*>(this);
#endif
#if TEST_HANDLER_STREAM
    else if (iid == IID_IInitializeWithStream)
      *out = static_cast<IInitializeWithStream*>(this);
#endif
    else
      return E_NOINTERFACE;
    // Reached only when an interface was found; the caller owns this reference.
    AddRef();
    return S_OK;
  }
  // With several interfaces as bases, this override and Release send them all to the one count in
  // TComObject.
  std::uint32_t AddRef() override {
    return TComObject::AddRef();
  }
  std::uint32_t Release() override {
    return TComObject::Release();
  }

#if TEST_HANDLER_FILE
  HRESULT Initialize(const QString& filePath, std::uint32_t) override {
    gState.InitFile++;
    FText = filePath;
    return S_OK;
  }
#endif
#if TEST_HANDLER_STREAM
  HRESULT Initialize(IStream* stream, std::uint32_t) override {
    gState.InitStream++;
    std::uint64_t size = 0;
    stream->GetSize(&size);
    QByteArray data(qsizetype(size), '\0');
    std::uint32_t read = 0;
    stream->Read(data.data(), std::uint32_t(size), &read);
    // Records what Read delivered, not the size the stream announced.
    gState.StreamBytes = qint64(read);
    FText = QString::fromUtf8(data);
    return FailsAt(FText, "init") ? E_FAIL : S_OK;
  }
#endif
  HRESULT SetWindow(TPreviewWindow* window, const QRect& rect) override {
    FWindow = window;
    gState.SetWindowWidth = rect.width();
    return FailsAt(FText, "window") ? E_FAIL : S_OK;
  }
  HRESULT SetRect(const QRect& rect) override {
    gState.RectX = rect.x();
    gState.RectY = rect.y();
    gState.RectW = rect.width();
    gState.RectH = rect.height();
    gState.SetRects++;
    return S_OK;
  }
  HRESULT DoPreview() override {
    if (FailsAt(FText, "preview")) return E_FAIL;
    if (FailsAt(FText, "throw")) throw std::runtime_error("the handler failed");
#if TEST_HANDLER_HANG
    gState.Hanging = true;
    std::unique_lock lock(gHangMutex);
    // The condition is checked before sleeping and after each wake-up, so a release that came
    // earlier, or a wake-up without cause, is handled correctly.
    gHangRelease.wait(lock, [] { return gState.HangReleased.load(); });
#endif
    // The callback holds copies of the slot and the text, not the handler itself, so it stays
    // valid if the handler is gone when it runs.
    FWindow->Post([slot = FSlot, text = FText](QWidget* parent) {
      auto* label = new QLabel(text, parent);
      label->setObjectName(QStringLiteral("TestHandlerView"));
      // Keeps a path or file content that looks like markup from being shown as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setGeometry(parent->rect());
      label->show();
      slot->View = label;
    });
    return S_OK;
  }
  HRESULT Unload() override {
    gState.Unloads++;
    // FWindow is null if Unload comes without a SetWindow before it. Deleting is harmless when no
    // label was made, as the slot then holds null.
    if (FWindow) FWindow->PostCleanup([slot = FSlot](QWidget*) { delete slot->View; });
    return S_OK;
  }
  HRESULT SetFocus() override {
    return FailsAt(FText, "focus") ? E_FAIL : S_OK;
  }

 private:
  TPreviewWindow* FWindow = nullptr;
  QString FText;
  std::shared_ptr<TSlot> FSlot = std::make_shared<TSlot>();
};

class TNullFactory final : public TComObject<IClassFactory> {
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
  // Success with a null object is the case under test: a caller that checks only the HRESULT would
  // go on with no handler.
  HRESULT CreateInstance(IUnknown*, const TIid&, void** out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  HRESULT LockServer(bool) override { return S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const TClsid* clsid,
                                                                            const TIid* iid, void** out) {
  if (!clsid || !iid || !out) return E_POINTER;
  *out = nullptr;
  if (TEST_HANDLER_STEPS && *clsid == kNullClsid) {
    auto* factory = new TNullFactory(gModule);
    const HRESULT hr = factory->QueryInterface(*iid, out);
    // Gives up the creator's reference. The caller keeps the one from QueryInterface; if that
    // failed, the factory goes here.
    factory->Release();
    return hr;
  }
  if (*clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new TClassFactory<TTestHandler>(gModule);
  const HRESULT hr = factory->QueryInterface(*iid, out);
  factory->Release();
  return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  // Objects are created with gModule, so the library reports itself as in use as long as the count
  // is not zero.
  return gModule.Count() == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) TTestHandlerState* TestHandlerState() {
  return &gState;
}

extern "C" __attribute__((visibility("default"))) void TestHandlerRelease() {
  {
    // The flag changes under the lock. Otherwise the change and the notify could fall between the
    // waiter's check and its sleep, and it would never wake.
    std::lock_guard lock(gHangMutex);
    gState.HangReleased = true;
  }
  gHangRelease.notify_all();
}
