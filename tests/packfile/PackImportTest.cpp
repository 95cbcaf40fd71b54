// The offline player's import of package files: hostile packages refused with the reason the player
// shows and without a trace on disk, stray entries skipped, real packages of the writer unpacked
// file for file, and the content description read as the player reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

#include "HostilePacks.h"
#include "QovPacks.h"
#include "QovPacksImport.h"
#include "RvTestDocs.h"
#include "TRvDocument.h"
#include "TempFolder.h"
#include "TestEnv.h"

namespace {

using namespace qovpacks;
using hostilepacks::Entry;

// Returns false when the file cannot be opened or a write comes up short. Truncate replaces an
// existing file whole, so a shorter text leaves no tail of the old one behind. The file is closed
// when f goes out of scope, so the path can be read straight after the call.
bool Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the marker "<missing>" instead of empty bytes, so a
// comparison tells an absent file from an empty one.
QByteArray Get(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Everything below root, links not followed: path, kind and, for files, size and time.
std::string Listing(const QString& root) {
  QStringList out;
  // Hidden and System are needed for the listing to be whole: on Unix, names that start with a
  // dot, pipes and dangling links are left out without them. The iterator is not told to follow
  // links, so a linked folder appears as one line and its contents do not.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    // Cuts root off the front, so a line starts with the slash below it. A test that needs the
    // full path puts root in front again.
    QString line = fi.filePath().mid(root.size());
    // The link test has to come first, because isDir() looks through a link and would record a
    // link to a folder as a plain folder.
    if (fi.isSymLink())
      line += QStringLiteral(" link ") + fi.symLinkTarget();
    else if (fi.isDir())
      line += QStringLiteral(" dir");
    else
      line += QStringLiteral(" %1 %2").arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch());
    // A file's line carries its time in milliseconds, so a rewrite with the same size still shows.
    // A folder's line has no time, since making and removing an entry inside changes the folder's
    // time even when nothing is left.
    out << line;
  }
  // The iterator promises no order. Sorting lets two listings be compared as plain strings.
  out.sort();
  return out.join(QLatin1Char('\n')).toStdString();
}

// These names are also the third column of expected.txt, so changing one means changing the
// committed manifest with it. The switch has no default, which lets a compiler warn about an
// enumerator that was not added here; such a value gives an empty string.
QString StatusName(TImportStatus s) {
  switch (s) {
    case TImportStatus::Ok:
      return QStringLiteral("Ok");
    case TImportStatus::NameTooLong:
      return QStringLiteral("NameTooLong");
    case TImportStatus::FolderFailed:
      return QStringLiteral("FolderFailed");
    case TImportStatus::Refused:
      return QStringLiteral("Refused");
    case TImportStatus::ContentRefused:
      return QStringLiteral("ContentRefused");
    case TImportStatus::Cancelled:
      return QStringLiteral("Cancelled");
  }
  return QString();
}

// Fixture of the import tests. It supplies a work folder and a packages folder, and ExpectRefused
// compares the tree below root before and after an import. Both paths end in a slash, so names are
// appended to them directly, while joins on root bring their own slash.
class PackImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's private temporary folder and its parent are listed whole before and after each
    // import: the work folder lies inside, the packages beside it.
    root = qovtest::EnvRoot();
    work = QovTempRoot() + QStringLiteral("/Qov_Teaching/");
    packages = root + QStringLiteral("/packages/");
    ASSERT_FALSE(QovTempRoot().isEmpty());
    ASSERT_TRUE(QDir().mkpath(packages));
    // Clears what an interrupted run may have left. The test that counts the folders below Import/
    // relies on starting from none.
    DeleteTree(work);
  }
  void TearDown() override {
    DeleteTree(work);
    DeleteTree(packages);
  }

  // Writes the bytes under the player's extension and returns the path; a second call with the
  // same base replaces the file. The check is an EXPECT because a gtest ASSERT cannot be used in a
  // function that returns a value.
  QString Package(const QString& base, const QByteArray& bytes) {
    const QString path = packages + base + kExtension;
    EXPECT_TRUE(Put(path, bytes));
    return path;
  }

  // Imports the bytes and expects a refusal that leaves everything as it was.
  void ExpectRefused(const char* what, const QString& base, const QByteArray& bytes, TImportStatus status,
                     const QString& reason, const TImportLimits& limits = TImportLimits()) {
    // An empty base becomes "hostile". A row with a base of its own needs exactly that name,
    // because the name of the unpacked folder is built from the file's name.
    const QString path = Package(base.isEmpty() ? QStringLiteral("hostile") : base, bytes);
    // The import may make the work folder and its "Import/"; nothing else.
    EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("Import")));
    // Taken after the package and Import/ exist, so neither can count as a change. Whatever the
    // import adds, removes or rewrites and does not put back makes the second listing differ.
    const std::string before = Listing(root);
    const TImportResult r = ImportPackFile(path, work, limits);
    // Comparing names instead of enumerators makes a failure print "Refused" and the like in place
    // of a number.
    EXPECT_EQ(StatusName(r.Status), StatusName(status)) << what;
    EXPECT_EQ(r.Reason, reason) << what;
    EXPECT_TRUE(r.Folder.isEmpty()) << what;
    EXPECT_EQ(Listing(root), before) << what;
    // Removed only after the second listing, because the package is part of the first one.
    QFile::remove(path);
  }

  QString root, work, packages;
};

