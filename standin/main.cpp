// PlatformStandin --data DIR --keys FILE [--http-port N] [--file-port N] [--seed demo|none]
// Serves the platform's web APIs (cpp-httplib, on its own threads) and the file server (on the
// main thread's event loop) on loopback; prints "listening http=PORT file=PORT" when ready and
// serves until SIGTERM or SIGINT.
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <cstdio>
#include <thread>

#include "ApiServer.h"
#include "FileServer.h"
#include "QovKeys.h"
#include "Standin.h"
#include "StoreTickets.h"
#include "ZCryptLoader.h"

namespace {

// Starts both servers of the process, then runs until a signal asks it to stop. main prepares the
// keys, the store, the ticket table and each family's tables before it binds a port, so no request
// meets a half-built store. File transfers run on the main thread's event loop and web requests on
// httplib's threads; the fault switch crosses from the second to the first. A signal takes the
// path OnSignal, pipe, notifier, quit, after which main stops the HTTP side and joins its thread.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed but write() is. It therefore only puts
// one byte into the pipe, and the notifier in main does the rest on the event loop.
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("PlatformStandin"));
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"data", "Data folder (created when missing).", "DIR"});
  parser.addOption({"keys", "Key file of the installation.", "FILE"});
  parser.addOption({"http-port", "HTTP port (0 = a free one).", "N", "0"});
  parser.addOption({"file-port", "File server port (0 = a free one).", "N", "0"});
  parser.addOption({"seed", "Demo data for a new data folder: demo (default) or none.", "KIND", "demo"});
  parser.process(app);

  // Returns the exit code 1, so a failing step can print its reason and leave main in one
  // statement.
  auto die = [](const QString& text) {
    std::fprintf(stderr, "PlatformStandin: %s\n", text.toLocal8Bit().constData());
    return 1;
  };
  if (!parser.isSet("data") || !parser.isSet("keys"))
    return die(QStringLiteral("--data and --keys are required"));
  bool portOk1 = false, portOk2 = false;
  const int httpPort = parser.value("http-port").toInt(&portOk1);
  const int filePort = parser.value("file-port").toInt(&portOk2);
  // toInt gives 0 for text that is no number, which would pass as "pick a free port"; the two
  // flags tell these apart. The upper bound matters for the quint16 cast below, where 65536 would
  // wrap to 0.
  if (!portOk1 || !portOk2 || httpPort < 0 || httpPort > 65535 || filePort < 0 || filePort > 65535)
    return die(QStringLiteral("bad port"));

  QString error;
  if (!zcrypt::LoadForProgram(&error)) return die(error);
  TQovKeys keys;
  if (!LoadKeyFile(parser.value("keys"), keys, error)) return die(error);
  SetQovKeys(keys);
  const QByteArray cipherKey = keys.DefaultKey.toLatin1();

  const QString dataDir = QDir(parser.value("data")).absolutePath();
  if (!QDir().mkpath(dataDir)) return die(QStringLiteral("cannot create the data folder"));
  standin::TStore store;
  bool created = false;
  if (!store.Open(dataDir + QStringLiteral("/standin.db"), &created, &error)) return die(error);
  standin::TStoreTickets::CreateSchema(store);
  standin::TStoreTickets tickets(store);
  standin::SetTickets(&tickets);

  standin::TContext ctx{store, keys};
  for (const auto& f : standin::Families())
    if (f.schema) f.schema(store);
  // All families have their tables by now, so demo rows may go into any of them. A data folder
  // whose store already existed is left as it is, whatever --seed says.
  if (created && parser.value("seed") != QLatin1String("none")) {
    store.Transaction([&] {
      for (const auto& f : standin::Families())
        if (f.demo) f.demo(ctx);
      return true;
    });
  }
  standin::FileServer fileServer(standin::FileServerConfig{dataDir, quint16(filePort)});
  standin::TApiServer api(ctx, dataDir, cipherKey,
                          {[&fileServer] { return int(fileServer.Port()); },
                           [&fileServer](const QString& kind) {
                             // The call comes from an HTTP thread while the file server belongs to
                             // the main thread. The blocking call returns once SetFault has run
                             // there; made from the main thread itself it would deadlock.
                             QMetaObject::invokeMethod(
                                 &fileServer, [&fileServer, kind] { fileServer.SetFault(kind); },
                                 Qt::BlockingQueuedConnection);
                           }});
  httplib::Server svr;
  api.Install(svr);
  int boundHttp = httpPort;
  if (httpPort == 0) {
    boundHttp = svr.bind_to_any_port("127.0.0.1");
    if (boundHttp <= 0) return die(QStringLiteral("cannot bind an HTTP port"));
  } else if (!svr.bind_to_port("127.0.0.1", httpPort)) {
    return die(QStringLiteral("cannot bind HTTP port %1").arg(httpPort));
  }
  if (!fileServer.Start(&error)) return die(error);

  if (::pipe(g_signalPipe) != 0) return die(QStringLiteral("cannot make the signal pipe"));
  QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    char c;
    [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
    QCoreApplication::quit();
  });
  // Installed only after the pipe exists, as OnSignal would otherwise write to descriptor -1.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  // Every early return lies above this line: leaving main with a joinable std::thread would
  // terminate the process.
  std::thread http([&] { svr.listen_after_bind(); });
  std::printf("listening http=%d file=%d\n", boundHttp, int(fileServer.Port()));
  // Stdout is block-buffered when it goes to a pipe, so without the flush a waiting parent process
  // would not see the ready line.
  std::fflush(stdout);

  const int code = app.exec();
  api.Faults().Shutdown();
  // stop() makes listen_after_bind return; without it the join would wait for ever.
  svr.stop();
  http.join();
  // The table's pointer is withdrawn while tickets, a local of main, still exists.
  standin::SetTickets(nullptr);
  return code;
}
