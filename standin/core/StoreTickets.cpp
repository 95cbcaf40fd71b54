/*
 * Keeps transfer tickets as rows of one SQL table, keyed by TaskIdentity. CreateSchema has to run
 * before the other calls. Issue inserts an open ticket, Find reads it back by identity, and
 * Complete stores the transfer's result and marks it done.
 */
#include "StoreTickets.h"

#include <QDateTime>
#include <QUuid>

namespace standin {

// Repeated calls keep existing rows; a table already there does not gain columns added here later.
void TStoreTickets::CreateSchema(TStore& store) {
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS TransferTicket ("
      " TaskIdentity TEXT PRIMARY KEY, UserID INTEGER NOT NULL, Kind TEXT NOT NULL,"
      " SourceID INTEGER NOT NULL DEFAULT 0, FileName TEXT NOT NULL DEFAULT '',"
      " FileSize INTEGER NOT NULL DEFAULT 0, Md5 TEXT NOT NULL DEFAULT '', Done INTEGER NOT NULL DEFAULT 0,"
      " CreateTime TEXT NOT NULL DEFAULT '');"));
}

bool TStoreTickets::Issue(TTicket& t) {
  // Overwrites any identity the caller set, so the caller learns the key from t afterwards.
  t.TaskIdentity = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Done is a literal 0, so t.Done is ignored: eight bound values fill nine columns.
  return store_.Exec(
      QStringLiteral("INSERT INTO TransferTicket (TaskIdentity, UserID, Kind, SourceID, FileName, "
                     "FileSize, Md5, Done, CreateTime) VALUES (?,?,?,?,?,?,?,0,?)"),
      {t.TaskIdentity, t.UserID, t.Kind, t.SourceID, t.FileName, t.FileSize, t.Md5,
       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

std::optional<TTicket> TStoreTickets::Find(const QString& taskIdentity) {
  const TRows rows =
      store_.Query(QStringLiteral("SELECT * FROM TransferTicket WHERE TaskIdentity = ?"), {taskIdentity});
  if (rows.isEmpty()) return std::nullopt;
  const TRow& r = rows.first();
  TTicket t;
  t.TaskIdentity = r.value("TaskIdentity").toString();
  t.UserID = r.value("UserID").toLongLong();
  t.Kind = r.value("Kind").toString();
  t.SourceID = r.value("SourceID").toLongLong();
  t.FileName = r.value("FileName").toString();
  t.FileSize = r.value("FileSize").toLongLong();
  t.Md5 = r.value("Md5").toString();
  t.Done = r.value("Done").toLongLong() != 0;
  return t;
}

// SourceID is written back too, so pass a ticket obtained from Find; a default one would overwrite
// the stored source.
bool TStoreTickets::Complete(const TTicket& t) {
  return store_.Exec(QStringLiteral("UPDATE TransferTicket SET SourceID = ?, FileSize = ?, Md5 = ?, Done = 1 "
                                    "WHERE TaskIdentity = ?"),
                     {t.SourceID, t.FileSize, t.Md5, t.TaskIdentity});
}

}  // namespace standin
