// The main window and what its menus and buttons open, teacher01 signed in. The main window
// comes first and stays for every signed-in row after it.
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

// Builds the table of windows reached from the main window, one row for each, saying how to open
// it and what Escape, Enter and typing should do there. Nothing is clicked while the table is
// built: the openers are stored lambdas that run later. The first goes through the portal's button
// and brings up the main window; the others call straight into frmMain with no null test, so that
// row has to run, and leave its window standing, before them. The lambdas capture nothing and read
// the globals when they run. The run argument stays unnamed because no row here needs it.
TGroups MainWindowRows(const TRun&) {
  // The outer braces are the list of groups, the inner ones its single group, which sets no after
  // step. The first row alone has Escape leave its window up and sets staysOpen; each later row
  // expects Escape to close its window, so the next starts again from the main window. A row
  // without enter or typedInto keeps the defaults: 关于 expects Enter to press btnOK, while 消息 names
  // no Enter result. Designators must follow the order in which the row type declares its fields,
  // or the table does not compile. Qt ignores click() and trigger() on a disabled control, so such
  // an opener would bring up no window.
  return {{
      .rows =
          {
              {.window = QStringLiteral("主窗口"),
               .opener = QStringLiteral("门户 备课"),
               .caption = QStringLiteral("在线Orvanta"),
               .openerWindow = Global(frmSite),
               .open = [] { frmSite->btnRuv->click(); },
               .className = "TfrmMain",
               .escape = TEscape::Stays,
               .staysOpen = true},
              {.window = QStringLiteral("关于"),
               .opener = QStringLiteral("主窗口 帮助 关于..."),
               .caption = QStringLiteral("关于"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->mi_About2->trigger(); },
               .className = "TfrmAbout",
               .escape = TEscape::Closes,
               .enter = Presses("btnOK")},
              {.window = QStringLiteral("个人中心"),
               .opener = QStringLiteral("主窗口 个人信息"),
               .caption = QStringLiteral("个人中心"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->btn_PerInfo->click(); },
               .className = "TfrmUserCenter",
               .escape = TEscape::Closes,
               // Enter goes on to the next field, never closing the window.
               .enter = MovesTo("btn_ResetHeadIcon")},
              {.window = QStringLiteral("消息"),
               .opener = QStringLiteral("主窗口 消息"),
               .caption = QStringLiteral("消息"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->btn_optset->click(); },
               .className = "TfrmMessage",
               .escape = TEscape::Closes},
              {.window = QStringLiteral("教案模板管理"),
               .opener = QStringLiteral("主窗口 设置 教案模板管理"),
               .caption = QStringLiteral("教案模板管理"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->mn2->trigger(); },
               .className = "TfrmPreTempLesson",
               .escape = TEscape::Closes},
              {.window = QStringLiteral("备课包模板管理"),
               .opener = QStringLiteral("主窗口 设置 备课包模板管理"),
               .caption = QStringLiteral("备课包模板管理"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->mn1->trigger(); },
               .className = "TfrmPreTempPacks",
               .escape = TEscape::Closes},
              // The system administrator's settings, as the settings menu opens them.
              {.window = QStringLiteral("系统设置"),
               .opener = QStringLiteral("主窗口 设置 系统设置"),
               .caption = QStringLiteral("系统设置"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->mi_SystemConfig->trigger(); },
               .className = "TfrmSystemConfig",
               .escape = TEscape::Closes},
              {.window = QStringLiteral("课程类型"),
               .opener = QStringLiteral("主窗口 设置 课程类型设置"),
               .caption = QStringLiteral("课程类型"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->mi_CourseType->trigger(); },
               .className = "TfrmCourseType",
               .escape = TEscape::Closes},
              {.window = QStringLiteral("教材章节"),
               .opener = QStringLiteral("主窗口 设置 教材章节"),
               .caption = QStringLiteral("教材章节"),
               .openerWindow = Global(frmMain),
               .open = [] { frmMain->N4->trigger(); },
               .className = "TfrmBooks",
               .typedInto = "edtFilter",
               .escape = TEscape::Closes},
          },
  }};
}

}  // namespace census
