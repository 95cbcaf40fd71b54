#pragma once
// The review and administration windows as the main window and the personal centre meet them:
// the user management and review pages it docks (with the review page's two lists), and the
// dialogs of the settings and help menus and of the grade-and-subject choice. Each lives in a unit
// of its own; callers keep including this header.
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "UnitAbout.h"
#include "UnitBooks.h"
#include "UnitCatalog.h"
#include "UnitCourseType.h"
#include "UnitPreAudit.h"
#include "UnitPreAuditPackge.h"
#include "UnitPreSelectSubjectGrade.h"
#include "UnitSelDept.h"
#include "UnitSystemConfig.h"
#include "UnitUserManager.h"
