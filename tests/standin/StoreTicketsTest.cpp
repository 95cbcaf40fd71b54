// The stand-in's store and its ticket table on a real store file.
#include <gtest/gtest.h>

#include <QDir>

#include "StoreTickets.h"
#include "TestEnv.h"

namespace {

using standin::TStore;
using standin::TStoreTickets;
using standin::TTicket;

TEST(StoreTickets, IssueFindComplete) {
  TStore store;
  bool created = false;
  QString error;
  ASSERT_TRUE(store.Open(qovtest::EnvRoot() + "/tickets.db", &created, &error)) << error.toStdString();
  EXPECT_TRUE(created);
  // The store file is new, so its ticket table has to be created before the first Issue.
  TStoreTickets::CreateSchema(store);
  TStoreTickets tickets(store);

  // The identity starts empty because Issue writes it into the ticket it is given; the quote in
  // the file name would end a string literal if the name were pasted into the SQL.
  TTicket a{QString(), 101, "upload", 0, QStringLiteral("教案'; DROP TABLE TransferTicket;--.rvf"),
            2048,      "",  false};
  TTicket b{QString(), 102, "download", 5002, "数轴演示.pdf", 0, "", false};
  ASSERT_TRUE(tickets.Issue(a));
  ASSERT_TRUE(tickets.Issue(b));
  EXPECT_EQ(a.TaskIdentity.size(), 36);
  EXPECT_NE(a.TaskIdentity, b.TaskIdentity);

  const auto found = tickets.Find(a.TaskIdentity);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->FileName, a.FileName);  // stored as given: every value is bound
  EXPECT_EQ(found->UserID, 101);
  EXPECT_FALSE(found->Done);

  // Done is still false in this copy, so the true read back below comes from Complete and not from
  // the caller.
  TTicket done = *found;
  done.SourceID = 6001;
  done.Md5 = "0123456789ABCDEF0123456789ABCDEF";
  ASSERT_TRUE(tickets.Complete(done));
  const auto after = tickets.Find(a.TaskIdentity);
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(after->Done);
  EXPECT_EQ(after->SourceID, 6001);
  EXPECT_EQ(after->Md5, done.Md5);
  // Completing one ticket must leave the other open.
  EXPECT_FALSE(tickets.Find(b.TaskIdentity)->Done);

  // Pasted into a WHERE clause, the second value would match every row instead of none.
  for (const QString& unknown :
       {QString(), QStringLiteral("' OR '1'='1"), QStringLiteral("no-such-ticket")}) {
    SCOPED_TRACE(unknown.toStdString());
    EXPECT_FALSE(tickets.Find(unknown).has_value());
  }
}

TEST(StandinStore, RefusesAFileThatIsNoDatabase) {
  const QString path = qovtest::EnvRoot() + "/not-a-db.db";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  // Closing flushes the buffered bytes, so Open meets the full 4096 and not an empty file.
  f.close();
  TStore store;
  QString error;
  EXPECT_FALSE(store.Open(path, nullptr, &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
