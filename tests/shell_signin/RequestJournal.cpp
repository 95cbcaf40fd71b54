#include "RequestJournal.h"

#include <httplib.h>

#include <thread>

namespace signintest {

class TJournalThread {
 public:
  std::thread t;
};

TRequestJournal::TRequestJournal() : server_(std::make_unique<httplib::Server>()) {}

TRequestJournal::~TRequestJournal() {
  server_->stop();
  // Without a successful Start there is no thread to join; otherwise stop ends the listening loop,
  // so the join can return.
  if (thread_ && thread_->t.joinable()) thread_->t.join();
}

bool TRequestJournal::Start(int standinPort) {
  target_ = standinPort;
  // Registered before the catch-all, since httplib runs the first handler that matches.
  server_->Post("/sso-result", [this](const httplib::Request& req, httplib::Response& res) {
    TFormPost p;
    p.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    p.userAgent = QByteArray::fromStdString(req.get_header_value("User-Agent"));
    p.body = QByteArray::fromStdString(req.body);
    p.hasIdentity = req.has_header("Identity");
    std::lock_guard lock(mutex_);
    paths_ << QStringLiteral("/sso-result");
    posts_ << p;
    res.set_content("OK", "text/plain");
  });
  server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
    {
      // The lock ends before forwarding, so a path can be read while its reply is still held back.
      std::lock_guard lock(mutex_);
      paths_ << QString::fromStdString(req.path);
    }
    httplib::Client c("127.0.0.1", target_);
    c.set_read_timeout(30, 0);
    httplib::Headers h;
    for (const char* name : {"Identity", "Credential"})
      if (req.has_header(name)) h.emplace(name, req.get_header_value(name));
    auto r = c.Post(req.path, h, req.body, req.get_header_value("Content-Type"));
    if (!r) {
      res.status = 502;
      return;
    }
    res.status = r->status;
    res.set_content(r->body, r->get_header_value("Content-Type"));
  });
  // Binding before the thread starts makes the port known when Start returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  thread_ = std::make_unique<TJournalThread>();
  thread_->t = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

QString TRequestJournal::Base() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QStringList TRequestJournal::Paths() {
  std::lock_guard lock(mutex_);
  return paths_;
}

QList<TFormPost> TRequestJournal::SsoPosts() {
  std::lock_guard lock(mutex_);
  return posts_;
}

void TRequestJournal::Clear() {
  std::lock_guard lock(mutex_);
  paths_.clear();
  posts_.clear();
}

}  // namespace signintest