TEST_F(PackImport, HostilePackagesAreRefusedAndLeaveNothingBehind) {
  // As in the player: the work folder holds the package being shown, which must stay untouched.
  const TImportResult shown =
      ImportPackFile(Package(QStringLiteral("shown"), hostilepacks::PackWith({})), work);
  ASSERT_EQ(StatusName(shown.Status), QStringLiteral("Ok")) << shown.Reason.toStdString();
  for (const hostilepacks::THostilePack& row : hostilepacks::HostilePacks()) {
    // Limits are made anew for each row, so that a small cap set by one row does not reach the
    // next. A MaxBytes of 0 keeps the default.
    TImportLimits limits;
    if (row.MaxBytes > 0) limits.MaxBytes = row.MaxBytes;
    ExpectRefused(row.What, row.FileBase, row.Bytes, row.Status, row.Reason, limits);
  }
  // The listings compared for the rows already cover this folder's names, sizes and times. Here
  // the bytes themselves are read once more after the last row.
  EXPECT_EQ(Get(shown.Folder + "5001.pdf"), QByteArray("%PDF-1.4 not much of a document"));
}

// The committed packages of tests/data/packfile (the table's rows as files, and what fuzzing found),
// each with its expected outcome in expected.txt: file, cap (0: default), status, reason.
TEST_F(PackImport, CommittedHostileFilesKeepTheirOutcome) {
  const QString dir = qovtest::DataDir() + QStringLiteral("/packfile/");
  QFile manifest(dir + QStringLiteral("expected.txt"));
  ASSERT_TRUE(manifest.open(QIODevice::ReadOnly | QIODevice::Text));
  int rows = 0;
  while (!manifest.atEnd()) {
    // Takes off the line feed that readLine keeps. The last line of the manifest must end in one
    // as well, or its reason would lose a character. "a.QovPacks\t0\tRefused\tx\n" gives the four
    // fields a.QovPacks, 0, Refused and x.
    const QString line = QString::fromUtf8(manifest.readLine()).chopped(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList f = line.split(QLatin1Char('\t'));
    // split() keeps empty parts, so a row with an empty reason still has four fields as long as
    // its third tab is there.
    ASSERT_EQ(f.size(), 4) << line.toStdString();
    TImportLimits limits;
    if (f[1].toLongLong() > 0) limits.MaxBytes = f[1].toLongLong();
    const QString path = packages + f[0];
    // The copy keeps the committed name, because the import's outcome can depend on it.
    // QFile::copy does not overwrite, so the file has to be removed at the end of the round before
    // the same name can be copied again.
    ASSERT_TRUE(QFile::copy(dir + f[0], path)) << f[0].toStdString();
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("Import")));
    const std::string before = Listing(root);
    const TImportResult r = ImportPackFile(path, work, limits);
    EXPECT_EQ(StatusName(r.Status), f[2]) << f[0].toStdString();
    EXPECT_EQ(r.Reason, f[3]) << f[0].toStdString();
    EXPECT_EQ(Listing(root), before) << f[0].toStdString();
    QFile::remove(path);
    ++rows;
  }
  // Without this, a manifest holding nothing but comments would pass without testing a single
  // package.
  EXPECT_GT(rows, 0);
}

