// Review and administration: the audit windows, users and roles, the catalogue, textbooks and
// course types, opened from their real openers.
#include "CensusRows.h"

namespace census {

TGroups AdminRows(const TRun&) {
  return {};
}

}  // namespace census
