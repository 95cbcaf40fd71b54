// The windows of this header live in units of their own (see UnitAdminForms.h).
#include "UnitAdminForms.h"
