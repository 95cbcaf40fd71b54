// The library, the favourites, the package page's dialogs, review and user management.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "CensusRows.h"
#include "StandinFixture.h"
#include "UScore.h"
#include "UnitCiteSourceLibrary.h"
#include "UnitFavirate.h"
#include "UnitFavorites.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "UnitPreForms.h"
#include "UnitPrePacks.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "UnitSource.h"
#include "UnitSpace.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uExportPacks.h"
#include "uLoading.h"
#include "uShellGlobals.h"
#include "uSite.h"
#include "uVars.h"
#include "unitMain.h"
#include "unitSharePrepare.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

const QString kHomeList = QStringLiteral("/RuvAPI/Task/GetFirstAllList");
const QString kHomeFailed = QStringLiteral("获取首页信息失败！");

// Runs act once a window of className shows, the window manager has taken it and no load stands
// over it; a window that never comes gives up after a while, so that nothing acts on a later one.
void WhenShown(const char* className, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto* waited = new QElapsedTimer;
  waited->start();
  QObject::connect(timer, &QTimer::timeout, [timer, waited, className, act] {
    QWidget* w = VisibleWindow(className);
    const bool ready = w && x11wm::Mapped(w) && x11wm::Placed(w) && !(frmLoading && frmLoading->isVisible());
    if (!ready && waited->elapsed() < 60000) return;
    timer->stop();
    timer->deleteLater();
    delete waited;
    if (ready) act(w);
  });
  timer->start(20);
}

// Runs reach, which opens the windows on the way to a window (window() while it shows) and runs
// their loops. Once that window has shown and gone, however it went (its buttons, Escape, the
// census's end), whatever is left modal on the way goes too, innermost first: boxes are answered
// with their cancel, windows rejected. Then reach returns and the program is as it was. Each
// window on the way has the keyboard again before it goes (the bound only stops a hang): the
// window manager may hand the focus nowhere when a box and its window unmap one after the other.
void Through(const std::function<QWidget*()>& window, const std::function<void()>& reach) {
  QTimer watch;
  bool seen = false, busy = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const bool shows = window() != nullptr;
    seen = seen || shows;
    if (busy || !seen || shows) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (box->escapeButton())
        box->escapeButton()->click();
      else
        box->done(QMessageBox::Cancel);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      busy = true;
      QPointer<QDialog> back = dialog;
      const bool active = x11wm::Until(
          [&] { return !back || (x11wm::ActiveWindow() == back->winId() && back->isActiveWindow()); }, 10000);
      busy = false;
      if (!back) return;
      EXPECT_TRUE(active) << "the keyboard did not come back to " << back->metaObject()->className()
                          << " (active: "
                          << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                                           : "nothing")
                          << ")";
      back->reject();
    } else if (modal) {
      modal->close();
    }
  });
  watch.start(20);
  reach();
}

void Through(const char* className, const std::function<void()>& reach) {
  Through([className] { return VisibleWindow(className); }, reach);
}

// The package page in the scope "  系统共享包  ", its list loaded.
bool OnSharedScope() {
  frmMain->actPacks->trigger();
  if (!x11wm::Until([] { return frmPrePacks != nullptr; })) return false;
  if (!frmPrePacks->btnShared->isChecked()) frmPrePacks->btnShared->click();
  return x11wm::Until([] { return frmPrePacks->trlPacks->topLevelItemCount() > 0; });
}

// Selects the first listed package that passes, as a teacher clicks it.
bool SelectPackage(const std::function<bool()>& passes) {
  QTreeWidget* list = frmPrePacks->trlPacks;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    list->setCurrentItem(list->topLevelItem(i));
    if (x11wm::Until([] { return SelectedPackageID != -1; }) && passes()) return true;
  }
  return false;
}

// The page back in its first scope, as the rows after these find it.
void BackToLedScope() {
  if (frmPrePacks && !frmPrePacks->btnLed->isChecked()) frmPrePacks->btnLed->click();
}

