// The choosers and dialogs of a new task, the package and lesson-plan templates, and invitations.
#include "CensusRows.h"

namespace census {

TGroups TaskDialogRows(const TRun&) {
  return {};
}

}  // namespace census
