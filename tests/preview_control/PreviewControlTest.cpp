// The FilePreview control of libLumeno.so, created through the component registry like a host does,
// with the test handler libraries registered for test extensions in a private user registry.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <memory>

#include "ComponentRegistry.h"
#include "CreateComponent.h"
#include "LumenoLib_TLB.h"
#include "TestEnv.h"
#include "TestHandlerState.h"

namespace {

// Drives the preview control from a host window and checks its result codes, its events and what
// reached the handler libraries. The suite setup registers each library under its class ID and
// extensions; each test then gets a fresh host, control and temporary folder. A test usually shows
// the host first, because a preview needs the control's window, then previews a file whose
// extension picks the handler and waits for the event before it reads the result. The libraries'
// counters are not reset between tests, so checks for a change compare with a value taken
// beforehand.
struct THandlerLib {
  const char* Name;
  const char* Clsid;
  // May be empty: the library then gets its class entry in the suite setup, but no extension leads
  // to it until a test registers one.
  QStringList Extensions;
};

const QList<THandlerLib>& HandlerLibs() {
  static const QList<THandlerLib> libs = {
      {"file", "{29057CDD-7616-45F9-98A9-4ACFD8052B9D}", {".tfile", ".docx"}},
      {"stream", "{7314C6AB-3128-4143-9350-EA7CD835ACDE}", {".tstream"}},
      {"neither", "{222BF389-B531-45F8-89ED-E54754339CCA}", {".tnone"}},
      {"hang", "{2A28B283-75AC-4BD3-902B-95EFD91C06EC}", {".thang"}},
      {"pdf", "{6B1C3E55-0F0B-4C8A-9E0F-2E1D4B6A7C11}", {".pdf"}},
      // The PDF reader's own handler library, by its file name; registered for ".pdf" by its test.
      {"pdfprevhndlr", "{C3A9E1D4-7B52-4F0E-9A6D-1E8B2F4C5D73}", {}},
      {"steps", "{9B4F2C71-5E3A-4D8B-A1C6-3F7E0D2B8A54}", {".tstep"}},
  };
  return libs;
}

// Most names take the common pattern, so "file" gives libTestHandler_file.so; "pdfprevhndlr" must
// keep its exact file name, because its test depends on it.
QString LibPath(const char* name) {
  if (qstrcmp(name, "pdfprevhndlr") == 0) return QStringLiteral(QOV_HANDLER_DIR "/libpdfprevhndlr.so");
  return QStringLiteral(QOV_HANDLER_DIR "/libTestHandler_%1.so").arg(QLatin1String(name));
}

// The handler library's counters; the library is loaded by the control, the test only looks.
TTestHandlerState* State(const char* name) {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so looking at the
  // counters never loads it. The result is null otherwise, and callers that can run before the
  // first preview check IsLoaded first.
  void* h = dlopen(QFile::encodeName(LibPath(name)).constData(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return nullptr;
  auto fn = reinterpret_cast<TTestHandlerState* (*)()>(dlsym(h, "TestHandlerState"));
  TTestHandlerState* s = fn ? fn() : nullptr;
  // Gives back the reference taken above, so that looking does not keep the library loaded. The
  // returned pointer is valid only as long as something else holds the library.
  dlclose(h);
  return s;
}

// ".pdf" previewed by the handler library of that name.
void RegisterForPdf(const char* name) {
  // Changes one entry of the stored user registry, hence Load before SetDefault and Save after it.
  // A failed ASSERT leaves only this helper; the calling test goes on.
  TComponentRegistry user(TRegistryScope::User);
  ASSERT_TRUE(user.Load());
  for (const THandlerLib& lib : HandlerLibs())
    if (qstrcmp(lib.Name, name) == 0)
      user.SetDefault(PreviewHandlerKey(QStringLiteral(".pdf")), QLatin1String(lib.Clsid));
  ASSERT_TRUE(user.Save());
}

// Closes its handle at once, so the question does not change how long the library stays loaded.
bool IsLoaded(const char* name) {
  void* h = dlopen(QFile::encodeName(LibPath(name)).constData(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

class PreviewControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The build tree holds both bin/ and tests/handlers/: it is the program folder here.
    SetComponentFolder(QStringLiteral(QOV_BUILD_DIR));
    // Never closed, so the control's library stays in the process for all tests of the suite.
    void* lumeno = dlopen(QOV_LUMENO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lumeno, nullptr);
    ASSERT_EQ(reinterpret_cast<TDllInstall>(dlsym(lumeno, "DllInstall"))(true, u"user"), S_OK);
    // Loaded only after DllInstall has run, so that whatever the install wrote for the user is in
    // the set that Save writes back.
    TComponentRegistry user(TRegistryScope::User);
    ASSERT_TRUE(user.Load());
    for (const THandlerLib& lib : HandlerLibs()) {
      const QString clsid = QLatin1String(lib.Clsid);
      user.SetDefault(QStringLiteral("CLSID\\%1\\InprocServer32").arg(clsid), LibPath(lib.Name));
      for (const QString& ext : lib.Extensions) user.SetDefault(PreviewHandlerKey(ext), clsid);
    }
    // A class ID that is no class ID, one that nothing serves, and a class whose factory gives
    // no object.
    user.SetDefault(PreviewHandlerKey(QStringLiteral(".tbadclass")), QStringLiteral("{not-a-class-id}"));
    // Well formed, but no InprocServer32 entry is made for it, so the lookup gets as far as the
    // class and finds no library.
    user.SetDefault(PreviewHandlerKey(QStringLiteral(".tunreg")),
                    QStringLiteral("{0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0}"));
    // The "steps" library answers this class ID with a factory that reports success and hands out
    // null.
    const QString nullClass = QStringLiteral("{5D0E1B7A-3C9F-4E21-8B6D-7A2C4E9F1B03}");
    user.SetDefault(QStringLiteral("CLSID\\%1\\InprocServer32").arg(nullClass), LibPath("steps"));
    user.SetDefault(PreviewHandlerKey(QStringLiteral(".tnull")), nullClass);
    ASSERT_TRUE(user.Save());
  }

  void SetUp() override {
    FHost = std::make_unique<QWidget>();
    FHost->resize(400, 300);
    auto* layout = new QVBoxLayout(FHost.get());
    // Owned by the host through Qt's parent relation; FPreview is a QPointer and turns null when
    // the host is deleted.
    FPreview = new TFilePreview(FHost.get());
    layout->addWidget(FPreview);
    ASSERT_TRUE(FPreview->IsCreated()) << FPreview->CreateError().toStdString();
    connect();
  }

  // FPreview is already null when a test has destroyed the host itself. Otherwise the previewer is
  // cleared while the control still exists, and only then does the host go.
  void TearDown() override {
    if (FPreview) FPreview->ClearPreviewer();
    FHost.reset();
  }

  // FEvents records 1 for success and 2 for an error, in order of arrival.
  void connect() {
    QObject::connect(FPreview, &TFilePreview::OnFinishPreviewSuccess, [this] { FEvents.append(1); });
    QObject::connect(FPreview, &TFilePreview::OnFinishPreviewError, [this] { FEvents.append(2); });
  }

  // The control has no window handle until the host is shown, and Preview answers -1 without one,
  // so tests that preview call this first.
  void Show() {
    FHost->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FHost.get()));
    ASSERT_NE(FPreview->HWND(), 0);
  }

  QString File(const QString& name, const QByteArray& content = "content") {
    const QString path = FDir.path() + u'/' + name;
    // Lets a name carry folders, as in "a.b/readme".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }

  // Waits for the next event and gives the result code the control recorded.
  int AwaitResult(int events = 1) {
    // The count is the total since the test began, not the number still to come, which is why
    // tests with several previews pass ++events. A timeout is recorded as a failure, yet the code
    // is still read and returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FEvents.size() >= events; }, 20000));
    return FPreview->ControlWidget()->property("PreviewResult").toInt();
  }

  QList<QLabel*> VisibleViews() const {
    QList<QLabel*> r;
    // Finds the labels by the object name the test handler gives them; a view that exists but is
    // hidden is not counted.
    for (QLabel* l : FPreview->ControlWidget()->findChildren<QLabel*>(QStringLiteral("TestHandlerView")))
      if (l->isVisible()) r << l;
    return r;
  }

  std::unique_ptr<QWidget> FHost;
  QPointer<TFilePreview> FPreview;
  QList<int> FEvents;
  QTemporaryDir FDir;
};

TEST_F(PreviewControl, NullNameGivesMinus2AndStartsNothing) {
  Show();
  // Starts at a value that is not expected from either call, so the checks also show that the
  // result was written. The HRESULT is S_OK even here; the refusal is told through r alone.
  std::int32_t r = 99;
  ASSERT_EQ(FPreview->ControlInterface()->Preview(nullptr, &r), S_OK);
  EXPECT_EQ(r, -2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(FEvents.isEmpty());
  ASSERT_EQ(FPreview->ControlInterface()->IsPreviewExist(nullptr, &r), S_OK);
  EXPECT_EQ(r, -1);
}

TEST_F(PreviewControl, EmptyNameStartsAndReportsNoHandler) {
  Show();
  // Unlike a null name, an empty one is accepted with 0, and the -2 comes later with the error
  // event.
  EXPECT_EQ(FPreview->Preview(QString("")), 0);
  EXPECT_EQ(AwaitResult(), -2);
  EXPECT_EQ(FEvents, QList<int>{2});
}

// Show is left out on purpose: the call is refused at once with -1 and no event follows.
TEST_F(PreviewControl, BeforeTheWindowExistsGivesMinus1) {
  EXPECT_EQ(FPreview->HWND(), 0);
  EXPECT_EQ(FPreview->Preview(File("a.tfile")), -1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(FEvents.isEmpty());
}

TEST_F(PreviewControl, DotInAFolderNameMatchesNoHandler) {
  Show();
  // The last dot of this path is in the folder name. Searching the whole path for it would give
  // ".b/readme" as the extension, while the file itself has none.
  const QString name = File("a.b/readme");
  EXPECT_EQ(FPreview->IsPreviewExist(name), -1);
  EXPECT_EQ(FPreview->Preview(name), 0);
  EXPECT_EQ(AwaitResult(), -2);
}

TEST_F(PreviewControl, UpperCaseExtensionFindsItsHandlerAndShowsIt) {
  Show();
  const QString name = File("Report.DOCX", "hello from the file");
  EXPECT_EQ(FPreview->IsPreviewExist(name), 0);
  EXPECT_EQ(FPreview->Preview(name), 0);
  EXPECT_EQ(AwaitResult(), 0);
  EXPECT_EQ(FEvents, QList<int>{1});
  // The handler posts the making of its label to the window, so the view is waited for rather than
  // expected along with the result.
  ASSERT_TRUE(QTest::qWaitFor([&] { return VisibleViews().size() == 1; }, 10000));
  // A handler initialised with a file shows the path it was given, not the file's content.
  EXPECT_EQ(VisibleViews().first()->text(), name);
  EXPECT_GT(State("file")->InitFile.load(), 0);
}

// A PDF preview loads its handler library ahead and keeps it for the life of the process only when
// it is the PDF reader's own; any other library registered for ".pdf" goes when it is unused.
TEST_F(PreviewControl, OnlyThePdfReadersHandlerLibraryIsKeptLoaded) {
  const struct {
    const char* Lib;
    bool Kept;
  } cases[] = {{"pdf", false}, {"pdfprevhndlr", true}};
  // Runs on every way out, a failed ASSERT included, so later previews of ".pdf" find the setup's
  // library again.
  const auto restore = qScopeGuard([] { RegisterForPdf("pdf"); });
  Show();
  int events = 0;
  for (const auto& c : cases) {
    RegisterForPdf(c.Lib);
    const QString name = File(QStringLiteral("Slides-%1.PDF").arg(QLatin1String(c.Lib)));
    EXPECT_EQ(FPreview->Preview(name), 0) << c.Lib;
    EXPECT_EQ(AwaitResult(++events), 0) << c.Lib;
    // The same file again, so that the library is used by two previews before the check whether it
    // stays.
    EXPECT_EQ(FPreview->Preview(name), 0) << c.Lib;
    EXPECT_EQ(AwaitResult(++events), 0) << c.Lib;
    FPreview->ClearPreviewer();
    // Handlers are let go after the clear, possibly later than the call returns. Equal counters
    // mean that no handler object of this library is left to hold it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return State(c.Lib)->Released.load() == State(c.Lib)->Created.load(); }, 10000))
        << c.Lib;
    // Read now, because the library may be gone after the free below and State would then give
    // null.
    const int loads = State(c.Lib)->Loads.load();
    // What the handler left queued for the window (its clean-up, its view's deletion) runs first,
    // as it would before a host frees its unused libraries when idle.
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, since the plain call above can leave them queued
    // while no event loop is in control.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FreeUnusedComponentLibraries();
    EXPECT_EQ(IsLoaded(c.Lib), c.Kept) << c.Lib;
    // Kept: loaded once, by the preload, for both previews.
    if (c.Kept) {
      EXPECT_EQ(loads, 1) << c.Lib;
    }
  }
}

TEST_F(PreviewControl, TwoPreviewsInARowLeaveOne) {
  Show();
  // Run on its own, this test finds the library not loaded yet; State would be null, and the count
  // starts from 0.
  const int unloads = IsLoaded("file") ? State("file")->Unloads.load() : 0;
  EXPECT_EQ(FPreview->Preview(File("one.tfile")), 0);
  EXPECT_EQ(FPreview->Preview(File("two.tfile")), 0);
  // The first preview's late result fires nothing: one event, for the second.
  EXPECT_EQ(AwaitResult(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return VisibleViews().size() == 1; }, 10000));
  EXPECT_TRUE(VisibleViews().first()->text().endsWith("two.tfile"));
  // Starting the second preview unloads the first one's handler, and the second is still shown, so
  // the count rises by exactly one.
  EXPECT_EQ(State("file")->Unloads.load(), unloads + 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(FEvents, QList<int>{1});
}

TEST_F(PreviewControl, ResizeReachesTheHandlerOnlyWithAPreview) {
  Show();
  // Zero stands in when the library is not loaded; the comparison below is then skipped, as there
  // are no counters to read.
  const int before = IsLoaded("file") ? State("file")->SetRects.load() : 0;
  FHost->resize(500, 350);
  QCoreApplication::processEvents();
  if (IsLoaded("file")) {
    EXPECT_EQ(State("file")->SetRects.load(), before);
  }

  EXPECT_EQ(FPreview->Preview(File("r.tfile")), 0);
  EXPECT_EQ(AwaitResult(), 0);
  // Removes the control's lower size limit, so that the layout can follow the host down to the
  // smaller size.
  FPreview->ControlWidget()->setMinimumSize(0, 0);
  FHost->resize(321, 234);
  // The expected size is read from the control, not taken as 321 by 234, because the layout may
  // keep margins around it.
  const QSize want = FPreview->ControlWidget()->size();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto* s = State("file");
        return s->RectW.load() == want.width() && s->RectH.load() == want.height();
      },
      10000));
  // The rectangle is relative to the control, so its origin stays 0,0 wherever the layout puts the
  // control in the host.
  EXPECT_EQ(State("file")->RectX.load(), 0);
  EXPECT_EQ(State("file")->RectY.load(), 0);
}

TEST_F(PreviewControl, ClearPreviewerTwiceUnloadsOnce) {
  Show();
  EXPECT_EQ(FPreview->Preview(File("c.tfile")), 0);
  EXPECT_EQ(AwaitResult(), 0);
  // Taken after the preview has succeeded, so only the two clears can raise it: the first unloads
  // the handler, the second finds nothing to unload.
  const int unloads = State("file")->Unloads.load();
  FPreview->ClearPreviewer();
  FPreview->ClearPreviewer();
  EXPECT_EQ(State("file")->Unloads.load(), unloads + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return VisibleViews().isEmpty(); }, 10000));
}