// The detail window of the teacher's first task, opened from the task page; then, once it is on
// screen, act.
void InTaskWindow(std::function<void(QWidget*)> act) {
  frmMain->actTask->trigger();
  if (!x11wm::Until([] { return frmPreTask && frmPreTask->tlTask->topLevelItemCount() > 0; })) return;
  frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(0));
  WhenShown("TfrmPreTaskInfo", std::move(act));
  frmPreTask->btnOpen->click();
}

// The cite host of the task window, "资源库引用" of its menu; then, once it is on screen, act.
void InCiteHost(std::function<void(QWidget*)> act) {
  InTaskWindow([act](QWidget*) {
    WhenShown("TfrmCiteSourceLibrary", act);
    frmPreTaskInfo->actCite->trigger();
  });
}

// The library lists what a search without words finds; then the collect cell of the first
// resource not yet collected is clicked, through the X server.
void CollectFirstResource(QWidget* host) {
  if (!FormSource) return;
  QTableWidget* grid = FormSource->AdvGrid_source;
  FormSource->btnSearch->click();
  if (!x11wm::Until([grid] { return grid->rowCount() > 1; }) || !x11wm::Until([host] { return x11wm::Placed(host); }))
    return;
  for (int row = 1; row < grid->rowCount(); ++row) {
    QTableWidgetItem* star = grid->item(row, 2);
    if (!star || star->data(Qt::UserRole).toBool()) continue;
    grid->scrollToItem(star);
    TX11Input().Click(grid->viewport(), grid->visualItemRect(star).center());
    return;
  }
}

// The input dialog opened from the folders dialog of a collect by a click on its button (a folder
// below the top picked first where the button acts on one).
void FromFoldersDialog(const char* button, bool pickFolder) {
  TFirstInputOnly first;
  Through(&InputDialog, [button, pickFolder] {
    WhenShown("TfrmFavorites", [button, pickFolder](QWidget* folders) {
      if (pickFolder)
        if (auto* tree = folders->findChild<QTreeWidget*>(QStringLiteral("tvFavorites")))
          for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->parent()) {
              tree->scrollToItem(*it);
              TX11Input().Click(tree->viewport(), tree->visualItemRect(*it).center());
              x11wm::Until([tree, item = *it] { return tree->currentItem() == item; }, 5000);
              break;
            }
      if (auto* b = folders->findChild<QPushButton*>(QString::fromLatin1(button)))
        TX11Input().Click(b, b->rect().center());
    });
    if (OnSharedScope() && SelectPackage([] { return true; })) frmPrePacks->btnCollect->click();
  });
  BackToLedScope();
}

// The box whose text starts with text, its OK named so that the row can tell Enter pressed it.
QWidget* BoxStarting(const QString& text) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(top);
    if (!box || !box->isVisible() || !box->text().startsWith(text)) continue;
    if (QAbstractButton* ok = box->defaultButton() ? box->defaultButton() : box->escapeButton())
      ok->setObjectName(QStringLiteral("boxOK"));
    return box;
  }
  return nullptr;
}

}  // namespace

