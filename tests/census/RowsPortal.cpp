// The portal's own windows: last of the signed-in rows, since the portal comes forward over the
// main window for them.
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
                     x11wm::Activate(frmSite);
                     x11wm::Until([] { return frmSite->isActiveWindow(); });
                     frmSite->cbb_CurrentDeptRightButtonClick();
                   },
               .className = "TfrmSelectDept",
               // The keyboard starts in the tree of departments, where a letter takes no text.
               .escape = TEscape::Closes},
          },
      .notMended =
          {
              {"选择区域", TCheck::Box, "a box over the region chooser leaves it without the keyboard"},
              {"选择区域", TCheck::Minimise, "the region chooser and the portal do not go down together"},
          },
  }};
}

}  // namespace census
