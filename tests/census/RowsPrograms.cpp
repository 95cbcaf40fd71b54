// The suite's other programs, each started from the desktop as its program block starts it.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <memory>

#include "CensusRows.h"
#include "QovHttp.h"
#include "QovJson.h"
#include "QovPacks.h"
#include "StandinFixture.h"
#include "TestEnv.h"
#include "Unit3Unicode.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "VardelMain.h"
#include "uFileDialog.h"
#include "uFormInfo.h"
#include "uImportProgress.h"
#include "uLauncherWindows.h"
#include "uMorvaneUpdateFrm.h"
#include "uProgramTitle.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

// A package file of one package and nothing else, written as the export writes it.
QString CensusPackage() {
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/census-pack");
  const QString target = qovtest::EnvRoot() + QStringLiteral("/窗口清点.QovPacks");
  if (QFile::exists(target)) return target;
  QDir().mkpath(folder);
  QFile info(folder + QLatin1Char('/') + qovpacks::kInfoEntry);
  if (info.open(QIODevice::WriteOnly))
    info.write(qovpacks::PacksInfoBytes(QStringLiteral(
        R"({"Result":true,"ErrorCode":"","Message":"","TaskList":[{"ID":1,"ParentID":0,)"
        R"("PreparingName":"窗口清点","ResourceKind":1}],"PreparingList":[],"ResourceList":[],)"
        R"("ReferencesList":[]})")));
  info.close();
  QString error;
  qovpacks::WritePackFile(folder, target, &error, 1);
  return target;
}

// The first visible top-level window with the object name, or null.
QWidget* VisibleNamed(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->objectName() == name) return top;
  return nullptr;
}

// The stand-in's upgrade service, told what to publish (as its operators do).
qjson::Json Upgrades(const qovtest::Standin& standin, const qjson::Json& body) {
  qovhttp::TRequest r;
  r.url = standin.HttpBase() + QStringLiteral("/__standin/upgrade");
  r.body = qjson::Dump(body);
  r.contentType = "application/json";
  qjson::Json j;
  qjson::ParseObject(qovhttp::Post(r).body, j);
  return j;
}

// The launcher's windows as its program block gives them; its boxes are kept, not shown: the only
// one the census meets is the failed download that ends the update dialog's row.
class TCensusLauncherUi : public vardel::TWidgetUi {
 public:
  void ShowBox(vardel::TBox, const QString& text, const QString& caption) override {
    boxes << caption + QLatin1Char('\t') + text;
  }
  QStringList boxes;
};

// A launcher's program folder: its settings and the key file; the main program it would start
// does not exist (the update fails, so nothing is started).
QString LauncherFolder(const qovtest::Standin& standin, const QString& appPwd) {
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/census-vardel/");
  QDir().mkpath(folder + QStringLiteral("Images"));
  QFile::remove(folder + QStringLiteral("Qov_Keys.ini"));
  QFile::copy(standin.KeyFile(), folder + QStringLiteral("Qov_Keys.ini"));
  QFile::copy(qovtest::BinDir() + QStringLiteral("/Images/Frame_Product_Launcher.png"),
              folder + QStringLiteral("Images/Frame_Product_Launcher.png"));
  QFile ini(folder + QStringLiteral("QovTirvUpdate.ini"));
  if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
    ini.write(QStringLiteral("[Base]\nMyMutex=Qov_Vardel_Census\nStartMainApp=CensusMainProgram\n"
                             "APPCode=Apps/Teaching\nAPPPwd=%1\nUserBaseUrl=UserPortal\n"
                             "DownFileUrl=/UpgradeFiles/\nAppTitle=在线Orvanta\n")
                  .arg(appPwd)
                  .toUtf8());
  return folder;
}

}  // namespace

