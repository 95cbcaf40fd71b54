// "User.ini" in step with the server's settings text of the signed-in user.
#include <QFile>

#include "BaseDataFixture.h"
#include "TIniFile.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"

namespace {

using lessonbase_test::BaseDataTest;

class UserConfigTest : public BaseDataTest {
 protected:
  QString UserIni() const { return db->folder + QLatin1String(kUserIniName); }
  QByteArray ReadUserIni() const {
    QFile f(UserIni());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void WriteUserIni(const QByteArray& text) const {
    QFile f(UserIni());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
};

TEST_F(UserConfigTest, SettingsTravelThroughTheServer) {
  WriteUserIni("[Other]\nKeep=yes\n");
  {
    TIniOptions options(db->folder);
    options.iTaskParam = QStringList{QStringLiteral("1|数学|7|3101|0|模板"), "2|b|c|d|e|f"};
    options.iContentViewStyle = 2;
    options.iThisLoginTime = "2026-12-15 09:00:00";
    ASSERT_TRUE(UpdateRuvUserConfig(options, 424242)) << boxes.join('\n').toStdString();
  }
  const QString cipher = TIniFile(UserIni()).ReadString("CreateTask", "TaskParam", "");
  EXPECT_FALSE(cipher.isEmpty());
  EXPECT_EQ(cipher, cipher.toUpper());
  EXPECT_FALSE(cipher.contains(QStringLiteral("数学")));

  QFile::remove(UserIni());
  TIniOptions fresh(db->folder);
  GetRuvUserConfig(fresh, CurUserInfo.ID);
  EXPECT_EQ(fresh.iTaskParam, (QStringList{QStringLiteral("1|数学|7|3101|0|模板"), "2|b|c|d|e|f"}));
  EXPECT_EQ(fresh.iContentViewStyle, 2);
  EXPECT_EQ(fresh.iPrevLoginTime, "2026-12-15 09:00:00");
  // A key of another version came back with the file.
  EXPECT_EQ(TIniFile(UserIni()).ReadString("Other", "Keep", ""), "yes");
  EXPECT_TRUE(boxes.isEmpty());

  // An empty list goes as the cipher of an empty text and comes back empty.
  fresh.iTaskParam.clear();
  ASSERT_TRUE(UpdateRuvUserConfig(fresh, 0));
  TIniOptions again(db->folder);
  again.iTaskParam = QStringList{"stale"};
  GetRuvUserConfig(again, CurUserInfo.ID);
  EXPECT_TRUE(again.iTaskParam.isEmpty());
}

// The file on disk is the last account's: a sign-in whose server holds nothing (or answers badly)
// starts from the defaults, and the next upload carries none of the earlier account's settings.
TEST_F(UserConfigTest, AnAccountWithoutSettingsNeverInheritsTheLastOnes) {
  {
    TIniOptions first(db->folder);
    first.iTaskParam = QStringList{QStringLiteral("1|teacher01|7|3101|0|模板")};
    first.iContentViewStyle = 3;
    first.iThisLoginTime = "2026-12-15 08:00:00";
    ASSERT_TRUE(UpdateRuvUserConfig(first, CurUserInfo.ID));
  }
  struct Case {
    const char* account;
    const char* fault;
  };
  for (const Case& c : {Case{"teacher02", ""}, Case{"teacher02", "envelope"}, Case{"teacher02", "badtag"}}) {
    SCOPED_TRACE(std::string(c.account) + " " + c.fault);
    SignIn(c.account);
    standin().SetFault("/RuvAPI/RuvUser/GetRuvUserConfig", c.fault);
    TIniOptions options(db->folder);
    options.iTaskParam = QStringList{"stale"};
    options.iContentViewStyle = 1;
    options.iPrevLoginTime = "before";
    GetRuvUserConfig(options, CurUserInfo.ID);
    EXPECT_FALSE(QFile::exists(UserIni()));
    EXPECT_TRUE(options.iTaskParam.isEmpty());
    EXPECT_EQ(options.iContentViewStyle, 0);
    EXPECT_EQ(options.iPrevLoginTime, "");
    EXPECT_TRUE(boxes.isEmpty());
    standin().SetFault("/RuvAPI/RuvUser/GetRuvUserConfig", "");
    // Put the earlier account's file back for the next case, as a logout would have left it.
    WriteUserIni(QByteArray("[Task]\nContentViewStyle=3\n[Marker]\nOf=teacher01\n"));
  }
  // teacher02's upload holds its own values only.
  TIniOptions own(db->folder);
  GetRuvUserConfig(own, CurUserInfo.ID);
  own.iContentViewStyle = 2;
  ASSERT_TRUE(UpdateRuvUserConfig(own, CurUserInfo.ID));
  const QString sent = Sent("/RuvAPI/RuvUser/UpdateRuvUserConfig");
  EXPECT_FALSE(sent.contains(QStringLiteral("Marker"))) << sent.toStdString();
  EXPECT_TRUE(sent.contains(QStringLiteral("ContentViewStyle=2"))) << sent.toStdString();
  // teacher01 still finds their own settings.
  SignIn("teacher01");
  TIniOptions back(db->folder);
  GetRuvUserConfig(back, CurUserInfo.ID);
  EXPECT_EQ(back.iContentViewStyle, 3);
  EXPECT_EQ(back.iTaskParam, QStringList{QStringLiteral("1|teacher01|7|3101|0|模板")});
}

// A download that failed leaves the defaults in memory; uploading them would wipe the settings the
// server still holds, so nothing goes up until a download succeeds again.
TEST_F(UserConfigTest, AFailedDownloadHoldsBackTheUpload) {
  {
    TIniOptions first(db->folder);
    first.iContentViewStyle = 5;
    ASSERT_TRUE(UpdateRuvUserConfig(first, CurUserInfo.ID));
  }
  standin().SetFault("/RuvAPI/RuvUser/GetRuvUserConfig", "envelope");
  TIniOptions options(db->folder);
  GetRuvUserConfig(options, CurUserInfo.ID);
  EXPECT_EQ(options.iContentViewStyle, 0);
  standin().SetFault("/RuvAPI/RuvUser/GetRuvUserConfig", "");
  EXPECT_FALSE(UpdateRuvUserConfig(options, CurUserInfo.ID));
  EXPECT_TRUE(boxes.isEmpty());
  // The server kept its copy; after a good download uploads go up again.
  TIniOptions again(db->folder);
  GetRuvUserConfig(again, CurUserInfo.ID);
  EXPECT_EQ(again.iContentViewStyle, 5);
  again.iContentViewStyle = 6;
  EXPECT_TRUE(UpdateRuvUserConfig(again, CurUserInfo.ID));
  TIniOptions last(db->folder);
  GetRuvUserConfig(last, CurUserInfo.ID);
  EXPECT_EQ(last.iContentViewStyle, 6);
}

TEST_F(UserConfigTest, AFailedUploadSaysSoAndKeepsTheLocalValues) {
  standin().SetFault("/RuvAPI/RuvUser/UpdateRuvUserConfig", "envelope");
  TIniOptions options(db->folder);
  options.iContentViewStyle = 4;
  EXPECT_FALSE(UpdateRuvUserConfig(options, CurUserInfo.ID));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], QStringLiteral("保存用户个人设置信息失败！\r\r错误信息：测试故障：服务器处理失败。"));
  EXPECT_EQ(TIniFile(UserIni()).ReadInteger("Task", "ContentViewStyle", 0), 4);
}

}  // namespace
