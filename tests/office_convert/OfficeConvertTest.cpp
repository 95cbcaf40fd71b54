// Office documents to PDF with the real LibreOffice, and the preview library's Office handler showing
// them in the FilePreview control. Few and strong: each conversion takes about a second.
#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "CreateComponent.h"
#include "LumenoLib_TLB.h"
#include "TOfficeConverter.h"
#include "TOfficeKit.h"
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

// A private copy under a name of the test's own.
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

// Conversions made before are cached by the documents' content: a test that means to convert
// forgets them first.
void ForgetConversions() {
  QDir(TOfficeConverter::CacheFolder()).removeRecursively();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile f(dir.path() + u'/' + name);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  return f.fileName();
}

QByteArray FixtureBytes(const QString& name) {
  QFile f(Fixture(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

// Files under Word, Excel and PowerPoint names that are no documents of their kind, and the
// documents of other formats that such names often carry and that must still show.
struct TNamedInput {
  QString What;
  QString File;
  bool Shows;
  QString Text;  // on the first page when it shows
};

QList<TNamedInput> NamedInputs(const QTemporaryDir& dir) {
  QByteArray random(8192, 0);
  std::mt19937 generator(61);
  for (char& c : random) c = char(generator() & 0xFF);
  // A ZIP archive holding one text file, notes.txt.
  const QByteArray zip = QByteArray::fromHex(
      "504b03041400000000000000215086a610360500000005000000090000006e6f7465732e74787468656c6c6f50"
      "4b010214031400000000000000215086a610360500000005000000090000000000000000000000800100000000"
      "6e6f7465732e747874504b05060000000001000100370000002c0000000000");
  const QByteArray text = QStringLiteral("第一课 课堂练习\n这是一个普通的文本文件。\n").toUtf8();
  const QByteArray workbook = FixtureBytes("scores.xlsx");
  const QByteArray wordDocument = FixtureBytes("lesson.docx");
  QList<TNamedInput> inputs;
  for (const char* ext : {"doc", "docx", "xls", "xlsx", "ppt", "pptx"}) {
    const QString e = QString::fromLatin1(ext);
    const bool words = e.startsWith(u'd');
    const QList<QPair<QString, QByteArray>> damaged = {
        {"empty", QByteArray()},
        {"random bytes", random},
        {"a text file", text},
        {"a ZIP that is no document", zip},
        {"a document of another kind", words ? workbook : wordDocument},
    };
    for (const auto& [what, bytes] : damaged)
      inputs.append({what + " as ." + e,
                     WriteFile(dir, QString(what).replace(u' ', u'-') + u'.' + e, bytes),
                     false,
                     {}});
  }
  inputs.append({"RTF as .doc",
                 WriteFile(dir, "rtf.doc", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 RTF lesson text\\par}"),
                 true, QStringLiteral("RTFlessontext")});
  inputs.append({"HTML as .doc",
                 WriteFile(dir, "html.doc", "<html><body><p>HTML lesson text</p></body></html>"), true,
                 QStringLiteral("HTMLlessontext")});
  inputs.append({"an HTML table as .xls",
                 WriteFile(dir, "html.xls",
                           "<html><body><table><tr><td>Score</td><td>91</td></tr></table></body></html>"),
                 true, QStringLiteral("Score")});
  return inputs;
}

// A process whose parent is pid (0 when there is none).
long long ChildOf(long long pid) {
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    QFile stat(it.next() + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // pid (comm) state ppid ...: the name may hold blanks and parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == pid)
      return QFileInfo(it.filePath()).fileName().toLongLong();
  }
  return 0;
}

}  // namespace

TEST(OfficeConverter, DocxBecomesAPdfWithItsChineseTextAndIsCached) {
  ForgetConversions();
  QTemporaryDir dir;
  const QString docx = CopyOf(dir, Fixture("lesson.docx"));
  TOfficeConverter converter;
  QString pdf, error;
  ASSERT_TRUE(converter.ConvertToPdf(docx, &pdf, &error)) << error.toStdString();
  EXPECT_FALSE(converter.LastFromCache());
  EXPECT_TRUE(pdf.startsWith(TOfficeConverter::WorkFolder()));
  EXPECT_TRUE(FirstPageText(pdf).contains(QStringLiteral("课堂练习"))) << FirstPageText(pdf).toStdString();

  // The same document downloaded again, to another path, takes the cached copy.
  const QString download = CopyOf(dir, Fixture("lesson.docx"), QStringLiteral("1001_2.docx"));
  TOfficeConverter again;
  again.SetUseKit(false);
  again.SetProgram(QStringLiteral("/nonexistent/soffice"));
  QString cached;
  ASSERT_TRUE(again.ConvertToPdf(download, &cached, &error)) << error.toStdString();
  EXPECT_EQ(cached, pdf);
  EXPECT_TRUE(again.LastFromCache());
  EXPECT_FALSE(again.LastUsedKit());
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
    bool UseKit;
  };
  const QList<TCase> cases = {
      {"missing soffice", docx, QStringLiteral("/nonexistent/soffice"), false},
      {"soffice not on PATH", docx, QStringLiteral("no-such-soffice-here"), false},
      {"missing file", dir.path() + "/none.docx", QStringLiteral("soffice"), false},
      {"damaged document", damaged.fileName(), QStringLiteral("soffice"), false},
      {"missing file, converter kept running", dir.path() + "/none.docx", QStringLiteral("soffice"), true},
      {"damaged document, converter kept running", damaged.fileName(), QStringLiteral("soffice"), true},
  };
  for (const TCase& c : cases) {
    TOfficeConverter converter;
    converter.SetUseCache(false);
    converter.SetUseKit(c.UseKit);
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
  converter.SetUseKit(false);
  converter.SetTimeout(1);
  QString pdf, error;
  EXPECT_FALSE(converter.ConvertToPdf(docx, &pdf, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("超时"))) << error.toStdString();
  // Nothing of that run is left: no process, no profile.
  EXPECT_FALSE(ProcessMentions(TOfficeConverter::WorkFolder() + "/run-"));
  EXPECT_TRUE(QDir(TOfficeConverter::WorkFolder()).entryList({"run-*"}, QDir::Dirs).isEmpty());
}

// LibreOffice killed in the middle of a document leaves its lock file ".~lock.<name>#" beside it.
// A program in soffice's place that does just that and fails: the lock file it made goes, one that
// was there before (the document open in someone's LibreOffice) stays.
TEST(OfficeConverter, AFailedConversionLeavesNoLockFileOfItsOwn) {
  QTemporaryDir dir;
  const QString program = dir.path() + "/soffice";
  {
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The document is the last argument.
    script.write("#!/bin/sh\nfor doc; do :; done\n"
                 "printf 'user' > \"$(dirname \"$doc\")/.~lock.$(basename \"$doc\")#\"\nexit 1\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  for (const bool lockedBefore : {false, true}) {
    SCOPED_TRACE(lockedBefore ? "lock file there before" : "no lock file before");
    const QString doc = CopyOf(dir, Fixture("lesson.docx"), "课 #1.docx");
    const QString lock = dir.path() + "/.~lock.课 #1.docx#";
    QFile::remove(lock);
    if (lockedBefore) {
      QFile f(lock);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TOfficeConverter converter;
    converter.SetUseCache(false);
    converter.SetUseKit(false);
    converter.SetProgram(program);
    QString error;
    EXPECT_FALSE(converter.ConvertToPdf(doc, nullptr, &error));
    EXPECT_EQ(QFileInfo::exists(lock), lockedBefore);
  }
}

TEST(OfficeConverter, CancelFromAnotherThreadStopsTheConversion) {
  QTemporaryDir dir;
  const QString docx = CopyOf(dir, Fixture("ten-pages.docx"), "cancelled.docx");
  TOfficeConverter converter;
  converter.SetUseCache(false);
  converter.SetUseKit(false);
  bool ok = true;
  QString error;
  std::thread worker([&] { ok = converter.ConvertToPdf(docx, nullptr, &error); });
  converter.Cancel();
  worker.join();
  EXPECT_FALSE(ok);
  EXPECT_FALSE(ProcessMentions(TOfficeConverter::WorkFolder() + "/run-"));
}

TEST(OfficeConverter, TwoConversionsAtOnceBothSucceed) {
  for (const bool useKit : {true, false}) {
    SCOPED_TRACE(useKit ? "converter kept running" : "soffice per conversion");
    QTemporaryDir dir;
    const QString a = CopyOf(dir, Fixture("lesson.docx"), "a.docx");
    const QString b = CopyOf(dir, Fixture("slides.pptx"), "b.pptx");
    TOfficeConverter ca, cb;
    for (TOfficeConverter* c : {&ca, &cb}) {
      c->SetUseCache(false);
      c->SetUseKit(useKit);
    }
    QString pa, pb, ea, eb;
    bool oka = false, okb = false;
    std::thread ta([&] { oka = ca.ConvertToPdf(a, &pa, &ea); });
    std::thread tb([&] { okb = cb.ConvertToPdf(b, &pb, &eb); });
    ta.join();
    tb.join();
    EXPECT_TRUE(oka) << ea.toStdString();
    EXPECT_TRUE(okb) << eb.toStdString();
    EXPECT_EQ(ca.LastUsedKit(), useKit);
    EXPECT_EQ(cb.LastUsedKit(), useKit);
    EXPECT_TRUE(FirstPageText(pa).contains(QStringLiteral("课堂练习")));
    EXPECT_TRUE(FirstPageText(pb).contains(QStringLiteral("第1张幻灯片"))) << FirstPageText(pb).toStdString();
  }
}

TEST(OfficeConverter, MacroBoundToOpeningDoesNotRun) {
  for (const bool useKit : {true, false}) {
    SCOPED_TRACE(useKit ? "converter kept running" : "soffice per conversion");
    QTemporaryDir dir;
    const QString doc = CopyOf(dir, Fixture("macro-on-open.fodt"));
    const QString mark = dir.path() + "/macro-ran";
    qputenv("QOV_MACRO_MARK", mark.toUtf8());
    // The helper reads the variable when it starts: a fresh one, started with it set.
    TOfficeKit::Instance().Shutdown();
    TOfficeConverter converter;
    converter.SetUseCache(false);
    converter.SetUseKit(useKit);
    QString pdf, error;
    EXPECT_TRUE(converter.ConvertToPdf(doc, &pdf, &error)) << error.toStdString();
    EXPECT_EQ(converter.LastUsedKit(), useKit);
    TOfficeKit::Instance().Shutdown();
    qunsetenv("QOV_MACRO_MARK");
    EXPECT_FALSE(QFileInfo::exists(mark));
  }
}

// The converter kept running, as the program has it: one helper on one profile of the user's,
// started ahead of need, killed and started again when a conversion goes wrong.
class OfficeKit : public ::testing::Test {
 protected:
  static constexpr int kStartWaitMs = 240000;  // bounds a hang only: LibreOffice starts in seconds

  void SetUp() override {
    TOfficeKit::Instance().Shutdown();
    ForgetConversions();
  }
  void TearDown() override {
    qunsetenv("QOV_OFFICE_KIT_PATH");
    TOfficeKit::Instance().Shutdown();
  }

  static bool WaitReady(long long notPid = 0) {
    return QTest::qWaitFor(
        [&] { return TOfficeKit::Instance().Ready() && TOfficeKit::Instance().HelperPid() != notPid; },
        kStartWaitMs);
  }
  static bool ProcessGone(long long pid) {
    return QTest::qWaitFor([pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 30000);
  }

  QTemporaryDir FDir;
};

TEST_F(OfficeKit, ConversionsShareOneHelperOnOneProfile) {
  TOfficeKit& kit = TOfficeKit::Instance();
  // Names that are no Office documents start nothing; one that is starts the helper.
  TOfficeConverter::WarmUpFor({QStringLiteral("notes.txt"), QStringLiteral("photo.png")});
  EXPECT_EQ(kit.HelperPid(), 0);
  TOfficeConverter::WarmUpFor({QStringLiteral("notes.txt"), QStringLiteral("第一课.PPTX")});
  ASSERT_TRUE(WaitReady());
  const long long pid = kit.HelperPid();
  const QString profile = kit.ProfileFolder();
  EXPECT_TRUE(profile.startsWith(TOfficeConverter::WorkFolder() + "/kit-profile-")) << profile.toStdString();

  const struct {
    const char* Fixture;
    QString Text;
    bool Cached;  // converted before, under another name
  } documents[] = {{"lesson.docx", QStringLiteral("课堂练习"), false},
                   {"slides.pptx", QStringLiteral("第1张幻灯片"), false},
                   {"ten-pages.docx", QStringLiteral("第1页"), false},
                   {"lesson.docx", QStringLiteral("课堂练习"), true}};
  int n = 0;
  for (const auto& [fixture, text, cached] : documents) {
    // A name LibreOffice would read as a URL piece if it were not escaped.
    const QString copy = CopyOf(FDir, Fixture(fixture), QStringLiteral("%1 #%1 ").arg(++n) + fixture);
    TOfficeConverter converter;
    QString pdf, error;
    ASSERT_TRUE(converter.ConvertToPdf(copy, &pdf, &error)) << error.toStdString();
    EXPECT_EQ(converter.LastUsedKit(), !cached) << fixture;
    EXPECT_EQ(converter.LastFromCache(), cached) << fixture;
    EXPECT_EQ(pdf, TOfficeConverter::CachedPdfPath(copy));
    EXPECT_TRUE(FirstPageText(pdf).contains(text)) << fixture;
  }
  EXPECT_EQ(kit.HelperPid(), pid);
  EXPECT_EQ(kit.ProfileFolder(), profile);
  // No profile per conversion.
  EXPECT_TRUE(QDir(TOfficeConverter::WorkFolder()).entryList({"run-*"}, QDir::Dirs).isEmpty());
}

// The cache keeps the copies used last within its limits: past the count or the size the copy used
// longest ago goes, the one just made stays, and a copy taken from the cache counts as used then.
TEST_F(OfficeKit, TheCacheKeepsTheCopiesUsedLastWithinItsLimits) {
  const auto restore = qScopeGuard([] {
    TOfficeConverter::SetCacheLimits(TOfficeConverter::kDefaultCacheEntries,
                                     TOfficeConverter::kDefaultCacheBytes);
  });
  struct TCase {
    const char* What;
    int Entries;
    qint64 Bytes;
    QList<QPair<QString, bool>> Opened;  // each fixture downloaded anew in turn; from the cache?
    QStringList Kept;
  };
  const QList<TCase> cases = {
      {"two copies",
       2,
       TOfficeConverter::kDefaultCacheBytes,
       {{"lesson.docx", false},
        {"slides.pptx", false},
        {"lesson.docx", true},
        {"ten-pages.docx", false},
        {"slides.pptx", false}},
       {"ten-pages.docx", "slides.pptx"}},
      {"one byte",
       64,
       1,
       {{"lesson.docx", false}, {"slides.pptx", false}, {"lesson.docx", false}},
       {"lesson.docx"}},
  };
  const QString folder = TOfficeConverter::CacheFolder();
  // Private to the user, as the folder it lives in.
  EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ForgetConversions();
    TOfficeConverter::SetCacheLimits(c.Entries, c.Bytes);
    for (const auto& [fixture, fromCache] : c.Opened) {
      const QString download = CopyOf(FDir, Fixture(fixture), QStringLiteral("%1-").arg(++n) + fixture);
      TOfficeConverter converter;
      QString pdf, error;
      ASSERT_TRUE(converter.ConvertToPdf(download, &pdf, &error)) << error.toStdString();
      EXPECT_EQ(converter.LastFromCache(), fromCache) << fixture.toStdString();
      const QFileInfoList entries = QDir(folder).entryInfoList({"*.pdf"}, QDir::Files);
      qint64 bytes = 0;
      for (const QFileInfo& e : entries) bytes += e.size();
      EXPECT_LE(entries.size(), c.Entries);
      EXPECT_TRUE(bytes <= c.Bytes || entries.size() == 1) << bytes;
      EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    }
    QStringList kept;
    for (const QString& fixture : {"lesson.docx", "slides.pptx", "ten-pages.docx"})
      if (QFileInfo::exists(TOfficeConverter::CachedPdfPath(Fixture(fixture)))) kept << fixture;
    kept.sort();
    QStringList expected = c.Kept;
    expected.sort();
    EXPECT_EQ(kept, expected);
  }
}

TEST_F(OfficeKit, TimeOutKillsAndRestartsTheHelper) {
  TOfficeKit& kit = TOfficeKit::Instance();
  kit.WarmUp();
  ASSERT_TRUE(WaitReady());
  const long long first = kit.HelperPid();
  TOfficeConverter converter;
  converter.SetUseCache(false);
  converter.SetTimeout(1);  // no document converts within a millisecond
  QString pdf, error;
  EXPECT_FALSE(converter.ConvertToPdf(CopyOf(FDir, Fixture("ten-pages.docx")), &pdf, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("超时"))) << error.toStdString();
  EXPECT_TRUE(pdf.isEmpty());
  EXPECT_TRUE(ProcessGone(first));
  // A fresh helper comes up without being asked, and the next conversion works.
  ASSERT_TRUE(WaitReady(first));
  TOfficeConverter next;
  ASSERT_TRUE(next.ConvertToPdf(CopyOf(FDir, Fixture("lesson.docx")), &pdf, &error)) << error.toStdString();
  EXPECT_TRUE(next.LastUsedKit());
}

TEST_F(OfficeKit, HelperKilledDuringAConversionFailsItAndTheNextWorks) {
  TOfficeKit& kit = TOfficeKit::Instance();
  kit.WarmUp();
  ASSERT_TRUE(WaitReady());
  const long long first = kit.HelperPid();
  // Stopped, the helper cannot answer before it is killed: the conversion is surely under way.
  ASSERT_EQ(::kill(pid_t(first), SIGSTOP), 0);
  TOfficeConverter converter;
  converter.SetUseCache(false);
  bool ok = true;
  QString error;
  const QString doc = CopyOf(FDir, Fixture("lesson.docx"));
  std::thread worker([&] { ok = converter.ConvertToPdf(doc, nullptr, &error); });
  const bool busy = QTest::qWaitFor([&] { return kit.Busy(); }, 30000);
  ::kill(pid_t(first), SIGKILL);
  worker.join();
  ASSERT_TRUE(busy);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.contains(QStringLiteral("意外结束"))) << error.toStdString();
  ASSERT_TRUE(WaitReady(first));
  QString pdf;
  TOfficeConverter next;
  ASSERT_TRUE(next.ConvertToPdf(doc, &pdf, &error)) << error.toStdString();
  EXPECT_TRUE(next.LastUsedKit());
  EXPECT_TRUE(FirstPageText(pdf).contains(QStringLiteral("课堂练习")));
}

TEST_F(OfficeKit, WithoutTheKitSofficeConvertsAloneAndALaterConversionTriesTheKitAgain) {
  QTemporaryDir elsewhere;  // a LibreOffice folder without LibreOffice in it
  qputenv("QOV_OFFICE_KIT_PATH", elsewhere.path().toUtf8());
  TOfficeConverter converter;
  converter.SetUseCache(false);
  QString pdf, error;
  ASSERT_TRUE(converter.ConvertToPdf(CopyOf(FDir, Fixture("lesson.docx")), &pdf, &error))
      << error.toStdString();
  EXPECT_FALSE(converter.LastUsedKit());
  EXPECT_FALSE(TOfficeKit::Instance().Available());
  EXPECT_EQ(TOfficeKit::Instance().HelperPid(), 0);
  EXPECT_TRUE(FirstPageText(pdf).contains(QStringLiteral("课堂练习")));

  // LibreOffice is back where it belongs: the next conversion starts the helper and uses it.
  qunsetenv("QOV_OFFICE_KIT_PATH");
  TOfficeConverter later;
  later.SetUseCache(false);
  ASSERT_TRUE(later.ConvertToPdf(CopyOf(FDir, Fixture("slides.pptx")), &pdf, &error)) << error.toStdString();
  EXPECT_TRUE(later.LastUsedKit());
  EXPECT_TRUE(TOfficeKit::Instance().Available());
  EXPECT_TRUE(FirstPageText(pdf).contains(QStringLiteral("第1张幻灯片")));
}

TEST_F(OfficeKit, WorkbooksConvertInTheHelperKeptRunning) {
  TOfficeKit& kit = TOfficeKit::Instance();
  ASSERT_TRUE(kit.ConvertsWorkbooks());
  kit.WarmUp();
  ASSERT_TRUE(WaitReady());
  const long long pid = kit.HelperPid();
  // The documents of the other types after the workbooks: the helper is none the worse for them.
  const QList<QPair<QString, QString>> documents = {{"scores.xls", QStringLiteral("成绩统计")},
                                                    {"scores.xlsx", QStringLiteral("成绩统计")},
                                                    {"lesson.docx", QStringLiteral("课堂练习")},
                                                    {"slides.pptx", QStringLiteral("第1张幻灯片")}};
  for (const auto& [fixture, text] : documents) {
    TOfficeConverter converter;
    QString pdf, error;
    ASSERT_TRUE(converter.ConvertToPdf(CopyOf(FDir, Fixture(fixture)), &pdf, &error)) << error.toStdString();
    EXPECT_TRUE(converter.LastUsedKit()) << fixture.toStdString();
    EXPECT_TRUE(FirstPageText(pdf).contains(text)) << fixture.toStdString() << FirstPageText(pdf).toStdString();
  }
  EXPECT_EQ(kit.HelperPid(), pid);
}

// LibreOffice's temporary folders ("lu" + random + ".tmp") of one helper's life, killed at its end
// as every helper is, are gone with it, and so is the socket of its pipe. Only this helper's own
// are looked at: other programs of the user may run converters meanwhile.
TEST_F(OfficeKit, AHelperLifeLeavesNothingInTheTemporaryFolder) {
  TOfficeKit& kit = TOfficeKit::Instance();
  ASSERT_TRUE(kit.ConvertsWorkbooks());  // the helper that drives a LibreOffice of its own over a pipe
  TOfficeConverter converter;
  converter.SetUseCache(false);
  QString pdf, error;
  ASSERT_TRUE(converter.ConvertToPdf(CopyOf(FDir, Fixture("lesson.docx")), &pdf, &error)) << error.toStdString();
  ASSERT_TRUE(converter.LastUsedKit());
  const long long first = kit.HelperPid();
  // The helper's temporary folder is in its environment, its pipe on its LibreOffice's command line.
  QString temporary, pipe;
  {
    QFile environ(QStringLiteral("/proc/%1/environ").arg(first));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    for (const QByteArray& entry : environ.readAll().split('\0'))
      if (entry.startsWith("TMPDIR=")) temporary = QFile::decodeName(entry.mid(7));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(ChildOf(first)));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    for (const QByteArray& arg : cmdline.readAll().split('\0'))
      if (arg.startsWith("--accept=pipe,name="))
        pipe = QString::fromLatin1(arg.mid(19, arg.indexOf(';') - 19));
  }
  ASSERT_FALSE(temporary.isEmpty());
  ASSERT_FALSE(pipe.isEmpty());
  const auto leftovers = [&] {
    QStringList found;
    QDirIterator it(temporary, {QStringLiteral("lu*.tmp")}, QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    QDirIterator pipes(QStringLiteral("/tmp"), {QStringLiteral("OSL_PIPE_*_") + pipe}, QDir::System);
    while (pipes.hasNext()) found << pipes.next();
    return found;
  };
  ASSERT_FALSE(leftovers().isEmpty());  // the pipe's socket, while LibreOffice runs
  ::kill(pid_t(first), SIGKILL);  // the end a conversion past its time limit gets
  kit.Shutdown();
  ASSERT_TRUE(ProcessGone(first));
  EXPECT_EQ(leftovers(), QStringList());
}

// What is no document of the kind its name says fails in the converter kept running, which it
// does not bring down, and leaves nothing in the cache; what LibreOffice reads as that kind shows.
TEST_F(OfficeKit, WhatIsNoDocumentOfItsKindFailsAndIsNeverCached) {
  TOfficeKit& kit = TOfficeKit::Instance();
  kit.WarmUp();
  ASSERT_TRUE(WaitReady());
  for (const TNamedInput& c : NamedInputs(FDir)) {
    SCOPED_TRACE(c.What.toStdString());
    TOfficeConverter converter;
    QString pdf, error;
    const bool ok = converter.ConvertToPdf(c.File, &pdf, &error);
    EXPECT_EQ(ok, c.Shows) << error.toStdString();
    if (ok) {
      EXPECT_TRUE(FirstPageText(pdf).contains(c.Text)) << FirstPageText(pdf).toStdString();
      continue;
    }
    EXPECT_TRUE(pdf.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // The converter's answer was the last word: soffice per conversion would read it as text.
    EXPECT_TRUE(converter.LastUsedKit() || QFileInfo(c.File).size() == 0) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(TOfficeConverter::CachedPdfPath(c.File)));
  }
}

// A document that hangs its converter holds up no other: a few seconds after it, the next document
// goes to an extra converter, which ends again when idle; the hung one still ends at its limit.
TEST_F(OfficeKit, ADocumentDoesNotWaitBehindAHungOne) {
  constexpr int kHungLimitMs = 45000;  // the hung conversion's limit, far past an extra's start
  TOfficeKit& kit = TOfficeKit::Instance();
  kit.WarmUp();
  ASSERT_TRUE(WaitReady());
  const long long hung = kit.HelperPid();
  const QString hungDoc = CopyOf(FDir, Fixture("lesson.docx"), "hung.docx");
  const QString nextDoc = CopyOf(FDir, Fixture("slides.pptx"), "next.pptx");
  // Stopped, the helper never answers: its conversion hangs until its limit.
  ASSERT_EQ(::kill(pid_t(hung), SIGSTOP), 0);
  TOfficeConverter hungConverter, next;
  hungConverter.SetUseCache(false);
  hungConverter.SetTimeout(kHungLimitMs);
  next.SetUseCache(false);
  std::atomic<bool> hungDone{false}, nextDone{false};
  bool hungOk = true, nextOk = false;
  QString hungError, nextPdf, nextError;
  std::thread first([&] {
    hungOk = hungConverter.ConvertToPdf(hungDoc, nullptr, &hungError);
    hungDone = true;
  });
  const bool busy = QTest::qWaitFor([&] { return kit.Busy(); }, 30000);
  std::thread second([&] {
    nextOk = next.ConvertToPdf(nextDoc, &nextPdf, &nextError);
    nextDone = true;
  });
  EXPECT_TRUE(busy);
  EXPECT_TRUE(QTest::qWaitFor([&] { return nextDone || hungDone; }, kHungLimitMs + 60000));
  EXPECT_TRUE(nextDone && !hungDone) << "the next document waited for the hung one's limit";
  second.join();
  EXPECT_TRUE(nextOk) << nextError.toStdString();
  EXPECT_TRUE(next.LastUsedKit());
  EXPECT_TRUE(FirstPageText(nextPdf).contains(QStringLiteral("第1张幻灯片")));
  EXPECT_EQ(kit.ConverterCount(), 2);
  first.join();
  EXPECT_FALSE(hungOk);
  EXPECT_TRUE(hungError.contains(QStringLiteral("超时"))) << hungError.toStdString();
  EXPECT_TRUE(ProcessGone(hung));
  // The extra converter ends when idle, and a fresh one is kept running in the hung one's place.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return kit.ConverterCount() == 1 && kit.Ready() && kit.HelperPid() != hung; }, 120000));
}

// A converter kept running whose helper, or the LibreOffice it drives, dies while it waits for
// documents is replaced then, before any document asks for it.
TEST_F(OfficeKit, AConverterThatDiesWhileIdleIsReplacedAtOnce) {
  TOfficeKit& kit = TOfficeKit::Instance();
  ASSERT_TRUE(kit.ConvertsWorkbooks());  // the helper with a LibreOffice of its own
  const struct {
    const char* What;
    bool Office;
  } cases[] = {{"the helper killed", false}, {"its LibreOffice killed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    kit.WarmUp();
    ASSERT_TRUE(WaitReady());
    const long long helper = kit.HelperPid();
    const long long victim = c.Office ? ChildOf(helper) : helper;
    ASSERT_GT(victim, 0);
    ASSERT_EQ(::kill(pid_t(victim), SIGKILL), 0);
    EXPECT_TRUE(ProcessGone(helper));
    // No conversion asks: the replacement comes by itself.
    ASSERT_TRUE(WaitReady(helper));
    const long long replacement = kit.HelperPid();
    TOfficeConverter converter;
    converter.SetUseCache(false);
    QString pdf, error;
    ASSERT_TRUE(converter.ConvertToPdf(CopyOf(FDir, Fixture("lesson.docx")), &pdf, &error))
        << error.toStdString();
    EXPECT_TRUE(converter.LastUsedKit());
    EXPECT_EQ(kit.HelperPid(), replacement);
  }
}

TEST_F(OfficeKit, TheHelperEndsWithTheProgram) {
  // A program of its own that starts the helper and ends without tidying up.
  const QString pidFile = FDir.path() + "/helper.pid";
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QOV_KIT_CHILD_PID_FILE"), pidFile);
  program.setProcessEnvironment(env);
  program.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OfficeKitChild.StartsTheHelperAndEnds")});
  ASSERT_TRUE(program.waitForFinished(kStartWaitMs));
  QFile f(pidFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_EQ(lines.size(), 2);
  const long long pid = lines[0].toLongLong();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(ProcessGone(pid));
  // And so does the LibreOffice it drove, known by its profile.
  const QString profile = QString::fromUtf8(lines[1]);
  ASSERT_FALSE(profile.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ProcessMentions(profile); }, 30000));
}

// Run only by the test above, in a process of its own.
TEST(OfficeKitChild, StartsTheHelperAndEnds) {
  const QString pidFile = qEnvironmentVariable("QOV_KIT_CHILD_PID_FILE");
  if (pidFile.isEmpty()) GTEST_SKIP() << "run by TheHelperEndsWithTheProgram";
  TOfficeKit::Instance().WarmUp();
  ASSERT_TRUE(QTest::qWaitFor([] { return TOfficeKit::Instance().Ready(); }, 240000));
  QFile f(pidFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::number(TOfficeKit::Instance().HelperPid()) + '\n' +
          TOfficeKit::Instance().ProfileFolder().toUtf8());
  f.close();
  std::_Exit(0);  // no destructors: only the kernel's death signal can end the helper now
}

// The helper programs themselves, run by hand on a socket: a frame one cannot read ends it, by its
// own exit and not by a crash, and it never answers one.
TEST(OfficeHelperProgram, GarbageEndsItQuietly) {
  const QString soffice = QFileInfo(QStandardPaths::findExecutable("soffice")).canonicalFilePath();
  ASSERT_FALSE(soffice.isEmpty());
  const QByteArray kit = QFile::encodeName(QFileInfo(soffice).absolutePath());
  const QByteArray parent = QByteArray::number(qint64(::getpid()));
  // The pipe of the one that drives LibreOffice over UNO.
  const QByteArray pipe = "qovoffice_garbage" + parent;
  qputenv("QOV_OFFICE_PIPE", pipe);
  struct TCase {
    const char* What;
    QByteArray Bytes;
  };
  const QList<TCase> cases = {
      {"a length past the limit", QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(64, 'x')},
      {"a frame the helper only sends", QByteArray("\x01\x00\x00\x00R", 5)},
  };
  for (const char* helper : {"QovOfficeHelper", "QovOfficeUnoHelper"}) {
    const QByteArray program = QFile::encodeName(qovtest::BinDir() + "/" + helper);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(helper) + ": " + c.What);
      QTemporaryDir profile;
      const QByteArray url = QUrl::fromLocalFile(profile.path()).toEncoded();
      int pair[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
      char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(kit.constData()),
                      const_cast<char*>(url.constData()), const_cast<char*>(parent.constData()), nullptr};
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::dup2(pair[1], 3);
        ::execv(argv[0], argv);
        ::_exit(127);
      }
      ::close(pair[1]);
      ASSERT_GT(pid, 0);
      // Its first frame says LibreOffice is loaded; then the garbage, and it ends without a word.
      QByteArray got;
      char buffer[256];
      for (ssize_t n; got.size() < 5 && (n = ::recv(pair[0], buffer, sizeof buffer, 0)) > 0;)
        got.append(buffer, int(n));
      EXPECT_EQ(got, QByteArray("\x01\x00\x00\x00R", 5));
      ::send(pair[0], c.Bytes.constData(), size_t(c.Bytes.size()), MSG_NOSIGNAL);
      EXPECT_EQ(::recv(pair[0], buffer, sizeof buffer, 0), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 4);
      ::close(pair[0]);
    }
  }
  qunsetenv("QOV_OFFICE_PIPE");
  QFile::remove("/tmp/OSL_PIPE_" + QString::number(::getuid()) + "_" + QString::fromLatin1(pipe));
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
  void SetUp() override { ForgetConversions(); }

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

// Through the control as the Office viewer uses it: what is no document of the kind its name says
// reports the failure, and nothing of it is cached.
TEST_F(OfficePreview, WhatIsNoDocumentOfItsKindReportsTheFailure) {
  TFilePreview* preview = nullptr;
  QList<int> events;
  auto host = Host(&preview, &events);
  for (const TNamedInput& c : NamedInputs(FDir)) {
    SCOPED_TRACE(c.What.toStdString());
    events.clear();
    ASSERT_EQ(preview->Preview(c.File), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 90000));
    EXPECT_EQ(events, QList<int>{c.Shows ? 0 : 1});
    if (c.Shows) continue;
    EXPECT_EQ(preview->ControlWidget()->property("PreviewResult").toInt(), -11);
    EXPECT_FALSE(QFileInfo::exists(TOfficeConverter::CachedPdfPath(c.File)));
  }
  preview->ClearPreviewer();
}