// Writes the table as the committed files above: QOV_WRITE_HOSTILE_PACKS=folder.
TEST_F(PackImport, WriteTheTableAsFiles) {
  const QString out = qEnvironmentVariable("QOV_WRITE_HOSTILE_PACKS");
  // An ordinary run ends here as skipped. The test is a generator that writes files when the
  // variable names a folder.
  if (out.isEmpty()) GTEST_SKIP() << "QOV_WRITE_HOSTILE_PACKS not set";
  QDir().mkpath(out);
  // Opening for writing empties an existing expected.txt. Rows for packages that are not in the
  // table, such as those found by fuzzing, have to be added again after a run into the committed
  // folder.
  QFile manifest(out + QStringLiteral("/expected.txt"));
  ASSERT_TRUE(manifest.open(QIODevice::WriteOnly | QIODevice::Text));
  manifest.write("# file\tcap\tstatus\treason\n");
  for (const hostilepacks::THostilePack& row : hostilepacks::HostilePacks()) {
    QString name = row.FileBase;
    // A row without a file name gets one from its description, each run of other characters
    // becoming one hyphen: "no room left" would give "no-room-left". Descriptions must stay
    // distinct after this step, or the later file replaces the earlier one.
    if (name.isEmpty())
      name = QString::fromUtf8(row.What).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                 QStringLiteral("-"));
    name += kExtension;
    ASSERT_TRUE(Put(out + QLatin1Char('/') + name, row.Bytes));
    // Same four columns that the reading test splits at the tabs. A cap of 0 is written as it is
    // and is read back as the default limit.
    manifest.write(QStringLiteral("%1\t%2\t%3\t%4\n")
                       .arg(name)
                       .arg(row.MaxBytes)
                       .arg(StatusName(row.Status), row.Reason)
                       .toUtf8());
  }
}

