// Office documents to PDF with the real LibreOffice, and the preview library's Office handler showing
// them in the FilePreview control. Few and strong: each conversion takes about a second.
#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "AnsiCodec.h"
#include "CreateComponent.h"
#include "LumenoLib_TLB.h"
#include "OfficePipes.h"
#include "TOfficeConverter.h"
#include "TOfficeKit.h"
#include "TestEnv.h"

extern char** environ;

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
  // Lists as web systems export them for Excel: text tables, in the encoding they were written in.
  const QString list = QStringLiteral("姓名,班级,成绩\r\n张三,初一(2)班,91\r\n李四,初一(3)班,87\r\n");
  inputs.append({"a UTF-8 CSV as .xls", WriteFile(dir, "utf8-csv.xls", list.toUtf8()), true,
                 QStringLiteral("初一(2)班")});
  inputs.append({"a GBK TSV as .xls",
                 WriteFile(dir, "gbk-tsv.xls", Ansi::FromUnicode(QString(list).replace(u',', u'\t'))), true,
                 QStringLiteral("李四")});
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

// A LibreOffice killed while it runs leaves the socket of its profile in /tmp, where nothing of the
// suite's lies: it is found by the name LibreOffice gives it, and goes once the process has ended.
TEST(OfficeConverter, AKilledLibreOfficesProfileSocketIsFoundByItsNameAndGoes) {
  QTemporaryDir dir;
  const QString url = QUrl::fromLocalFile(dir.path() + "/profile").toString();
  const QByteArray socket =
      office_pipes::PipeSocketPath(office_pipes::OfficeIpcPipe(url), office_pipes::UserHasAccountEntry());
  if (!office_pipes::UserHasAccountEntry()) GTEST_SKIP() << "LibreOffice runs in a /tmp of its own here";
  QProcess office;
  office.setProgram(QStringLiteral("soffice"));
  office.setArguments({"--headless", "--norestore", "--nolockcheck", "-env:UserInstallation=" + url});
  office.setChildProcessModifier([] { ::setpgid(0, 0); });
  office.start();
  ASSERT_TRUE(office.waitForStarted(10000));
  const qint64 group = office.processId();
  const bool made = QTest::qWaitFor([&] { return QFileInfo::exists(QString::fromLocal8Bit(socket)); }, 120000);
  ::kill(-pid_t(group), SIGKILL);
  office.waitForFinished(10000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ProcessMentions(dir.path() + "/profile"); }, 20000));
  ASSERT_TRUE(made) << "no socket " << socket.constData();
  EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(socket))) << "LibreOffice took its socket with it";
  office_pipes::RemoveOfficeIpcSockets(url);
  EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(socket)));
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
// Both roads alike: the converter kept running, and soffice per conversion (as when the converter
// is unavailable), which would read much of it as text. What one refuses, the other does.
TEST_F(OfficeKit, WhatIsNoDocumentOfItsKindFailsAndIsNeverCached) {
  TOfficeKit& kit = TOfficeKit::Instance();
  kit.WarmUp();
  ASSERT_TRUE(WaitReady());
  for (const bool useKit : {true, false}) {
    SCOPED_TRACE(useKit ? "kept running" : "per conversion");
    ForgetConversions();
    for (const TNamedInput& c : NamedInputs(FDir)) {
      SCOPED_TRACE(c.What.toStdString());
      TOfficeConverter converter;
      converter.SetUseKit(useKit);
      QString pdf, error;
      const bool ok = converter.ConvertToPdf(c.File, &pdf, &error);
      EXPECT_EQ(ok, c.Shows) << error.toStdString();
      if (ok) {
        EXPECT_TRUE(FirstPageText(pdf).contains(c.Text)) << FirstPageText(pdf).toStdString();
        continue;
      }
      EXPECT_TRUE(pdf.isEmpty());
      EXPECT_FALSE(error.isEmpty());
      EXPECT_FALSE(QFileInfo::exists(TOfficeConverter::CachedPdfPath(c.File)));
    }
  }
}

