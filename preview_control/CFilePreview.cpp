#include "CFilePreview.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QResizeEvent>

#include <mutex>

#include "CreateComponent.h"

using namespace LumenoLib;

namespace {

// The whole of a file in memory, read by the handlers that take a stream.
class TMemoryStream final : public TComObject<IStream> {
 public:
  TMemoryStream(TModuleLock& module, QByteArray data) : TComObject(module), FData(std::move(data)) {}
  HRESULT QueryInterface(const TIid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) override {
    const qint64 n = qMin<qint64>(count, FData.size() - FPos);
    if (n > 0) memcpy(buffer, FData.constData() + FPos, size_t(n));
    FPos += qMax<qint64>(n, 0);
    if (read) *read = std::uint32_t(qMax<qint64>(n, 0));
    return n == qint64(count) ? S_OK : S_FALSE;
  }
  HRESULT GetSize(std::uint64_t* size) override {
    if (!size) return E_POINTER;
    *size = std::uint64_t(FData.size());
    return S_OK;
  }

 private:
  QByteArray FData;
  qint64 FPos = 0;
};

std::mutex gPdfMutex;
void* gPdfHandlerModule = nullptr;

}  // namespace

// ---- the preview thread ----

TPreviewThread::TPreviewThread(std::shared_ptr<TPreviewLink> link, std::uint64_t generation,
                               const QString& fileName, TModuleLock& module)
    : FLink(std::move(link)), FGeneration(generation), FFileName(fileName), FModule(module) {
  FModule.Lock();
}

TPreviewThread::~TPreviewThread() {
  FModule.Unlock();
}

void TPreviewThread::RequestQuit() {
  std::function<void()> cancel;
  {
    std::lock_guard lock(FMutex);
    FCancelled = true;
    cancel = FCancelHandler;
  }
  if (cancel) cancel();
  quit();
}

void TPreviewThread::SetCancelHandler(std::function<void()> fn) {
  bool cancelled;
  {
    std::lock_guard lock(FMutex);
    FCancelHandler = fn;
    cancelled = FCancelled;
  }
  if (cancelled && fn) fn();
}

void TPreviewThread::PostResize(const QSize& size) {
  std::lock_guard lock(FMutex);
  if (!FReceiver) return;
  QMetaObject::invokeMethod(
      FReceiver,
      [this, size] {
        if (FHandler) FHandler->SetRect(QRect(0, 0, size.width(), size.height()));
      },
      Qt::QueuedConnection);
}

bool TPreviewThread::Post(std::function<void(QWidget*)> fn) {
  return PostTo(std::move(fn), false);
}

bool TPreviewThread::PostCleanup(std::function<void(QWidget*)> fn) {
  return PostTo(std::move(fn), true);
}

bool TPreviewThread::PostTo(std::function<void(QWidget*)> fn, bool evenIfStale) {
  std::lock_guard lock(FLink->Mutex);
  if (!FLink->Control || (!evenIfStale && FLink->Current != FGeneration)) return false;
  // Posted while the link is locked: the control cannot be destroyed in between, and once it is,
  // Qt drops the events still queued for it.
  QMetaObject::invokeMethod(
      FLink->Control,
      [link = FLink, generation = FGeneration, evenIfStale, fn = std::move(fn)] {
        CFilePreview* control;
        {
          std::lock_guard lock(link->Mutex);
          control = link->Control;
          if (!control || (!evenIfStale && link->Current != generation)) return;
        }
        fn(control);
      },
      Qt::QueuedConnection);
  return true;
}

void TPreviewThread::run() {
  QObject receiver;
  {
    std::lock_guard lock(FMutex);
    FReceiver = &receiver;
  }
  IPreviewHandler* handler = nullptr;
  try {
    const std::int32_t result = CreatePreview(&handler);
    {
      std::lock_guard lock(FMutex);
      FHandler = handler;
    }
    PostTo([generation = FGeneration, result](
               QWidget* control) { static_cast<CFilePreview*>(control)->PreviewResult(generation, result); },
           false);
    if (!FCancelled) exec();
    if (handler) handler->Unload();
  } catch (...) {
    // A handler that throws loses its Unload; the thread still releases it and ends.
  }
  {
    std::lock_guard lock(FMutex);
    FReceiver = nullptr;
    FHandler = nullptr;
  }
  if (handler) handler->Release();
}

