#pragma once
// The window messages of file transfers as events. Their numbers keep the offsets the messages
// have from WM_USER. The payload travels in the event itself.
#include <QEvent>
#include <QString>

// Progress of one transfer: 0..100 while it runs, 105 when it has finished. text is the transfer
// identifier, or after a server-side copy the copied file's name. A transfer that fails after its
// start has returned sends Failed (-1) with the reason in error, since a running transfer has no
// other way to tell its window that it will not finish.
class TTransferProgressEvent : public QEvent {
 public:
  static constexpr QEvent::Type WM_TRANSFER_PROGRESS = QEvent::Type(QEvent::User + 9600);
  static constexpr int Finished = 105;
  static constexpr int Failed = -1;

  TTransferProgressEvent(int progress, const QString& text, const QString& error = {})
      : QEvent(WM_TRANSFER_PROGRESS), progress(progress), text(text), error(error) {}

  int progress;
  QString text;
  QString error;
};

// A running transfer's connection still moves: the server took bytes of it or answered. The
// progress need not have moved (a server may answer no heartbeat of an upload while it reads on),
// so a window that looks for stalled transfers counts this as life, and nothing else changes. text
// is the transfer identifier. Posted, at most a few times a second.
class TTransferAliveEvent : public QEvent {
 public:
  static constexpr QEvent::Type WM_TRANSFER_ALIVE = QEvent::Type(QEvent::User + 9601);

  explicit TTransferAliveEvent(const QString& text) : QEvent(WM_TRANSFER_ALIVE), text(text) {}

  QString text;
};

// A queued transfer is complete on the web API. sourceId: the new resource ID after an upload, 0
// after a download or an update; payload: what the queuing window needs to find its item (a file
// path, or the parent node's ID, "/" and the resource title).
class TTransferDoneEvent : public QEvent {
 public:
  static constexpr QEvent::Type WM_TRANSFER_DONE = QEvent::Type(QEvent::User + 5);

  TTransferDoneEvent(qint64 sourceId, const QString& payload)
      : QEvent(WM_TRANSFER_DONE), sourceId(sourceId), payload(payload) {}

  qint64 sourceId;
  QString payload;
};

inline constexpr QEvent::Type WM_TRANSFER_PROGRESS = TTransferProgressEvent::WM_TRANSFER_PROGRESS;
inline constexpr QEvent::Type WM_TRANSFER_DONE = TTransferDoneEvent::WM_TRANSFER_DONE;
inline constexpr QEvent::Type WM_TRANSFER_ALIVE = TTransferAliveEvent::WM_TRANSFER_ALIVE;