// A cache entry that an earlier run left for something no road takes (a text file named .docx,
// converted once as text) never serves it.
TEST_F(OfficeKit, ACachedEntryNeverServesWhatIsRefused) {
  const QString file =
      WriteFile(FDir, QStringLiteral("notes.docx"), QByteArray("plain notes, no document\n"));
  const QString entry = TOfficeConverter::CachedPdfPath(file);
  ASSERT_FALSE(entry.isEmpty());
  ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).absolutePath()));
  QFile::remove(entry);
  ASSERT_TRUE(QFile::copy(Fixture(QStringLiteral("lesson.docx")), entry));  // stands for any old PDF
  for (const bool useKit : {true, false}) {
    SCOPED_TRACE(useKit ? "kept running" : "per conversion");
    TOfficeConverter converter;
    converter.SetUseKit(useKit);
    QString pdf, error;
    EXPECT_FALSE(converter.ConvertToPdf(file, &pdf, &error));
    EXPECT_FALSE(converter.LastFromCache());
    EXPECT_TRUE(pdf.isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("文件不是有效的 docx 文档"))) << error.toStdString();
  }
  QFile::remove(entry);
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

namespace {

// A listening socket planted where LibreOffice's pipe would be, as another local user may plant one
// after reading the pipe's name on soffice.bin's command line (or before, for a name that repeats).
class TPlantedPipe {
 public:
  TPlantedPipe(const QByteArray& path, uid_t owner, mode_t mode) : FPath(path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()) + 1);
    FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(path.constData());
    FReady = FFd >= 0 && ::bind(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             ::listen(FFd, 16) == 0 && ::lchown(path.constData(), owner, owner) == 0 &&
             ::chmod(path.constData(), mode) == 0;
  }
  ~TPlantedPipe() {
    if (FFd >= 0) ::close(FFd);
    ::unlink(FPath.constData());
  }
  bool Ready() const { return FReady; }
  bool Exists() const {
    struct stat st {};
    return ::lstat(FPath.constData(), &st) == 0;
  }
  // Bytes that reached it: a bridge that took it for LibreOffice's pipe speaks at once; a
  // LibreOffice that only looks whether its name is in use says nothing.
  qint64 BytesReceived() {
    qint64 total = 0;
    for (int fd; (fd = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
      char buffer[4096];
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) total += n;
      ::close(fd);
    }
    return total;
  }

 private:
  QByteArray FPath;
  int FFd = -1;
  bool FReady = false;
};

// A user ID that has no entry in the account database.
uid_t UidWithoutAccount(uid_t from) {
  for (uid_t uid = from;; ++uid)
    if (!::getpwuid(uid)) return uid;
}

}  // namespace

// The converter kept running never talks to a pipe that is not this user's alone, and does not give
// up on itself for it: a socket of someone else's under the pipe's name (with the user's ID, as
// LibreOffice names it here, or without, as it names it for a user it cannot look up) is left alone
// and never spoken to; a socket of the user's own that others may reach is removed. Either way the
// helper starts again under a new name and converts.
TEST_F(OfficeKit, APipeThatIsNotTheUsersAloneIsNeverUsedAndTheHelperStartsUnderANewName) {
  const uid_t stranger = UidWithoutAccount(43000);
  const struct {
    const char* What;
    bool WithUserId;
    bool Strangers;
    mode_t Mode;
  } cases[] = {
      {"a stranger's socket under the pipe's name", true, true, 0777},
      {"a stranger's socket under the name without the user's ID", false, true, 0777},
      {"the user's own socket open to others under the pipe's name", true, false, 0777},
      {"the user's own socket under the name without the user's ID", false, false, 0700},
  };
  const auto restore = qScopeGuard([] { TOfficeKit::SetPipeNameSource({}); });
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Strangers && ::getuid() != 0) {
      std::printf("OfficeKit: row \"%s\" left out: only root can give a socket to another user\n", c.What);
      continue;
    }
    TOfficeKit::Instance().Shutdown();
    const QByteArray name =
        "qovoffice_planted" + QByteArray::number(::getpid()) + "_" + QByteArray::number(++n);
    const QByteArray path = c.WithUserId ? "/tmp/OSL_PIPE_" + QByteArray::number(::getuid()) + "_" + name
                                         : "/tmp/OSL_PIPE_" + name;
    TPlantedPipe planted(path, c.Strangers ? stranger : ::getuid(), c.Mode);
    ASSERT_TRUE(planted.Ready());
    // The first start takes the planted name; every later one a random name of its own.
    std::atomic<int> asked{0};
    TOfficeKit::SetPipeNameSource([&] { return asked++ == 0 ? name : QByteArray(); });
    TOfficeConverter converter;
    converter.SetUseCache(false);
    QString pdf, error;
    ASSERT_TRUE(converter.ConvertToPdf(CopyOf(FDir, Fixture("lesson.docx")), &pdf, &error))
        << error.toStdString();
    EXPECT_TRUE(converter.LastUsedKit());
    EXPECT_TRUE(FirstPageText(pdf).contains(QStringLiteral("课堂练习")));
    EXPECT_GE(asked.load(), 2);
    EXPECT_EQ(planted.BytesReceived(), 0);
    EXPECT_EQ(planted.Exists(), c.Strangers);
  }
}

