// The data module on real database files: creation by the build's tool, reopening, a wrong password,
// a missing or foreign file, the write bracket, bound parameters, and the creation duties.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CacheTestDb.h"
#include "QovKeys.h"
#include "TempFolder.h"
#include "uDataCache.h"
#include "uDataModule.h"

using dbtest::TestDb;

namespace {

// Collects what the module reports instead of showing it.
struct Reports {
  // The reporter is set through a static call, so it serves the whole class rather than one
  // module, and the lambda holds this object's address. Only one Reports should be alive at a
  // time, and it must stay where it was built.
  Reports() {
    TDataModuleMain::SetErrorReporter([this](const QString& text) { messages << text; });
  }
  // The destructor body runs before the members are destroyed, so the reporter is cleared while
  // messages still exists. Without this a later report would write into a dead list.
  ~Reports() { TDataModuleMain::SetErrorReporter(nullptr); }
  QStringList messages;
};

// ASSERT_TRUE leaves only this helper, so after a failed open the calling test runs on, already
// marked as failed. The bytes are flushed when f closes at the end of the scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(DataModule, FirstCreationHoldsEveryTableOfTheInventory) {
  TestDb db;
  ASSERT_TRUE(db.created);
  ASSERT_TRUE(db.connected);
  const char* tables[] = {"UserInfo",
                          "Question",
                          "LoginList",
                          "cataloginfo",
                          "GradeCatalogInfo",
                          "SubjectCatalogInfo",
                          "Userspace",
                          "UserSpace_ResourceInfo",
                          "Favorite_Resource",
                          "Share_Resource",
                          "Search_Resource_info",
                          "history_up",
                          "history_down",
                          "RecommendRs",
                          "UploadTask",
                          "UploadRequest",
                          "UploadTaskTarget",
                          "DownloadTask",
                          "UpdateHistory",
                          "BaseData",
                          "Catalog",
                          "Books",
                          "Chapters",
                          "TeacherInfo",
                          "CityCountySchoolList"};
  // EXPECT instead of ASSERT lets one run name all the missing tables, not just the first.
  for (const char* t : tables) EXPECT_TRUE(db.module->TableExists(QString::fromLatin1(t))) << t;
  EXPECT_FALSE(db.module->TableExists(QStringLiteral("NoSuchTable")));
  // The file is enciphered: no plain SQLite header.
  QFile f(db.folder + TDataModuleMain::DatabaseFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // A plain SQLite file begins with these 15 characters and a zero byte, 16 bytes together, so
  // their absence shows that even the first page was enciphered.
  EXPECT_FALSE(f.read(16).startsWith("SQLite format 3"));
}

TEST(DataModule, ReopeningKeepsRowsAndTheToolKeepsACurrentFile) {
  TestDb db;
  ASSERT_TRUE(db.connected);
  // This row is the marker for the rest of the test: a file built anew by the tool would have an
  // empty UpdateHistory, and the count at the end would be 0 instead of 1.
  db.module->ExecuteSQL(QStringLiteral("insert into UpdateHistory(TableName,LastTime) values (:t,:l)"),
                        {{QStringLiteral("t"), QStringLiteral("ta_ruv_books")},
                         {QStringLiteral("l"), QStringLiteral("2026-01-02 03:04:05")}});
  // The module lets go of the file first, so that the tool works on a closed database and the next
  // connect really reads from disk.
  db.module->Disconnect();
  // A second run of the build step finds the file current and leaves the row in place.
  ASSERT_TRUE(dbtest::MakeDatabase(db.folder + QStringLiteral("Qov_Keys.ini"),
                                   db.folder + TDataModuleMain::DatabaseFile));
  ASSERT_TRUE(db.module->ConnectDataBase());
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from UpdateHistory where TableName=:t"),
                     {{QStringLiteral("t"), QStringLiteral("ta_ruv_books")}}),
            1);
}

