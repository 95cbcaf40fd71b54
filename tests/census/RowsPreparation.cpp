// The preparation task window and the dialogs it and the task pages open.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "CensusRows.h"
#include "StandinFixture.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "UnitPreForms.h"
#include "UnitPrePacks.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoPlus.h"
#include "UUploadMain.h"
#include "UnitResForms.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uShellGlobals.h"
#include "uSite.h"
#include "uVars.h"
#include "unitMain.h"
#include "unitSharePrepare.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

namespace {

// The task window of the first task of the task list, opened as the list's "编辑" opens it (a modal
// run); act runs in it once it is on screen with the keyboard. The task window closes once act has
// returned and what it opened has gone (a modeless window is closed by the row's end).
void InTaskWindow(std::function<void()> act, std::function<bool()> opened = {}) {
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    TfrmPreTaskInfo* w = frmPreTaskInfo;
    if (!w || !w->isVisible() || !w->FormShown || !frmPreTaskInfoPlus || !x11wm::Mapped(w) ||
        x11wm::ActiveWindow() != w->winId() || QApplication::activeModalWidget() != w)
      return;
    ready.stop();
    act();
    if (opened) x11wm::Until([&] { return !opened(); }, 3 * 60 * 1000);
    if (frmPreTaskInfo && frmPreTaskInfo->isVisible()) frmPreTaskInfo->reject();
  });
  ready.start(20);
  frmMain->actTask->trigger();
  if (!x11wm::Until([] { return frmPreTask && frmPreTask->tlTask->topLevelItemCount() > 0; })) return;
  frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(0));
  frmPreTask->btnOpen->click();
}

QWidget* TaskWindow() {
  return frmPreTaskInfo.data();
}

}  // namespace

TGroups PreparationRows(const TRun&) {
  return {{
      .rows =
          {
              {.window = QStringLiteral("新建备课任务"),
               .opener = QStringLiteral("主窗口 新建备课"),
               .caption = QStringLiteral("新建备课任务"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->actStart->trigger(); },
               .className = "TfrmPreTaskNew1",
               .typedInto = "edtTaskName",
               .escape = TEscape::Closes},
              {.window = QStringLiteral("备课任务详情"),
               .opener = QStringLiteral("备课任务页 编辑"),
               .caption = QStringLiteral("备课任务详情"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     frmMain->actTask->trigger();
                     if (!x11wm::Until(
                             [] { return frmPreTask && frmPreTask->tlTask->topLevelItemCount() > 0; }))
                       return;
                     frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(0));
                     frmPreTask->btnOpen->click();
                   },
               .className = "TfrmPreTaskInfo",
               // The window holds the task's lesson plan and its uploads: Escape keeps them.
               .escape = TEscape::Stays},
              // The library and the personal space to cite from, from the task tree's menu and from
              // the add menu of the folder page: a dialog, so Escape closes it.
              {.window = QStringLiteral("资源库引用 (任务树)"),
               .opener = QStringLiteral("备课任务详情 资源库引用"),
               .caption = QStringLiteral("资源库引用"),
               .openerWindow = &TaskWindow,
               .open = [] { InTaskWindow([] { frmPreTaskInfo->actCite->trigger(); }); },
               .className = "TfrmCiteSourceLibrary",
               .typedInto = "edt_content",
               .escape = TEscape::Closes,
               .enter = Presses("btnSearch")},
              {.window = QStringLiteral("资源库引用 (引用资源页)"),
               .opener = QStringLiteral("引用资源页 增加 资源库引用"),
               .caption = QStringLiteral("资源库引用"),
               .openerWindow = &TaskWindow,
               .open = [] { InTaskWindow([] { frmPreTaskInfoPlus->actCite->trigger(); }); },
               .className = "TfrmCiteSourceLibrary",
               .typedInto = "edt_content",
               .escape = TEscape::Closes,
               .enter = Presses("btnSearch")},
              // The upload manager beside the task window: a window of the program with a minimise
              // box, not a dialog; its uploads run on whether it shows or not, and Escape leaves it.
              {.window = QStringLiteral("上传任务管理"),
               .opener = QStringLiteral("引用资源页 上传管理"),
               .caption = QStringLiteral("上传任务管理"),
               .openerWindow = &TaskWindow,
               .open =
                   [] {
                     InTaskWindow([] { frmPreTaskInfoPlus->btnUploadManager->click(); },
                                  [] { return FormUploadTask && FormUploadTask->isVisible(); });
                   },
               .className = "TFormUploadTask",
               .escape = TEscape::Stays},
              {.window = QStringLiteral("备课包详情"),
               .opener = QStringLiteral("备课包页 查看"),
               .caption = QStringLiteral("备课包详情"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     if (OnPackagePage()) frmPrePacks->btnView->click();
                   },
               .className = "TfrmPreTaskInfo",
               .escape = TEscape::Stays},
          },
  }};
}

}  // namespace census
