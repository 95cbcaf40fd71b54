// Demo accounts for the sign-in road: teacher01 has its three security questions and every
// contact field, so that a demo sign-in goes straight to the portal; teacher02 (no questions) and
// school01 (no questions either) still meet the forced set-up dialogs.
#include "Standin.h"

namespace {

using namespace standin;

void Demo(TContext& ctx) {
  ctx.store.Exec(QStringLiteral("UPDATE User SET QQ = ? WHERE Name = ? AND QQ = ''"),
                 {QStringLiteral("800101"), QStringLiteral("teacher01")});
}

const bool kRegistered = RegisterFamily({"SignInDemo", 90, nullptr, &Demo, nullptr});

}  // namespace
