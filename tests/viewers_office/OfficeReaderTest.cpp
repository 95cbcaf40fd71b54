// The Office viewer with the real libLumeno.so (registered per user in the test's private XDG
// folders) and the real LibreOffice: previews of Word and Excel documents, the slide show of a
// presentation on the class's monitor, and the failures a user can meet.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <dlfcn.h>
#include <signal.h>

#include "CreateComponent.h"
#include "LumenoLib_TLB.h"
#include "TOfficeConverter.h"
#include "TOfficeKit.h"
#include "TPdfDocument.h"
#include "TRvDocument.h"
#include "TSlideShow.h"
#include "TestEnv.h"
#include "UnitFileReader.h"
#include "UnitFunctionsUi.h"
#include "UnitReaderMain.h"
#include "UnitTeachingStudentNew.h"
#include "uMsgBoxOwner.h"
#include "uOfficeReader.h"
#include "uRvfReader.h"

namespace {

constexpr int kConversionWaitMs = 120000;  // an upper bound for LibreOffice on a loaded machine

using DllInstallFn = HRESULT (*)(bool, const char16_t*);

// Registers the control library when given true and unregisters it when given false, by calling
// its exported DllInstall with the "user" scope. A library that does not load or lacks the export
// gives E_FAIL, so callers that compare with S_OK stop there instead of failing later in a
// preview.
HRESULT InstallLumeno(bool install) {
  SetComponentFolder(qovtest::BinDir());
  void* lib = LoadComponentLibrary(qovtest::BinDir() + QStringLiteral("/libLumeno.so"));
  if (!lib) return E_FAIL;
  auto fn = reinterpret_cast<DllInstallFn>(dlsym(lib, "DllInstall"));
  return fn ? fn(install, u"user") : E_FAIL;
}

// Turns a path inside the source tree into a full one. QOV_SOURCE_DIR has to be set: without it
// "standin/demo/scores.xls" becomes "/standin/demo/scores.xls", and Copy then reports the missing
// file.
QString Source(const QString& relative) {
  return qEnvironmentVariable("QOV_SOURCE_DIR") + QLatin1Char('/') + relative;
}

// Fixture that records message boxes instead of showing them and gives a test an empty folder and
// an empty conversion cache. The registration of the control library, in contrast, is made once
// and shared by the whole suite, so a test that removes it has to put it back.
class OfficeReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InstallLumeno(true), S_OK); }

  void SetUp() override {
    // Answering here keeps a modal box from blocking the run. The owner is read inside the call,
    // while the box is being raised, and stored at the same index as its text. A test that clears
    // boxes alone loses that match between the two lists.
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append(call);
      owners.append(RoutedMsgBoxOwner());
      return DefaultMsgBoxAnswer(call);
    });
    // A folder of its own per test, and nothing converted before: the converter caches by content.
    folder = qovtest::EnvRoot() + QStringLiteral("/office/") +
             QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing before creating matters when the tests run again: QFile::copy refuses to overwrite,
    // so a document left from an earlier run would make Copy fail.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Several tests use the same class-exercises.docx under other names. With a PDF left in the
    // cache, the tests that take LibreOffice away or kill the converter could get their preview
    // without any conversion.
    QDir(TOfficeConverter::CacheFolder()).removeRecursively();
    panel.resize(900, 700);
    panel.show();
  }
  // The hook captures this fixture, so it has to go before the fixture is destroyed; a later box
  // would otherwise write into dead lists.
  void TearDown() override { SetMsgBoxHook({}); }

  // Gives the document a name of the test's own inside its folder and returns the full path. A
  // failed copy is only recorded as a failure, because a fatal assertion cannot be used in a
  // function that returns a value; the path comes back all the same.
  QString Copy(const QString& source, const QString& name) {
    const QString target = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
    return target;
  }

  // Null for a null widget or one of another class, so the tests assert on the result before they
  // use it.
  static TOfficeReader* Reader(QWidget* viewer) { return qobject_cast<TOfficeReader*>(viewer); }

  // The preview's page view inside the control (a class of the library, found by its name).
  static QAbstractScrollArea* PagesView(QWidget* viewer) {
    // The comparison uses the run-time class name, so the test needs no declaration of the class.
    // The result is null when the control has no such view.
    for (auto* area : viewer->findChildren<QAbstractScrollArea*>())
      if (QLatin1String(area->metaObject()->className()) == QLatin1String("TPdfPagesView")) return area;
    return nullptr;
  }

  // One "caption|text" entry per box, in the order raised. Comparing the whole list therefore
  // checks the caption, the text and the number of boxes in one step.
  QStringList BoxTexts() const {
    QStringList texts;
    for (const auto& b : boxes) texts << b.Caption + QLatin1Char('|') + b.Text;
    return texts;
  }

  // Parent of the viewers made by the tests. The local unique_ptrs are destroyed before the
  // fixture's members, so a viewer left by an early return leaves its parent first and is not
  // deleted twice.
  QWidget panel;
  QString folder;
  QList<TMsgBoxCall> boxes;
  QList<QPointer<QWidget>> owners;  // the owner each box was given (null: the active window)
};

