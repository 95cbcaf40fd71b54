#pragma once
// A plain JSON control path for the enrolment window's batch tests:
//   POST /__standin/addaccounts  {"count": N, "dept": D}  ->  {"ids": [...]}
// adds N platform accounts (not enrolled) to department D, named "bulk<D>_<i>", with the
// installation's initial password. Registered before the catch-all route.
namespace httplib {
class Server;
}

namespace standin {

struct TContext;

void AddUserControls(httplib::Server& server, TContext& ctx);

}  // namespace standin
