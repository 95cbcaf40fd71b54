#pragma once
// The stand-in as the outside sign-on portal: it writes a start-up parameter for its own
// addresses, plain or with the single-sign-on fields of a user it signs on, and it honours the
// "Credential" header only for a user it signed on that way.
#include <QString>
#include <functional>

namespace httplib {
class Server;
}

namespace standin {

struct TContext;

// Plain JSON control paths beside the fault switches:
//   POST /__standin/startup   {} or {"sso": ACCOUNT}  ->  {"StartupParam": TEXT, "UserID": N}
//   POST /__standin/ssoresult (the form post that reports a single sign-on back; kept)
//   GET  /__standin/ssoresult  ->  {"Posts": N, "Body": TEXT, "ContentType": TEXT} of the last post
// The parameter names 127.0.0.1 with the HTTP port the request came in on and the file server's
// port; ACCOUNT must be a user of the store. Registered before the catch-all route.
void AddStartupControls(httplib::Server& server, TContext& ctx, std::function<int()> filePort);

// The user of a "Credential" header: the ID of a user this stand-in signed on through the control
// path (the first request must come within a few minutes of it); 0 otherwise.
// A used grant then lives until its session signs out (EndSsoGrant) or 30 minutes pass without a
// request.
qint64 SsoCredentialUser(const QString& credential);

// Ends the single sign-on of that user (its session signed out).
void EndSsoGrant(qint64 userId);

}  // namespace standin