TEST_F(OfficeReaderTest, WordDocumentShowsItsFirstPageWithItsChineseText) {
  const QString docx = Copy(Source("standin/demo/class-exercises.docx"), QStringLiteral("5003.docx"));
  std::unique_ptr<QWidget> viewer(CreateWordReader(&panel, docx, true));
  ASSERT_TRUE(Reader(viewer.get()));
  viewer->resize(panel.size());
  QSignalSpy finished(Reader(viewer.get()), &TOfficeReader::PreviewFinished);
  ASSERT_TRUE(finished.wait(kConversionWaitMs));
  ASSERT_TRUE(finished.first().first().toBool()) << BoxTexts().join(';').toStdString();
  QAbstractScrollArea* pages = PagesView(viewer.get());
  ASSERT_TRUE(pages);
  // Page 1 is painted (rendering runs off the user-interface thread), and is no blank page...
  const auto darkPixels = [pages] {
    // Samples one pixel in four, every second one in both directions, and counts those darker than
    // mid-grey. A count above 50 therefore stands for roughly 200 dark pixels, more than a stray
    // speck.
    const QImage shot = pages->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) dark += qGray(shot.pixel(x, y)) < 128;
    return dark;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return darkPixels() > 50; }, kConversionWaitMs));
  // ...and the converted pages carry the document's Chinese heading.
  const QString pdf = TOfficeConverter::CachedPdfPath(docx);
  // The text is read from the PDF that the preview left in the cache, through a separate
  // TPdfDocument, so this part does not depend on what the control painted.
  ASSERT_TRUE(QFile::exists(pdf));
  TPdfDocument doc;
  QSignalSpy opened(&doc, &TPdfDocument::Opened);
  doc.Open(pdf);
  ASSERT_TRUE(opened.wait(kConversionWaitMs));
  QSignalSpy info(&doc, &TPdfDocument::PageInfoReady);
  // The page information arrives later through a signal. The spy is in place before the request,
  // and KnownPageInfo(0) is dereferenced only after the signal has come.
  doc.RequestPageInfo(0);
  ASSERT_TRUE(info.wait(kConversionWaitMs));
  QString text;
  for (const TPdfChar& c : doc.KnownPageInfo(0)->Chars) text += c.Char;
  EXPECT_TRUE(text.contains(QStringLiteral("课堂练习"))) << text.toStdString();
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().join(';').toStdString();
  // The unique_ptr serves only the early returns of failed assertions. On the normal path it gives
  // the viewer up, so that CloseOfficeReader alone deals with it.
  CloseOfficeReader(viewer.release());
}