TEST_F(PreviewControl, HangingHandlerIsForgottenAndNeverTouchesTheDestroyedControl) {
  Show();
  EXPECT_EQ(FPreview->Preview(File("h.thang")), 0);
  // Hanging is set just before the handler starts to wait, so from here on the clear meets a
  // thread that cannot answer.
  ASSERT_TRUE(QTest::qWaitFor([] { return IsLoaded("hang") && State("hang")->Hanging.load(); }, 10000));
  TTestHandlerState* s = State("hang");
  const int released = s->Released.load(), unloads = s->Unloads.load();
  FPreview->ClearPreviewer();  // gives up after its wait
  // No release yet: the stuck thread still holds its handler after the control has given up on it.
  EXPECT_EQ(s->Released.load(), released);
  // This also turns FPreview null, so TearDown does not call into the deleted control.
  FHost.reset();  // the control goes while the thread still hangs
  // Held open for the rest of the program, so the counters stay readable after the thread ends.
  void* lib = dlopen(QFile::encodeName(LibPath("hang")).constData(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  reinterpret_cast<void (*)()>(dlsym(lib, "TestHandlerRelease"))();
  // Once let go, DoPreview posts its label to a window whose control is gone, and the thread then
  // unloads and releases its handler. Neither may reach the control, and no event may follow.
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->Released.load() == released + 1; }, 10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(s->Unloads.load(), unloads + 1);
  EXPECT_TRUE(FEvents.isEmpty());
  // The library stays loaded from here on. With HangReleased left true, a later preview in this
  // process would not hang at all.
  s->Hanging = false;
  s->HangReleased = false;
}

struct TFailureCase {
  const char* Name;
  qint64 Size;  // -1: no file
  int Expected;
};

TEST_F(PreviewControl, StreamAndInterfaceFailuresGiveTheirCodes) {
  Show();
  // The second row is 268435457 bytes, one more than 256 MiB, and is expected to end like the
  // missing file, with -7. The last row's handler takes neither a file nor a stream, which gives
  // -6.
  const QList<TFailureCase> cases = {
      {"missing.tstream", -1, -7},
      {"huge.tstream", 256LL * 1024 * 1024 + 1, -7},
      {"small.tstream", 5, 0},
      {"x.tnone", 5, -6},
  };
  int events = 0;
  for (const TFailureCase& c : cases) {
    QString path = FDir.path() + u'/' + QLatin1String(c.Name);
    if (c.Size >= 0) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      if (c.Size <= 16)
        f.write(QByteArray(c.Size, 'x'));
      else
        ASSERT_TRUE(f.resize(c.Size));  // sparse: nothing is written
    }
    EXPECT_EQ(FPreview->Preview(path), 0);
    EXPECT_EQ(AwaitResult(++events), c.Expected) << c.Name;
  }
  // The handler stores the bytes it really read, so 5 shows that small.tstream arrived whole and
  // that no refused file reached it.
  EXPECT_EQ(State("stream")->StreamBytes.load(), 5);
}