std::int32_t TPreviewThread::CreatePreview(IPreviewHandler** handlerOut) {
  {
    std::lock_guard lock(FLink->Mutex);
    if (!FLink->Control) return -1;
  }
  // What the previous handler left in the window disappears.
  Post([](QWidget* control) {
    for (QObject* o : control->children())
      if (auto* w = qobject_cast<QWidget*>(o); w && w->isWidgetType()) {
        w->hide();
        w->setGeometry(0, 0, 0, 0);
      }
  });
  const QString ext = CFilePreview::GetLowerExt(FFileName);
  const QString clsidText = CFilePreview::FindPreviewHandler(ext);
  if (clsidText.isEmpty()) return -2;
  if (ext == QLatin1String(".pdf")) CFilePreview::PreloadPdfHandler(clsidText);
  const QUuid clsid = QUuid::fromString(clsidText);
  if (clsid.isNull()) return -3;
  IPreviewHandler* handler = nullptr;
  if (FAILED(CreateComponent(clsid, IID_IPreviewHandler, reinterpret_cast<void**>(&handler)))) return -4;
  if (!handler) return -5;
  *handlerOut = handler;
  {
    std::lock_guard lock(FMutex);
    FHandler = handler;
  }

  bool initialised = false;
  {
    TComPtr<IInitializeWithFile> init;
    if (SUCCEEDED(handler->QueryInterface(IID_IInitializeWithFile, init.PutVoid())) && init)
      initialised = SUCCEEDED(init->Initialize(FFileName, STGM_READ));
  }
  if (!initialised) {
    TComPtr<IInitializeWithStream> init;
    if (FAILED(handler->QueryInterface(IID_IInitializeWithStream, init.PutVoid())) || !init) return -6;
    TComPtr<IStream> stream(CFilePreview::CreateFileStream(FFileName, FModule), false);
    if (!stream) return -7;
    if (FAILED(init->Initialize(stream.Get(), STGM_READ))) return -8;
  }
  QRect client;
  {
    std::lock_guard lock(FLink->Mutex);
    if (!FLink->Control) return -9;
    client = QRect(QPoint(0, 0), FLink->Client.size());
  }
  if (FAILED(handler->SetWindow(this, client))) return -10;
  {
    TComPtr<IPreviewHandlerVisuals> visuals;
    if (SUCCEEDED(handler->QueryInterface(IID_IPreviewHandlerVisuals, visuals.PutVoid())) && visuals)
      visuals->SetBackgroundColor(0xFFFFFF);
  }
  if (FAILED(handler->DoPreview())) return -11;
  if (FAILED(handler->SetFocus())) return -12;
  return 0;
}

// ---- the control ----

namespace {
// Moves of the keyboard in the whole program (a widget gaining or losing it, a window activated);
// counted on the user-interface thread.
std::uint64_t gFocusMoves = 0;

std::uint64_t FocusMoves() {
  static const bool counting = [] {
    if (qApp)
      QObject::connect(qApp, &QApplication::focusChanged, qApp, [] { ++gFocusMoves; });
    return true;
  }();
  (void)counting;
  return gFocusMoves;
}
}  // namespace

bool CFilePreview::MayTakeKeyboard() const {
  return FocusMoves() == FFocusMovesAtStart;
}

CFilePreview::CFilePreview(TModuleLock& module) : FModule(module), FLink(std::make_shared<TPreviewLink>()) {
  FModule.Lock();
  setObjectName(QStringLiteral("FilePreview"));
  // Handlers draw Qt widgets into the control, so it needs no native window of its own. One would
  // also make native windows of all its ancestors and their siblings, and a window that holds native
  // children is flushed through OpenGL: with software rendering every repaint of that window (a
  // progress bar of another tab) then costs a frame of the whole window.
  FLink->Control = this;
}

CFilePreview::~CFilePreview() {
  {
    std::lock_guard lock(FLink->Mutex);
    FLink->Control = nullptr;
    FLink->Current = 0;
  }
  // The thread ends on its own; it never reaches this object again.
  if (FThread) FThread->RequestQuit();
  for (auto& s : FSinks) s.second->Release();
  FModule.Unlock();
}