TEST_F(OfficeReaderTest, TwoPreviewsAtOnceOnTwoControlsBothSucceed) {
  const QString doc = Copy(Source("standin/demo/triangles.doc"), QStringLiteral("3103.doc"));
  const QString xls = Copy(Source("standin/demo/scores.xls"), QStringLiteral("3011.xls"));
  // Both viewers are created before the event loop runs again, so the second request is made while
  // the first has not reported its end.
  std::unique_ptr<QWidget> word(CreateWordReader(&panel, doc, true));
  std::unique_ptr<QWidget> excel(CreateExcelReader(&panel, xls, true));
  ASSERT_TRUE(Reader(word.get()) && Reader(excel.get()));
  QSignalSpy wordDone(Reader(word.get()), &TOfficeReader::PreviewFinished);
  QSignalSpy excelDone(Reader(excel.get()), &TOfficeReader::PreviewFinished);
  ASSERT_TRUE(wordDone.count() > 0 || wordDone.wait(kConversionWaitMs));
  // The wait for Word also delivers Excel's signal if that preview ends first. QSignalSpy::wait
  // sees only new emissions, so without the look at count() it would then sit out the whole time
  // limit.
  ASSERT_TRUE(excelDone.count() > 0 || excelDone.wait(kConversionWaitMs));
  EXPECT_TRUE(wordDone.first().first().toBool());
  EXPECT_TRUE(excelDone.first().first().toBool());
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().join(';').toStdString();
  CloseOfficeReader(word.release());
  CloseOfficeReader(excel.release());
}

TEST_F(OfficeReaderTest, MissingLibreOfficeShowsOpenFailed) {
  const QString docx = Copy(Source("standin/demo/class-exercises.docx"), QStringLiteral("missing.docx"));
  const QByteArray path = qgetenv("PATH");
  QDir().mkpath(folder + QStringLiteral("/empty-bin"));
  // With PATH naming only an empty folder, the search for LibreOffice finds nothing, although it
  // is installed on the machine.
  qputenv("PATH", (folder + QStringLiteral("/empty-bin")).toUtf8());
  TOfficeKit::Instance().Shutdown();  // the converter kept running looks for LibreOffice again
  std::unique_ptr<QWidget> viewer(CreateWordReader(&panel, docx, true));
  ASSERT_TRUE(Reader(viewer.get()));
  QSignalSpy finished(Reader(viewer.get()), &TOfficeReader::PreviewFinished);
  // The result is kept and asserted only after PATH is restored. Asserting here would return at
  // once on failure and leave the later tests without LibreOffice.
  const bool done = finished.wait(kConversionWaitMs);
  qputenv("PATH", path);
  // A second shutdown drops whatever was started under the empty PATH, so the next test begins
  // with a converter that sees the restored one.
  TOfficeKit::Instance().Shutdown();
  ASSERT_TRUE(done);
  EXPECT_FALSE(finished.first().first().toBool());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Text, kOfficeOpenFailed);
  CloseOfficeReader(viewer.release());
}

TEST_F(OfficeReaderTest, ConverterKilledDuringAPreviewShowsOpenFailedAndTheNextPreviewWorks) {
  TOfficeKit& kit = TOfficeKit::Instance();
  kit.WarmUp();
  // The process number is read only once the converter is ready, so that the signals below go to
  // the running helper.
  ASSERT_TRUE(QTest::qWaitFor([&] { return kit.Ready(); }, kConversionWaitMs));
  const long long helper = kit.HelperPid();
  // Stopped, the converter cannot answer before it is killed: the preview is surely under way.
  ASSERT_EQ(::kill(pid_t(helper), SIGSTOP), 0);
  const QString docx = Copy(Source("standin/demo/class-exercises.docx"), QStringLiteral("killed.docx"));
  std::unique_ptr<QWidget> viewer(CreateWordReader(&panel, docx, true));
  ASSERT_TRUE(Reader(viewer.get()));
  QSignalSpy finished(Reader(viewer.get()), &TOfficeReader::PreviewFinished);
  // Kept in a variable so that the kill below happens whatever the outcome; an assertion here
  // could return and leave a stopped helper behind for the next test. SIGKILL also ends a stopped
  // process, so no SIGCONT is needed first.
  const bool busy = QTest::qWaitFor([&] { return kit.Busy(); }, kConversionWaitMs);
  ::kill(pid_t(helper), SIGKILL);
  ASSERT_TRUE(busy);
  ASSERT_TRUE(finished.wait(kConversionWaitMs));
  EXPECT_FALSE(finished.first().first().toBool());
  EXPECT_EQ(BoxTexts(), QStringList{kMsgCaption + QLatin1Char('|') + kOfficeOpenFailed});
  CloseOfficeReader(viewer.release());

  // The next preview goes to a fresh converter and shows its document.
  boxes.clear();
  const QString next = Copy(Source("standin/demo/class-exercises.docx"), QStringLiteral("next.docx"));
  std::unique_ptr<QWidget> again(CreateWordReader(&panel, next, true));
  ASSERT_TRUE(Reader(again.get()));
  QSignalSpy nextFinished(Reader(again.get()), &TOfficeReader::PreviewFinished);
  ASSERT_TRUE(nextFinished.wait(kConversionWaitMs));
  EXPECT_TRUE(nextFinished.first().first().toBool()) << BoxTexts().join(';').toStdString();
  // A different process number shows that the second preview was served by a new helper, not by
  // the one that was killed.
  EXPECT_NE(kit.HelperPid(), helper);
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().join(';').toStdString();
  CloseOfficeReader(again.release());
}

