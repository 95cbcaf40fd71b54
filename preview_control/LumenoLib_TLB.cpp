/*
 * Stores and restores the control's extent, and runs the wrapper that hosts use in place of the
 * control itself. The wrapper's constructor creates the control, takes its widget into its own
 * layout and connects a sink, through which the control's events come back as Qt signals. Its
 * other members pass calls on to the control and give a fixed answer when there is none. The
 * destructor takes the connection apart before it gives up its references.
 */
#include "LumenoLib_TLB.h"

#include <QVBoxLayout>

#include <QtEndian>

#include "CreateComponent.h"

using namespace LumenoLib;

HRESULT LoadControlState(const QByteArray& stream, std::uint32_t* cx, std::uint32_t* cy) {
  // The whole record is needed before anything is taken from it: a shorter stream would leave the
  // extent half read.
  if (stream.size() < kStateSize) return E_FAIL;
  const auto* p = reinterpret_cast<const uchar*>(stream.constData());
  // Older version words are accepted, newer ones refused. The check comes before either output is
  // written, so a refused record leaves the caller's extent as it was.
  if (qFromLittleEndian<quint32>(p) > kStateVersion) return E_FAIL;
  if (cx) *cx = qFromLittleEndian<quint32>(p + 4);
  if (cy) *cy = qFromLittleEndian<quint32>(p + 8);
  return S_OK;
}

// Each field takes four bytes, lowest first: an extent of 5080 (0x13D8) is stored as D8 13 00 00.
QByteArray SaveControlState(std::uint32_t cx, std::uint32_t cy) {
  QByteArray r(kStateSize, '\0');
  auto* p = reinterpret_cast<uchar*>(r.data());
  qToLittleEndian<quint32>(kStateVersion, p);
  qToLittleEndian<quint32>(cx, p + 4);
  qToLittleEndian<quint32>(cy, p + 8);
  return r;
}

std::uint32_t PixelsToHimetric(int pixels) {
  // Adding 48, half the divisor, rounds to the nearest unit: 96 pixels give 2540, and 1 pixel
  // gives 2588 / 96 = 26. The 64-bit product keeps widths above about 845,000 pixels from
  // overflowing.
  return pixels <= 0 ? 0 : static_cast<std::uint32_t>((qint64(pixels) * 2540 + 48) / 96);
}

// Turns the control's events into the wrapper's signals.
class TFilePreviewSink final : public _IFilePreviewEvents {
 public:
  explicit TFilePreviewSink(TFilePreview* owner) : FOwner(owner) {}
  HRESULT QueryInterface(const TIid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == DIID__IFilePreviewEvents) {
      *out = static_cast<_IFilePreviewEvents*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++FRefs; }
  std::uint32_t Release() override {
    const std::uint32_t r = --FRefs;
    if (r == 0) delete this;
    return r;
  }
  HRESULT Invoke(std::int32_t dispid) override {
    // The control may hold the sink longer than the wrapper lives; without an owner, events are
    // accepted and dropped.
    if (!FOwner) return S_OK;
    if (dispid == DISPID_OnFinishPreviewSuccess)
      emit FOwner->OnFinishPreviewSuccess();
    else if (dispid == DISPID_OnFinishPreviewError)
      emit FOwner->OnFinishPreviewError();
    return S_OK;
  }
  QPointer<TFilePreview> FOwner;

 private:
  // The first reference is the wrapper's, given back in its destructor.
  std::uint32_t FRefs = 1;
};

TFilePreview::TFilePreview(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // On failure FControl stays null, which the other members test, and FCreateError keeps the
  // reason.
  if (FAILED(CreateComponent(CLSID_FilePreview, IID_IFilePreview, reinterpret_cast<void**>(&FControl),
                             &FCreateError))) {
    FControl = nullptr;
    return;
  }
  FControlWidget = FControl->Widget();
  if (FControlWidget) layout->addWidget(FControlWidget);
  FSink = new TFilePreviewSink(this);
  FControl->Advise(FSink, &FCookie);
}

TFilePreview::~TFilePreview() {
  // Clearing the owner first means that an event raised during the disconnection sends no signal
  // from a half-destroyed wrapper.
  if (FSink) FSink->FOwner = nullptr;
  if (FControl) {
    FControl->Unadvise(FCookie);
    // The widget belongs to this wrapper's children; the interface reference goes with it.
    FControl->Release();
  }
  if (FSink) FSink->Release();
}

bool TFilePreview::LoadState(const QByteArray& state) {
  if (!FControl) return false;
  TComPtr<IPersistStreamInit> persist;
  if (FAILED(FControl->QueryInterface(IID_IPersistStreamInit, persist.PutVoid())) || !persist) return false;
  return SUCCEEDED(persist->Load(state));
}

QByteArray TFilePreview::SaveState() const {
  QByteArray r;
  TComPtr<IPersistStreamInit> persist;
  if (FControl && SUCCEEDED(FControl->QueryInterface(IID_IPersistStreamInit, persist.PutVoid())) && persist)
    persist->Save(&r);
  return r;
}

std::intptr_t TFilePreview::HWND() const {
  std::intptr_t h = 0;
  if (FControl) FControl->get_HWND(&h);
  return h;
}

std::int32_t TFilePreview::Preview(const QString& fileName) {
  // This value stands when there is no control, so the caller reads it as "no window".
  std::int32_t r = -1;
  if (FControl) FControl->Preview(&fileName, &r);
  return r;
}

std::int32_t TFilePreview::IsPreviewExist(const QString& fileName) {
  std::int32_t r = -1;
  if (FControl) FControl->IsPreviewExist(&fileName, &r);
  return r;
}

void TFilePreview::ClearPreviewer() {
  if (FControl) FControl->ClearPreviewer();
}