TGroups LibraryRows(const TRun& run) {
  qovtest::Standin* standin = run.standin;
  return {{
      .rows =
          {
              {.window = QStringLiteral("发表评论"),
               .opener = QStringLiteral("备课包页 发表评论"),
               .caption = QStringLiteral("发表评论"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     if (OnPackagePage()) frmPrePacks->btnPublish->click();
                   },
               .className = "TfrmComment",
               .typedInto = "mmoContent",
               .escape = TEscape::Closes,
               .enter = EnterOfTheField()},
              {.window = QStringLiteral("共享备课包"),
               .opener = QStringLiteral("备课包页 共享"),
               .caption = QStringLiteral("共享备课包"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     if (OnPackagePage()) frmPrePacks->btnShare->click();
                   },
               .className = "TfrmSharePackage",
               .typedInto = "mmoDesc",
               .escape = TEscape::Closes,
               .enter = EnterOfTheField()},
              // Another teacher's package: the page offers the score for those only.
              {.window = QStringLiteral("评分"),
               .opener = QStringLiteral("备课包页 我要评分"),
               .caption = QStringLiteral("我要评分"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     if (OnSharedScope() && SelectPackage([] { return frmPrePacks->btnScore->isVisible(); }))
                       frmPrePacks->btnScore->click();
                     BackToLedScope();
                   },
               .className = "TFormScore",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              // Collecting a shared package: the folders dialog picks the folder. What follows its
              // "确定" (the box of the collect) is answered on the way back.
              {.window = QStringLiteral("收藏夹"),
               .opener = QStringLiteral("备课包页 系统共享包 收藏"),
               .caption = QStringLiteral("收藏夹"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     Through("TfrmFavorites", [] {
                       if (OnSharedScope() && SelectPackage([] { return true; })) frmPrePacks->btnCollect->click();
                     });
                     BackToLedScope();
                   },
               .className = "TfrmFavorites",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              // The input dialog, as the folders dialog's "新建" asks for the new folder's name.
              {.window = QStringLiteral("新建收藏夹"),
               .opener = QStringLiteral("收藏夹 新建"),
               .caption = QStringLiteral("新建收藏夹"),
               .openerWindow = [] { return VisibleWindow("TfrmFavorites"); },
               .open = [] { FromFoldersDialog("btnNew", false); },
               .find = &InputDialog,
               .typedInto = "edtValue",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              // The same dialog as "修改" asks for a folder's new name, the folder picked first.
              {.window = QStringLiteral("修改收藏夹"),
               .opener = QStringLiteral("收藏夹 修改"),
               .caption = QStringLiteral("修改收藏夹"),
               .openerWindow = [] { return VisibleWindow("TfrmFavorites"); },
               .open = [] { FromFoldersDialog("btnEdit", true); },
               .find = &InputDialog,
               .typedInto = "edtValue",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              {.window = QStringLiteral("资源库引用"),
               .opener = QStringLiteral("备课任务详情 资源库引用"),
               .caption = QStringLiteral("资源库引用"),
               .openerWindow = Global(frmPreTaskInfo),
               .open = [] { Through("TfrmCiteSourceLibrary", [] { InCiteHost([](QWidget*) {}); }); },
               .className = "TfrmCiteSourceLibrary",
               .typedInto = "edt_content",
               .escape = TEscape::Closes},
              // The host switched to the personal space by a click on "个人资源": the keyboard goes
              // with it into the space's search box.
              {.window = QStringLiteral("资源库引用 个人资源"),
               .opener = QStringLiteral("资源库引用 个人资源"),
               .caption = QStringLiteral("资源库引用"),
               .openerWindow = Global(frmPreTaskInfo),
               .open =
                   [] {
                     Through("TfrmCiteSourceLibrary", [] {
                       InCiteHost([](QWidget*) {
                         QToolButton* space = frmCiteSourceLibrary->btnSpace;
                         TX11Input().Click(space, space->rect().center());
                       });
                     });
                   },
               .find = []() -> QWidget* {
                 if (!frmCiteSourceLibrary || !FormSpace || !FormSpace->isVisible()) return nullptr;
                 return frmCiteSourceLibrary.data();
               },
               .typedInto = "edtSearch",
               .escape = TEscape::Closes},
              // Each opening collects another resource: one collected already opens nothing.
              {.window = QStringLiteral("收藏资源"),
               .opener = QStringLiteral("资源库 收藏"),
               .caption = QStringLiteral("收藏资源"),
               .openerWindow = Global(frmCiteSourceLibrary),
               .open = [] { Through("TFormFavirate", [] { InCiteHost(&CollectFirstResource); }); },
               .className = "TFormFavirate",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              {.window = QStringLiteral("导出备课包"),
               .opener = QStringLiteral("备课包详情 导出备课包"),
               .caption = QStringLiteral("导出备课包"),
               .openerWindow = Global(frmPreTaskInfo),
               // Enter starts the export: its save dialog is answered as cancelled.
               .open =
                   [] {
                     qputenv("QOV_FILEDIALOG_ANSWER", QByteArray());
                     Through("TfrmExportPacks", [] {
                       if (!OnPackagePage()) return;
                       WhenShown("TfrmPreTaskInfo", [](QWidget*) { frmPreTaskInfo->btnExportPacks->click(); });
                       frmPrePacks->btnView->click();
                     });
                     qunsetenv("QOV_FILEDIALOG_ANSWER");
                   },
               .className = "TfrmExportPacks",
               .escape = TEscape::Closes,
               .enter = Presses("btn_Export")},
              // The export's save dialog, as "导出" asks where the package goes.
              {.window = QStringLiteral("导出备课包 保存"),
               .opener = QStringLiteral("导出备课包 导出"),
               .caption = QStringLiteral("导出备课包"),
               .openerWindow = [] { return VisibleWindow("TfrmExportPacks"); },
               .open =
                   [] {
                     Through("QFileDialog", [] {
                       if (!OnPackagePage()) return;
                       WhenShown("TfrmPreTaskInfo", [](QWidget*) {
                         WhenShown("TfrmExportPacks", [](QWidget* w) {
                           if (auto* start = w->findChild<QPushButton*>(QStringLiteral("btn_Export")))
                             TX11Input().Click(start, start->rect().center());
                         });
                         frmPreTaskInfo->btnExportPacks->click();
                       });
                       frmPrePacks->btnView->click();
                     });
                   },
               .className = "QFileDialog",
               .typedInto = "fileNameEdit",
               .escape = TEscape::Closes},
              // The export run to its end, into a file of the census's own folder: its last box asks
              // whether to show the folder. Answered, the export window closes by itself.
              {.window = QStringLiteral("备课包已成功导出"),
               .opener = QStringLiteral("导出备课包 导出"),
               .caption = kMsgCaption,
               .openerWindow = [] { return VisibleWindow("TfrmExportPacks"); },
               .open =
                   [] {
                     const QString target = QDir::temp().filePath(QStringLiteral("census-export.QovPacks"));
                     QFile::remove(target);
                     qputenv("QOV_FILEDIALOG_ANSWER", target.toUtf8());
                     Through([] { return BoxStarting(TfrmExportPacks::kOpenQuestion); },
                             [] {
                               if (!OnPackagePage()) return;
                               WhenShown("TfrmPreTaskInfo", [](QWidget*) {
                                 WhenShown("TfrmExportPacks", [](QWidget* w) {
                                   auto* button = static_cast<TfrmExportPacks*>(w)->btn_Export;
                                   TX11Input().Click(button, button->rect().center());
                                 });
                                 frmPreTaskInfo->btnExportPacks->click();
                               });
                               frmPrePacks->btnView->click();
                             });
                     qunsetenv("QOV_FILEDIALOG_ANSWER");
                     QFile::remove(target);
                   },
               .find = [] { return BoxStarting(TfrmExportPacks::kOpenQuestion); },
               .escape = TEscape::Closes,
               .enter = Presses("boxOK")},
              // The home page's load fails under its loading box: the box of the failure is in front
              // of everything, the loading box out of its way, and it takes Enter.
              {.window = QStringLiteral("获取首页信息失败"),
               .opener = QStringLiteral("主窗口 首页"),
               .caption = kMsgCaption,
               .openerWindow = []() -> QWidget* {
                 if (frmLoading && frmLoading->isVisible()) return frmLoading.data();
                 return frmMain.data();
               },
               .open =
                   [standin] {
                     standin->SetFault(kHomeList, QStringLiteral("envelope"), 0, 1);
                     TX11Input().Click(frmMain->btnHome, frmMain->btnHome->rect().center());
                   },
               .find = [] { return BoxStarting(kHomeFailed); },
               .escape = TEscape::Closes,
               .enter = Presses("boxOK")},
          },
      .after =
          [standin] {
            // The home page as it was: loaded again without the fault.
            standin->SetFault(kHomeList, QString());
            if (frmMain) frmMain->btnHome->click();
          },
  }};
}

}  // namespace census
