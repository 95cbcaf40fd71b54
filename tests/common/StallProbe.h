#pragma once
// How long the GUI thread goes without handling a posted event. A thread of the probe's own posts an
// event to the probe every few milliseconds, stamped with the time it was posted; the GUI thread's
// handling of each tells how long it waited. Events posted while the thread is busy wait together
// and are handled together, so the longest wait is the longest stall, whatever blocked the thread
// (painting, a socket's handler, a nested wait).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <thread>

namespace qovtest {

class TStallProbe : public QObject {
 public:
  explicit TStallProbe(int periodMs = 5) : FPeriodMs(periodMs) { FClock.start(); }
  ~TStallProbe() override { Stop(); }

  // From the GUI thread; the longest wait counts from here.
  void Start() {
    Stop();
    FLongestNs = 0;
    FHandled = 0;
    FRunning = true;
    FPoster = std::thread([this] {
      while (FRunning) {
        QCoreApplication::postEvent(this, new TStamp(FClock.nsecsElapsed()));
        std::this_thread::sleep_for(std::chrono::milliseconds(FPeriodMs));
      }
    });
  }
  // Ends the posting; events still queued are dropped with the probe or counted when handled.
  void Stop() {
    FRunning = false;
    if (FPoster.joinable()) FPoster.join();
  }
  double LongestMs() const { return double(FLongestNs) / 1e6; }
  int Handled() const { return FHandled; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != kType) return QObject::event(e);
    if (FRunning) {
      const qint64 waited = FClock.nsecsElapsed() - static_cast<TStamp*>(e)->postedNs;
      if (waited > FLongestNs) FLongestNs = waited;
      ++FHandled;
    }
    return true;
  }

 private:
  static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 1901);
  struct TStamp : QEvent {
    explicit TStamp(qint64 ns) : QEvent(kType), postedNs(ns) {}
    qint64 postedNs;
  };

  const int FPeriodMs;
  QElapsedTimer FClock;  // monotonic, read by both threads
  std::atomic<bool> FRunning{false};
  std::thread FPoster;
  qint64 FLongestNs = 0;
  int FHandled = 0;
};

}  // namespace qovtest
