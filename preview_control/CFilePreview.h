#pragma once
// The FilePreview control: a widget that shows a document through the preview handler registered
// for its extension, in the window that holds it. Each preview runs on a thread of its own
// (TPreviewThread); the thread reports its result by a posted event, and the events reach the
// connected sinks and the Qt signals on the host's thread.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "LumenoLib_TLB.h"
#include "PreviewHandler.h"

class CFilePreview;

// What a preview thread and its control share. The thread never holds the control itself: it asks
// the link, which the control empties when it is destroyed.
struct TPreviewLink {
  std::mutex Mutex;
  CFilePreview* Control = nullptr;
  std::uint64_t Current = 0;  // generation of the control's current preview; 0 = none
  QRect Client;
};

class TPreviewThread final : public QThread, public TPreviewWindow {
  Q_OBJECT
 public:
  TPreviewThread(std::shared_ptr<TPreviewLink> link, std::uint64_t generation, const QString& fileName,
                 TModuleLock& module);
  ~TPreviewThread() override;

  // From the user-interface thread: stops a running conversion and ends the message loop.
  void RequestQuit();
  // From the user-interface thread: the control's new size reaches the handler's SetRect.
  void PostResize(const QSize& size);

  bool Post(std::function<void(QWidget*)> fn) override;
  bool PostCleanup(std::function<void(QWidget*)> fn) override;
  bool IsCancelled() const override { return FCancelled.load(); }
  void SetCancelHandler(std::function<void()> fn) override;

 protected:
  void run() override;

 private:
  bool PostTo(std::function<void(QWidget*)> fn, bool evenIfStale);
  std::int32_t CreatePreview(IPreviewHandler** handler);

  std::shared_ptr<TPreviewLink> FLink;
  const std::uint64_t FGeneration;
  const QString FFileName;  // the thread's own copy
  TModuleLock& FModule;
  std::atomic<bool> FCancelled{false};
  std::mutex FMutex;
  std::function<void()> FCancelHandler;
  QObject* FReceiver = nullptr;         // lives on this thread while it runs
  IPreviewHandler* FHandler = nullptr;  // touched only on this thread
};

class CFilePreview final : public QWidget, public IFilePreview, public IPersistStreamInit, public IOleObject {
  Q_OBJECT
 public:
  static constexpr std::uint32_t kNaturalExtent = 5080;
  static constexpr qint64 kMaxStreamBytes = 256LL * 1024 * 1024;
  static constexpr int kQuitWaitMs = 1000;

  explicit CFilePreview(TModuleLock& module);
  ~CFilePreview() override;

  HRESULT QueryInterface(const TIid& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;

  HRESULT get_HWND(std::intptr_t* pHWND) override;
  HRESULT Preview(const QString* fileName, std::int32_t* resultCode) override;
  HRESULT IsPreviewExist(const QString* fileName, std::int32_t* resultCode) override;
  HRESULT ClearPreviewer() override;
  QWidget* Widget() override { return this; }
  HRESULT Advise(_IFilePreviewEvents* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

  HRESULT Load(const QByteArray& stream) override;
  HRESULT Save(QByteArray* stream) override;
  HRESULT InitNew() override;

  HRESULT GetExtent(std::uint32_t* cx, std::uint32_t* cy) override;
  HRESULT SetExtent(std::uint32_t cx, std::uint32_t cy) override;
  HRESULT GetNaturalExtent(std::uint32_t* cx, std::uint32_t* cy) override;
  HRESULT GetMiscStatus(std::uint32_t* status) override;

  // The posted result of a preview thread; fires an event only for the current preview.
  void PreviewResult(std::uint64_t generation, std::int32_t result);
  bool HasPreviewThread() const { return FThread != nullptr; }
  // Whether a handler that has finished may take the keyboard: only while it has stayed where it was
  // when the current preview started. A preview that comes in after the teacher has moved on (to the
  // tree, to a slide show) leaves the keyboard where the teacher put it.
  bool MayTakeKeyboard() const;

  static QString GetLowerExt(const QString& name);
  static QString FindPreviewHandler(const QString& ext);
  static void PreloadPdfHandler(const QString& clsidText);
  // The one PDF handler library that is kept loaded once a PDF was previewed.
  static bool IsPreloadedPdfHandlerLibrary(const QString& path);
  // The whole file in memory; null for a missing, unreadable or too large file.
  static IStream* CreateFileStream(const QString& name, TModuleLock& module);

 signals:
  void OnFinishPreviewSuccess();
  void OnFinishPreviewError();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fire(std::int32_t dispid);

  TModuleLock& FModule;
  std::atomic<std::uint32_t> FRefs{1};
  std::shared_ptr<TPreviewLink> FLink;
  QPointer<TPreviewThread> FThread;
  QString FFileName;
  std::uint64_t FNextGeneration = 1;
  std::uint64_t FFocusMovesAtStart = 0;
  std::uint32_t FCx = kNaturalExtent, FCy = kNaturalExtent;
  std::vector<std::pair<std::uint32_t, _IFilePreviewEvents*>> FSinks;
  std::uint32_t FNextCookie = 1;
};
