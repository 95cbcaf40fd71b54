#pragma once
// The identities and interfaces of the preview library libLumeno.so and the wrapper through which
// hosts place its FilePreview control: TFilePreview creates the control by its class ID through the
// component registry, so a host never links the library itself.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "ComBase.h"

namespace LumenoLib {
inline const QUuid LIBID_LumenoLib{0x7D2B29BB, 0xD6C9, 0x4686, 0x83, 0x3B, 0x89,
                                   0x8C,       0xCE,   0x8D,   0x70, 0xCC};
inline const TClsid CLSID_FilePreview{0xE431C5E1, 0x3D02, 0x4A09, 0xBC, 0x04, 0x84,
                                      0x55,       0x02,   0x3F,   0xFC, 0x5C};
inline const TIid IID_IFilePreview{0x92A72024, 0xF174, 0x4A4D, 0xB6, 0x19, 0xEF,
                                   0xA5,       0x13,   0x01,   0x7C, 0x8B};
inline const TIid DIID__IFilePreviewEvents{0xA2C82602, 0x9041, 0x4E49, 0xB0, 0x5D, 0x00,
                                           0xD0,       0xD2,   0xBE,   0xFA, 0xBF};
inline const QUuid APPID_Lumeno{0xACA3C598, 0xDB0B, 0x422A, 0xAD, 0x87, 0x27, 0x67, 0x9F, 0x12, 0x93, 0xB1};
// Our persistence and object interfaces (same IDs as the platform's counterparts they mirror).
inline const TIid IID_IPersistStreamInit{0x7FD52380, 0x4E07, 0x101B, 0xAE, 0x2D, 0x08,
                                         0x00,       0x2B,   0x2E,   0xC7, 0x13};
inline const TIid IID_IOleObject{0x00000112, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

inline constexpr std::int32_t DISPID_HWND = -515;
inline constexpr std::int32_t DISPID_OnFinishPreviewSuccess = 1;
inline constexpr std::int32_t DISPID_OnFinishPreviewError = 2;
inline constexpr std::uint32_t OLEMISC_FilePreview = 131473;
inline constexpr std::uint32_t kStateVersion = 0x0A00;
inline constexpr int kStateSize = 12;
}  // namespace LumenoLib

// An event sink: Invoke is called with the event's dispid on the host's thread.
class _IFilePreviewEvents : public IUnknown {
 public:
  virtual HRESULT Invoke(std::int32_t dispid) = 0;

 protected:
  ~_IFilePreviewEvents() = default;
};

// Every member answers S_OK; outcomes travel in the out-parameter. A null fileName stands for the
// missing name of the original interface.
class IFilePreview : public IUnknown {
 public:
  // The id of the native window the control draws in; 0 until the host's window is shown.
  virtual HRESULT get_HWND(std::intptr_t* pHWND) = 0;
  // 0 started (the outcome follows as an event), -1 no window, -2 no name, -3 no thread.
  virtual HRESULT Preview(const QString* fileName, std::int32_t* resultCode) = 0;
  // 0 when a preview handler is registered for the name's extension, else -1.
  virtual HRESULT IsPreviewExist(const QString* fileName, std::int32_t* resultCode) = 0;
  virtual HRESULT ClearPreviewer() = 0;

  // The control's widget; the host parents and places it (it deletes itself with its parent).
  virtual QWidget* Widget() = 0;
  // The connection point of _IFilePreviewEvents.
  virtual HRESULT Advise(_IFilePreviewEvents* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

 protected:
  ~IFilePreview() = default;
};

// The control's stored state (12 bytes, little-endian: version word, "_cx", "_cy").
class IPersistStreamInit : public IUnknown {
 public:
  virtual HRESULT Load(const QByteArray& stream) = 0;
  virtual HRESULT Save(QByteArray* stream) = 0;
  virtual HRESULT InitNew() = 0;

 protected:
  ~IPersistStreamInit() = default;
};

// Extent in HIMETRIC (1/100 mm) and the control's miscellaneous status.
class IOleObject : public IUnknown {
 public:
  virtual HRESULT GetExtent(std::uint32_t* cx, std::uint32_t* cy) = 0;
  virtual HRESULT SetExtent(std::uint32_t cx, std::uint32_t cy) = 0;
  virtual HRESULT GetNaturalExtent(std::uint32_t* cx, std::uint32_t* cy) = 0;
  virtual HRESULT GetMiscStatus(std::uint32_t* status) = 0;

 protected:
  ~IOleObject() = default;
};

// Reads 12 stored bytes: S_OK with the extent, E_FAIL for a stream shorter than 12 bytes or a version
// word above 0x0A00 (nothing is read past the end).
HRESULT LoadControlState(const QByteArray& stream, std::uint32_t* cx, std::uint32_t* cy);
QByteArray SaveControlState(std::uint32_t cx, std::uint32_t cy);
// Pixels at 96 per inch to HIMETRIC.
std::uint32_t PixelsToHimetric(int pixels);

class TFilePreviewSink;

// The wrapper a host form places: creates the control by its class ID (CreateComponent) when
// constructed and fills itself with the control's widget. When the control cannot be created
// (not registered, library refused) IsCreated() is false, CreateError() says why, and the members
// answer as without a window (Preview -1).
class TFilePreview : public QWidget {
  Q_OBJECT
 public:
  explicit TFilePreview(QWidget* parent = nullptr);
  ~TFilePreview() override;

  bool IsCreated() const { return FControl != nullptr; }
  QString CreateError() const { return FCreateError; }
  IFilePreview* ControlInterface() const { return FControl; }
  QWidget* ControlWidget() const { return FControlWidget; }

  // The host's stored bytes for the control; false when the control refused them.
  bool LoadState(const QByteArray& state);
  QByteArray SaveState() const;

  std::intptr_t HWND() const;
  std::int32_t Preview(const QString& fileName);
  std::int32_t IsPreviewExist(const QString& fileName);
  void ClearPreviewer();

 signals:
  void OnFinishPreviewSuccess();
  void OnFinishPreviewError();

 private:
  friend class TFilePreviewSink;
  IFilePreview* FControl = nullptr;
  QPointer<QWidget> FControlWidget;
  TFilePreviewSink* FSink = nullptr;
  std::uint32_t FCookie = 0;
  QString FCreateError;
};