TEST_F(OfficeReaderTest, ControlThatCannotBeCreatedShowsOpenFailed) {
  ASSERT_EQ(InstallLumeno(false), S_OK);
  const QString docx = Copy(Source("standin/demo/class-exercises.docx"), QStringLiteral("unregistered.docx"));
  std::unique_ptr<QWidget> viewer(CreateWordReader(&panel, docx, true));
  // Registered again straight after the creation and before the checks on the viewer, because the
  // registration belongs to the whole suite and a failed check would end this test early.
  ASSERT_EQ(InstallLumeno(true), S_OK);
  ASSERT_TRUE(Reader(viewer.get()));
  // The viewer itself exists even though the control inside it does not. The failure shows during
  // creation, so the box is already recorded and no signal has to be awaited.
  EXPECT_FALSE(Reader(viewer.get())->flprvw->IsCreated());
  EXPECT_EQ(BoxTexts(), QStringList{kMsgCaption + QLatin1Char('|') + kOfficeOpenFailed})
      << BoxTexts().join(';').toStdString();
  CloseOfficeReader(viewer.release());
}

TEST_F(OfficeReaderTest, SlideShowButtonOnAWordDocumentSaysItIsNoPresentation) {
  // The viewer sits in a window while another window is the active one: the box is the viewer's.
  auto* reader = new TOfficeReader(&panel);
  QWidget other;
  other.show();
  other.activateWindow();
  // No file of this name is made, yet the expected answer is kOfficeNotPpt and not the open
  // failure. The extension is in upper case, so the check must also cope with names written that
  // way.
  reader->OFIC_FileName = folder + QStringLiteral("/lesson.DOCX");
  reader->btn_sliderplay->click();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Kind, TMsgBoxKind::Error);
  EXPECT_EQ(boxes[0].Caption, kOfficeErrorCaption);
  EXPECT_EQ(boxes[0].Text, kOfficeNotPpt);
  ASSERT_TRUE(owners[0]);
  EXPECT_EQ(owners[0]->window(), &panel);
  EXPECT_FALSE(TSlideShow::Running(reader->OFIC_FileName));
  // The bar stays hidden; the button keeps its hint for the teaching window that clicks it.
  EXPECT_FALSE(reader->stlbr->isVisibleTo(reader));
  EXPECT_EQ(reader->btn_sliderplay->toolTip(), kOfficeSlidePlayHint);
  delete reader;
}