// Writes the seeds of the two fuzz targets: QOV_WRITE_FUZZ_SEEDS=folder (tests/data/packfile).
TEST(PackImportFuzzSeeds, Write) {
  const QString out = qEnvironmentVariable("QOV_WRITE_FUZZ_SEEDS");
  if (out.isEmpty()) GTEST_SKIP() << "QOV_WRITE_FUZZ_SEEDS not set";
  using hostilepacks::TZipEntry;
  // The entries of a small package, used for three of the seeds: as they are, with the method set
  // to stored, and with the extra argument for the zip64 end.
  const QList<TZipEntry> standard = {Entry("PacksInfo.txt", hostilepacks::StandardInfo()),
                                     Entry("5001.pdf", "%PDF-1.4 not much of a document"),
                                     Entry("5002.png", hostilepacks::Png())};
  QList<TZipEntry> stored = standard;
  // Method 0 is "stored" in the ZIP format. The list was copied before, so the change does not
  // touch standard, which is still needed for other seeds.
  for (TZipEntry& e : stored) e.Method = 0;
  QDir().mkpath(out + "/fuzz-import");
  QDir().mkpath(out + "/fuzz-content");
  // The import seeds start with one byte that tells two forms apart: 0 stands before a complete
  // package, 1 before a bare zip without the zlib layer around it. The content seeds are JSON text
  // without such a byte.
  const struct {
    const char* name;
    QByteArray bytes;
  } seeds[] = {
      {"fuzz-import/seed-package", QByteArray(1, '\0') + hostilepacks::PackWith({})},
      {"fuzz-import/seed-zip", QByteArray(1, '\1') + hostilepacks::Zip(standard)},
      {"fuzz-import/seed-zip-stored", QByteArray(1, '\1') + hostilepacks::Zip(stored)},
      {"fuzz-import/seed-zip64-end", QByteArray(1, '\1') + hostilepacks::Zip(standard, true)},
      {"fuzz-content/seed-standard.json", PacksInfoText(hostilepacks::StandardInfo()).toUtf8()},
      {"fuzz-content/seed-refused.json", R"({"Result":true,"ErrorCode":"E1","Message":"无权访问"})"},
      {"fuzz-content/seed-all-keys.json",
       R"({"TaskList":[{"ID":1,"ParentID":0,"PreparingName":"包","ResourceKind":1,"PackType":2,"ClassHour":"3",)"
       R"("TemplateID":9}],"PreparingList":[{"ID":2,"ParentID":1,"ResourceKind":2,"Enabled":true}],)"
       R"("ResourceList":[{"ID":3,"ParentID":2,"ResourceKind":10,"SOURCEID":6004,"TemplateID":9,)"
       R"("CreateMethod":1}],"ReferencesList":[{"ID":4,"ParentID":1,"RefURL":"http://x/"}]})"},
  };
  for (const auto& seed : seeds) ASSERT_TRUE(Put(out + '/' + seed.name, seed.bytes)) << seed.name;
}

TEST_F(PackImport, EntriesThePackageDoesNotUseAreSkipped) {
  // Four entries the import has to pass over: an inner archive, a script, a numbered file that is
  // not one of the two resources, and a plain file called Temp, which is the name of a folder the
  // import makes itself.
  const QByteArray bytes = hostilepacks::PackWith({Entry("Temp.Zip", "PK\x03\x04 an archive of its own"),
                                                   Entry("evil.sh", "#!/bin/sh\nrm -rf ~\n"),
                                                   Entry("5009.exe", "MZ"), Entry("Temp", "not the folder")});
  const QString path = Package(QStringLiteral("stray"), bytes);
  ASSERT_TRUE(QDir().mkpath(work + "Import"));
  const std::string before = Listing(root);
  const TImportResult r = ImportPackFile(path, work);
  ASSERT_EQ(StatusName(r.Status), QStringLiteral("Ok")) << r.Reason.toStdString();
  // Both lists are compared in order. The skipped names come in the order in which the entries
  // were handed to PackWith.
  EXPECT_EQ(r.Extracted, (QStringList{kInfoEntry, "5001.pdf", "5002.png"}));
  EXPECT_EQ(r.Skipped, (QStringList{"Temp.Zip", "evil.sh", "5009.exe", "Temp"}));
  EXPECT_EQ(QDir(r.Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"5001.pdf", "5002.png", kInfoEntry, "Temp"}));
  // The plain entry called Temp neither took the place of the folder nor ended up inside it.
  EXPECT_TRUE(QFileInfo(r.Folder + "Temp").isDir());
  EXPECT_TRUE(QDir(r.Folder + "Temp").isEmpty());
  // Beside the new folder nothing changed: no archive is left in the work folder.
  QStringList after = QString::fromStdString(Listing(root)).split(QLatin1Char('\n'));
  // Folder ends in a slash. Chopping it makes the prefix match the folder's own line,
  // "..._123456789 dir", as well as the lines below it; with the slash kept, the folder's own line
  // would stay and the comparison would fail.
  after.removeIf([&](const QString& line) { return (root + line).startsWith(r.Folder.chopped(1)); });
  EXPECT_EQ(after.join(QLatin1Char('\n')).toStdString(), before);
  EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A lesson plan as the editor saves it: sections, styles, a picture, a table.
QByteArray LessonPlan() {
  TRvDocument d;
  rvtest::FillRich(d);
  return d.SaveToBytes();
}

TEST_F(PackImport, APackageOfTheWriterImportsFileForFile) {
  const QString folder = root + QStringLiteral("/export");
  QDir().mkpath(folder);
  // One package with task 1, folder 2 below it, resources 3 to 5 in that folder, lesson plan 6
  // directly in the task, and link 7. SOURCEID gives the base of the file's name: resource 3 with
  // 6001 belongs to 6001.pdf. The lesson plan's title has no ending, yet its file is 6004.rvf.
  const QByteArray json =
      QStringLiteral(R"({"Result":true,"ErrorCode":"","Message":"","TaskList":[{"ID":1,"ParentID":0,)"
                     R"("PreparingName":"有理数的加法","ResourceKind":1,"PackType":2,"ClassHour":3,)"
                     R"("SubjectName":"数学","PreparClass":"七(1)班","TemplateID":9}],)"
                     R"("PreparingList":[{"ID":2,"ParentID":1,"PreparingName":"课件","ResourceKind":2}],)"
                     R"("ResourceList":[)"
                     R"({"ID":3,"ParentID":2,"PreparingName":"讲义.pdf","ResourceKind":40,"SOURCEID":6001},)"
                     R"({"ID":4,"ParentID":2,"PreparingName":"图.png","ResourceKind":40,"SOURCEID":6002},)"
                     R"({"ID":5,"ParentID":2,"PreparingName":"说明.txt","ResourceKind":40,"SOURCEID":6003},)"
                     R"({"ID":6,"ParentID":1,"PreparingName":"教案","ResourceKind":10,"SOURCEID":6004,)"
                     R"("TemplateID":77,"CreateMethod":1}],)"
                     R"("ReferencesList":[{"ID":7,"ParentID":1,"PreparingName":"百科",)"
                     R"("ResourceKind":50,"RefURL":"https://example.org/a?b=1"}]})")
          .toUtf8();
  // Binary files, a text with CR LF line ends and a saved document, so that any conversion of
  // bytes or line ends on the way through the package would show.
  const QMap<QString, QByteArray> files = {
      {"6001.pdf", Get(qovtest::DataDir() + "/pdf/three-pages.pdf")},
      {"6002.png", hostilepacks::Png()},
      {"6003.txt", QStringLiteral("第一课\r\n练习一\r\n").toUtf8()},
      {"6004.rvf", LessonPlan()},
  };
  ASSERT_TRUE(Put(folder + '/' + kInfoEntry, PacksInfoBytes(QString::fromUtf8(json))));
  for (auto it = files.cbegin(); it != files.cend(); ++it) {
    // If the sample PDF could not be read, the marker text would be packed, unpacked and found
    // equal. This check stops the test before that.
    ASSERT_NE(it.value(), QByteArray("<missing>")) << it.key().toStdString();
    ASSERT_TRUE(Put(folder + '/' + it.key(), it.value()));
  }
  const QString pack = packages + QStringLiteral("有理数的加法.QovPacks");
  QString error;
  ASSERT_TRUE(WritePackFile(folder, pack, &error)) << error.toStdString();

  const TImportResult first = ImportPackFile(pack, work);
  ASSERT_EQ(StatusName(first.Status), QStringLiteral("Ok")) << first.Reason.toStdString();
  // The folder is named after the package, followed by an underscore and nine digits. The work
  // path is escaped because it may hold characters that mean something in a regular expression,
  // such as a dot.
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("^%1Import/有理数的加法_\\d{9}/$").arg(QRegularExpression::escape(work)))
                  .match(first.Folder)
                  .hasMatch())
      << first.Folder.toStdString();
  for (auto it = files.cbegin(); it != files.cend(); ++it)
    EXPECT_EQ(Get(first.Folder + it.key()), it.value()) << it.key().toStdString();
  // The description is stored in code page 936, and has to come back as exactly the text that went
  // in, Chinese names included.
  EXPECT_EQ(first.InfoText, QString::fromUtf8(json));
  ASSERT_EQ(first.Content.TaskList.size(), 1);
  EXPECT_EQ(first.Content.TaskList[0].PackType, 2);
  EXPECT_EQ(first.Content.TaskList[0].PreparClass, QStringLiteral("七(1)班"));
  EXPECT_EQ(first.Content.ResourceList.size(), 4);
  // value(0) gives an empty element when the list is empty, so a lost link fails the comparison
  // instead of reading past the end.
  EXPECT_EQ(first.Content.ReferencesList.value(0).RefURL, QStringLiteral("https://example.org/a?b=1"));
  EXPECT_TRUE(QFileInfo(first.Folder + "Temp").isDir());

  // The same file again: a second folder, the first one kept.
  const TImportResult second = ImportPackFile(pack, work);
  ASSERT_EQ(StatusName(second.Status), QStringLiteral("Ok")) << second.Reason.toStdString();
  EXPECT_NE(second.Folder, first.Folder);
  EXPECT_EQ(Get(second.Folder + "6001.pdf"), files["6001.pdf"]);
  EXPECT_EQ(Get(first.Folder + "6001.pdf"), files["6001.pdf"]);
  // Exactly two folders: the second import neither reused the first one nor left a third beside
  // them.
  EXPECT_EQ(QDir(work + "Import").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

// Bytes that do not compress, as recorded video does not.
QByteArray Noise(qsizetype size, quint32 seed) {
  QByteArray b(size, Qt::Uninitialized);
  // The generator is a 32-bit xorshift, whose state must not be zero because it would stay zero
  // for ever. Seed 0 starts from 2463534243. Different seeds give the four recordings different
  // bytes, so files swapped on the way would be noticed.
  quint32 x = 2463534242u ^ (seed * 2654435761u + 1);
  for (qsizetype i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Keeps the low eight bits of the state. Each byte of the uninitialized array is written once
    // by this loop.
    b[i] = char(x);
  }
  return b;
}

TEST_F(PackImport, ProgressRisesToAHundredAndACancelAtAnyPointLeavesNothing) {
  // Four recordings that do not compress, 24 MiB in all: past the ratio's allowance, and taken.
  QList<hostilepacks::TZipEntry> entries = {
      Entry("PacksInfo.txt",
            hostilepacks::Info({{7001, "a.mp4"}, {7002, "b.mp4"}, {7003, "c.mp4"}, {7004, "d.mp4"}}))};
  QMap<QString, QByteArray> files;
  for (int i = 0; i < 4; ++i) {
    const QString name = QStringLiteral("700%1.mp4").arg(i + 1);
    // 6 << 20 is 6,291,456 bytes, and four files make 25,165,824, the 24 MiB named above. The
    // bytes are kept in files for the comparison after the import.
    files[name] = Noise(qsizetype(6) << 20, quint32(i));
    hostilepacks::TZipEntry e = Entry(name.toLatin1(), files[name]);
    e.Method = i % 2 ? 0 : 8;  // stored and deflated alike
    entries << e;
  }
  const QString path = Package(QStringLiteral("录像"), hostilepacks::Zlib(hostilepacks::Zip(entries)));
  ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("Import")));

  QList<int> steps;
  TImportControl control;
  // The callback writes into steps by reference, so steps is declared first and outlives the
  // control.
  control.Progress = [&](int p) { steps << p; };
  const TImportResult r = ImportPackFile(path, work, TImportLimits(), &control);
  ASSERT_EQ(StatusName(r.Status), QStringLiteral("Ok")) << r.Reason.toStdString();
  // A plain truth check instead of EXPECT_EQ, which would print megabytes of noise when two files
  // differ.
  for (auto it = files.cbegin(); it != files.cend(); ++it)
    EXPECT_TRUE(Get(r.Folder + it.key()) == it.value()) << it.key().toStdString();
  // Every figure once, rising, through both halves, to 100.
  ASSERT_FALSE(steps.isEmpty());
  // Strictly rising, so a figure reported twice fails just as one that falls back does.
  for (int i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i - 1], steps[i]) << i;
  EXPECT_LT(steps.first(), 10);
  EXPECT_EQ(steps.last(), 100);
  // One figure inside each half is enough to show that neither inflating nor writing passes in a
  // single jump.
  EXPECT_TRUE(std::any_of(steps.cbegin(), steps.cend(), [](int p) { return p > 10 && p < 50; }));
  EXPECT_TRUE(std::any_of(steps.cbegin(), steps.cend(), [](int p) { return p > 50 && p < 100; }));
  // Gives the space back and lets the cancel rounds start from a tree without an imported folder.
  DeleteTree(r.Folder);

  // Stopped while inflating, while writing the files, and at the very end.
  for (int at : {5, 70, 100}) {
    SCOPED_TRACE(at);
    const std::string before = Listing(root);
    std::atomic<bool> cancel{false};
    TImportControl stop;
    stop.Cancel = &cancel;
    stop.Progress = [&](int p) {
      // Compares with >= because the figures may step over the value asked for. With at = 100 the
      // flag is set during the last report, so the import has to look at it once more after that
      // and still take its finished folder away.
      if (p >= at) cancel = true;
    };
    const TImportResult c = ImportPackFile(path, work, TImportLimits(), &stop);
    EXPECT_EQ(StatusName(c.Status), QStringLiteral("Cancelled"));
    EXPECT_TRUE(c.Folder.isEmpty());
    EXPECT_EQ(Listing(root), before);
  }
}