TEST_F(PreviewControl, EventsReachEverySinkInOrder) {
  // The sinks live on the stack, so Release only counts and deletes nothing. Refs starts at 1 for
  // the test's own hold.
  struct TSink final : _IFilePreviewEvents {
    TSink(QList<QString>* log, QString name) : Log(log), Name(std::move(name)) {}
    HRESULT QueryInterface(const TIid&, void** out) override {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++Refs; }
    std::uint32_t Release() override { return --Refs; }
    HRESULT Invoke(std::int32_t dispid) override {
      // Joins sink name and event number, so one log shows both who was called and in which order:
      // "a1" is success told to a.
      Log->append(Name + QString::number(dispid));
      return S_OK;
    }
    QList<QString>* Log;
    QString Name;
    std::uint32_t Refs = 1;
  };
  QList<QString> log;
  TSink a(&log, "a"), b(&log, "b");
  std::uint32_t ca = 0, cb = 0;
  ASSERT_EQ(FPreview->ControlInterface()->Advise(&a, &ca), S_OK);
  ASSERT_EQ(FPreview->ControlInterface()->Advise(&b, &cb), S_OK);
  Show();
  FPreview->Preview(File("e.tfile"));
  AwaitResult(1);
  FPreview->Preview(File("e.tnone"));
  AwaitResult(2);
  EXPECT_EQ(log, (QList<QString>{"a1", "b1", "a2", "b2"}));
  // Must come before a and b leave scope, or the control would keep pointers to dead sinks. The
  // counts back at 1 show that it returned every reference it took.
  FPreview->ControlInterface()->Unadvise(ca);
  FPreview->ControlInterface()->Unadvise(cb);
  EXPECT_EQ(a.Refs, 1u);
  EXPECT_EQ(b.Refs, 1u);
}

