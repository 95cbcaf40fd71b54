// The viewers, the teaching window, the class's screen and the slide show.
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

TGroups ViewerRows(const TRun&) {
  return {{
      .rows =
          {
              {.window = QStringLiteral("备课包授课"),
               .opener = QStringLiteral("主窗口 授课"),
               .caption = QStringLiteral("备课包授课"),
               .openerWindow = Global(frmMain),
               .open =
                   [] {
                     if (OnPackagePage()) frmMain->actTeach->trigger();
                   },
               .className = "TfrmTeaching",
               // The lesson goes on: Escape never ends it.
               .escape = TEscape::Stays},
          },
  }};
}

}  // namespace census