TGroups ProgramRows(const TRun& run) {
  TGroups groups;

  // Tessaly, started without a package.
  struct TPlayer {
    QPointer<tessaly::TfrmTeaching> window;
    bool ended = false;
  };
  auto player = std::make_shared<TPlayer>();
  groups << TRowGroup{
      .rows = {{.window = QStringLiteral("离线授课工具"),
                .opener = QStringLiteral("桌面 Tessaly"),
                .caption = QStringLiteral("离线授课工具"),
                .open =
                    [player] {
                      SetProgramTitle(tessaly::kPlayerCaption);
                      SetErrorBoxCaption(tessaly::kErrorCaption);
                      player->window = new tessaly::TfrmTeaching(QStringList());
                      QObject::connect(player->window, &QDialog::finished,
                                       [player] { player->ended = true; });
                      player->window->show();
                    },
                .find = [player]() -> QWidget* { return player->window.data(); },
                .escape = TEscape::Stays,
                // Its dialogs follow; the group ends it.
                .staysOpen = true},
               {.window = QStringLiteral("加载备课包 文件"),
                .opener = QStringLiteral("离线授课工具 加载备课包"),
                .caption = QStringLiteral("加载备课包"),
                .openerWindow = [player]() -> QWidget* { return player->window.data(); },
                .open =
                    [player] {
                      if (player->window) player->window->btnLoadPacks->click();
                    },
                .className = "QFileDialog",
                .typedInto = "fileNameEdit",
                .escape = TEscape::Closes,
                .enter = ChoosesNothing()},
               // The package chosen (the row above looks at the dialog that chooses it), its import
               // runs behind the progress window for as long as a large package takes: until it is
               // cancelled.
               {.window = QStringLiteral("加载备课包 进度"),
                .opener = QStringLiteral("加载备课包 打开"),
                .caption = QStringLiteral("加载备课包"),
                .openerWindow = [player]() -> QWidget* { return player->window.data(); },
                .open =
                    [player] {
                      if (!player->window) return;
                      const QString package = CensusPackage();
                      SetFileDialogHook([package](const TFileDialogCall&) { return package; });
                      tessaly::SetImportStartHookForTest([](const std::atomic<bool>& cancel) {
                        while (!cancel.load()) QThread::msleep(2);
                      });
                      player->window->btnLoadPacks->click();
                      tessaly::SetImportStartHookForTest({});
                      SetFileDialogHook({});
                    },
                .find = [] { return VisibleNamed(QStringLiteral("frmImportProgress")); },
                // Escape cancels the import; the window goes once the import has stopped.
                .escape = TEscape::Cancels,
                .end =
                    [](QWidget* w) {
                      if (auto* cancel = w->findChild<QPushButton*>(QStringLiteral("btnCancel")))
                        cancel->click();
                    }}},
      .alive = [player] { return !player->ended; },
      .after =
          [player] {
            delete player->window.data();
            SetErrorBoxCaption(kMsgCaption);
          },
  };

  // Quillon, started with the name of a document that does not exist yet: a new, untitled one.
  auto quillon = std::make_shared<std::unique_ptr<TQuillonProgram>>();
  const QString document = qovtest::EnvRoot() + QStringLiteral("/新文档.rvf");
  groups << TRowGroup{
      .rows = {{.window = QStringLiteral("Rvf文档编辑器"),
                .opener = QStringLiteral("桌面 新文档.rvf"),
                .caption = QStringLiteral("未命名.rvf - Rvf文档编辑器"),
                .open =
                    [quillon, document] {
                      *quillon = StartQuillon({QStringLiteral("Quillon"), document});
                    },
                .find = [quillon]() -> QWidget* { return *quillon ? (*quillon)->Window.get() : nullptr; },
                .typedInto = "RichViewEdit1",
                .escape = TEscape::Stays,
                // Its dialogs follow; the group closes it without its save question (the census
                // wrote nothing worth keeping).
                .staysOpen = true}},
      .alive = [quillon] { return *quillon != nullptr; },
      .after = [quillon] { quillon->reset(); },
  };

  {
    // The editor's dialogs, each from its tool of the editor's bars.
    const auto editor = [quillon]() -> QWidget* { return *quillon ? (*quillon)->Window.get() : nullptr; };
    const auto tool = [quillon](const char* action) {
      return [quillon, action] {
        if (!*quillon) return;
        if (QAction* a = (*quillon)->Actions.Action(QString::fromLatin1(action))) a->trigger();
      };
    };
    QList<TRow>& rows = groups.last().rows;
    rows << TRow{.window = QStringLiteral("查找"),
                 .opener = QStringLiteral("Rvf文档编辑器 查找"),
                 .caption = QStringLiteral("查找"),
                 .openerWindow = editor,
                 .open = tool("rvActionFind"),
                 .find = [] { return VisibleNamed(QStringLiteral("RvFindDialog")); },
                 .typedInto = "edFind",
                 .escape = TEscape::Closes,
                 .enter = Presses("btnFindNext")}
         << TRow{.window = QStringLiteral("替换"),
                 .opener = QStringLiteral("Rvf文档编辑器 替换"),
                 .caption = QStringLiteral("替换"),
                 .openerWindow = editor,
                 .open = tool("rvActionReplace"),
                 .find = [] { return VisibleNamed(QStringLiteral("RvFindDialog")); },
                 .typedInto = "edFind",
                 .escape = TEscape::Closes,
                 .enter = Presses("btnFindNext")}
         << TRow{.window = QStringLiteral("插入超链接"),
                 .opener = QStringLiteral("Rvf文档编辑器 插入超链接"),
                 .caption = QStringLiteral("插入超链接"),
                 .openerWindow = editor,
                 .open = tool("rvActionInsertHyperlink"),
                 .find = [] { return VisibleNamed(QStringLiteral("RvHyperlinkDialog")); },
                 .typedInto = "edLinkText",
                 .escape = TEscape::Closes,
                 .enter = Presses("btnOk")}
         << TRow{.window = QStringLiteral("特殊字符"),
                 .opener = QStringLiteral("Rvf文档编辑器 特殊字符"),
                 .caption = QStringLiteral("特殊字符"),
                 .openerWindow = editor,
                 .open = tool("rvActionInsertSymbol"),
                 .find = [] { return VisibleNamed(QStringLiteral("RvSymbolDialog")); },
                 .escape = TEscape::Closes}
         << TRow{.window = QStringLiteral("打开文档"),
                 .opener = QStringLiteral("Rvf文档编辑器 打开"),
                 .caption = QStringLiteral("打开文档"),
                 .openerWindow = editor,
                 .open = tool("rvActionOpen"),
                 .className = "QFileDialog",
                 .typedInto = "fileNameEdit",
                 .escape = TEscape::Closes,
                 .enter = ChoosesNothing()}
         << TRow{.window = QStringLiteral("保存文档到磁盘"),
                 .opener = QStringLiteral("Rvf文档编辑器 另存为"),
                 .caption = QStringLiteral("保存文档到磁盘"),
                 .openerWindow = editor,
                 .open = tool("rvActionSaveAs"),
                 .className = "QFileDialog",
                 .typedInto = "fileNameEdit",
                 .escape = TEscape::Closes,
                 .enter = ChoosesNothing()}
         << TRow{.window = QStringLiteral("插入图片"),
                 .opener = QStringLiteral("Rvf文档编辑器 插入图片"),
                 .caption = QStringLiteral("插入图片"),
                 .openerWindow = editor,
                 .open = tool("rvActionInsertPicture"),
                 .className = "QFileDialog",
                 .typedInto = "fileNameEdit",
                 .escape = TEscape::Closes,
                 .enter = ChoosesNothing()}
         << TRow{.window = QStringLiteral("导出为HTML"),
                 .opener = QStringLiteral("Rvf文档编辑器 导出"),
                 .caption = QStringLiteral("导出为HTML"),
                 .openerWindow = editor,
                 .open = tool("rvActionExport"),
                 .className = "QFileDialog",
                 .typedInto = "fileNameEdit",
                 .escape = TEscape::Closes,
                 .enter = ChoosesNothing()}
         << TRow{.window = QStringLiteral("文字颜色"),
                 .opener = QStringLiteral("Rvf文档编辑器 文字颜色"),
                 .caption = QStringLiteral("文字颜色"),
                 .openerWindow = editor,
                 .open = tool("rvActionColor"),
                 .className = "QColorDialog",
                 .escape = TEscape::Closes};
  }

  // Vardel's start window, as the launcher shows it while it picks its servers.
  auto start = std::make_shared<QPointer<vardel::TFormInfo>>();
  groups << TRowGroup{
      .rows = {{.window = QStringLiteral("启动窗口"),
                .opener = QStringLiteral("桌面 Vardel"),
                .caption = QStringLiteral("在线Orvanta"),
                .open =
                    [start] {
                      SetProgramTitle(QStringLiteral("在线Orvanta"));
                      *start = new vardel::TFormInfo(qovtest::BinDir() + QLatin1Char('/'),
                                                     QStringLiteral("在线Orvanta"));
                      (*start)->setAttribute(Qt::WA_DeleteOnClose);
                      (*start)->show();
                    },
                .find = [start]() -> QWidget* { return start->data(); },
                .escape = TEscape::Stays,
                .end = [start](QWidget*) { delete start->data(); }}},
      .alive = [start] { return !start->isNull(); },
      .after = [start] { delete start->data(); },
  };
  // Vardel's update dialog, as the launcher shows it when the upgrade service lists a file: started
  // by a portal's parameter, which names the stand-in. The file's server hangs, so the dialog stays
  // up while it waits; the client's read time-out ends the download, the launcher's failure box
  // (kept) and the dialog.
  struct TLauncherRun {
    TCensusLauncherUi ui;
    bool running = false;
  };
  auto launcher = std::make_shared<TLauncherRun>();
  qovtest::Standin* standin = run.standin;
  const auto param = run.param;
  groups << TRowGroup{
      .rows = {{.window = QStringLiteral("更新"),
                .opener = QStringLiteral("Vardel 升级"),
                .caption = QStringLiteral("在线Orvanta"),
                .open =
                    [launcher, standin, param] {
                      if (!standin) return;
                      Upgrades(*standin, {{"withdraw", "Teaching"}});
                      const QString pwd = qjson::Text(
                          Upgrades(*standin, {{"register", "Teaching"}, {"password", "census-launcher"}}),
                          "APPPwd");
                      Upgrades(*standin, {{"publish",
                                           {{"ApplyName", "Teaching"},
                                            {"FileName", "census.bin"},
                                            {"Version", ""},
                                            {"FilePath", "<qov_relativepath>"},
                                            {"Base64", QByteArray("census").toBase64().toStdString()},
                                            {"Fault", "stall"},
                                            {"DropAfter", 15000}}}});
                      const QString folder = LauncherFolder(*standin, pwd);
                      vardel::TLauncher vardel(launcher->ui, folder, folder + QStringLiteral("Vardel"));
                      launcher->running = true;
                      vardel.Run({param()});
                      launcher->running = false;
                      Upgrades(*standin, {{"withdraw", "Teaching"}});
                    },
                .find = [] { return VisibleNamed(QStringLiteral("MorvaneUpdateFrm")); },
                // The user cannot close it while it works.
                .escape = TEscape::Stays,
                // It ends with its work.
                .end = [](QWidget*) {}}},
      .alive = [launcher] { return launcher->running; },
  };
  return groups;
}

}  // namespace census