HRESULT CFilePreview::QueryInterface(const TIid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IFilePreview)
    *out = static_cast<IFilePreview*>(this);
  else if (iid == IID_IPersistStreamInit)
    *out = static_cast<IPersistStreamInit*>(this);
  else if (iid == IID_IOleObject)
    *out = static_cast<IOleObject*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

std::uint32_t CFilePreview::AddRef() {
  return ++FRefs;
}

std::uint32_t CFilePreview::Release() {
  const std::uint32_t r = --FRefs;
  if (r == 0) delete this;
  return r;
}

HRESULT CFilePreview::get_HWND(std::intptr_t* pHWND) {
  if (!pHWND) return E_POINTER;
  // The window the control draws in: the nearest native one that holds it, once it exists (the
  // top-level window once it is shown, even while the control's own page is hidden).
  const QWidget* native = internalWinId() ? this : nativeParentWidget();
  *pHWND = native ? std::intptr_t(native->internalWinId()) : 0;
  return S_OK;
}

HRESULT CFilePreview::Preview(const QString* fileName, std::int32_t* resultCode) {
  std::int32_t dummy;
  std::int32_t& r = resultCode ? *resultCode : dummy;
  ClearPreviewer();
  std::intptr_t window = 0;
  get_HWND(&window);
  if (!window) {
    r = -1;
    return S_OK;
  }
  if (!fileName) {
    r = -2;
    return S_OK;
  }
  const qsizetype nul = fileName->indexOf(QChar(u'\0'));
  FFileName = nul < 0 ? *fileName : fileName->left(nul);
  const std::uint64_t generation = FNextGeneration++;
  FFocusMovesAtStart = FocusMoves();
  {
    std::lock_guard lock(FLink->Mutex);
    FLink->Current = generation;
    FLink->Client = rect();
  }
  auto* thread = new TPreviewThread(FLink, generation, FFileName, FModule);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  if (!thread->isRunning() && !thread->isFinished()) {
    delete thread;
    std::lock_guard lock(FLink->Mutex);
    FLink->Current = 0;
    r = -3;
    return S_OK;
  }
  FThread = thread;
  r = 0;
  return S_OK;
}

HRESULT CFilePreview::IsPreviewExist(const QString* fileName, std::int32_t* resultCode) {
  std::int32_t dummy;
  std::int32_t& r = resultCode ? *resultCode : dummy;
  r = fileName && !FindPreviewHandler(GetLowerExt(*fileName)).isEmpty() ? 0 : -1;
  return S_OK;
}

HRESULT CFilePreview::ClearPreviewer() {
  if (!FThread) return S_OK;
  TPreviewThread* thread = FThread;
  FThread = nullptr;
  {
    // From here the thread's late result fires nothing.
    std::lock_guard lock(FLink->Mutex);
    FLink->Current = 0;
  }
  thread->RequestQuit();
  thread->wait(QDeadlineTimer(kQuitWaitMs));
  return S_OK;
}

HRESULT CFilePreview::Advise(_IFilePreviewEvents* sink, std::uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  sink->AddRef();
  *cookie = FNextCookie++;
  FSinks.emplace_back(*cookie, sink);
  return S_OK;
}

HRESULT CFilePreview::Unadvise(std::uint32_t cookie) {
  for (auto it = FSinks.begin(); it != FSinks.end(); ++it)
    if (it->first == cookie) {
      _IFilePreviewEvents* sink = it->second;
      FSinks.erase(it);
      sink->Release();
      return S_OK;
    }
  return E_INVALIDARG;
}

void CFilePreview::Fire(std::int32_t dispid) {
  // A sink may unadvise itself while it is called: walk a held copy.
  auto sinks = FSinks;
  for (auto& s : sinks) s.second->AddRef();
  for (auto& s : sinks) {
    s.second->Invoke(dispid);
    s.second->Release();
  }
}

