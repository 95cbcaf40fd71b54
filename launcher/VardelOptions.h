#pragma once
// The launcher's settings "QovTirvUpdate.ini" beside the program, and the platform configuration
// it reads at load. The main program has its own TIniOptions; these live in namespace vardel.
#include <QString>

namespace vardel {

inline const QString kIniFileName = QStringLiteral("QovTirvUpdate.ini");

class TIniOptions {
 public:
  // Loads folder + "QovTirvUpdate.ini" (folder ends with "/"); a missing file is created empty,
  // so every value takes its default. Nothing is written back until SaveConfig.
  explicit TIniOptions(const QString& folder);

  // Writes every key back to the same file; Booleans as 1 and 0.
  bool SaveConfig();

  QString FileName() const { return fileName_; }

  QString i_MyMutex;
  QString iUserBaseUrl;
  QString iDownFileUrl;
  QString i_StartMainApp = QStringLiteral("MainApp");
  QString i_AppCode;
  QString I_AppPwd;  // enciphered, as the file holds it
  QString I_AppTitle = QStringLiteral("Quelmar");
  int I_LogPastDueDays = 15;
  bool iGetFastest_Api = false;
  int iTimeout_Api = 2000;
  int iMaxTryCount_Api = 2;
  bool iGetFastest_File = false;
  int iTimeout_File = 1000;
  int iMaxTryCount_File = 2;

 private:
  QString fileName_;
};

// Read once at load from program folder + ".INI" (the name the launcher forms before it knows
// StartMainApp); nothing reads it afterwards.
struct TPlatformConfigInfo {
  QString ServiceHostURL;
  QString PlatformDefaultUser;  // at most 40 characters
  int PlatformAppIndex = 0;
  QString PlatformDownLoadDirs;
};

TPlatformConfigInfo ReadPlatformConfig(const QString& programFolder);

}  // namespace vardel