TEST_F(PreviewControl, StoredStateRoundTripsAndRefusesBadStreams) {
  const QByteArray designed = SaveControlState(PixelsToHimetric(712), PixelsToHimetric(309));
  // Three little-endian 32-bit words: version, width, height. At 2540 units to 96 pixels, 712
  // gives 18838.3, stored as 18838 (0x4996), and 309 gives 8175.6, stored as 8176 (0x1ff0).
  EXPECT_EQ(designed.toHex(), QByteArray("000a0000") + "96490000" + "f01f0000");
  ASSERT_TRUE(FPreview->LoadState(designed));
  EXPECT_EQ(FPreview->SaveState(), designed);
  TComPtr<IOleObject> ole;
  ASSERT_EQ(FPreview->ControlInterface()->QueryInterface(LumenoLib::IID_IOleObject, ole.PutVoid()), S_OK);
  std::uint32_t cx = 0, cy = 0, misc = 0;
  ole->GetExtent(&cx, &cy);
  EXPECT_EQ(cx, PixelsToHimetric(712));
  // The natural extent is fixed: it stays 5080 by 5080 although a different size has just been
  // loaded.
  ole->GetNaturalExtent(&cx, &cy);
  EXPECT_EQ(cx, 5080u);
  EXPECT_EQ(cy, 5080u);
  ole->GetMiscStatus(&misc);
  EXPECT_EQ(misc, 131473u);

  // The later version, 0x0a01, is just one above the current 0x0a00. The last entry guards the
  // comparison itself: read as a signed number, ffffffff would be -1 and pass as an older version.
  const QList<QByteArray> refused = {
      QByteArray(),
      QByteArray::fromHex("000a00"),
      QByteArray::fromHex("000a0000"),                  // version only
      QByteArray::fromHex("000a00009649000000"),        // cut inside "_cy"
      QByteArray::fromHex("010a00009649000000200000"),  // a later version
      QByteArray::fromHex("ffffffff9649000000200000"),
  };
  for (const QByteArray& bad : refused) {
    EXPECT_FALSE(FPreview->LoadState(bad)) << bad.toHex().toStdString();
    // A refused stream must leave the state as it was, without taking over a width it read before
    // the failure.
    EXPECT_EQ(FPreview->SaveState(), designed);
  }
  // An older version word loads.
  EXPECT_TRUE(
      FPreview->LoadState(QByteArray::fromHex("00090000"
                                              "10000000"
                                              "20000000")));
}

