// Office documents to PDF with the real LibreOffice, and the preview library's Office handler showing
// them in the FilePreview control. Few and strong: each conversion takes about a second.
#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <memory>
#include <thread>

#include "CreateComponent.h"
#include "LumenoLib_TLB.h"
#include "TOfficeConverter.h"
#include "TestEnv.h"

namespace {

QString Fixture(const QString& name) {
  return qovtest::DataDir() + "/office/" + name;
}

QString FirstPageText(const QString& pdf) {
  std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
  if (!doc || doc->numPages() < 1) return {};
  std::unique_ptr<Poppler::Page> page = doc->page(0);
  // Poppler gives CJK text a character a line: compare without the white space.
  return page ? page->text(QRectF()).remove(QRegularExpression(QStringLiteral("\\s"))) : QString();
}

// A private copy, so each test converts afresh (the cache is keyed by path, size and time).
QString CopyOf(const QTemporaryDir& dir, const QString& fixture, const QString& as = {}) {
  const QString target = dir.path() + u'/' + (as.isEmpty() ? QFileInfo(fixture).fileName() : as);
  QFile::remove(target);
  EXPECT_TRUE(QFile::copy(fixture, target));
  return target;
}

// True when a process still runs whose command line names this folder.
bool ProcessMentions(const QString& folder) {
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    QFile cmd(it.next() + QStringLiteral("/cmdline"));
    if (cmd.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(cmd.readAll()).contains(folder)) return true;
  }
  return false;
}

}  // namespace

TEST(OfficeConverter, DocxBecomesAPdfWithItsChineseTextAndIsCached) {
  QTemporaryDir dir;
  const QString docx = CopyOf(dir, Fixture("lesson.docx"));
  TOfficeConverter converter;
  QString pdf, error;
  ASSERT_TRUE(converter.ConvertToPdf(docx, &pdf, &error)) << error.toStdString();
  EXPECT_TRUE(pdf.startsWith(TOfficeConverter::WorkFolder()));
  EXPECT_TRUE(FirstPageText(pdf).contains(QStringLiteral("课堂练习"))) << FirstPageText(pdf).toStdString();

  // A second look takes the cached copy: soffice cannot even be found now.
  const QDateTime made = QFileInfo(pdf).lastModified();
  TOfficeConverter again;
  again.SetProgram(QStringLiteral("/nonexistent/soffice"));
  QString cached;
  ASSERT_TRUE(again.ConvertToPdf(docx, &cached, &error)) << error.toStdString();
  EXPECT_EQ(cached, pdf);
  EXPECT_EQ(QFileInfo(cached).lastModified(), made);
}

TEST(OfficeConverter, FailuresAreReported) {
  QTemporaryDir dir;
  const QString docx = CopyOf(dir, Fixture("lesson.docx"));
  QFile damaged(dir.path() + "/damaged.docx");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("PK\x03\x04 this is no document at all");
  damaged.close();

  struct TCase {
    const char* What;
    QString File;
    QString Program;
  };
  const QList<TCase> cases = {
      {"missing soffice", docx, QStringLiteral("/nonexistent/soffice")},
      {"soffice not on PATH", docx, QStringLiteral("no-such-soffice-here")},
      {"missing file", dir.path() + "/none.docx", QStringLiteral("soffice")},
      {"damaged document", damaged.fileName(), QStringLiteral("soffice")},
  };
  for (const TCase& c : cases) {
    TOfficeConverter converter;
    converter.SetUseCache(false);
    converter.SetProgram(c.Program);
    QString pdf = QStringLiteral("untouched"), error;
    EXPECT_FALSE(converter.ConvertToPdf(c.File, &pdf, &error)) << c.What;
    EXPECT_TRUE(pdf.isEmpty()) << c.What;
    EXPECT_FALSE(error.isEmpty()) << c.What;
  }
}

TEST(OfficeConverter, TimeOutKillsSofficeAndReports) {
  QTemporaryDir dir;
  const QString docx = CopyOf(dir, Fixture("ten-pages.docx"));
  TOfficeConverter converter;
  converter.SetUseCache(false);
  converter.SetTimeout(1);
  QString pdf, error;
  EXPECT_FALSE(converter.ConvertToPdf(docx, &pdf, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("超时"))) << error.toStdString();
  // Nothing of that run is left: no process, no profile.
  EXPECT_FALSE(ProcessMentions(TOfficeConverter::WorkFolder() + "/run-"));
  EXPECT_TRUE(QDir(TOfficeConverter::WorkFolder()).entryList({"run-*"}, QDir::Dirs).isEmpty());
}

TEST(OfficeConverter, CancelFromAnotherThreadStopsTheConversion) {
  QTemporaryDir dir;
  const QString docx = CopyOf(dir, Fixture("ten-pages.docx"), "cancelled.docx");
  TOfficeConverter converter;
  converter.SetUseCache(false);
  bool ok = true;
  QString error;
  std::thread worker([&] { ok = converter.ConvertToPdf(docx, nullptr, &error); });
  converter.Cancel();
  worker.join();
  EXPECT_FALSE(ok);
  EXPECT_FALSE(ProcessMentions(TOfficeConverter::WorkFolder() + "/run-"));
}

