/*
 * Gives the header's extern variables their single definition, shared program-wide.
 */
#include "unitSharePrepare.h"

qint64 SelectedPackageID = -1;
rTask CurPackage;
lDept DeptList;
lNotRuvUser NotRuvUserList;
rSharedNew SharedNewInfo;
