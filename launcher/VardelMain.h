#pragma once
// The launcher's run: settings and guards, server selection or the start-up parameter, the upgrade
// step with its downloads and replacement, and the start of the main program. GUI-free: the
// windows and boxes come through TLauncherUi.
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "Kelvo.h"
#include "LockFile.h"
#include "QovKeys.h"
#include "VardelOptions.h"
#include "VardelUpgrade.h"

class QEventLoop;

namespace vardel {

// The system's texts of the launcher.
namespace text {
inline const QString kCaptionWarning = QStringLiteral("警告");
inline const QString kCaptionInfo = QStringLiteral("提示");
inline const QString kCaptionError = QStringLiteral("错误");
inline const QString kNoMutex = QStringLiteral("升级应用进程互斥锁配置为空");
inline const QString kNoMainApp = QStringLiteral("启动应用程序配置为空");
inline const QString kNoAppCode = QStringLiteral("升级应用编码或密码配置为空");
inline const QString kRunning = QStringLiteral("正在运行");
inline const QString kMainRunning = QStringLiteral("主程序已经运行");
inline const QString kNoBoth =
    QStringLiteral("无法正常连接接口服务器和文件服务器！请检查网络连接或重启程序。");
inline const QString kNoApi = QStringLiteral("无法正常连接接口服务器！请检查网络连接或重启程序。");
inline const QString kNoFile = QStringLiteral("无法正常连接文件服务器！请检查网络连接或重启程序。");
inline const QString kNoApiList = QStringLiteral("接口服务器列表不存在：");
inline const QString kNoFileList = QStringLiteral("文件服务器列表不存在：");
inline const QString kApiTestFailed = QStringLiteral("测试接口服务器连接时发生错误！\r错误信息：");
inline const QString kFileTestFailed = QStringLiteral("测试文件服务器连接时发生错误！\r错误信息：");
inline const QString kApiUnavailable = QStringLiteral("接口服务器不可用");
inline const QString kFileUnavailable = QStringLiteral("文件服务器不可用");
inline const QString kTimeout = QStringLiteral("连接服务器超时");
inline const QString kDownloadFailed = QStringLiteral("下载失败");
inline const QString kStageNetwork = QStringLiteral("    正在识别网络    ");
inline const QString kStageUpgrade = QStringLiteral("    正在检测升级文件    ");
inline const QString kStageMain = QStringLiteral("    正在启动主程序    ");
}  // namespace text

inline const QString kUserPortalBase = QStringLiteral("/UserPortal/");
inline const QString kQueryAction = QStringLiteral("Upgrade/QueryAppUpgradeInfo");
inline const QString kDownloadAction = QStringLiteral("Upgrade/DownloadUpgradeFile");
inline const QString kPlatformMainGuard = QStringLiteral("Qov_TirvPlatformMain");
inline constexpr qint64 kAssumedFileSize = 3145728;
inline constexpr qint64 kMaxUnannouncedSize = qint64(1) << 30;

enum class TBox { Warning, Information, Error, Plain };

// What the update dialog shows while DoUpdateKooDemon runs.
class TUpdateView {
 public:
  virtual ~TUpdateView() = default;
  virtual void SetMessage(const QString& text) = 0;
  virtual void SetFileProgress(int percent) = 0;
  virtual void SetAllProgress(int percent) = 0;
};

class TLauncher;

class TLauncherUi {
 public:
  virtual ~TLauncherUi() = default;
  virtual void ShowBox(TBox kind, const QString& text, const QString& caption) = 0;
  virtual void ShowStartWindow(const QString& programFolder, const QString& title) = 0;
  virtual void SetStage(const QString& text) = 0;
  virtual void CloseStartWindow() = 0;
  // Shows the update dialog modally; it runs launcher.DoUpdateKooDemon once and closes.
  virtual void ShowUpdateDialog(TLauncher& launcher) = 0;
};

class TLauncher {
 public:
  // programFolder ends with "/"; selfPath is the running launcher's file.
  TLauncher(TLauncherUi& ui, const QString& programFolder, const QString& selfPath);
  ~TLauncher();

  // The whole start; arguments without the program name. Returns the exit code.
  int Run(const QStringList& arguments);

  // The update dialog's work, on the view.
  void DoUpdateKooDemon(TUpdateView& view);

  // Step 4 of the start: the settings file; Run calls it, tests of the parts too.
  void LoadOptions();
  // The key file beside the program; false with its loader's message.
  bool LoadKeys(QString& error);

  bool ParseStartupParam(const QString& text);
  void BuildBases();

  // State, readable by tests of the parts.
  TIniOptions* Options() { return options_.get(); }
  const TUpgradeFileInfo& UpgradeList() const { return upgradeList_; }
  bool UpgradeOk() const { return upgradeOk_; }
  QString UpgradeBaseUrl, FileBaseUrl;
  QString ApiHost, ApiPort, ApiResultInfo, FileHost, FilePort;
  int ApiIndex = -1, FileIndex = -1;
  bool ApiDone = false, FileDone = false;
  int ApiTryCount = 0, FileTryCount = 0;

 private:
  void Log(const QString& tag, const QString& text);
  void Box(TBox kind, const QString& text, const QString& caption);
  void SelectApiServer();
  void ApiServerSelected(int index, const lSvrInfo& servers);
  void SelectFileServer();
  void FileServerSelected(int index, const lSvrInfo& servers);
  bool StartApiPass();
  bool StartFilePass();
  void CheckSelectionDone();
  QByteArray Send(const QString& action, const QByteArray& body, const QString& tag);
  QByteArray QueryAppUpgradeInfo();
  bool GetDownloadFilePath(qint64 fileID, QString& path);
  bool BuildUpgradeList(const QByteArray& reply);
  qint64 GetUrlFileSize(const QString& url);
  void ReplaceUpgradedFiles();
  bool InstallSelf();
  // The entry's folder opened, checked once more and writable; -1 with the reason.
  int OpenTargetFolder(const UpgradeFileInfo& e, QString& error) const;
  // The checked download of entry index (in the open "TmpFiles" tmp) into targetDir.
  bool InstallVerified(int tmp, int index, int targetDir, QString& error);
  void RunMainProgram(bool withArguments, const QStringList& arguments);
  bool IsSelf(const UpgradeFileInfo& e) const;
  QString TmpFilesFolder() const;

  TLauncherUi& ui_;
  QString programFolder_;
  QString selfPath_;
  TUpgradePlaces places_;
  std::unique_ptr<TIniOptions> options_;
  std::unique_ptr<TNamedGuard> platformGuard_;
  std::unique_ptr<TNamedGuard> myGuard_;
  TQovKeys keys_;
  QString appPwd_;
  bool upgradeOk_ = true;
  TUpgradeFileInfo upgradeList_;
  QStringList apiList_, fileList_;
  QEventLoop* selectionLoop_ = nullptr;
  // The entries whose pending files this run downloaded and checked; only these are ever
  // installed. selfIndex_: the entry that is the launcher itself, -1 when none.
  QSet<int> verified_;
  int selfIndex_ = -1;
  std::shared_ptr<bool> alive_;
};

}  // namespace vardel