TEST(OfficeConverter, TwoConversionsAtOnceBothSucceed) {
  QTemporaryDir dir;
  const QString a = CopyOf(dir, Fixture("lesson.docx"), "a.docx");
  const QString b = CopyOf(dir, Fixture("slides.pptx"), "b.pptx");
  TOfficeConverter ca, cb;
  ca.SetUseCache(false);
  cb.SetUseCache(false);
  QString pa, pb, ea, eb;
  bool oka = false, okb = false;
  std::thread ta([&] { oka = ca.ConvertToPdf(a, &pa, &ea); });
  std::thread tb([&] { okb = cb.ConvertToPdf(b, &pb, &eb); });
  ta.join();
  tb.join();
  EXPECT_TRUE(oka) << ea.toStdString();
  EXPECT_TRUE(okb) << eb.toStdString();
  EXPECT_TRUE(FirstPageText(pa).contains(QStringLiteral("课堂练习")));
  EXPECT_TRUE(FirstPageText(pb).contains(QStringLiteral("第1张幻灯片"))) << FirstPageText(pb).toStdString();
}

TEST(OfficeConverter, MacroBoundToOpeningDoesNotRun) {
  QTemporaryDir dir;
  const QString doc = CopyOf(dir, Fixture("macro-on-open.fodt"));
  const QString mark = dir.path() + "/macro-ran";
  qputenv("QOV_MACRO_MARK", mark.toUtf8());
  TOfficeConverter converter;
  converter.SetUseCache(false);
  QString pdf, error;
  EXPECT_TRUE(converter.ConvertToPdf(doc, &pdf, &error)) << error.toStdString();
  qunsetenv("QOV_MACRO_MARK");
  EXPECT_FALSE(QFileInfo::exists(mark));
}

// The control with the library's own Office handler, as the Office viewer uses it.
class OfficePreview : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetComponentFolder(QFileInfo(QStringLiteral(QOV_LUMENO_PATH)).absolutePath());
    void* lumeno = dlopen(QOV_LUMENO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lumeno, nullptr);
    ASSERT_EQ(reinterpret_cast<TDllInstall>(dlsym(lumeno, "DllInstall"))(true, u"user"), S_OK);
  }

  std::unique_ptr<QWidget> Host(TFilePreview** preview, QList<int>* events) {
    auto host = std::make_unique<QWidget>();
    host->resize(600, 500);
    auto* layout = new QVBoxLayout(host.get());
    *preview = new TFilePreview(host.get());
    layout->addWidget(*preview);
    EXPECT_TRUE((*preview)->IsCreated()) << (*preview)->CreateError().toStdString();
    QObject::connect(*preview, &TFilePreview::OnFinishPreviewSuccess, [events] { events->append(0); });
    QObject::connect(*preview, &TFilePreview::OnFinishPreviewError, [events] { events->append(1); });
    host->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    return host;
  }

  static QObject* PagesView(TFilePreview* preview) {
    return preview->ControlWidget()->findChild<QObject*>(QStringLiteral("LumenoPdfView"));
  }

  QTemporaryDir FDir;
};

TEST_F(OfficePreview, DocxShowsItsFirstPage) {
  TFilePreview* preview = nullptr;
  QList<int> events;
  auto host = Host(&preview, &events);
  ASSERT_EQ(preview->Preview(CopyOf(FDir, Fixture("lesson.docx"), "shown.docx")), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 90000));
  EXPECT_EQ(events, QList<int>{0}) << preview->ControlWidget()->property("PreviewResult").toInt();
  QObject* view = PagesView(preview);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->property("firstPageShown").toBool(); }, 30000));
  // The page is painted: the view is no longer only its grey ground and the blank page.
  const QImage shot = preview->ControlWidget()->grab().toImage();
  int dark = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2)
      if (qGray(shot.pixel(x, y)) < 80) ++dark;
  EXPECT_GT(dark, 10);
  preview->ClearPreviewer();
  EXPECT_TRUE(QTest::qWaitFor([&] { return PagesView(preview) == nullptr; }, 10000));
}

TEST_F(OfficePreview, TwoControlsPreviewAtOnce) {
  TFilePreview *first = nullptr, *second = nullptr;
  QList<int> e1, e2;
  auto h1 = Host(&first, &e1);
  auto h2 = Host(&second, &e2);
  ASSERT_EQ(first->Preview(CopyOf(FDir, Fixture("lesson.docx"), "one.docx")), 0);
  ASSERT_EQ(second->Preview(CopyOf(FDir, Fixture("slides.pptx"), "two.pptx")), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !e1.isEmpty() && !e2.isEmpty(); }, 90000));
  EXPECT_EQ(e1, QList<int>{0});
  EXPECT_EQ(e2, QList<int>{0});
}

TEST_F(OfficePreview, WithoutSofficeThePreviewFails) {
  TFilePreview* preview = nullptr;
  QList<int> events;
  auto host = Host(&preview, &events);
  const QByteArray path = qgetenv("PATH");
  QTemporaryDir empty;
  qputenv("PATH", empty.path().toUtf8());
  ASSERT_EQ(preview->Preview(CopyOf(FDir, Fixture("lesson.docx"), "nosoffice.docx")), 0);
  const bool reported = QTest::qWaitFor([&] { return !events.isEmpty(); }, 30000);
  qputenv("PATH", path);
  ASSERT_TRUE(reported);
  EXPECT_EQ(events, QList<int>{1});
  EXPECT_EQ(preview->ControlWidget()->property("PreviewResult").toInt(), -11);
}

TEST_F(OfficePreview, ClearingDuringTheConversionKillsIt) {
  TFilePreview* preview = nullptr;
  QList<int> events;
  auto host = Host(&preview, &events);
  ASSERT_EQ(preview->Preview(CopyOf(FDir, Fixture("ten-pages.docx"), "cleared.docx")), 0);
  ASSERT_TRUE(
      QTest::qWaitFor([] { return ProcessMentions(TOfficeConverter::WorkFolder() + "/run-"); }, 30000));
  preview->ClearPreviewer();
  EXPECT_TRUE(
      QTest::qWaitFor([] { return !ProcessMentions(TOfficeConverter::WorkFolder() + "/run-"); }, 10000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(events.isEmpty());
}
