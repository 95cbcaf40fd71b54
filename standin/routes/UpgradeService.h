#pragma once
// The plain upgrade service of the launcher beside the main program's enciphered one, and its file
// base:
//   POST /UserPortal/Upgrade/QueryAppUpgradeInfo  and  .../DownloadUpgradeFile
//        sent as "application/json" (the launcher, the server probe): body in code page 936,
//        UTF-8 JSON replies; every other request goes on to the enciphered envelope.
//   GET and HEAD /UpgradeFiles/<FileID>  the published bytes with Content-Length.
//   POST /__standin/upgrade  test control (plain JSON), see docs/standin.md.
#include <QString>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace standin {

struct TContext;

// Registers the file base and the control path; call before the catch-all route. dataDir holds
// the published files.
void AddUpgradeService(httplib::Server& server, TContext& ctx, const QString& dataDir);

// Answers a plain JSON request to one of the two upgrade paths; false for every other request,
// which the catch-all route then serves with the envelope.
bool ServePlainUpgrade(const httplib::Request& req, httplib::Response& res, TContext& ctx);

}  // namespace standin