TEST_F(PreviewControl, WithoutAPreviewItPaintsOnlyARectangle) {
  Show();
  const QImage image = FPreview->ControlWidget()->grab().toImage();
  const QColor frame = FPreview->ControlWidget()->palette().color(QPalette::WindowText);
  const QColor inside = FPreview->ControlWidget()->palette().color(QPalette::Base);
  // Positions come from the grabbed image's own size, so they hit the left edge, the top edge and
  // the middle at any display scale.
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), frame);
  EXPECT_EQ(image.pixelColor(image.width() / 2, 0), frame);
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), inside);
}

// Every step of creating a preview that can fail has its code, told by the error event; a handler
// that throws ends its thread without any event, and the control goes on previewing.
TEST_F(PreviewControl, EachFailingStepOfAPreviewGivesItsCode) {
  Show();
  // The first three rows fail before any handler exists, so their content does not matter. For
  // ".tstep" the content names the step to fail at, and "good" matches none.
  const struct {
    const char* name;
    const char* content;  // what the "steps" handler fails at
    int expected;
  } rows[] = {
      {"a.tbadclass", "x", -3},      {"a.tunreg", "x", -4},           {"a.tnull", "x", -5},
      {"init.tstep", "init", -8},    {"window.tstep", "window", -10}, {"preview.tstep", "preview", -11},
      {"focus.tstep", "focus", -12}, {"good.tstep", "good", 0},
  };
  int events = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FPreview->Preview(File(QLatin1String(r.name), r.content)), 0);
    EXPECT_EQ(AwaitResult(++events), r.expected);
    EXPECT_EQ(FEvents.last(), r.expected == 0 ? 1 : 2);
  }
  TTestHandlerState* s = State("steps");
  ASSERT_TRUE(s);
  const int released = s->Released.load();
  // The call itself still answers 0, since the throw happens later, in DoPreview.
  EXPECT_EQ(FPreview->Preview(File(QStringLiteral("throw.tstep"), "throw")), 0);
  // The thread lets its handler go without an Unload, and nothing is told.
  EXPECT_TRUE(QTest::qWaitFor([&] { return s->Released.load() > released; }, 20000));
  // Leaves time for a late event to arrive, which the unchanged count below would then show.
  QTest::qWait(300);
  EXPECT_EQ(FEvents.size(), events);
  // The content matches no failing step, so this preview succeeds only if the control has got over
  // the lost thread.
  EXPECT_EQ(FPreview->Preview(File(QStringLiteral("after.tstep"), "after")), 0);
  EXPECT_EQ(AwaitResult(++events), 0);
  EXPECT_EQ(VisibleViews().size(), 1);
}

}  // namespace