TEST_F(OfficePreview, WithoutSofficeThePreviewFails) {
  TFilePreview* preview = nullptr;
  QList<int> events;
  auto host = Host(&preview, &events);
  const QByteArray path = qgetenv("PATH");
  QTemporaryDir empty;
  qputenv("PATH", empty.path().toUtf8());
  TOfficeKit::Instance().Shutdown();  // LibreOffice is looked for again
  ASSERT_EQ(preview->Preview(CopyOf(FDir, Fixture("lesson.docx"), "nosoffice.docx")), 0);
  const bool reported = QTest::qWaitFor([&] { return !events.isEmpty(); }, 30000);
  qputenv("PATH", path);
  TOfficeKit::Instance().Shutdown();
  ASSERT_TRUE(reported);
  EXPECT_EQ(events, QList<int>{1});
  EXPECT_EQ(preview->ControlWidget()->property("PreviewResult").toInt(), -11);
}

// A preview closed while the converter kept running hangs on its document: the conversion ends at
// once (its helper is killed and a fresh one started), and the next preview does not wait for the
// hung one's time limit.
TEST_F(OfficePreview, ClosingAPreviewWhoseConversionHangsFreesTheConverter) {
  TOfficeKit& kit = TOfficeKit::Instance();
  kit.Shutdown();
  kit.WarmUp();
  ASSERT_TRUE(QTest::qWaitFor([&] { return kit.Ready(); }, 240000));
  const long long hung = kit.HelperPid();
  TFilePreview* preview = nullptr;
  QList<int> events;
  auto host = Host(&preview, &events);
  // Stopped, the helper never answers: the conversion hangs until its limit of a minute.
  ASSERT_EQ(::kill(pid_t(hung), SIGSTOP), 0);
  ASSERT_EQ(preview->Preview(CopyOf(FDir, Fixture("lesson.docx"), "hung.docx")), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kit.Busy(); }, 30000));
  preview->ClearPreviewer();
  // Well inside that limit the hung helper is gone and a fresh one waits.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(hung)); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return kit.Ready() && kit.HelperPid() != hung; }, 240000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(events.isEmpty());

  ASSERT_EQ(preview->Preview(CopyOf(FDir, Fixture("scores.xlsx"), "next.xlsx")), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 90000));
  EXPECT_EQ(events, QList<int>{0});
  preview->ClearPreviewer();
  kit.Shutdown();
}

TEST_F(OfficePreview, ClearingDuringTheConversionKillsIt) {
  TFilePreview* preview = nullptr;
  QList<int> events;
  auto host = Host(&preview, &events);
  // soffice per conversion: the kit is kept out.
  QTemporaryDir noKit;
  qputenv("QOV_OFFICE_KIT_PATH", noKit.path().toUtf8());
  TOfficeKit::Instance().Shutdown();
  ASSERT_EQ(preview->Preview(CopyOf(FDir, Fixture("ten-pages.docx"), "cleared.docx")), 0);
  ASSERT_TRUE(
      QTest::qWaitFor([] { return ProcessMentions(TOfficeConverter::WorkFolder() + "/run-"); }, 30000));
  preview->ClearPreviewer();
  EXPECT_TRUE(
      QTest::qWaitFor([] { return !ProcessMentions(TOfficeConverter::WorkFolder() + "/run-"); }, 10000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(events.isEmpty());
  qunsetenv("QOV_OFFICE_KIT_PATH");
  TOfficeKit::Instance().Shutdown();
}
