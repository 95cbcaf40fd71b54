// The account's windows after the signed-in rows: the personal centre's dialogs, a sign-out and the
// login window shown again, and a new user's first sign-in with its guides.
#include "CensusRows.h"

namespace census {

TGroups AccountRows(const TRun&) {
  return {};
}

}  // namespace census
