/*
 * Shows a document in a scrolling page view, across two threads: the handler's members run on the
 * preview thread, while the view is made, moved and deleted by calls posted to the user-interface
 * thread. DoPreview needs a file and a window first; it converts if asked, posts the making of the
 * view and then blocks until the shared slot tells how opening went. The slot and the converter
 * are held by shared pointers because posted calls and the cancel handler can outlive the handler.
 */
#include "TDocumentPreviewHandler.h"

#include <QFileInfo>

#include "CFilePreview.h"
#include "TPdfPagesView.h"

void TDocumentPreviewHandler::TViewSlot::Finish(int state) {
  {
    std::lock_guard lock(Mutex);
    // The first outcome stays: a view that opened and is later destroyed cannot turn 1 into 2.
    if (State == 0) State = state;
  }
  Done.notify_all();
}

TDocumentPreviewHandler::TDocumentPreviewHandler(TModuleLock& module, bool convert)
    : TComObject(module), FConvert(convert) {}

TDocumentPreviewHandler::~TDocumentPreviewHandler() {
  FConverter->Cancel();
}

HRESULT TDocumentPreviewHandler::QueryInterface(const TIid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown is answered through the same base as IPreviewHandler, so two queries for it give
  // equal pointers.
  if (iid == IID_IUnknown || iid == IID_IPreviewHandler)
    *out = static_cast<IPreviewHandler*>(this);
  else if (iid == IID_IInitializeWithFile)
    *out = static_cast<IInitializeWithFile*>(this);
  else if (iid == IID_IPreviewHandlerVisuals)
    *out = static_cast<IPreviewHandlerVisuals*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT TDocumentPreviewHandler::Initialize(const QString& filePath, std::uint32_t) {
  if (filePath.isEmpty()) return E_INVALIDARG;
  FFileName = filePath;
  return S_OK;
}

HRESULT TDocumentPreviewHandler::SetWindow(TPreviewWindow* window, const QRect& rect) {
  FWindow = window;
  FRect = rect;
  return window ? S_OK : E_INVALIDARG;
}

HRESULT TDocumentPreviewHandler::SetRect(const QRect& rect) {
  FRect = rect;
  if (FWindow)
    FWindow->Post([slot = FSlot, rect](QWidget*) {
      if (slot->View) slot->View->setGeometry(rect);
    });
  return S_OK;
}

HRESULT TDocumentPreviewHandler::SetBackgroundColor(std::uint32_t rgb) {
  // The red byte is the lowest: 0x0000FF gives pure red, 0xFF0000 pure blue.
  FBackground = QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
  return S_OK;
}

HRESULT TDocumentPreviewHandler::DoPreview() {
  if (!FWindow || FFileName.isEmpty() || !QFileInfo(FFileName).isFile()) return E_FAIL;
  // Asked to end (a newer preview, ClearPreviewer, the control destroyed): the conversion is killed
  // and the wait for the view ends.
  FWindow->SetCancelHandler([converter = FConverter, slot = FSlot] {
    converter->Cancel();
    slot->Finish(2);
  });
  QString pdf = FFileName;
  if (FConvert) {
    QString error;
    if (!FConverter->ConvertToPdf(FFileName, &pdf, &error)) {
      qWarning("Lumeno: %s", qUtf8Printable(error));
      return E_FAIL;
    }
  }
  // Should the posted call be dropped (the control went away, or a newer preview took its place),
  // its guard still ends the wait below.
  struct TGuard {
    std::shared_ptr<TViewSlot> Slot;
    bool Ran = false;
    ~TGuard() {
      if (!Ran && Slot) Slot->Finish(2);
    }
  };
  auto guard = std::make_shared<TGuard>();
  guard->Slot = FSlot;
  const QRect rect = FRect;
  const QColor background = FBackground;
  const bool posted = FWindow->Post([guard, pdf, rect, background](QWidget* parent) {
    guard->Ran = true;
    auto slot = guard->Slot;
    delete slot->View;
    auto* view = new TPdfPagesView(parent);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, background);
    view->setPalette(pal);
    view->setGeometry(rect);
    slot->View = view;
    QObject::connect(view, &TPdfPagesView::Opened, view, [slot](bool ok) { slot->Finish(ok ? 1 : 2); });
    // Covers a view deleted with its parent before it reports; after Opened, this second Finish
    // changes nothing.
    QObject::connect(view, &QObject::destroyed, [slot] { slot->Finish(2); });
    view->show();
    view->Open(pdf);
  });
  // From here the posted call holds the last reference to the guard, so dropping that call runs
  // the destructor; a reference kept here would leave the wait below without an end.
  guard.reset();
  if (!posted) return E_FAIL;
  std::unique_lock lock(FSlot->Mutex);
  FSlot->Done.wait(lock, [this] { return FSlot->State != 0; });
  return FSlot->State == 1 ? S_OK : E_FAIL;
}

HRESULT TDocumentPreviewHandler::Unload() {
  FConverter->Cancel();
  // PostCleanup, since a preview that is already stale must still lose its view.
  if (FWindow) FWindow->PostCleanup([slot = FSlot](QWidget*) { delete slot->View; });
  return S_OK;
}

HRESULT TDocumentPreviewHandler::SetFocus() {
  if (FWindow)
    FWindow->Post([slot = FSlot](QWidget* parent) {
      const auto* control = qobject_cast<CFilePreview*>(parent);
      if (slot->View && (!control || control->MayTakeKeyboard())) slot->View->setFocus();
    });
  return S_OK;
}