TEST_F(PackImport, TheFreeSpaceOfTheWorkFolderBoundsTheImport) {
  TImportLimits limits;
  // 2^60 bytes is one EiB. The cast comes before the shift because an int has no room for it.
  limits.ReserveBytes = qint64(1) << 60;  // more than any disk has free
  ExpectRefused("no room left", QString(), hostilepacks::PackWith({}), TImportStatus::Refused,
                kReasonTooLarge, limits);
}

TEST_F(PackImport, OnlyARegularFileIsRead) {
  // A named pipe would block the reader for ever, a folder has nothing to read.
  const QString pipe = packages + QStringLiteral("pipe.QovPacks");
  // The pipe has no writer, so an import that opened it for blocking reading would hang here
  // rather than fail. It appears in the listings because they include system entries.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(packages + QStringLiteral("folder.QovPacks")));
  ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("Import")));
  for (const QString& path :
       {pipe, packages + QStringLiteral("folder.QovPacks"), packages + "missing.QovPacks"}) {
    const std::string before = Listing(root);
    const TImportResult r = ImportPackFile(path, work);
    EXPECT_EQ(StatusName(r.Status), QStringLiteral("Refused")) << path.toStdString();
    // Pipe, folder and missing file share one reason, the one also given for contents that are not
    // a zlib stream.
    EXPECT_EQ(r.Reason, kReasonNotZlib) << path.toStdString();
    EXPECT_EQ(Listing(root), before) << path.toStdString();
  }
}

