#pragma once
// The stand-in's file server. It lives on the thread that created it (the main event loop of
// PlatformStandin) and keeps the stored files under <data>/files.
#include <QObject>
#include <QString>
#include <memory>

class QTcpServer;

namespace standin {

struct FileServerConfig {
  QString dataDir;    // the stand-in's data folder
  quint16 port = 0;   // 0 picks a free port
};

class FileServer : public QObject {
  Q_OBJECT
 public:
  explicit FileServer(FileServerConfig config, QObject* parent = nullptr);
  ~FileServer() override;

  // Listens on 127.0.0.1; false with a readable reason when the port cannot be had.
  bool Start(QString* error);
  quint16 Port() const;

  // Fault switch for tests: "" (none), "refuse" (close every new session at once),
  // "drop" (close a session after its first frame).
  void SetFault(const QString& fault);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace standin
