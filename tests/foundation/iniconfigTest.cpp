/*
 * Checks how TIniOptions keeps its settings in Qov_Ruv.ini: creating the object reads the file and
 * fills gaps with defaults, destroying it saves. Tests therefore put the object in an inner block
 * when they need the saved file afterwards. The fixture gives each test an empty folder, so no
 * values carry over.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TIniFile.h"
#include "TestEnv.h"
#include "iniconfig.h"

namespace {

class IniOptionsFile : public ::testing::Test {
 protected:
  // Removes what an earlier test or run left behind; an old file would hide the first-start
  // behaviour.
  void SetUp() override {
    dir_ = qovtest::EnvRoot() + QStringLiteral("/opts/");
    QDir(dir_).removeRecursively();
    QDir().mkpath(dir_);
  }
  // dir_ ends in a slash, so the name can be appended directly. It must be the name TIniOptions
  // looks for in its folder.
  QString File() const { return dir_ + QStringLiteral("Qov_Ruv.ini"); }
  void WriteRaw(const QByteArray& bytes) {
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QString dir_;
};

TEST_F(IniOptionsFile, FirstStartWritesEveryDefault) {
  {
    TIniOptions opts(dir_);
    EXPECT_EQ(opts.iSvrPort, 9600);
    EXPECT_EQ(opts.iAppTitle, QStringLiteral("在线Orvanta"));
    // Checked while the object is alive, so the file comes from the constructor and not from the
    // save at the end.
    ASSERT_TRUE(QFile::exists(File()));
  }
  const TIniFile ini(File());
  // The ten rows of the table plus SvrIP and SupportURL, whose values aren't compared. A new key
  // in either section changes this number.
  EXPECT_EQ(ini.ReadSection("Base").size() + ini.ReadSection("Skin").size(), 12);
  const struct {
    const char* section;
    const char* key;
    QString value;
  } cases[] = {
      {"Base", "BaseUrl", QStringLiteral("/TirvAPI/")},
      {"Base", "UserBaseUrl", QStringLiteral("/UserPortal/")},
      {"Base", "DownFileUrl", QStringLiteral("/")},
      {"Base", "ApiServerUrl_Ruv", QStringLiteral("/RuvAPI/")},
      {"Base", "SvrPort", QStringLiteral("9600")},
      {"Base", "LastUpdateTime", QString()},
      {"Base", "UpgradeApp", QStringLiteral("ForTeaching")},
      {"Base", "AppTitle", QStringLiteral("在线Orvanta")},
      {"Base", "HelpFile", QStringLiteral("系统帮助.chm")},
      {"Skin", "SkinName", QStringLiteral("默认皮肤")},
  };
  for (const auto& c : cases) {
    // Needed beside the value check, because LastUpdateTime is stored empty: the key must be there
    // even when it has nothing to say.
    EXPECT_TRUE(ini.ValueExists(c.section, c.key)) << c.key;
    EXPECT_EQ(ini.ReadString(c.section, c.key, QStringLiteral("<missing>")), c.value) << c.key;
  }
  EXPECT_TRUE(ini.ValueExists("Base", "SvrIP"));
  EXPECT_TRUE(ini.ValueExists("Base", "SupportURL"));
}

// One bad entry costs only its own setting. The port isn't a number and falls back to 9600, while
// AppTitle right after it is kept. [Skin has no closing bracket and opens no section, so the
// SkinName below it isn't found under Skin.
TEST_F(IniOptionsFile, DamagedFileGivesDefaultsKeyByKey) {
  WriteRaw("[Base]\nSvrPort=not-a-port\nAppTitle=Mine\n\x01\x02garbage\n[Skin\nSkinName=x\n");
  TIniOptions opts(dir_);
  EXPECT_EQ(opts.iSvrPort, 9600);
  EXPECT_EQ(opts.iAppTitle, QStringLiteral("Mine"));
  EXPECT_EQ(opts.iBaseUrl, QStringLiteral("/TirvAPI/"));
  EXPECT_EQ(opts.sSkinName, QStringLiteral("默认皮肤"));
}

TEST_F(IniOptionsFile, HostileFixtureLoadsWithoutHarm) {
  QFile fixture(qovtest::DataDir() + QStringLiteral("/foundation/Qov_Ruv-damaged.ini"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  // Works on a copy in the scratch folder, because the object saves to its file when destroyed and
  // would change the fixture.
  WriteRaw(fixture.readAll());
  TIniOptions opts(dir_);
  EXPECT_EQ(opts.iAppTitle, QStringLiteral("在线Orvanta"));
  EXPECT_EQ(opts.iSvrPort, 9600);  // "96OO" is no number
  EXPECT_EQ(opts.iHelpFile, QStringLiteral("help.chm"));
  EXPECT_EQ(opts.sSkinName, QStringLiteral("默认皮肤"));
}

// The inner block ends before the second object is made, and it's this end that writes the four
// changed values. A single object would only show that its own members keep what they were given.
TEST_F(IniOptionsFile, FreeingSavesAndANewObjectReadsItBack) {
  {
    TIniOptions opts(dir_);
    opts.iSvrIP = QStringLiteral("10.1.2.3");
    opts.iSvrPort = 9700;
    opts.sSkinName = QStringLiteral("Blue");
    opts.iLastUpdateTime = QStringLiteral("2024-01-01 10:00:00");
  }
  TIniOptions again(dir_);
  EXPECT_EQ(again.iSvrIP, QStringLiteral("10.1.2.3"));
  EXPECT_EQ(again.iSvrPort, 9700);
  EXPECT_EQ(again.sSkinName, QStringLiteral("Blue"));
  EXPECT_EQ(again.iLastUpdateTime, QStringLiteral("2024-01-01 10:00:00"));
  // Nothing above assigned these two, so they show the state of a newly loaded object.
  EXPECT_TRUE(again.iTaskParam.isEmpty());
  EXPECT_EQ(again.iContentViewStyle, 0);
}

}  // namespace