TEST_F(PackImport, AWorkFolderThatCannotBeMadeIsSaid) {
  const QString path = Package(QStringLiteral("fine"), hostilepacks::PackWith({}));
  // A regular file stands where a parent folder would be needed. That makes the creation fail for
  // every user, root included, which taking away write permission would not do.
  ASSERT_TRUE(Put(root + "/tmp/not-a-folder", "x"));
  const TImportResult r = ImportPackFile(path, root + "/tmp/not-a-folder/Qov_Teaching/");
  EXPECT_EQ(StatusName(r.Status), QStringLiteral("FolderFailed"));
  EXPECT_EQ(r.Reason, kFolderFailed);
  QFile::remove(root + "/tmp/not-a-folder");
}

TEST(PacksInfoText, TheByteOrderMarkNamesTheEncodingElseTheCodePage) {
  const QString text = QStringLiteral("{\"PreparingName\":\"有理数\"}");
  QByteArray le("\xFF\xFE"), be("\xFE\xFF");
  // Splits each UTF-16 unit into two bytes, low one first for le and high one first for be: 有 is
  // U+6709, which gives 09 67 and 67 09. The line end is added here because the reader is expected
  // to drop it.
  for (QChar c : text + QStringLiteral("\r\n")) {
    le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  }
  // Five encodings of one text that must read alike. The last one breaks the line after the five
  // characters {"Pre and expects the halves joined without the break.
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"code page 936", PacksInfoBytes(text)},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8() + "\r\n"},
      {"UTF-16 little-endian", le},
      {"UTF-16 big-endian", be},
      {"lines joined", PacksInfoBytes(text.left(5)).chopped(2) + "\r\n" + PacksInfoBytes(text.mid(5))},
  };
  for (const auto& c : cases) EXPECT_EQ(PacksInfoText(c.bytes), text) << c.what;
}

