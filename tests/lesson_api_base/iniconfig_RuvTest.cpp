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

// An empty settings text or a failed reply never wipes the local file, and leaves the fields.
TEST_F(UserConfigTest, NothingFromTheServerKeepsFileAndFields) {
  struct Case {
    const char* account;
    const char* fault;
  };
  for (const Case& c : {Case{"teacher02", ""}, Case{"teacher01", "envelope"}, Case{"teacher01", "badtag"}}) {
    SCOPED_TRACE(std::string(c.account) + " " + c.fault);
    SignIn(c.account);
    standin().SetFault("/RuvAPI/RuvUser/GetRuvUserConfig", c.fault);
    WriteUserIni("[Task]\nContentViewStyle=3\n");
    TIniOptions options(db->folder);
    options.iContentViewStyle = 1;
    options.iPrevLoginTime = "before";
    GetRuvUserConfig(options, CurUserInfo.ID);
    EXPECT_EQ(ReadUserIni(), "[Task]\nContentViewStyle=3\n");
    EXPECT_EQ(options.iContentViewStyle, 1);
    EXPECT_EQ(options.iPrevLoginTime, "before");
    EXPECT_TRUE(boxes.isEmpty());
  }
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
