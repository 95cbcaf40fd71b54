// The shell associations under the test's private XDG_DATA_HOME / XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "Associations.h"
#include "CacheTestDb.h"
#include "uDataModule.h"

namespace {

// Asked anew on each call, so it follows XDG_DATA_HOME when a test changes it.
QString DataHome() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
QString ConfigHome() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// A file that cannot be opened reads as empty text, so a missing entry shows up as a failed check
// on its contents.
QString Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates the folders above the file and replaces earlier contents. A failed ASSERT leaves only
// this helper; the calling test goes on.
void Write(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.toUtf8());
}

}  // namespace

// Guards the tests below, which write and replace association files: these must lie under the test
// root and not in the real user's folders.
TEST(Associations, TestsWriteIntoTheirOwnXdgFolders) {
  ASSERT_TRUE(DataHome().startsWith(qovtest::EnvRoot()));
  ASSERT_TRUE(ConfigHome().startsWith(qovtest::EnvRoot()));
}

// The path is escaped twice, once for the quoted argument and once for the desktop file's string
// value. In /a\b the single backslash becomes two and then four; a dollar sign, backquote or
// double quote ends up with two backslashes before it. A percent sign is doubled because a single
// one starts a field code such as %f, which stands for the file to open.
TEST(Associations, ExecLineQuotesTheProgramPath) {
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/suite/Tessaly", "\"/opt/suite/Tessaly\" %f"},
      {"/opt/my suite/Quillon", "\"/opt/my suite/Quillon\" %f"},
      {"/x/$HOME/`id`", "\"/x/\\\\$HOME/\\\\`id\\\\`\" %f"},
      {"/a\"b", "\"/a\\\\\"b\" %f"},
      {"/a\\b", "\"/a\\\\\\\\b\" %f"},
      {"/50%/T", "\"/50%%/T\" %f"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AssociationExecLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST(Associations, CreationRegistersBothDocumentTypes) {
  dbtest::TestDb db;
  ASSERT_TRUE(db.connected);
  // The test database's own module lets go of its connection before a second module is created on
  // the same folder.
  db.module->Disconnect();
  TDataModuleMain module(nullptr, false);
  // The folder must be set before DataModuleCreate, since the Exec and Icon lines registered there
  // are built from it. It ends in a slash, so the program and icon names are simply appended.
  module.AppDir = db.folder;
  module.DataModuleCreate(&module);

  const struct {
    const char* ext;
    const char* description;
    const char* program;
    const char* icon;
  } cases[] = {{"QovPacks", "备课包", "Tessaly", "Images/QovPacks.ico"},
               {"rvf", "Rvf文档", "Quillon", "Images/QovRvfFile.ico"}};
  // Both types are entered in this one list, so it is read once, after the creation.
  const QString defaults = Read(DataHome() + QStringLiteral("/applications/mimeapps.list"));
  for (const auto& c : cases) {
    const QString ext = QString::fromUtf8(c.ext);
    const QString mime = AssociationMimeType(ext);
    const QString desktop = Read(DataHome() + QStringLiteral("/applications/") + AssociationDesktopId(ext));
    EXPECT_TRUE(desktop.startsWith(QStringLiteral("[Desktop Entry]\n"))) << c.ext;
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=") +
                                 AssociationExecLine(db.folder + QString::fromUtf8(c.program)) +
                                 QLatin1Char('\n')));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nIcon=") + db.folder + QString::fromUtf8(c.icon) +
                                 QLatin1Char('\n')));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nMimeType=") + mime + QStringLiteral(";\n")));
    const QString package =
        Read(DataHome() + QStringLiteral("/mime/packages/") + ext + QStringLiteral("_Auto_File.xml"));
    EXPECT_TRUE(package.contains(QStringLiteral("<mime-type type=\"") + mime + QStringLiteral("\">")));
    EXPECT_TRUE(package.contains(QStringLiteral("<glob pattern=\"*.") + ext + QStringLiteral("\"/>")));
    EXPECT_TRUE(package.contains(QStringLiteral("<comment>") + QString::fromUtf8(c.description)));
    EXPECT_TRUE(defaults.contains(mime + QLatin1Char('=') + AssociationDesktopId(ext) + QLatin1Char(';')));
  }
}

