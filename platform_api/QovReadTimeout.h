#pragma once
// The read time-out of every exchange of the HTTP client. Qt's own transfer time-out runs on a
// coarse timer, which may fire up to 5 % early: a bound of 15,000 ms then ends a reply that comes
// after 14,300 ms. This one runs on a precise timer and starts again at every byte that moves,
// so a server that keeps still for the whole bound, and only that, ends the exchange.
#include <QNetworkReply>
#include <QTimer>

namespace qovhttp {

class TReadTimeout {
 public:
  // Watches reply from now on; a bound of 0 or less waits without end.
  TReadTimeout(QNetworkReply* reply, int ms) : reply_(reply) {
    if (ms <= 0) return;
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    timer_.setInterval(ms);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      expired_ = true;
      reply_->abort();
    });
    const auto restart = [this] {
      if (!reply_->isFinished()) timer_.start();
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer_, restart);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer_, restart);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer_, restart);
    QObject::connect(reply, &QNetworkReply::finished, &timer_, [this] { timer_.stop(); });
    if (!reply->isFinished()) timer_.start();
  }
  TReadTimeout(const TReadTimeout&) = delete;
  TReadTimeout& operator=(const TReadTimeout&) = delete;

  // The exchange ended because the server kept still for the whole bound.
  bool Expired() const { return expired_; }

 private:
  QNetworkReply* reply_;
  QTimer timer_;
  bool expired_ = false;
};

}  // namespace qovhttp
