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