void CFilePreview::PreviewResult(std::uint64_t generation, std::int32_t result) {
  {
    std::lock_guard lock(FLink->Mutex);
    if (generation != FLink->Current) return;
  }
  // The code itself travels with no event; hosts and tests that want the reason read it here.
  setProperty("PreviewResult", result);
  QPointer<CFilePreview> self(this);
  AddRef();
  if (result == 0) {
    Fire(DISPID_OnFinishPreviewSuccess);
    if (self) emit OnFinishPreviewSuccess();
  } else {
    Fire(DISPID_OnFinishPreviewError);
    if (self) emit OnFinishPreviewError();
  }
  Release();
}

HRESULT CFilePreview::Load(const QByteArray& stream) {
  std::uint32_t cx = 0, cy = 0;
  if (FAILED(LoadControlState(stream, &cx, &cy))) return E_FAIL;
  SetExtent(cx, cy);
  return S_OK;
}

HRESULT CFilePreview::Save(QByteArray* stream) {
  if (!stream) return E_POINTER;
  *stream = SaveControlState(FCx, FCy);
  return S_OK;
}

HRESULT CFilePreview::InitNew() {
  SetExtent(kNaturalExtent, kNaturalExtent);
  return S_OK;
}

HRESULT CFilePreview::GetExtent(std::uint32_t* cx, std::uint32_t* cy) {
  if (!cx || !cy) return E_POINTER;
  *cx = FCx;
  *cy = FCy;
  return S_OK;
}

HRESULT CFilePreview::SetExtent(std::uint32_t cx, std::uint32_t cy) {
  FCx = cx;
  FCy = cy;
  updateGeometry();
  return S_OK;
}

HRESULT CFilePreview::GetNaturalExtent(std::uint32_t* cx, std::uint32_t* cy) {
  if (!cx || !cy) return E_POINTER;
  *cx = *cy = kNaturalExtent;
  return S_OK;
}

HRESULT CFilePreview::GetMiscStatus(std::uint32_t* status) {
  if (!status) return E_POINTER;
  *status = OLEMISC_FilePreview;
  return S_OK;
}

void CFilePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.setBrush(palette().brush(QPalette::Base));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CFilePreview::resizeEvent(QResizeEvent* event) {
  {
    std::lock_guard lock(FLink->Mutex);
    FLink->Client = QRect(QPoint(0, 0), event->size());
  }
  if (FThread) FThread->PostResize(event->size());
}

QString CFilePreview::GetLowerExt(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString CFilePreview::FindPreviewHandler(const QString& ext) {
  if (ext.isEmpty()) return {};
  return RegistryLookup(PreviewHandlerKey(ext)).left(255);
}

bool CFilePreview::IsPreloadedPdfHandlerLibrary(const QString& path) {
  // The PDF reader's own preview handler library, under its Windows name or as the shared library of
  // that name; any other library registered for ".pdf" is loaded and freed like every other handler.
  const QString name = path.mid(path.lastIndexOf(u'/') + 1).toLower();
  return name.contains(QLatin1String("pdfprevhndlr.dll")) || name == QLatin1String("libpdfprevhndlr.so") ||
         name == QLatin1String("pdfprevhndlr.so");
}

void CFilePreview::PreloadPdfHandler(const QString& clsidText) {
  std::lock_guard lock(gPdfMutex);
  if (gPdfHandlerModule) return;
  const QUuid clsid = QUuid::fromString(clsidText);
  if (clsid.isNull()) return;
  const QString path = RegistryLookup(InprocServerKey(clsid)).left(259);
  if (!IsPreloadedPdfHandlerLibrary(path)) return;
  if (void* h = LoadComponentLibrary(path)) {
    KeepComponentLibrary(h);
    gPdfHandlerModule = h;
  }
}

IStream* CFilePreview::CreateFileStream(const QString& name, TModuleLock& module) {
  if (name.isEmpty()) return nullptr;
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  const qint64 size = f.size();
  // A document beyond the bound is refused rather than read whole into memory.
  if (size < 0 || size > kMaxStreamBytes) return nullptr;
  QByteArray data;
  try {
    data.resize(size);
  } catch (...) {
    return nullptr;
  }
  if (f.read(data.data(), size) != size) return nullptr;
  return new TMemoryStream(module, std::move(data));
}
