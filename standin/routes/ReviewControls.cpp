/*
 * Adds one POST route that fills the store with numbered demo packages in a requested share state.
 * The handler parses the JSON body, finds a teacher to own the packages, rejects bad input with
 * 400 before writing anything, then inserts them all in one transaction and returns their IDs.
 */
#include "ReviewControls.h"

#include <httplib.h>

#include "LessonRest.h"

namespace standin {

// The handler captures ctx by reference, so ctx must outlive the server's use of this route.
void AddReviewControls(httplib::Server& server, TContext& ctx) {
  server.Post("/__standin/addpackages", [&ctx](const httplib::Request& req, httplib::Response& res) {
    Json body = Json::object();
    if (!qjson::ParseObject(QByteArray::fromStdString(req.body), body)) {
      res.status = 400;
      return;
    }
    const qint64 count = qjson::Int(body, "count");
    const int state = int(qjson::Int(body, "state"));
    TStore& s = ctx.store;
    const QVariant master = s.Scalar(
        QStringLiteral("SELECT ID FROM User WHERE DeptID = ? AND Role = 'teacher' ORDER BY ID LIMIT 1"),
        {qjson::Int(body, "dept")});
    // An invalid master means the department has no teacher; 1 to 15 are the states SetState also
    // accepts.
    if (count < 1 || count > 10000 || state < 1 || state > 15 || !master.isValid()) {
      res.status = 400;
      return;
    }
    Json ids = Json::array();
    s.Transaction([&] {
      // Above every node ID, so that the packages' own nodes (ID * 10 + k) stay free too.
      const qint64 base =
          s.Scalar(QStringLiteral("SELECT coalesce(max(ID), 0) FROM TaskNode")).toLongLong() + 1;
      // With a highest ID of 120 and a count of 3, the packages get IDs 121 to 123 and names
      // numbered 1 to 3.
      for (qint64 i = 0; i < count; ++i) {
        lessonrest::AddDemoPackage(s, base + i, master.toLongLong(),
                                   QStringLiteral("分页备课包%1").arg(i + 1), state);
        ids.push_back(base + i);
      }
      return true;
    });
    Json reply = Json::object();
    reply["ids"] = ids;
    const QByteArray b = qjson::Dump(reply);
    res.set_content(std::string(b.constData(), size_t(b.size())), "application/json");
  });
}

}  // namespace standin
