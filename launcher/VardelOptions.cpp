/*
 * Moves the launcher's settings between an INI file and the fields of TIniOptions, and separately
 * reads a per-user platform entry from a second INI file. The constructor loads the fields once;
 * later changes stay in memory until SaveConfig writes them back to the same path.
 * ReadPlatformConfig shares no state with the class and only reads.
 */
#include "VardelOptions.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "TIniFile.h"

namespace vardel {

TIniOptions::TIniOptions(const QString& folder) : fileName_(folder + kIniFileName) {
  // A missing file is created empty; a failed creation is not reported, and loading goes on.
  if (!QFileInfo::exists(fileName_)) {
    QFile f(fileName_);
    if (f.open(QIODevice::WriteOnly)) f.close();
  }
  const TIniFile ini(fileName_);
  // Each field's current value is passed as the default, so a key absent from the file leaves its
  // initial value in place.
  i_MyMutex = ini.ReadString("Base", "MyMutex", i_MyMutex);
  iUserBaseUrl = ini.ReadString("Base", "UserBaseUrl", iUserBaseUrl);
  iDownFileUrl = ini.ReadString("Base", "DownFileUrl", iDownFileUrl);
  i_StartMainApp = ini.ReadString("Base", "StartMainApp", i_StartMainApp);
  i_AppCode = ini.ReadString("Base", "APPCode", i_AppCode);
  I_AppPwd = ini.ReadString("Base", "APPPwd", I_AppPwd);
  I_AppTitle = ini.ReadString("Base", "AppTitle", I_AppTitle);
  I_LogPastDueDays = ini.ReadInteger("TimeInterval", "LogPastDueDays", I_LogPastDueDays);
  iGetFastest_Api = ini.ReadBool("Kelvo", "GetFastest_Api", iGetFastest_Api);
  iTimeout_Api = ini.ReadInteger("Kelvo", "Timeout_Api", iTimeout_Api);
  iMaxTryCount_Api = ini.ReadInteger("Kelvo", "MaxTryCount_Api", iMaxTryCount_Api);
  iGetFastest_File = ini.ReadBool("Kelvo", "GetFastest_File", iGetFastest_File);
  iTimeout_File = ini.ReadInteger("Kelvo", "Timeout_File", iTimeout_File);
  iMaxTryCount_File = ini.ReadInteger("Kelvo", "MaxTryCount_File", iMaxTryCount_File);
}

// Section and key names must match the constructor's exactly, or a saved value won't be found at
// the next load. The result comes from EndUpdate alone.
bool TIniOptions::SaveConfig() {
  TIniFile ini(fileName_);
  ini.BeginUpdate();
  ini.WriteString("Base", "MyMutex", i_MyMutex);
  ini.WriteString("Base", "UserBaseUrl", iUserBaseUrl);
  ini.WriteString("Base", "DownFileUrl", iDownFileUrl);
  ini.WriteString("Base", "StartMainApp", i_StartMainApp);
  ini.WriteString("Base", "APPCode", i_AppCode);
  ini.WriteString("Base", "APPPwd", I_AppPwd);
  ini.WriteString("Base", "AppTitle", I_AppTitle);
  ini.WriteInteger("TimeInterval", "LogPastDueDays", I_LogPastDueDays);
  ini.WriteBool("Kelvo", "GetFastest_Api", iGetFastest_Api);
  ini.WriteInteger("Kelvo", "Timeout_Api", iTimeout_Api);
  ini.WriteInteger("Kelvo", "MaxTryCount_Api", iMaxTryCount_Api);
  ini.WriteBool("Kelvo", "GetFastest_File", iGetFastest_File);
  ini.WriteInteger("Kelvo", "Timeout_File", iTimeout_File);
  ini.WriteInteger("Kelvo", "MaxTryCount_File", iMaxTryCount_File);
  return ini.EndUpdate();
}

TPlatformConfigInfo ReadPlatformConfig(const QString& programFolder) {
  TPlatformConfigInfo info;
  // The folder must end with "/": "/opt/app/" gives "/opt/app/.INI", while "/opt/app" would give
  // "/opt/app.INI".
  const QString path = programFolder + QStringLiteral(".INI");
  if (!QFileInfo(path).isFile()) return info;
  // The login name stands for the Windows user name.
  QString user = QString::fromLocal8Bit(qgetenv("USER")).trimmed();
  if (user.isEmpty()) {
    // getlogin may return null, for instance without a controlling terminal.
    const char* login = ::getlogin();
    user = login ? QString::fromLocal8Bit(login).trimmed() : QString();
  }
  // Looked up like any other key, so the file can hold an entry for unnamed users.
  if (user.isEmpty()) user = QStringLiteral("@NotFound");
  const TIniFile ini(path);
  info.PlatformAppIndex = ini.ReadInteger("EDUSERVICE", "MAININDEX", 0);
  // Trimmed before the cut, so outer blanks don't use up the 40 characters.
  info.PlatformDefaultUser = ini.ReadString("APPUSERS", user, QString()).trimmed().left(40);
  info.PlatformDownLoadDirs = ini.ReadString("APPDOWNCONFIG", user, QString()).trimmed();
  return info;
}

}  // namespace vardel
