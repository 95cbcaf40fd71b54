// A download in the teaching window after an Office document has been shown in it, on the X11
// platform with a window manager and OpenGL rendered in software, as on a school computer without
// a graphics driver: the window keeps handling its events while the file comes in. Offscreen a
// paint costs nothing and such a stall never shows, so the case runs as a child of this program on
// an X server of its own. It fails on the longest time the window's thread went without handling a
// posted event, never on how long the download took.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <iostream>

#include "NoisePicture.h"
#include "PrivateXvfb.h"
#include "SpaceUpload.h"
#include "StallProbe.h"
#include "TeachingFixture.h"
#include "TransEvents.h"
#include "UnitFileUploading.h"
#include "UnitReaderMain.h"

namespace {

using preptest::S;
using preptest::WhenReady;
using shelltest::WaitFor;

using teachingtest::kConversionWaitMs;
using teachingtest::kPackage;

// A window that repaints at once on each block of a download and flushes itself through software
// OpenGL stalls for several hundred milliseconds at a time; one that paints a few times a second
// never comes near this, even on a busy machine.
constexpr double kStallLimitMs = 250;

// Ends the probe when the download's completion reaches its window, before the viewer opens the file.
class TCompletionWatch : public QObject {
 public:
  explicit TCompletionWatch(qovtest::TStallProbe* probe) : FProbe(probe) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == WM_TRANSFER_PROGRESS &&
        static_cast<TTransferProgressEvent*>(e)->progress == TTransferProgressEvent::Finished)
      FProbe->Stop();
    return false;
  }

 private:
  qovtest::TStallProbe* FProbe;
};

class DownloadStallTest : public teachingtest::TeachingWindowTest {
 protected:
  static void SetUpTestSuite() {
    TeachingWindowTest::SetUpTestSuite();
    lumeno_ = teachingtest::InstallLumeno() == S_OK;
  }

  static inline bool lumeno_ = false;
};

TEST_F(DownloadStallTest, ADownloadAfterAnOfficePreviewLeavesTheWindowResponsive) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "a case of the X11 platform (DownloadStallOnX11 runs it)";
  ASSERT_TRUE(lumeno_) << "the preview library could not be registered";
  QString error;
  const UploadData picture =
      qovtest::UploadToSpace(work_.path() + "/upload", QStringLiteral("复古.png"),
                             qovtest::NoisePng(1000, 880), standin().FilePort(), &error);
  ASSERT_GT(picture.ID, 0) << S(error);

  SelectedPackageID = kPackage;
  frmTeaching = new TfrmTeaching;
  TfrmTeaching* w = frmTeaching;
  qovtest::TStallProbe probe;
  TCompletionWatch completion(&probe);
  bool ran = false;
  WhenReady(
      [&] { return QApplication::activeModalWidget() == w; },
      [&] {
        ran = true;
        ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
        w->btnShowNormalClick();
        // The presentation of the package, shown to its first page.
        for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
          if ((*it)->text(0) == QStringLiteral("有理数的加法.ppt")) w->tv->setCurrentItem(*it);
        w->tvDblClick();
        QWidget* pages = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
              TFormReaderMain* host = PreviewHostOf(w->FindPreviewTab(kPreviewTabPrefix + "3002"));
              pages = host ? host->findChild<QAbstractScrollArea*>(QStringLiteral("LumenoPdfView")) : nullptr;
              return pages && pages->property("firstPageShown").toBool();
            },
            kConversionWaitMs))
            << S(BoxTexts().join("|"));

        // The large file in a tab of its own, the presentation's tab behind it.
        probe.Start();
        w->OpenResourcePreview(picture);
        TFormReaderMain* host =
            PreviewHostOf(w->FindPreviewTab(kPreviewTabPrefix + QString::number(picture.ID)));
        ASSERT_TRUE(host);
        host->installEventFilter(&completion);
        EXPECT_TRUE(WaitFor([&] { return host->isclose; }, kConversionWaitMs)) << S(host->lblInfo->text());
        probe.Stop();
        EXPECT_TRUE(WaitFor([&] { return host->FilePicForm && host->FilePicForm->isVisible(); }));
        w->btnQuit->click();
      });
  teachingtest::ExecLesson(w);
  ASSERT_TRUE(ran);
  EXPECT_GT(probe.Handled(), 0);
  std::printf("longest stall during the download: %.1f ms (%d probes)\n", probe.LongestMs(), probe.Handled());
  EXPECT_LT(probe.LongestMs(), kStallLimitMs);
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
}

// The case above on an X server of the test's own with openbox beside it, OpenGL in software.
TEST(DownloadStallOnX11, ADownloadAfterAnOfficePreviewLeavesTheWindowResponsive) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  if (!TPrivateXvfb().Installed()) GTEST_SKIP() << "Xvfb is not installed";
  QProcessEnvironment env;
  env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
  TChildRun run;
  QString why;
  ASSERT_TRUE(RunThisProgramUnderOpenbox(QStringLiteral("DownloadStallTest.*"), &run, &why, 8 * 60 * 1000, env))
      << S(why);
  const QString tail = run.output.right(6000);
  ASSERT_TRUE(run.finished) << S(tail);
  ASSERT_FALSE(run.crashed) << S(tail);
  EXPECT_EQ(run.exitCode, 0) << S(tail);
  EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << S(tail);
  EXPECT_FALSE(run.output.contains(QStringLiteral("SKIPPED"))) << S(tail);
  for (const QString& line : run.output.split(u'\n'))
    if (line.startsWith(QStringLiteral("longest stall"))) std::cout << line.toStdString() << std::endl;
}

}  // namespace