// The preview asks for a document and its conversion waits (here for the key's turn, as it waits
// behind another conversion of the same document); the file changes meanwhile. The conversion
// shows the document as it was asked for, under the key of those bytes, and the new content has
// no entry it never had.
TEST_F(OfficeKit, AFileChangedWhileItsConversionWaitsIsConvertedAsItWasAsked) {
  const QString file = CopyOf(FDir, Fixture("lesson.docx"), QStringLiteral("changing.docx"));
  QFile original(file);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray asked = original.readAll();
  original.close();
  const QString key = TOfficeConverter::CachedPdfPath(file);
  ASSERT_FALSE(key.isEmpty());
  QLockFile turn(key + QStringLiteral(".lock"));
  ASSERT_TRUE(turn.lock());

  TOfficeConverter converter;
  QString pdf, error;
  bool converted = false;
  std::thread preview([&] { converted = converter.ConvertToPdf(file, &pdf, &error); });
  const auto join = qScopeGuard([&] {
    turn.unlock();
    if (preview.joinable()) preview.join();
  });
  // The bytes as they were asked for are somewhere of the converter's own before the file changes.
  const auto copied = [&] {
    QDirIterator it(TOfficeConverter::WorkFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.size() == asked.size() && f.open(QIODevice::ReadOnly) && f.readAll() == asked) return true;
    }
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(copied, 30000));
  QFile::remove(file);
  ASSERT_TRUE(QFile::copy(Fixture("ten-pages.docx"), file));
  const QString changedKey = TOfficeConverter::CachedPdfPath(file);
  turn.unlock();
  preview.join();
  ASSERT_TRUE(converted) << error.toStdString();
  EXPECT_EQ(pdf, key);
  EXPECT_TRUE(FirstPageText(pdf).contains(QStringLiteral("课堂练习")));
  EXPECT_FALSE(FirstPageText(pdf).contains(QStringLiteral("第1页")));
  EXPECT_NE(changedKey, key);
  EXPECT_FALSE(QFileInfo::exists(changedKey));
  // Keyed by SHA-256.
  EXPECT_TRUE(QFileInfo(key).fileName().startsWith(
      QString::fromLatin1(QCryptographicHash::hash(asked, QCryptographicHash::Sha256).toHex())));
}

namespace {

// Sockets owned by uid in folder (and below it, when recursive).
QStringList SocketsOf(uid_t uid, const QString& folder, bool recursive) {
  QStringList found;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return found;
  while (dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name == "." || name == "..") continue;
    const QString path = folder + u'/' + QFile::decodeName(name);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
    if (S_ISSOCK(st.st_mode) && st.st_uid == uid) found << path;
    if (recursive && S_ISDIR(st.st_mode)) found << SocketsOf(uid, path, true);
  }
  ::closedir(dir);
  return found;
}

