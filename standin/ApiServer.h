#pragma once
// The stand-in's HTTP side: test controls under "/__standin/" and the platform's operations, every
// family's routes behind one dispatcher that deciphers, parses, checks the login key and answers.
#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "Faults.h"
#include "Standin.h"

namespace standin {

struct TApiServerHooks {
  std::function<int()> filePort;                         // the file server's port for start-up parameters
  std::function<void(const QString&)> setFileFault;      // {"file": KIND} of the fault control
};

class TApiServer {
 public:
  TApiServer(TContext& ctx, const QString& dataDir, const QByteArray& cipherKey, TApiServerHooks hooks);
  ~TApiServer();
  TApiServer(const TApiServer&) = delete;
  TApiServer& operator=(const TApiServer&) = delete;

  // Registers the controls and the dispatcher on server (before it listens).
  void Install(httplib::Server& server);
  // Held-back replies wait on it; the program shuts it down before stopping the server.
  TFaults& Faults();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> d;
};

}  // namespace standin
