#pragma once
// A loopback relay in front of the stand-in that writes down every request path in the order the
// client sent it, and keeps the form posts to its own "/sso-result" (the sign-on portal's side).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace httplib {
class Server;
}

namespace signintest {

struct TFormPost {
  QByteArray contentType;
  QByteArray userAgent;
  QByteArray body;
  bool hasIdentity = false;
};

class TRequestJournal {
 public:
  TRequestJournal();
  ~TRequestJournal();
  // Relays to the stand-in's HTTP port; false when it could not listen.
  bool Start(int standinPort);
  QString Base() const;
  QStringList Paths();
  QList<TFormPost> SsoPosts();
  void Clear();

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  int target_ = 0;
  std::mutex mutex_;
  QStringList paths_;
  QList<TFormPost> posts_;
  std::unique_ptr<class TJournalThread> thread_;
};

}  // namespace signintest
