#pragma once
// The world of the stand-in's HTTP fuzz targets: the stand-in's store with the demo data, its API
// server installed on a cpp-httplib server of the target's choosing, and the request an input
// stands for. The first byte picks the shape of the request:
//   0: the remaining bytes are the request as they are (the request parser);
//   1: an operation: the next byte picks its path, the one after whether the login key of a
//      signed-in teacher goes along; the rest is the plain body, enciphered as the client does;
//   2: a control: the next byte picks its path; the rest is its plain JSON body.
#include <httplib.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "../../common/FuzzHarness.h"
#include "ApiServer.h"
#include "QovKeys.h"
#include "Standin.h"
#include "StoreTickets.h"
#include "ZCryptLoader.h"

// The harness's own work per input (building and feeding the request) is not code under test;
// functions marked so carry no coverage counters or comparison hooks, only the sanitizers.
#if defined(__clang__)
#define QOV_FUZZ_HARNESS __attribute__((no_sanitize("coverage")))
#else
#define QOV_FUZZ_HARNESS
#endif

namespace standinfuzz {

inline const char* const kControls[] = {
    "/__standin/fault",       "/__standin/last",        "/__standin/startup", "/__standin/ssoresult",
    "/__standin/addaccounts", "/__standin/addpackages", "/__standin/upgrade", "/__standin/previewdemo"};

struct TWorld {
  int argc = 1;
  char name[8] = "fuzz";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  std::unique_ptr<QTemporaryDir> dir = FuzzScratchFolder();
  TQovKeys keys;
  standin::TStore store;
  std::unique_ptr<standin::TStoreTickets> tickets;
  std::unique_ptr<standin::TContext> ctx;
  std::unique_ptr<standin::TApiServer> api;
  QStringList paths;
  QString loginKey;

  explicit TWorld(httplib::Server& server) {
    QString error;
    if (!zcrypt::Load(QStringLiteral(QOV_FUZZ_LIBAV), &error))
      FuzzHarnessFault("the cipher library does not load");
    keys = MakeFreshKeys();
    SetQovKeys(keys);
    bool created = false;
    if (!store.Open(dir->filePath(QStringLiteral("standin.db")), &created, &error))
      FuzzHarnessFault("the stand-in's store does not open");
    standin::TStoreTickets::CreateSchema(store);
    tickets = std::make_unique<standin::TStoreTickets>(store);
    standin::SetTickets(tickets.get());
    ctx = std::make_unique<standin::TContext>(standin::TContext{store, keys});
    for (const auto& f : standin::Families())
      if (f.schema) f.schema(store);
    store.Transaction([&] {
      for (const auto& f : standin::Families())
        if (f.demo) f.demo(*ctx);
      return true;
    });
    standin::TRouter router;
    for (const auto& f : standin::Families())
      if (f.routes) f.routes(router);
    paths = router.Paths();
    std::sort(paths.begin(), paths.end());
    api = std::make_unique<standin::TApiServer>(*ctx, dir->path(), keys.DefaultKey.toLatin1(),
                                                standin::TApiServerHooks{});
    api->Install(server);
    loginKey = standin::OpenSession(101);
  }
  ~TWorld() {
    api->Faults().Shutdown();
    standin::SetTickets(nullptr);
  }
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;

  // The request bytes of one input; nothing for an input too short for its shape. Requests ask
  // for the connection to close after them, as one request per input is what a target serves.
  std::optional<std::string> Request(const uint8_t* data, size_t size) const {
    if (size == 0) return std::nullopt;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t restSize = size - 1;
    switch (data[0] % 3) {
      case 0:
        return std::string(rest, restSize);
      case 1: {
        if (restSize < 2 || paths.isEmpty()) return std::nullopt;
        const QString& path = paths[data[1] % paths.size()];
        const QByteArray plain(rest + 2, qsizetype(restSize - 2));
        int rc = 0;
        const QByteArray body = zcrypt::Encipher(plain, keys.DefaultKey.toLatin1(), &rc);
        if (rc != zcrypt::kOk) return std::nullopt;
        return Post(path, body, (data[2] & 1) ? loginKey : QString(), "application/x-deflate");
      }
      default: {
        if (restSize < 1) return std::nullopt;
        const QString path = QLatin1String(kControls[data[1] % std::size(kControls)]);
        return Post(path, QByteArray(rest + 1, qsizetype(restSize - 1)), QString(), "application/json");
      }
    }
  }

  // A fault set by one input never holds back the next one.
  void AfterInput() { api->Faults().ClearAll(); }

  QOV_FUZZ_HARNESS static std::string Post(const QString& path, const QByteArray& body,
                                           const QString& identity, const char* type) {
    std::string r = "POST " + path.toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    r += std::string("Content-Type: ") + type + "\r\n";
    if (!identity.isEmpty()) r += "Identity: " + identity.toStdString() + "\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    r.append(body.constData(), size_t(body.size()));
    return r;
  }
};

}  // namespace standinfuzz
