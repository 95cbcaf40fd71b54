#pragma once
// The offline player's window "离线授课工具": the main program's teaching window fed from a package
// file instead of the server. A package is unpacked into a fresh folder of the player's work folder
// ("Qov_Teaching" under the private temporary folder); the tree, the information page, the
// read-only lesson plan, the previews in tabs and the projection onto the student screen all work
// on the files of that folder. Nothing here makes a request or opens a database.
#include <QString>
#include <QStringList>

#include "CommonIntf_Ruv.h"
#include "QovPacksImport.h"
#include "UnitTeaching.h"

namespace tessaly {

inline const QString kPlayerCaption = QStringLiteral("离线授课工具");
inline const QString kPlayerGuard = QStringLiteral("Qov_Ruv_Tessaly");
inline const QString kPlayerRunning = QStringLiteral("授课工具已运行！");
inline const QString kPlayerLogTag = QStringLiteral("TessalyMainException");
inline const QString kErrorCaption = QStringLiteral("错误");
inline const QString kBadPackage = QStringLiteral("加载的备课包有误，无法打开！");
inline const QString kReasonPrefix = QStringLiteral("\r\r错误信息：");
inline const QString kContentFailed = QStringLiteral("获取备课包内容失败！\r\r错误信息：");
inline const QString kLoadPacksCaption = QStringLiteral("加载备课包");
inline const QString kPackFilter = QStringLiteral("备课包(*.QovPacks)");
inline const QString kPackExtensionWord = QStringLiteral("QovPacks");
inline const QString kPackTypeDescription = QStringLiteral("备课包");
inline const QString kWorkFolderName = QStringLiteral("Qov_Teaching");
inline const QString kSettingsFile = QStringLiteral("Tessaly.ini");
inline const QString kSettingsSection = QStringLiteral("Task");
inline const QString kViewStyleKey = QStringLiteral("ContentViewStyle");

// The package path of a command line: the arguments after the program joined by single blanks and
// trimmed, so that a path with blanks that the desktop passes unquoted arrives whole.
QString PackagePathOf(const QStringList& argumentsAfterProgram);

class TfrmTeaching : public ::TfrmTeaching {
  Q_OBJECT
 public:
  // arguments: the command line after the program; an existing file there is imported at once.
  explicit TfrmTeaching(const QStringList& arguments = QStringList(), QWidget* parent = nullptr);
  ~TfrmTeaching() override;

  // The program folder (ends with "/"): the settings file, the association's program and icon.
  static QString ProgramFolder();

  QString SysTempDir;    // the private temporary folder, ending in "/"
  QString WorkFolder;    // SysTempDir + "Qov_Teaching/"
  QString ImportFolder;  // the folder of the package shown, ending in "/"; empty before the first
  QString PackagePath;   // the package file shown
  QString PathInfo;      // ImportFolder + "PacksInfo.txt"
  QString PacksInfoStr;  // the content description of the package shown
  rTaskInfo& currentTask = CurTaskInfo;
  // The bounds of an import (tests lower them).
  qovpacks::TImportLimits ImportLimits;
  // The import named on the command line failed: the program ends after its message.
  bool QuitRequested = false;

  // Unpacks and shows a package, on a worker thread behind a progress window with a cancel. The
  // window changes only once the new package is unpacked and its content read; on any failure the
  // package shown before stays as it was. False with the reason in *reason when the package was
  // refused (the name and folder failures show their own box); true when it is shown, when the
  // user cancelled, and when its content refused itself (its message shown).
  bool ImportPackFile(const QString& packPath, QString* reason = nullptr);
  // The content description into currentTask's four lists; false with the error text.
  bool ParseTaskContent(const QString& content, QString* error);
  void TakeContent(const qovpacks::TPackContent& content);
  // Rebuilds the tree from PacksInfoStr, or from content already parsed.
  bool LoadTaskContent(const qovpacks::TPackContent* parsed = nullptr);
  void InitPackTypeList();
  bool EnsureWorkFolders();
  void ShowPackInfo();
  void ClearTeachingContent();
  void CreateLessonPane();
  void btnLoadPacksClick();

  // A package's file of a content node, named by the package's entry names: the path when it is a
  // regular file directly inside the import folder, else empty.
  QString PackFileOf(const rTask& node) const;
  QString SettingsPath() const { return ProgramFolder() + kSettingsFile; }

  // A click on the package's node shows its information page, also when it is selected already.
  void tvClick(QTreeWidgetItem* node);

  void FormShow() override;
  void tvChange() override;
  void tvDblClick() override;
  void lvDblClick() override;
  void rg_ViewStyleClick(int index) override;
  bool pgListCloseBtnClick(int index) override;
  void tabTeachingShow() override;
  void btnHideClick() override;
  void btnStudent2Click() override;
  void OpenResourcePreview(const UploadData& record) override;
  void reject() override;

 protected:
  void ProjectActiveTab() override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString ResourceName(qint64 sourceID, bool last) const;
  void LoadLessonPlan();
  void ShowImportFailure(const QString& reason);
};

}  // namespace tessaly
