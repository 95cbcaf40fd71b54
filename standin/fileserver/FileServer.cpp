#include "FileServer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace standin {

struct FileServer::Impl {
  FileServerConfig config;
  QTcpServer server;
  QString fault;
};

FileServer::FileServer(FileServerConfig config, QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
  d->config = std::move(config);
}

FileServer::~FileServer() = default;

bool FileServer::Start(QString* error) {
  if (!d->server.listen(QHostAddress::LocalHost, d->config.port)) {
    if (error) *error = d->server.errorString();
    return false;
  }
  // Until the protocol is served, a session is accepted and closed.
  connect(&d->server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = d->server.nextPendingConnection()) {
      s->disconnectFromHost();
      s->deleteLater();
    }
  });
  return true;
}

quint16 FileServer::Port() const { return d->server.serverPort(); }

void FileServer::SetFault(const QString& fault) { d->fault = fault; }

}  // namespace standin