// Whether a process of another user (uid) can connect to the socket at path.
bool ReachableBy(uid_t uid, const QString& path) {
  const QByteArray p = QFile::encodeName(path);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (size_t(p.size()) >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.constData(), size_t(p.size()) + 1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
      ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::_exit(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts this program's conversions of doc (OfficeKitAccountChild) in child, through setpriv as the
// user uid (group uid) with home as its home and temporary folder; withAccount tells it that the
// account database knows the user.
void StartAccountChild(QProcess& child, const QString& setpriv, uid_t user, const QString& home,
                       const QString& doc, bool withAccount) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TMPDIR"), home);
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("QOV_NO_ACCOUNT_DOC"), doc);
  if (withAccount) env.insert(QStringLiteral("QOV_WITH_ACCOUNT"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setWorkingDirectory(home);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(setpriv, {QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=OfficeKitAccountChild.ConvertsBothWays")});
}

}  // namespace

// A user the account database does not know: LibreOffice would open its pipes to every local user.
// Run as such a user, the converter kept running and soffice per conversion both convert, and for
// as long as they run no socket of that user's lies in /tmp, nor anywhere another user can connect
// to it.
TEST(OfficeKitAccount, WithoutAnAccountEntryLibreOfficesPipesStayTheUsers) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a process as a user without an account entry";
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  ASSERT_FALSE(setpriv.isEmpty());
  const uid_t user = UidWithoutAccount(42000);
  const uid_t other = UidWithoutAccount(user + 1);
  // The user's own folder in /tmp: its test root, and so its private temporary folder, lie below it.
  const QString home = QStringLiteral("/tmp/qov-noaccount-%1-%2").arg(user).arg(::getpid());
  ASSERT_TRUE(QDir().mkpath(home));
  const auto tidy = qScopeGuard([&] { QDir(home).removeRecursively(); });
  ASSERT_EQ(::chown(QFile::encodeName(home).constData(), user, user), 0);
  ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString doc = home + QStringLiteral("/lesson.docx");
  ASSERT_TRUE(QFile::copy(Fixture("lesson.docx"), doc));
  ASSERT_EQ(::chown(QFile::encodeName(doc).constData(), user, user), 0);

  QProcess child;
  StartAccountChild(child, setpriv, user, home, doc, false);
  // What an earlier run of such a user's LibreOffice left behind is not this run's.
  const QStringList before = SocketsOf(user, QStringLiteral("/tmp"), false);
  ASSERT_TRUE(child.waitForStarted());
  QStringList inTmp, reachable, seen;
  while (!child.waitForFinished(20)) {
    for (const QString& socket : SocketsOf(user, QStringLiteral("/tmp"), false))
      if (!before.contains(socket)) inTmp << socket;
    for (const QString& socket : SocketsOf(user, home, true)) {
      if (seen.contains(socket)) continue;
      seen << socket;
      if (ReachableBy(other, socket)) reachable << socket;
    }
  }
  const QByteArray output = child.readAll();
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(4000).toStdString();
  inTmp.removeDuplicates();
  EXPECT_TRUE(inTmp.isEmpty()) << inTmp.join(u' ').toStdString();
  EXPECT_TRUE(reachable.isEmpty()) << reachable.join(u' ').toStdString();
  // LibreOffice's pipes were there all along, where only the user reaches them.
  EXPECT_FALSE(seen.isEmpty());
}

namespace {

// Runs this program's test filter as the user uid (group uid), in a folder of that user's below
// /tmp with a copy of lesson.docx; its output, or why it could not run.
struct TChildRun {
  bool Ran = false;
  int Exit = -1;
  QByteArray Output;
};
TChildRun RunConversionsAs(uid_t user, bool withAccount) {
  TChildRun run;
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  if (setpriv.isEmpty()) return run;
  const QString home = QStringLiteral("/tmp/qov-asuser-%1-%2").arg(user).arg(::getpid());
  QDir(home).removeRecursively();
  if (!QDir().mkpath(home)) return run;
  const auto tidy = qScopeGuard([&] { QDir(home).removeRecursively(); });
  const QString doc = home + QStringLiteral("/lesson.docx");
  if (!QFile::copy(Fixture("lesson.docx"), doc)) return run;
  for (const QString& path : {home, doc})
    if (::chown(QFile::encodeName(path).constData(), user, user) != 0) return run;
  QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess child;
  StartAccountChild(child, setpriv, user, home, doc, withAccount);
  if (!child.waitForStarted()) return run;
  child.waitForFinished(-1);
  run.Ran = child.exitStatus() == QProcess::NormalExit;
  run.Exit = child.exitCode();
  run.Output = child.readAll();
  return run;
}

// What lies below folder, depth first, as paths relative to it; links are listed, never followed.
QStringList TreeOf(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
  found.sort();
  return found;
}

}  // namespace

// LibreOffice's extension cache is shared by every user of the machine, and the first LibreOffice
// to start makes it. With none there, conversions as root on both roads make it as the package
// would, readable by every user; then a user without an account entry and a user with one both
// convert on both roads. What was there before is put back.
TEST(OfficeKitAccount, ConversionsAsRootLeaveLibreOfficeUsableForEveryUser) {
  if (::getuid() != 0)
    GTEST_SKIP() << "needs root to remove LibreOffice's shared extension cache and to convert as other users";
  const QString cacheRoot =
      QFileInfo(QStringLiteral("/usr/lib/libreoffice/share/uno_packages/cache")).canonicalFilePath();
  if (cacheRoot.isEmpty()) GTEST_SKIP() << "this LibreOffice has no shared extension cache folder";
  const QString shared = cacheRoot + QStringLiteral("/uno_packages");
  const QString aside = cacheRoot + QStringLiteral("/.qov-kept-%1").arg(::getpid());
  struct stat st {};
  const bool had = ::lstat(QFile::encodeName(shared).constData(), &st) == 0;
  if (had)
    ASSERT_EQ(::rename(QFile::encodeName(shared).constData(), QFile::encodeName(aside).constData()), 0);
  const auto restore = qScopeGuard([&] {
    TOfficeKit::Instance().Shutdown();
    // What the conversions made goes; what was there comes back.
    const QByteArray made = QFile::encodeName(shared);
    if (::lstat(made.constData(), &st) == 0) {
      if (S_ISDIR(st.st_mode))
        QDir(shared).removeRecursively();
      else
        ::unlink(made.constData());
    }
    if (had) ::rename(QFile::encodeName(aside).constData(), made.constData());
  });

  const QStringList before = TreeOf(cacheRoot);
  TOfficeKit::Instance().Shutdown();
  for (const bool kit : {true, false}) {
    SCOPED_TRACE(kit ? "kept running, as root" : "per conversion, as root");
    TOfficeConverter converter;
    converter.SetUseCache(false);
    converter.SetUseKit(kit);
    QString pdf, error;
    ASSERT_TRUE(converter.ConvertToPdf(Fixture("lesson.docx"), &pdf, &error)) << error.toStdString();
    EXPECT_EQ(converter.LastUsedKit(), kit);
  }
  TOfficeKit::Instance().Shutdown();
  // Everything LibreOffice made there: folders every user may enter and list, files every user may
  // read.
  QStringList made;
  for (const QString& entry : TreeOf(cacheRoot)) {
    if (before.contains(entry) || entry.startsWith(QFileInfo(aside).fileName())) continue;
    made << entry;
    const QByteArray path = QFile::encodeName(cacheRoot + u'/' + entry);
    ASSERT_EQ(::lstat(path.constData(), &st), 0) << entry.toStdString();
    const mode_t others = S_ISDIR(st.st_mode) ? (S_IROTH | S_IXOTH) : S_IROTH;
    EXPECT_EQ(st.st_mode & others, others)
        << entry.toStdString() << " mode " << std::oct << (st.st_mode & 07777);
  }
  // Whether LibreOffice makes the cache at all depends on its start; where it does, it is made
  // readable above (under the old private mask it was 0700).
  if (!made.isEmpty()) std::printf("LibreOffice made in its shared cache: %s\n", qPrintable(made.join(u' ')));

  const struct {
    const char* What;
    uid_t User;
    bool WithAccount;
  } users[] = {
      {"a user without an account entry", UidWithoutAccount(42000), false},
      {"a user with an account entry (nobody)", ::getpwnam("nobody") ? ::getpwnam("nobody")->pw_uid : 65534,
       true},
  };
  for (const auto& u : users) {
    SCOPED_TRACE(u.What);
    if (u.WithAccount && !::getpwuid(u.User)) {
      ADD_FAILURE() << "this machine has no account \"nobody\"";
      continue;
    }
    const TChildRun run = RunConversionsAs(u.User, u.WithAccount);
    ASSERT_TRUE(run.Ran) << run.Output.right(4000).toStdString();
    EXPECT_EQ(run.Exit, 0) << run.Output.right(4000).toStdString();
    EXPECT_TRUE(run.Output.contains("[  PASSED  ] 1 test")) << run.Output.right(4000).toStdString();
  }
}

// The same user on a machine that gives its processes no namespace of their own (here: a user
// namespace whose limit of further namespaces is 0): no LibreOffice is started, either way, and
// the conversion fails as one that cannot run, with the reason in the program's log of the day.
TEST(OfficeKitAccount, WithoutAnAccountEntryNorAPrivateTmpLibreOfficeIsNotStarted) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a process as a user without an account entry";
  const uid_t user = UidWithoutAccount(42000);
  const QString home = QStringLiteral("/tmp/qov-nonamespace-%1-%2").arg(user).arg(::getpid());
  ASSERT_TRUE(QDir().mkpath(home));
  const auto tidy = qScopeGuard([&] { QDir(home).removeRecursively(); });
  // The program in a folder of the user's, where its log of the day goes.
  const QString program = home + QStringLiteral("/office_convert_test");
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
  const QString doc = home + QStringLiteral("/lesson.docx");
  ASSERT_TRUE(QFile::copy(Fixture("lesson.docx"), doc));
  for (const QString& path : {home, program, doc})
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, user), 0);
  ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

  const QByteArray path = QFile::encodeName(program);
  const QByteArray filter = "--gtest_filter=OfficeKitAccountChild.RefusesToStartLibreOffice";
  const QByteArray out = QFile::encodeName(home + QStringLiteral("/output.txt"));
  std::vector<QByteArray> envText;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "HOME=", 5) != 0) envText.emplace_back(*e);
  envText.push_back("TMPDIR=" + QFile::encodeName(home));
  envText.push_back("HOME=" + QFile::encodeName(home));
  envText.push_back("QOV_NO_ACCOUNT_DOC=" + QFile::encodeName(doc));
  std::vector<char*> envp;
  for (QByteArray& t : envText) envp.push_back(t.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(filter.constData()), nullptr};
  int ready[2], go[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    char c = 0;
    if (::unshare(CLONE_NEWUSER) != 0 || ::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
      ::_exit(90);
    const int limit = ::open("/proc/sys/user/max_user_namespaces", O_WRONLY | O_CLOEXEC);
    if (limit < 0 || ::write(limit, "0", 1) != 1) ::_exit(91);
    const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(92);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
        ::setresuid(user, user, user) != 0)
      ::_exit(93);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // A step below that fails leaves no child waiting for its word (and holding the output open).
  bool reaped = false;
  const auto reap = qScopeGuard([&] {
    if (reaped) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  });
  ::close(ready[1]);
  ::close(go[0]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // The namespace maps every ID to itself.
  for (const char* map : {"uid_map", "gid_map"}) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(map)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ASSERT_EQ(f.write("0 0 4294967295"), 14);
  }
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  ::close(ready[0]);
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  reaped = true;
  QFile output(QFile::decodeName(out));
  output.open(QIODevice::ReadOnly);
  const QByteArray text = output.readAll();
  ASSERT_TRUE(WIFEXITED(status)) << text.toStdString();
  EXPECT_EQ(WEXITSTATUS(status), 0) << text.right(4000).toStdString();
  EXPECT_TRUE(text.contains("[  PASSED  ] 1 test")) << text.right(4000).toStdString();
}

