// The portal's own windows: last of the signed-in rows, since the portal comes forward over the
// main window for them.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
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

namespace {

// The portal in front with the keyboard, its data loaded, as the user meets it before acting in it.
bool PortalInFront() {
  if (!frmSite) return false;
  if (!frmSite->isVisible()) frmSite->show();
  x11wm::Activate(frmSite);
  return x11wm::Until([] { return frmSite->isActiveWindow() && !frmSite->tmr_GetData->isActive(); });
}

// The first listed package of the excellent packages, double-clicked as a user opens it.
void DoubleClickFirstPackage() {
  if (!PortalInFront()) return;
  QTableWidget* grid = frmSite->AdvGrid_ChoicePacksList;
  if (!x11wm::Until([grid] {
        for (int r = 0; r < grid->rowCount(); ++r)
          if (grid->item(r, grid->columnCount() - 1) &&
              !grid->item(r, grid->columnCount() - 1)->text().isEmpty())
            return true;
        return false;
      }))
    return;
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QTableWidgetItem* id = grid->item(r, grid->columnCount() - 1);
    if (!id || id->text().isEmpty()) continue;
    const QRect cell = grid->visualRect(grid->model()->index(r, 1));
    TX11Input input;
    input.Click(grid->viewport(), cell.center());
    input.Click(grid->viewport(), cell.center());
    return;
  }
}

}  // namespace

TGroups PortalRows(const TRun&) {
  return {{
      .rows =
          {
              // Last of Teaching's: the portal comes forward over the main window for it.
              {.window = QStringLiteral("选择区域"),
               .opener = QStringLiteral("门户 区域"),
               .caption = QStringLiteral("选择区域"),
               .openerWindow = Global(frmSite),
               .open =
                   [] {
                     if (PortalInFront()) frmSite->cbb_CurrentDeptRightButtonClick();
                   },
               .className = "TfrmSelectDept",
               // The keyboard starts in the tree of departments, where a letter takes no text.
               .escape = TEscape::Closes,
               // A drop-down: a click into the portal beside it closes it.
               .openerClick = TOpenerClick::Closes},
              // The bar chart of the sub-regions, full screen and modal.
              {.window = QStringLiteral("全屏统计图"),
               .opener = QStringLiteral("门户 全屏查看"),
               // teacher01's region is a school: its statistics are the teachers'.
               .caption = QStringLiteral("各教师数据统计"),
               .openerWindow = Global(frmSite),
               .open =
                   [] {
                     if (PortalInFront()) frmSite->btn_FullScreen->click();
                   },
               .className = "TfrmRegionalPacksReport",
               .escape = TEscape::Closes},
              // A listed package opens read-only in the package detail window.
              {.window = QStringLiteral("备课包详情（门户）"),
               .opener = QStringLiteral("门户 精品备课包 双击"),
               .caption = QStringLiteral("备课包详情"),
               .openerWindow = Global(frmSite),
               .open = &DoubleClickFirstPackage,
               .className = "TfrmPreTaskInfo",
               .escape = TEscape::Stays,
               // Enter is the tree's: it takes its row, and no button answers it.
               .enter = EnterOfTheField()},
          },
  }};
}

}  // namespace census