// One row serves both functions. A null json stands for the deeply nested text, which is built in
// the loop, and the two texts are not looked at when check is Ok.
struct ContentCase {
  const char* what;
  const char* json;
  TContentCheck check;
  const char* error;  // ParseTaskContent's text
  const char* own;    // CheckTaskContent's text: a refusal's message as it stands
};

TEST(ParseTaskContent, TheEnvelopeDecides) {
  using C = TContentCheck;
  // A false Result or a code that is not empty refuses; a missing Result does not. The "a false
  // result" row shows the difference between the two texts: with an empty Message,
  // ParseTaskContent falls back to its general text, while CheckTaskContent hands on the empty
  // one.
  const ContentCase cases[] = {
      {"empty", "", C::Unreadable, "备课包内容信息无法解析", "备课包内容信息无法解析"},
      {"not JSON", "备课包", C::Unreadable, "备课包内容信息无法解析", "备课包内容信息无法解析"},
      {"an array", "[1,2]", C::Unreadable, "备课包内容信息无法解析", "备课包内容信息无法解析"},
      {"a result", R"({"Result":true,"ErrorCode":"","Message":"","TaskList":[{"ID":1}]})", C::Ok, "", ""},
      {"a false result", R"({"Result":false,"ErrorCode":"","Message":""})", C::Refused,
       "备课包内容信息无法解析", ""},
      {"an error code", R"({"Result":true,"ErrorCode":"E1","Message":"无权访问"})", C::Refused, "无权访问",
       "无权访问"},
      {"no result, no code", R"({"ErrorCode":"","TaskList":[{"ID":1}]})", C::Ok, "", ""},
      {"no result, a code", R"({"ErrorCode":"E2","Message":"已删除"})", C::Refused, "已删除", "已删除"},
      {"nothing at all", "{}", C::Ok, "", ""},
      {"a numeric code", R"({"ErrorCode":500,"Message":"服务器错误"})", C::Refused, "服务器错误",
       "服务器错误"},
      {"deep nesting", nullptr, C::Ok, "", ""},
  };
  for (const ContentCase& c : cases) {
    QString json = QString::fromUtf8(c.json);
    // A hundred thousand arrays inside one another under a key nobody uses. A parser that recursed
    // once per level could run out of stack here; the text is expected to be accepted.
    if (!c.json) json = QStringLiteral("{\"x\":") + QString(100000, '[') + QString(100000, ']') + '}';
    TPackContent content;
    // Three stale elements, so that an empty list after a refusal proves the content was cleared
    // and not just left alone.
    content.TaskList.resize(3);
    QString error;
    EXPECT_EQ(ParseTaskContent(json, content, &error), c.check == C::Ok) << c.what;
    if (c.check != C::Ok) {
      EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.what;
      EXPECT_TRUE(content.TaskList.isEmpty()) << c.what;
    }
    // Filled again, since the first call has already emptied or replaced the list.
    content.TaskList.resize(3);
    QString own;
    EXPECT_EQ(int(CheckTaskContent(json, content, &own)), int(c.check)) << c.what;
    if (c.check != C::Ok) {
      EXPECT_EQ(own, QString::fromUtf8(c.own)) << c.what;
      EXPECT_TRUE(content.TaskList.isEmpty()) << c.what;
    }
  }
}

