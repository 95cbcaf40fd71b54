/*
 * Adds a batch of teacher accounts to one existing department within a single transaction and
 * answers their new IDs as JSON.
 */
#include "UserControls.h"

#include <httplib.h>

#include "LessonBase.h"

namespace standin {

void AddUserControls(httplib::Server& server, TContext& ctx) {
  server.Post("/__standin/addaccounts", [&ctx](const httplib::Request& req, httplib::Response& res) {
    Json body = Json::object();
    if (!qjson::ParseObject(QByteArray::fromStdString(req.body), body)) {
      res.status = 400;
      return;
    }
    const qint64 count = qjson::Int(body, "count"), dept = qjson::Int(body, "dept");
    TStore& s = ctx.store;
    // Both limits are inclusive, and an unknown department is refused here, before anything is
    // written.
    if (count < 1 || count > 10000 ||
        !s.Scalar(QStringLiteral("SELECT ID FROM Dept WHERE ID = ?"), {dept}).isValid()) {
      res.status = 400;
      return;
    }
    Json ids = Json::array();
    // The highest ID and the count of earlier bulk accounts are read in the same transaction as
    // the inserts that build on them.
    const bool ok = s.Transaction([&] {
      // Far above the demo accounts, so that repeated calls never collide.
      const qint64 base =
          std::max<qint64>(s.Scalar(QStringLiteral("SELECT coalesce(max(ID), 0) FROM User")).toLongLong(),
                           100000) +
          1;
      // One salt for the whole batch: thousands of key derivations would only slow the tests.
      const QByteArray salt = NewSalt();
      const QByteArray hash = PasswordHash(ctx.keys.InitialPassword, salt);
      // Numbered on from the department's earlier bulk accounts.
      const QString prefix = QStringLiteral("bulk%1_").arg(dept);
      // Compared with substr, since LIKE would take the "_" of the prefix as a wildcard. If
      // department 12 already has three such accounts, the next is bulk12_4.
      const qint64 first = s.Scalar(QStringLiteral("SELECT count(*) FROM User WHERE substr(Name, 1, ?) = ?"),
                                    {prefix.size(), prefix})
                               .toLongLong();
      for (qint64 i = 0; i < count; ++i) {
        // IDs run on without gaps: with 901 as the highest so far, the first is 100001, and after
        // ten accounts the next call starts at 100011.
        const qint64 id = base + i;
        if (!s.Exec(
                QStringLiteral("INSERT INTO User (ID, Name, RealName, DeptID, UserSex, Mobile, Mail, Role, "
                               "Salt, Hash) VALUES (?,?,?,?,'1','','','teacher',?,?)"),
                {id, prefix + QString::number(first + i + 1), QStringLiteral("批量教师%1").arg(first + i + 1),
                 dept, salt, hash}))
          return false;
        // Collected in the order of insertion, so the first ID in the reply belongs to the lowest
        // number.
        ids.push_back(id);
      }
      return true;
    });
    if (!ok) {
      res.status = 500;
      return;
    }
    Json reply = Json::object();
    reply["ids"] = ids;
    const QByteArray b = qjson::Dump(reply);
    res.set_content(std::string(b.constData(), size_t(b.size())), "application/json");
  });
}

}  // namespace standin