TEST_F(OfficeReaderTest, PresentationLoopsOnTheClassScreenAndASecondClickActivatesIt) {
  const QString pptx = Copy(Source("tests/data/office/slides.pptx"), QStringLiteral("x.pptx"));
  TOfficeReader reader;
  reader.OFIC_FileName = pptx;
  reader.btn_sliderplay->click();
  // The show is looked up by the path of its document. It deletes itself after closing, so it is
  // held in a QPointer, which turns null instead of dangling.
  QPointer<TSlideShow> show = TSlideShow::Running(pptx);
  ASSERT_TRUE(show);
  // The show works on a copy whose name has the extension once more: x.pptx gives x.pptx.pptx.
  EXPECT_TRUE(QFile::exists(pptx + QStringLiteral(".pptx")));
  QSignalSpy shown(show.data(), &TSlideShow::SlideShown);
  ASSERT_TRUE(shown.wait(kConversionWaitMs)) << BoxTexts().join(';').toStdString();
  // Taking the emission out empties the spy, so that the loop below can tell a new slide from this
  // first one.
  EXPECT_EQ(shown.takeFirst().first().toInt(), 0);
  EXPECT_EQ(show->SlideCount(), 2);
  EXPECT_FALSE(show->ShownImage().isNull());
  const QList<QScreen*> screens = QGuiApplication::screens();
  // The show belongs on the second screen, so the test needs a platform set up with at least two.
  ASSERT_GE(screens.size(), 2);
  EXPECT_EQ(show->geometry(), screens.at(1)->geometry());
  EXPECT_TRUE(show->windowFlags() & Qt::FramelessWindowHint);

  // Each key, and what the show then shows: it loops over its two slides both ways.
  const struct {
    Qt::Key key;
    int slide;
  } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Space, 0}, {Qt::Key_Left, 1},     {Qt::Key_PageDown, 0},
               {Qt::Key_End, 1},   {Qt::Key_Home, 0},  {Qt::Key_Backspace, 1}};
  // The steps depend on one another. From slide 0, Right gives 1, Space wraps to 0, Left wraps
  // back to 1, PageDown wraps to 0, End gives 1, Home gives 0 and Backspace wraps to 1. The mouse
  // click after the loop then wraps from 1 to 0.
  for (const auto& step : steps) {
    QTest::keyClick(show.data(), step.key);
    // A slide may be shown during the key press itself or only later. Waiting without this check
    // would miss an emission that has already come.
    if (shown.isEmpty()) {
      ASSERT_TRUE(shown.wait(kConversionWaitMs));
    }
    EXPECT_EQ(shown.takeFirst().first().toInt(), step.slide) << int(step.key);
    EXPECT_EQ(show->CurrentSlide(), step.slide);
  }
  QTest::mouseClick(show.data(), Qt::LeftButton);
  EXPECT_EQ(show->CurrentSlide(), 0);

  // A second click activates the running show: still one show window.
  reader.btn_sliderplay->click();
  EXPECT_EQ(TSlideShow::Running(pptx), show.data());
  // Running returns a single show, so a second window for the same document would stay unnoticed
  // there. Counting the top-level widgets of the class reveals it.
  int windows = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) windows += qobject_cast<TSlideShow*>(w) != nullptr;
  EXPECT_EQ(windows, 1);

  QTest::keyClick(show.data(), Qt::Key_Escape);
  // Closing deletes it later; the wait runs the deferred deletion.
  ASSERT_TRUE(QTest::qWaitFor([&] { return show.isNull(); }, kConversionWaitMs));
  EXPECT_FALSE(TSlideShow::Running(pptx));
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().join(';').toStdString();
}

TEST_F(OfficeReaderTest, ConversionPastItsTimeOutIsKilledAndReported) {
  const QString pptx = Copy(Source("tests/data/office/slides.pptx"), QStringLiteral("slow.pptx"));
  TOfficeReader reader;
  reader.OFIC_FileName = pptx;
  // One millisecond is far too short for a conversion, so the time-out is certain to strike. It
  // has to be set before the click, which starts the show.
  reader.SlideShowTimeoutMs = 1;
  reader.btn_sliderplay->click();
  QPointer<TSlideShow> show = TSlideShow::Running(pptx);
  ASSERT_TRUE(show);
  QSignalSpy failed(show.data(), &TSlideShow::Failed);
  ASSERT_TRUE(failed.wait(kConversionWaitMs));
  // The signal carries the exact reason, here a text containing the word for time-out, while the
  // user's box below has only the general open failure.
  EXPECT_TRUE(failed.first().first().toString().contains(QStringLiteral("超时")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return show.isNull(); }, kConversionWaitMs));
  EXPECT_EQ(BoxTexts(), QStringList{kMsgCaption + QLatin1Char('|') + kOfficeOpenFailed});
  // Nothing was converted, so nothing is cached.
  EXPECT_FALSE(QFile::exists(TOfficeConverter::CachedPdfPath(pptx + QStringLiteral(".pptx"))));
}

