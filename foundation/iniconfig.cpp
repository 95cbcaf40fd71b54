#include "iniconfig.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "CommonIntf.h"
#include "TIniFile.h"

TIniOptions* IniOptions = nullptr;

namespace {

const QString kBase = QStringLiteral("Base");
const QString kSkin = QStringLiteral("Skin");

// The defaults of a fresh installation. The file-server host and the support address are deployment
// settings: the start-up parameter replaces the host at every start, and an empty support address
// leaves the help menu's support entry without effect.
const QString kDefaultBaseUrl = QStringLiteral("/TirvAPI/");
const QString kDefaultUserBaseUrl = QStringLiteral("/UserPortal/");
const QString kDefaultDownFileUrl = QStringLiteral("/");
const QString kDefaultApiServerUrlRuv = QStringLiteral("/RuvAPI/");
const QString kDefaultSvrIP = QStringLiteral("127.0.0.1");
constexpr int kDefaultSvrPort = 9600;
const QString kDefaultUpgradeApp = QStringLiteral("ForTeaching");
const QString kDefaultAppTitle = QStringLiteral("在线Orvanta");
const QString kDefaultSupportURL;
const QString kDefaultHelpFile = QStringLiteral("系统帮助.chm");
const QString kDefaultSkinName = QStringLiteral("默认皮肤");

}  // namespace

TIniOptions::TIniOptions(const QString& appDir) : appDir_(appDir) {
  if (appDir_.isEmpty()) appDir_ = AppPath;
  if (appDir_.isEmpty() && QCoreApplication::instance())
    appDir_ = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  IniDefaultValue();
  LoadFromFile(appDir_ + QLatin1String(kQovRuvIniName));
}

TIniOptions::~TIniOptions() {
  SaveToFile(appDir_ + QLatin1String(kQovRuvIniName));
}

void TIniOptions::IniDefaultValue() {
  iBaseUrl = kDefaultBaseUrl;
  iUserBaseUrl = kDefaultUserBaseUrl;
  iDownFileUrl = kDefaultDownFileUrl;
  sApiServerUrl_Ruv = kDefaultApiServerUrlRuv;
  iSvrIP = kDefaultSvrIP;
  iSvrPort = kDefaultSvrPort;
  iLastUpdateTime.clear();
  iUpgradeApp = kDefaultUpgradeApp;
  iAppTitle = kDefaultAppTitle;
  iSupportURL = kDefaultSupportURL;
  iHelpFile = kDefaultHelpFile;
  sSkinName = kDefaultSkinName;
}

void TIniOptions::LoadSettings(const TIniFile* ini) {
  if (!ini) return;
  iBaseUrl = ini->ReadString(kBase, QStringLiteral("BaseUrl"), kDefaultBaseUrl);
  iUserBaseUrl = ini->ReadString(kBase, QStringLiteral("UserBaseUrl"), kDefaultUserBaseUrl);
  iDownFileUrl = ini->ReadString(kBase, QStringLiteral("DownFileUrl"), kDefaultDownFileUrl);
  sApiServerUrl_Ruv = ini->ReadString(kBase, QStringLiteral("ApiServerUrl_Ruv"), kDefaultApiServerUrlRuv);
  iSvrIP = ini->ReadString(kBase, QStringLiteral("SvrIP"), kDefaultSvrIP);
  iSvrPort = ini->ReadInteger(kBase, QStringLiteral("SvrPort"), kDefaultSvrPort);
  iLastUpdateTime = ini->ReadString(kBase, QStringLiteral("LastUpdateTime"), QString());
  iUpgradeApp = ini->ReadString(kBase, QStringLiteral("UpgradeApp"), kDefaultUpgradeApp);
  iAppTitle = ini->ReadString(kBase, QStringLiteral("AppTitle"), kDefaultAppTitle);
  iSupportURL = ini->ReadString(kBase, QStringLiteral("SupportURL"), kDefaultSupportURL);
  iHelpFile = ini->ReadString(kBase, QStringLiteral("HelpFile"), kDefaultHelpFile);
  sSkinName = ini->ReadString(kSkin, QStringLiteral("SkinName"), kDefaultSkinName);
}

void TIniOptions::SaveSettings(TIniFile* ini) {
  if (!ini) return;
  ini->BeginUpdate();
  ini->WriteString(kBase, QStringLiteral("BaseUrl"), iBaseUrl);
  ini->WriteString(kBase, QStringLiteral("UserBaseUrl"), iUserBaseUrl);
  ini->WriteString(kBase, QStringLiteral("DownFileUrl"), iDownFileUrl);
  ini->WriteString(kBase, QStringLiteral("ApiServerUrl_Ruv"), sApiServerUrl_Ruv);
  ini->WriteString(kBase, QStringLiteral("SvrIP"), iSvrIP);
  ini->WriteInteger(kBase, QStringLiteral("SvrPort"), iSvrPort);
  ini->WriteString(kBase, QStringLiteral("LastUpdateTime"), iLastUpdateTime);
  ini->WriteString(kBase, QStringLiteral("UpgradeApp"), iUpgradeApp);
  ini->WriteString(kBase, QStringLiteral("AppTitle"), iAppTitle);
  ini->WriteString(kBase, QStringLiteral("SupportURL"), iSupportURL);
  ini->WriteString(kBase, QStringLiteral("HelpFile"), iHelpFile);
  ini->WriteString(kSkin, QStringLiteral("SkinName"), sSkinName);
  ini->EndUpdate();
}

void TIniOptions::LoadFromFile(const QString& fileName) {
  TIniFile ini(fileName);
  if (!QFileInfo::exists(fileName)) {
    IniDefaultValue();
    SaveSettings(&ini);
  }
  LoadSettings(&ini);
}

void TIniOptions::SaveToFile(const QString& fileName) {
  TIniFile ini(fileName);
  SaveSettings(&ini);
}

void TIniOptions::SaveConfig() {
  SaveToFile(appDir_ + QLatin1String(kQovRuvIniName));
}