TEST(DataModule, TheBuildShipsADatabaseUnderTheProgramKeyFile) {
  const QString bin = qovtest::BinDir();
  ASSERT_FALSE(bin.isEmpty());
  TQovKeys keys;
  QString error;
  ASSERT_TRUE(LoadKeyFile(bin + QStringLiteral("/Qov_Keys.ini"), keys, error)) << error.toStdString();
  const QString folder = dbtest::NewProgramFolder();
  // The test works on a copy in a fresh program folder, which keeps the built file unchanged for
  // other tests. QFile::copy refuses to overwrite, so the folder must not hold a RuvDB.abs yet.
  ASSERT_TRUE(QFile::copy(bin + QStringLiteral("/RuvDB.abs"), folder + QStringLiteral("RuvDB.abs")));
  TDataModuleMain module(nullptr, false);
  module.AppDir = folder;
  // The password comes from the key file lying beside the shipped database and is set by hand, so
  // a connect proves that these two files belong together.
  module.Password = keys.DbPassword;
  ASSERT_TRUE(module.ConnectDataBase());
  EXPECT_TRUE(module.TableExists(QStringLiteral("Favorite_Resource")));
}

struct OpenCase {
  const char* name;
  // 0 missing file, 1 wrong password, 2 a file that is no database, 3 an empty password
  int kind;
  QString expectedPrefix;
};

class DataModuleOpen : public ::testing::TestWithParam<OpenCase> {};

// A good database is made first in each case, because it supplies both the file to copy and the
// keys to restore at the end. The module under test gets a folder of its own, which stays empty
// for kind 0.
TEST_P(DataModuleOpen, FailsWithOneMessageAndLaterCallsFailCleanly) {
  const OpenCase c = GetParam();
  TestDb good;
  ASSERT_TRUE(good.connected);
  good.module->Disconnect();
  const QString folder = dbtest::NewProgramFolder();
  const QString path = folder + TDataModuleMain::DatabaseFile;
  // Kinds 1 and 3 get an intact database, so the password alone can be the cause of the failure.
  if (c.kind == 1 || c.kind == 3) {
    ASSERT_TRUE(QFile::copy(good.folder + TDataModuleMain::DatabaseFile, path));
  }
  if (c.kind == 2) WriteFile(path, QByteArray(4096, 'x'));

  Reports reports;
  TDataModuleMain module(nullptr, false);
  module.AppDir = folder;
  // Kinds 0, 2 and 3 leave Password empty. Kind 3 also blanks the loaded keys, so that no password
  // can be found there either.
  module.Password = c.kind == 1 ? QStringLiteral("wrong123") : QString();
  if (c.kind == 3) SetQovKeys(TQovKeys{});
  EXPECT_FALSE(module.ConnectDataBase());
  EXPECT_FALSE(module.Connected());
  // Exactly one message is allowed: none would hide the failure and two would show the user two
  // boxes. It is an ASSERT because the next lines index the first message.
  ASSERT_EQ(reports.messages.size(), 1);
  EXPECT_TRUE(reports.messages[0].startsWith(c.expectedPrefix)) << reports.messages[0].toStdString();
  if (c.kind == 0) {
    EXPECT_EQ(reports.messages[0], QStringLiteral("未找到数据文件") + path + QStringLiteral("！"));
  }
  // SQLite cannot tell a wrong key from foreign bytes, as both yield a first page it cannot read.
  // The two kinds therefore share one engine text behind the prefix.
  if (c.kind == 1 || c.kind == 2) {
    EXPECT_TRUE(reports.messages[0].contains(QStringLiteral("file is encrypted or is not a database")));
  }

  // Nothing later crashes: statements throw the engine's error, the cache answers "nothing".
  EXPECT_THROW(module.ExecuteSQL(QStringLiteral("delete from Question")), EDatabaseError);
  EXPECT_THROW(module.BeginTrans(), EDatabaseError);
  // The cache is now pointed at the module that failed to open. The pointer has to be cleared
  // again below, since module lives on this stack frame only.
  DataModuleMain = &module;
  TUserInfo user;
  EXPECT_FALSE(DataCache->DC_QueryUserInfo(QStringLiteral("u1"), user));
  user.Name = QStringLiteral("u1");
  EXPECT_FALSE(DataCache->DC_UpdateUserInfo(user));
  TUploadTasks tasks;
  EXPECT_FALSE(DataCache->DC_QueryUploadTask(tasks, 0));
  DataModuleMain = nullptr;
  // Puts back the keys that kind 3 blanked, because they outlive this test and later modules rely
  // on them.
  SetQovKeys(good.keys);
}

