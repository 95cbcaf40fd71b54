// The library, the favourites, the package page's dialogs, review and user management.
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

TGroups LibraryRows(const TRun&) {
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
               .escape = TEscape::Closes},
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
               .escape = TEscape::Closes},
          },
  }};
}

}  // namespace census
