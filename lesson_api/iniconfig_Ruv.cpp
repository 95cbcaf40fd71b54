#include "iniconfig_Ruv.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "CommonIntf.h"
#include "QovKeys.h"
#include "QuorinCryptUit.h"
#include "TIniFile.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "iniconfig.h"
#include "uVars.h"

namespace {

const QString kCreateTask = QStringLiteral("CreateTask");
const QString kTask = QStringLiteral("Task");
const QString kUser = QStringLiteral("User");
const QString kLineBreak = QStringLiteral("\r\n");

QString UserIniPath(const TIniOptions& options) {
  return options.AppDir() + QLatin1String(kUserIniName);
}

// The user whose settings this sign-in could not download (0: none). Their upload would replace
// the settings the server still holds with the defaults, so it is held back until a download
// succeeds.
qint64& NotDownloadedUser() {
  static qint64 user = 0;
  return user;
}

QStringList Lines(const QString& text) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  return text.split(breaks);
}

}  // namespace

void GetRuvUserConfig(TIniOptions& options, qint64 UserID) {
  const QString path = UserIniPath(options);
  // The file on disk is the last upload, possibly another account's: it never outlives a new
  // sign-in, or the next upload would send that account's settings under this one.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  QFile::remove(path);
  options.iTaskParam.clear();
  options.iContentViewStyle = 0;
  options.iPrevLoginTime.clear();

  QString error;
  bool ok = false;
  const QString text = RuvApi.GetRuvUserConfig(UserID, error, &ok);
  NotDownloadedUser() = ok ? 0 : UserID;
  if (text.trimmed().isEmpty()) return;

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  for (const QString& line : Lines(text)) file.write((line + QLatin1Char('\n')).toUtf8());
  if (!file.commit()) return;

  const TIniFile ini(path);
  const QString plain =
      DecryptStr(ini.ReadString(kCreateTask, QStringLiteral("TaskParam"), QString()), QovKeys().AccountKey);
  options.iTaskParam = plain.isEmpty() ? QStringList() : plain.split(kLineBreak);
  options.iContentViewStyle = ini.ReadInteger(kTask, QStringLiteral("ContentViewStyle"), 0);
  options.iPrevLoginTime = ini.ReadString(kUser, QStringLiteral("PrevLoginTime"), QString());
}

bool UpdateRuvUserConfig(TIniOptions& options, qint64 /*UserID*/) {
  const QString path = UserIniPath(options);
  {
    TIniFile ini(path);
    ini.WriteString(kCreateTask, QStringLiteral("TaskParam"),
                    EncryptStr(options.iTaskParam.join(kLineBreak), QovKeys().AccountKey));
    ini.WriteInteger(kTask, QStringLiteral("ContentViewStyle"), options.iContentViewStyle);
    ini.WriteString(kUser, QStringLiteral("PrevLoginTime"), options.iThisLoginTime);
  }
  QFile file(path);
  QString text;
  if (file.open(QIODevice::ReadOnly)) text = Lines(QString::fromUtf8(file.readAll())).join(kLineBreak);

  if (NotDownloadedUser() != 0 && NotDownloadedUser() == CurUserInfo.ID) {
    WriteLog(QStringLiteral("UpdateRuvUserConfig"),
             QStringLiteral("本次登录未能取得服务器上的个人设置，未上传，以免覆盖。"));
    return false;
  }
  rUserConfigParam param;
  param.UserID = CurUserInfo.ID;
  param.Config = text;
  QString error;
  if (RuvApi.UpdateRuvUserConfig(param, error)) return true;
  RuvErrorBox(kUpdateUserConfigFailed + kRuvErrorSeparator + error);
  return false;
}