TEST_F(OfficeReaderTest, MacroBoundToTheDocumentsOpeningDoesNotRun) {
  // The fixture's macro would write the file that QOV_MACRO_MARK names.
  const QString marker = folder + QStringLiteral("/macro-ran");
  qputenv("QOV_MACRO_MARK", marker.toUtf8());
  const QString doc = Copy(Source("tests/data/office/macro-on-open.fodt"), QStringLiteral("macro.fodt"));
  TOfficeReader reader;
  // Starts the show directly instead of through the button, which turns away a document that is no
  // presentation; the fixture is a flat text document.
  QPointer<TSlideShow> show = reader.RunSlideShow(doc);
  ASSERT_TRUE(show);
  QSignalSpy shown(show.data(), &TSlideShow::SlideShown);
  ASSERT_TRUE(shown.wait(kConversionWaitMs)) << BoxTexts().join(';').toStdString();
  // The check means something only after the first slide is shown, because by then the document
  // has been opened and a macro bound to its opening would have had its chance.
  EXPECT_FALSE(QFile::exists(marker));
  show->End();
  qunsetenv("QOV_MACRO_MARK");
}

TEST_F(OfficeReaderTest, SaveAsCopiesTheDocumentAndNothingIsEverDirty) {
  const QString xls = Copy(Source("standin/demo/scores.xls"), QStringLiteral("3011.xls"));
  TOfficeReader reader;
  reader.OFIC_FileName = xls;
  const QString copy = folder + QStringLiteral("/成绩统计(1).xls");
  // The document was not opened in the viewer; naming it in OFIC_FileName is enough for saving.
  // The target has Chinese characters and brackets in its name, as a real lesson file may.
  EXPECT_EQ(reader.OFIC_Save(kSaveAsNew, copy), 0);
  QFile a(xls), b(copy);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());
  // Saving in place also answers 0, and since the viewer reports no changes, closing is allowed
  // without a question.
  EXPECT_EQ(reader.OFIC_Save(kSaveInPlace), 0);
  EXPECT_FALSE(reader.OFIC_IsDirty());
  EXPECT_TRUE(reader.FormCloseQuery());
}

TEST_F(OfficeReaderTest, StudentScreenOpensWordAndExcelTabsButLeavesPresentationsToTheShow) {
  const QString docx = Copy(Source("standin/demo/class-exercises.docx"), QStringLiteral("Student_5003.docx"));
  const QString xls = Copy(Source("standin/demo/scores.xls"), QStringLiteral("Student_3011.xls"));
  const QString ppt = Copy(Source("standin/demo/addition.ppt"), QStringLiteral("Student_3002.ppt"));
  TRvDocument lesson;
  lesson.Clear();
  // The single section written here is what later gives the reader's index its one entry.
  lesson.AppendSection(QStringLiteral("教学目标"));
  const QString rvf = folder + QStringLiteral("/Student_3012.rvf");
  ASSERT_TRUE(lesson.SaveToFile(rvf, nullptr));

  TfrmTeachingStudentNew student;
  student.show();
  student.ShowFile(QStringLiteral("PREVIEW5003"), docx, QStringLiteral("课堂练习"), 1);
  student.ShowFile(QStringLiteral("PREVIEW3011"), xls, QStringLiteral("成绩统计"), 1);
  student.ShowFile(QStringLiteral("PREVIEW3002"), ppt, QStringLiteral("有理数的加法"), 1);
  student.ShowFile(QStringLiteral("PREVIEW3012"), rvf, QStringLiteral("课堂实录"), 1);
  ASSERT_EQ(student.flInfo.size(), 4);
  // Tabs and Office viewers are numbered separately. Four files give four entries in flInfo, but
  // only Word and Excel take an Office number, 0 and 1, so the next one is 2 and flOffice holds
  // two viewers.
  EXPECT_EQ(student.fiOfficeID, 2);
  EXPECT_EQ(student.flInfo[0].OfficeID, 0);
  EXPECT_EQ(student.flInfo[1].OfficeID, 1);
  ASSERT_EQ(student.flOffice.size(), 2);
  auto* word = qobject_cast<TOfficeReader*>(student.flOffice[0].data());
  auto* excel = qobject_cast<TOfficeReader*>(student.flOffice[1].data());
  ASSERT_TRUE(word && excel);
  EXPECT_TRUE(word->OFIC_ReadOnly);
  EXPECT_EQ(word->OFIC_FileName, docx);
  EXPECT_TRUE(student.fPnl[0]->isAncestorOf(word));
  // The presentation's tab holds no viewer; the lesson document opens read-only with its index.
  EXPECT_TRUE(student.fPnl[2]->findChildren<TOfficeReader*>().isEmpty());
  auto* reader = student.fPnl[3]->findChild<TfrmRvfReader*>();
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->RvfReadOnly);
  EXPECT_EQ(reader->lstIndex->count(), 1);
  QSignalSpy wordDone(word, &TOfficeReader::PreviewFinished);
  QSignalSpy excelDone(excel, &TOfficeReader::PreviewFinished);
  ASSERT_TRUE(wordDone.count() > 0 || wordDone.wait(kConversionWaitMs));
  ASSERT_TRUE(excelDone.count() > 0 || excelDone.wait(kConversionWaitMs));
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().join(';').toStdString();
}