TEST(Associations, ASecondRegistrationWithTheSameValuesChangesNoFile) {
  const QString program = qovtest::EnvRoot() + QStringLiteral("/p2/Tessaly");
  RegisterFileType(QStringLiteral("zzpack"), QStringLiteral("包"), QStringLiteral("/i.ico"), program);
  const QString entry = DataHome() + QStringLiteral("/applications/zzpack_Auto_File.desktop");
  const QString list = DataHome() + QStringLiteral("/applications/mimeapps.list");
  // The entry is compared by its modification time, which also notices a rewrite with the same
  // contents; the list is compared by its text.
  const QDateTime entryTime = QFileInfo(entry).lastModified();
  const QString listText = Read(list);
  RegisterFileType(QStringLiteral("zzpack"), QStringLiteral("包"), QStringLiteral("/i.ico"), program);
  EXPECT_EQ(QFileInfo(entry).lastModified(), entryTime);
  EXPECT_EQ(Read(list), listText);
  EXPECT_EQ(listText.count(QStringLiteral("application/x-orvanta-zzpack=")), 2);  // default and added
  // A new icon rewrites the entry.
  RegisterFileType(QStringLiteral("zzpack"), QStringLiteral("包"), QStringLiteral("/j.ico"), program);
  // The line feeds on both sides make this match a whole line.
  EXPECT_TRUE(Read(entry).contains(QStringLiteral("\nIcon=/j.ico\n")));
}

TEST(Associations, ClearingRemovesOnlyTheUsersChoiceForThatType) {
  const QString list = ConfigHome() + QStringLiteral("/mimeapps.list");
  // The type stands under both headings with different programs: mine.desktop as an added
  // association, other.desktop as the default. Only the default may go; the added one and the
  // defaults of other types must stay.
  Write(list,
        QStringLiteral("[Added Associations]\napplication/x-orvanta-rvf=mine.desktop;\n\n"
                       "[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-orvanta-rvf=other."
                       "desktop;\nimage/png=viewer.desktop;\n"));
  ClearFileExtChoice(QStringLiteral("rvf"));
  const QString after = Read(list);
  EXPECT_FALSE(after.contains(QStringLiteral("application/x-orvanta-rvf=other.desktop")));
  EXPECT_TRUE(after.contains(QStringLiteral("text/plain=gedit.desktop;")));
  EXPECT_TRUE(after.contains(QStringLiteral("image/png=viewer.desktop;")));
  EXPECT_TRUE(after.contains(QStringLiteral("application/x-orvanta-rvf=mine.desktop;")));
  // Nothing to clear: the file stays as it is.
  ClearFileExtChoice(QStringLiteral("rvf"));
  EXPECT_EQ(Read(list), after);
}

TEST(Associations, AnUnwritableDataFolderIsSkippedSilently) {
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  // A plain file stands where the data folder should be, so no folder can be created below it,
  // whatever rights the test runs with.
  const QString blocker = qovtest::EnvRoot() + QStringLiteral("/blocker");
  Write(blocker, QStringLiteral("a file, not a folder"));
  qputenv("XDG_DATA_HOME", blocker.toUtf8());
  RegisterFileType(QStringLiteral("zzpack"), QStringLiteral("包"), QStringLiteral("/i.ico"),
                   QStringLiteral("/T"));
  EXPECT_TRUE(QFileInfo(blocker).isFile());
  // The variable holds for the whole process, so it is put back for the tests that run after this
  // one.
  qputenv("XDG_DATA_HOME", saved);
}
