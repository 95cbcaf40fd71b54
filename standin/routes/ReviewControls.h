#pragma once
// A plain JSON control path for the review pages' paging tests:
//   POST /__standin/addpackages  {"count": N, "state": S, "dept": D}  ->  {"ids": [...]}
// adds N finished packages of the first teacher of department D, each with the share history
// that leads to state S. Registered before the catch-all route.
namespace httplib {
class Server;
}

namespace standin {

struct TContext;

void AddReviewControls(httplib::Server& server, TContext& ctx);

}  // namespace standin