// A damaged document projected to the class's screen shows the host's failure text in its tab, as
// the teacher's preview does, not an empty white page; a sound one shows its pages.
TEST_F(OfficeReaderTest, ADamagedDocumentOnTheClassScreenShowsTheFailureText) {
  const struct {
    const char* What;
    QString File;
    bool Shows;
  } cases[] = {
      {"a text file named .docx", folder + QStringLiteral("/Student_7001.docx"), false},
      {"random bytes named .xls", folder + QStringLiteral("/Student_7002.xls"), false},
      {"a sound document",
       Copy(Source("standin/demo/class-exercises.docx"), QStringLiteral("Student_7003.docx")), true},
  };
  {
    // The inner block closes both files at its end, which writes their buffered contents out
    // before ShowFile reads them.
    QFile text(cases[0].File);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QStringLiteral("第一课 课堂练习\n这只是文本。\n").toUtf8());
    QFile random(cases[1].File);
    ASSERT_TRUE(random.open(QIODevice::WriteOnly));
    QByteArray bytes(4096, 0);
    // A fixed formula instead of a random generator, so that a failure can be repeated with the
    // same bytes. For example, i = 0 gives 13, and i = 1 gives 7932, whose low byte is 252.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919 + 13) ^ (i >> 3));
    random.write(bytes);
  }
  TfrmTeachingStudentNew student;
  student.show();
  int tab = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    student.ShowFile(QStringLiteral("PREVIEW%1").arg(7001 + tab), c.File, QString::fromLatin1(c.What), 1);
    // The tab's number is used for the file's name above and raised only here, so the first case
    // is PREVIEW7001 on panel 0, the next PREVIEW7002 on panel 1.
    QWidget* panel = student.fPnl[tab++];
    auto* reader = panel->findChild<TOfficeReader*>();
    ASSERT_TRUE(reader);
    // Looks the label up afresh on each call, because it may not exist until the preview has
    // failed. Its presence is not enough: it has to be visible and carry the failure text.
    const auto failed = [panel] {
      auto* label = panel->findChild<QLabel*>(QStringLiteral("lblPreviewFailed"));
      return label && label->isVisible() && label->text() == kPreviewFailedText;
    };
    if (!c.Shows) {
      ASSERT_TRUE(QTest::qWaitFor(failed, kConversionWaitMs));
      EXPECT_FALSE(reader->isVisible());
    } else {
      QSignalSpy done(reader, &TOfficeReader::PreviewFinished);
      ASSERT_TRUE(done.count() > 0 || done.wait(kConversionWaitMs));
      EXPECT_TRUE(done.last().at(0).toBool());
      EXPECT_FALSE(failed());
      EXPECT_TRUE(reader->isVisible());
    }
  }
}

}  // namespace