TEST(ParseTaskContent, EachListReadsItsOwnKeys) {
  // Every element carries every key; each list takes only those of its row of the table.
  const QString all = QStringLiteral(
      R"({"ID":1,"ParentID":2,"PreparingName":"名","PreparingComm":"注","Creater":3,"CreaterName":"甲",)"
      R"("Master":4,"MasterName":"乙","ResourceKind":40,"UsingPhase":5,"CreateTime":"t1","CommitTime":"t2",)"
      R"("LevelSeq":6,"Enabled":1,"Subject":7,"SubjectName":"数学","Grade":8,"GradeName":"七年级",)"
      R"("Chapters":9,"ChaptersName":"第一章","PackType":2,"ClassHour":3,"SharedScope":1,"PreparClass":"一班",)"
      R"("ClassTypes":4,"CurrencyID":5,"ResourceCost":6,"VerifyState":7,"TemplateID":88,"CreateMethod":3,)"
      R"("SOURCEID":99,"RefURL":"http://x/"})");
  TPackContent c;
  QString error;
  // arg() replaces each %1, so one element serves all four lists. PreparingList holds it twice to
  // show that elements with the same ID are not merged.
  ASSERT_TRUE(ParseTaskContent(QStringLiteral(R"({"TaskList":[%1],"PreparingList":[%1,%1],)"
                                              R"("ResourceList":[%1],"ReferencesList":[%1]})")
                                   .arg(all),
                               c, &error))
      << error.toStdString();
  ASSERT_EQ(c.TaskList.size(), 1);
  ASSERT_EQ(c.PreparingList.size(), 2);
  ASSERT_EQ(c.ResourceList.size(), 1);
  ASSERT_EQ(c.ReferencesList.size(), 1);
  for (const lTask* list : {&c.TaskList, &c.PreparingList, &c.ResourceList, &c.ReferencesList}) {
    const rTask& t = list->at(0);
    EXPECT_EQ(t.ID, 1);
    EXPECT_EQ(t.PreparingComm, QStringLiteral("注"));
    EXPECT_EQ(t.CommitTime, QStringLiteral("t2"));
    EXPECT_EQ(t.LevelSeq, 6);
  }
  const rTask &task = c.TaskList[0], &folder = c.PreparingList[0], &res = c.ResourceList[0],
              &link = c.ReferencesList[0];
  // A key that does not belong to a list is in the JSON all the same and must leave the field at 0
  // or empty. SOURCEID 99 arrives in the resource and stays 0 in the other three; PackType 2
  // arrives in the task alone.
  EXPECT_EQ(task.Enabled, 1);
  EXPECT_EQ(task.PackType, 2);
  EXPECT_EQ(task.ChaptersName, QStringLiteral("第一章"));
  EXPECT_EQ(task.VerifyState, 7);
  EXPECT_EQ(task.TemplateID, 88);
  EXPECT_EQ(task.SOURCEID, 0);
  EXPECT_EQ(task.RefURL, QString());
  EXPECT_EQ(folder.Enabled, 1);
  EXPECT_EQ(folder.PackType, 0);
  EXPECT_EQ(folder.SOURCEID, 0);
  EXPECT_EQ(res.SOURCEID, 99);
  EXPECT_EQ(res.TemplateID, 88);
  EXPECT_EQ(res.CreateMethod, 3);
  EXPECT_EQ(res.PackType, 0);
  EXPECT_EQ(res.RefURL, QString());
  EXPECT_EQ(link.RefURL, QStringLiteral("http://x/"));
  EXPECT_EQ(link.Enabled, 1);
  EXPECT_EQ(link.SOURCEID, 0);
  EXPECT_EQ(link.PackType, 0);
}

}  // namespace
