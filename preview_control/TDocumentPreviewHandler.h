#pragma once
// The preview handlers of libLumeno.so. Both show a PDF's pages in a TPdfPagesView; the Office handler
// converts the document with LibreOffice first (on the preview thread), the PDF handler shows the file
// as it is. Both are initialised with the file.
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "PreviewHandler.h"
#include "TOfficeConverter.h"

class TPdfPagesView;

// {2C9AE6EE-868B-4D65-860E-FD0D0277D9A0}
inline const TClsid CLSID_OfficePreviewHandler{0x2C9AE6EE, 0x868B, 0x4D65, 0x86, 0x0E, 0xFD,
                                               0x0D,       0x02,   0x77,   0xD9, 0xA0};
// {482C1A58-906C-40E4-9300-9FB7C5360249}
inline const TClsid CLSID_PdfPreviewHandler{0x482C1A58, 0x906C, 0x40E4, 0x93, 0x00, 0x9F,
                                            0xB7,       0xC5,   0x36,   0x02, 0x49};

class TDocumentPreviewHandler : public TComObject<IPreviewHandler>,
                                public IInitializeWithFile,
                                public IPreviewHandlerVisuals {
 public:
  TDocumentPreviewHandler(TModuleLock& module, bool convert);
  ~TDocumentPreviewHandler() override;

  HRESULT QueryInterface(const TIid& iid, void** out) override;
  std::uint32_t AddRef() override { return TComObject::AddRef(); }
  std::uint32_t Release() override { return TComObject::Release(); }

  HRESULT Initialize(const QString& filePath, std::uint32_t mode) override;
  HRESULT SetWindow(TPreviewWindow* window, const QRect& rect) override;
  HRESULT SetRect(const QRect& rect) override;
  HRESULT DoPreview() override;
  HRESULT Unload() override;
  HRESULT SetFocus() override;
  HRESULT SetBackgroundColor(std::uint32_t rgb) override;

 private:
  // What the user-interface thread and the preview thread share about the view.
  struct TViewSlot {
    std::mutex Mutex;
    std::condition_variable Done;
    int State = 0;                 // 0 waiting, 1 opened, 2 failed
    QPointer<TPdfPagesView> View;  // touched only on the user-interface thread
    void Finish(int state);
  };

  const bool FConvert;
  QString FFileName;
  TPreviewWindow* FWindow = nullptr;
  QRect FRect;
  QColor FBackground = Qt::white;
  std::shared_ptr<TViewSlot> FSlot = std::make_shared<TViewSlot>();
  std::shared_ptr<TOfficeConverter> FConverter = std::make_shared<TOfficeConverter>();
};

class TOfficePreviewHandler final : public TDocumentPreviewHandler {
 public:
  explicit TOfficePreviewHandler(TModuleLock& module) : TDocumentPreviewHandler(module, true) {}
};

class TPdfPreviewHandler final : public TDocumentPreviewHandler {
 public:
  explicit TPdfPreviewHandler(TModuleLock& module) : TDocumentPreviewHandler(module, false) {}
};
