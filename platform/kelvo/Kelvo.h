#pragma once
// Kelvo picks an API server and a file server out of the lists an installation ships.
//
// Lists are text lines; blank lines and lines whose first non-blank character is "#" are skipped,
// every other line is trimmed and must be one server:
//   API servers:  "http://host[:port]" or "https://host[:port]"   (nothing after the port)
//   file servers: "host:port"                                     ("[v6-address]:port" too)
// A line of another form is not usable; a list without a usable line cannot start a pass.
//
// One call is one pass: every usable server of the list is probed at once, on the caller's thread
// (asynchronous sockets, no threads of our own, so runThread stays null). An API probe posts the
// body (code-page-936 bytes, "application/json") to address[:port] + basePath + action and succeeds
// on a 2xx reply within the time-out; the reply becomes ResultInfo. A file probe succeeds when a
// TCP connection opens within the time-out.
//
// Not fastest: the first server in list order that succeeded is chosen; fastest: the one with the
// smallest Time, ties going to the earlier line. The callback comes exactly once per started pass,
// queued onto the caller's thread (never from inside the call), with the chosen index into Servers
// or -1 when nothing answered. The caller's thread needs a running event loop.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QThread;

struct rSvrInfo {
  int Index = -1;     // position in the list of usable servers
  bool Test = false;  // the probe has ended
  QString Address;    // API: scheme + "://" + host; file: the host
  QString Port;       // may be empty for an API server without a port
  bool Success = false;
  QString ErrMsg;      // why the probe failed
  QString ResultInfo;  // API: the reply body of the probe
  int Time = 0;        // milliseconds until the probe succeeded
  QThread* runThread = nullptr;
};
using lSvrInfo = QList<rSvrInfo>;

using TSvrInfoCallback = std::function<void(int Index, const lSvrInfo& Servers)>;

bool GetApiServerInfo(const QStringList& list, const QString& basePath, const QString& action,
                      const QString& body, int timeoutMs, bool fastest, QString& error,
                      TSvrInfoCallback callback);
bool GetFileServerInfo(const QStringList& list, int timeoutMs, bool fastest, QString& error,
                       TSvrInfoCallback callback);

namespace kelvo {

// The usable servers of a list, in list order (Index numbered from 0), Test and Success false.
lSvrInfo ReadApiServerList(const QStringList& list);
lSvrInfo ReadFileServerList(const QStringList& list);

// The index a finished pass chooses (-1 when no server succeeded).
int ChooseServer(const lSvrInfo& servers, bool fastest);

}  // namespace kelvo