// Run only by the test above.
TEST(OfficeKitAccountChild, RefusesToStartLibreOffice) {
  const QString doc = qEnvironmentVariable("QOV_NO_ACCOUNT_DOC");
  if (doc.isEmpty()) GTEST_SKIP() << "run by WithoutAnAccountEntryNorAPrivateTmpLibreOfficeIsNotStarted";
  ASSERT_EQ(::getpwuid(::getuid()), nullptr);
  const QString log = QCoreApplication::applicationDirPath() + QStringLiteral("/logs/") +
                      QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
  for (const bool kit : {true, false}) {
    SCOPED_TRACE(kit ? "kept running" : "per conversion");
    QFile::remove(log);
    TOfficeConverter converter;
    converter.SetUseCache(false);
    converter.SetUseKit(kit);
    QString pdf, error;
    EXPECT_FALSE(converter.ConvertToPdf(doc, &pdf, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("LibreOffice 不启动"))) << error.toStdString();
    EXPECT_EQ(TOfficeKit::Instance().HelperPid(), 0);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString line = Ansi::ToUnicode(f.readAll());
    EXPECT_TRUE(line.contains(QStringLiteral("====OfficeConverter:") + error)) << line.toStdString();
  }
}

// Run only by the test above, as the user without an account entry.
TEST(OfficeKitAccountChild, ConvertsBothWays) {
  const QString doc = qEnvironmentVariable("QOV_NO_ACCOUNT_DOC");
  if (doc.isEmpty()) GTEST_SKIP() << "run by WithoutAnAccountEntryLibreOfficesPipesStayTheUsers";
  // The user has an account entry exactly when the parent said so.
  EXPECT_EQ(::getpwuid(::getuid()) != nullptr, qEnvironmentVariableIsSet("QOV_WITH_ACCOUNT"));
  for (const bool kit : {true, false}) {
    SCOPED_TRACE(kit ? "kept running" : "per conversion");
    TOfficeConverter converter;
    converter.SetUseCache(false);
    converter.SetUseKit(kit);
    QString pdf, error;
    ASSERT_TRUE(converter.ConvertToPdf(doc, &pdf, &error)) << error.toStdString();
    EXPECT_EQ(converter.LastUsedKit(), kit);
    EXPECT_TRUE(FirstPageText(pdf).contains(QStringLiteral("课堂练习")));
  }
  TOfficeKit::Instance().Shutdown();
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
