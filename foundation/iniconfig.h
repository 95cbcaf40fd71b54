#pragma once
// TIniOptions: the settings of "Qov_Ruv.ini" beside the program, and the per-user fields that the
// per-user settings exchange fills. One instance, IniOptions, owned by the program block: created
// at start, freed (and so saved) and created again at every logout.
#include <QString>
#include <QStringList>

class TIniFile;

inline constexpr const char* kQovRuvIniName = "Qov_Ruv.ini";

class TIniOptions {
 public:
  // Loads appDir + "Qov_Ruv.ini", creating it with every default when it is missing. appDir ends
  // with "/"; empty means AppPath, or the program folder when AppPath is not set yet.
  explicit TIniOptions(const QString& appDir = QString());
  ~TIniOptions();  // saves
  TIniOptions(const TIniOptions&) = delete;
  TIniOptions& operator=(const TIniOptions&) = delete;

  void IniDefaultValue();
  void LoadSettings(const TIniFile* ini);
  void SaveSettings(TIniFile* ini);
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName);
  void SaveConfig();

  QString AppDir() const { return appDir_; }

  QString iBaseUrl;
  QString iUserBaseUrl;
  QString iDownFileUrl;
  QString sApiServerUrl_Ruv;
  QString sSkinName;
  QString iSvrIP;
  int iSvrPort = 0;
  QString iPrevLoginTime;
  QString iThisLoginTime;
  QStringList iTaskParam;
  int iContentViewStyle = 0;
  QString iLastUpdateTime;
  QString iAppTitle;
  QString iUpgradeApp;
  QString iSupportURL;
  QString iHelpFile;

 private:
  QString appDir_;
};

// The program's configuration object (may be null between a logout's free and re-create).
extern TIniOptions* IniOptions;