// The last argument names each case after its name field. GoogleTest accepts only letters, digits
// and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataModuleOpen,
    ::testing::Values(
        OpenCase{"missing", 0, QStringLiteral("未找到数据文件")},
        OpenCase{"wrongPassword", 1, QStringLiteral("数据文件RuvDB.abs无法打开！\r\r错误信息：")},
        OpenCase{"notADatabase", 2, QStringLiteral("数据文件RuvDB.abs无法打开！\r\r错误信息：")},
        OpenCase{"noKeyLoaded", 3, QStringLiteral("数据文件RuvDB.abs无法打开！\r\r错误信息：")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataModule, AFailedWriteInsideTheBracketLeavesNothingAndReleasesTheLock) {
  TestDb db;
  ASSERT_TRUE(db.connected);
  TDataModuleMain& m = *db.module;
  m.BeginTrans();
  m.ExecuteSQL(QStringLiteral("insert into Question(question_id,question_stem) values (:id,:s)"),
               {{QStringLiteral("id"), 1}, {QStringLiteral("s"), QStringLiteral("q1")}});
  // The failing statement comes after a good insert in the same bracket. It throws but does not
  // close the bracket, so the caller still has to roll back.
  EXPECT_THROW(
      m.ExecuteSQL(QStringLiteral("insert into NoSuchTable(x) values (:x)"), {{QStringLiteral("x"), 1}}),
      EDatabaseError);
  m.RollbackTrans();
  EXPECT_FALSE(m.InTransaction());
  // The insert of q1 had succeeded, so a count of 0 shows that the rollback took it out again.
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from Question")), 0);
  // The next bracket can start at once.
  m.BeginTrans();
  m.CommitTrans();

  // Through the cache: a refused insert keeps the old user row (delete and insert are one bracket).
  TUserInfo user;
  user.Name = QStringLiteral("teacher1");
  user.RealName = QStringLiteral("Old Name");
  ASSERT_TRUE(DataCache->DC_UpdateUserInfo(user));
  // The trigger is made only after the first save, which therefore passes. In SQLite raise(abort)
  // undoes the current statement but keeps the transaction and its earlier statements, so the
  // delete before the refused insert comes back only if the cache rolls back.
  m.ExecuteSQL(
      QStringLiteral("create trigger refuse before insert on UserInfo when new.user_real_name='bad' "
                     "begin select raise(abort,'refused'); end"));
  user.RealName = QStringLiteral("bad");
  EXPECT_FALSE(DataCache->DC_UpdateUserInfo(user));
  TUserInfo back;
  ASSERT_TRUE(DataCache->DC_QueryUserInfo(QStringLiteral("teacher1"), back));
  // Without the rollback the query would find no user at all, because the old row had been deleted
  // before the insert failed.
  EXPECT_EQ(back.RealName, QStringLiteral("Old Name"));
  EXPECT_FALSE(m.InTransaction());
}

TEST(DataModule, StatementsTakeOnlyBoundNamedParameters) {
  TestDb db;
  ASSERT_TRUE(db.connected);
  TDataModuleMain& m = *db.module;
  struct Bad {
    const char* sql;
    TSqlParams params;
  };
  // Each pair must be refused with an exception. The first two show that names in the statement
  // and names in the list have to match in both directions: a missing value is not taken as null
  // and a surplus one is not ignored.
  const Bad cases[] = {
      {"insert into Question(question_id) values (:id)", {}},                              // not given
      {"insert into Question(question_id) values (:id)", {{QStringLiteral("other"), 1}}},  // unknown
      {"insert into Question(question_id) values (?)", {}},                                // positional
      {"delete from Question; delete from UserInfo", {}},                                  // two statements
      {"select * from", {}},                                                               // syntax
  };
  for (const Bad& c : cases)
    EXPECT_THROW(m.ExecuteSQL(QString::fromLatin1(c.sql), c.params), EDatabaseError) << c.sql;
  // A value with quotes and a statement-like text is stored as it stands.
  const QString hostile = QStringLiteral("x'); drop table Question; --");
  // One name is given with its colon and one without; both forms must bind.
  m.ExecuteSQL(QStringLiteral("insert into Question(question_id,question_stem) values (:id,:s)"),
               {{QStringLiteral(":id"), 7}, {QStringLiteral("s"), hostile}});
  TQuery q;
  m.QuerySQL(q, QStringLiteral("select question_stem from Question where question_id=:id"),
             {{QStringLiteral("id"), 7}});
  ASSERT_FALSE(q.Eof());
  // The column was selected in lower case and is asked for in upper case, so field names are
  // matched without regard to case.
  EXPECT_EQ(q.FieldByName(QStringLiteral("QUESTION_STEM")).AsString(), hostile);
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_THROW(q.FieldByName(QStringLiteral("nope")), EDatabaseError);
}

TEST(DataModule, CreationEmptiesTheWorkFolderWithoutFollowingASymlink) {
  TestDb db;
  ASSERT_TRUE(db.connected);
  db.module->Disconnect();
  const QString root = QovTempRoot();
  ASSERT_FALSE(root.isEmpty());
  const QString work = root + QStringLiteral("/Qov");
  const QString outside = qovtest::EnvRoot() + QStringLiteral("/outside");
  QDir().mkpath(work + QStringLiteral("/sub/deeper"));
  QDir().mkpath(outside);
  WriteFile(work + QStringLiteral("/a.txt"), "a");
  WriteFile(work + QStringLiteral("/sub/deeper/b.txt"), "b");
  // A read-only file must not survive the emptying. On Linux the right to delete comes from the
  // folder, not from the file's own mode.
  QFile(work + QStringLiteral("/a.txt")).setPermissions(QFileDevice::ReadOwner);
  WriteFile(outside + QStringLiteral("/keep.txt"), "keep");
  // The link looks like a subfolder of the work folder. A clean-up that descended into it would
  // delete keep.txt outside.
  ASSERT_TRUE(QFile::link(outside, work + QStringLiteral("/link")));

  Reports reports;
  TDataModuleMain module(nullptr, false);
  module.AppDir = db.folder;
  module.DataModuleCreate(&module);
  EXPECT_TRUE(module.Connected());
  EXPECT_TRUE(reports.messages.isEmpty());
  EXPECT_TRUE(QFileInfo(work).isDir());
  // Hidden and System are part of the filter so that leftovers such as dot files or a dangling
  // link are counted too. The folder itself has to remain, only its content goes.
  EXPECT_TRUE(
      QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}

TEST(DataModule, LikeWordsMatchLiterally) {
  // A backslash goes before %, _ and the backslash itself, then a % is put on both ends. So 50%
  // becomes %50\%%, where only the outer signs are wildcards. Empty words give %%, which matches
  // any text.
  const struct {
    const char* words;
    const char* pattern;
  } cases[] = {
      {"50%", "%50\\%%"}, {"a_b", "%a\\_b%"}, {"c:\\d", "%c:\\\\d%"}, {"", "%%"}, {"教材", "%教材%"}};
  for (const auto& c : cases)
    EXPECT_EQ(LikeContains(QString::fromUtf8(c.words)), QString::fromUtf8(c.pattern));
}
