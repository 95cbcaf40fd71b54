// The Teaching program itself signs on against the real stand-in, from a private program folder
// under the stand-in's keys, with every message box written to a file: the lesson-preparation
// side's error boxes reach the screen.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "QovJson.h"
#include "ShellTestSupport.h"
#include "StandinFixture.h"

namespace {

using shelltest::CopyProgramFolder;

class ProgramSignInTest : public qovtest::StandinTest {
 protected:
  // A program folder whose key file and local database are the stand-in's.
  QString Folder() {
    const QString dir = CopyProgramFolder(true);
    QFile::remove(dir + QStringLiteral("Qov_Keys.ini"));
    QFile::remove(dir + QStringLiteral("RuvDB.abs"));
    EXPECT_TRUE(QFile::copy(standin().KeyFile(), dir + QStringLiteral("Qov_Keys.ini")));
    QFile::setPermissions(dir + QStringLiteral("Qov_Keys.ini"), QFile::ReadOwner | QFile::WriteOwner);
    QProcess tool;
    tool.start(
        QStringLiteral(QOV_SHELL_RUVDBMAKE),
        {QStringLiteral("--keys"), dir + QStringLiteral("Qov_Keys.ini"), QStringLiteral("--schema"),
         QStringLiteral(QOV_SHELL_RUVDB_SCHEMA), QStringLiteral("--out"), dir + QStringLiteral("RuvDB.abs")});
    EXPECT_TRUE(tool.waitForFinished(60000) && tool.exitCode() == 0);
    return dir;
  }

  // A start-up parameter that signs the account on through the stand-in's portal.
  std::string SsoParam(const char* account) {
    httplib::Client control("127.0.0.1", standin().HttpPort());
    const auto r =
        control.Post("/__standin/startup", std::string(R"({"sso":")") + account + "\"}", "application/json");
    EXPECT_TRUE(r && r->status == 200);
    qjson::Json reply;
    if (!r || !qjson::ParseObject(QByteArray::fromStdString(r->body), reply)) return {};
    return qjson::Text(reply, "StartupParam").toStdString();
  }

  // What the stand-in, as the portal, kept of the last result post.
  qjson::Json SsoResult() {
    httplib::Client control("127.0.0.1", standin().HttpPort());
    const auto r = control.Get("/__standin/ssoresult");
    qjson::Json reply = qjson::Json::object();
    if (r) qjson::ParseObject(QByteArray::fromStdString(r->body), reply);
    return reply;
  }
  qint64 SsoResultPosts() { return qjson::Int(SsoResult(), "Posts"); }
};

// Runs Teaching until the single sign-on has been reported back (the user is in), then ends it;
// the boxes it showed, one "caption TAB text" a line.
QStringList SignOnAndCollectBoxes(const QString& folder, const QString& param,
                                  const std::function<qint64()>& posts) {
  const QString log = folder + QStringLiteral("boxes.log");
  const qint64 before = posts();
  QProcess p;
  p.setProcessEnvironment(shelltest::UnattendedEnvironment(log));
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(folder + QStringLiteral("Teaching"), {param});
  bool in = false;
  // The program runs on until it is closed; its report to the portal says the sign-in is done.
  for (int i = 0; i < 600 && !in && p.state() != QProcess::NotRunning; ++i) {
    p.waitForFinished(100);
    in = posts() > before;
  }
  EXPECT_TRUE(in) << "the program did not sign on";
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
  }
  return shelltest::ReadBoxLog(log);
}

TEST_F(ProgramSignInTest, TheLessonPreparationErrorBoxesAppear) {
  const QString folder = Folder();
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Template/GetSystemParamList"), "envelope"));
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/TirvCatalog/GetPressList"), "envelope"));
  const QString param = QString::fromStdString(SsoParam("teacher01"));
  ASSERT_FALSE(param.isEmpty());
  const QStringList boxes = SignOnAndCollectBoxes(folder, param, [this] { return SsoResultPosts(); });
  const QString reason = QStringLiteral("测试故障：服务器处理失败。");
  // The program reported the sign-on back as a form with the token of its parameter.
  const qjson::Json result = SsoResult();
  EXPECT_EQ(qjson::Int(result, "Posts"), 1);
  EXPECT_TRUE(qjson::Text(result, "Body").startsWith(QStringLiteral("QuorinResult=")));
  EXPECT_EQ(qjson::Text(result, "ContentType"), QStringLiteral("application/x-www-form-urlencoded"));
  EXPECT_EQ(boxes, (QStringList{QStringLiteral("提示\t获取系统参数列表失败！\\r\\r错误信息：") + reason,
                                QStringLiteral("提示\t获取出版社列表失败！\\r\\r错误信息：") + reason}));
}

}  // namespace
