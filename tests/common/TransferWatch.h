#pragma once
// The file-transfer client's report of one transfer, as a window that asked for it receives it:
// whether it finished, and the error text of a failure.
#include <QEvent>
#include <QObject>
#include <QString>

#include "TransEvents.h"

namespace qovtest {

class TransferWatch : public QObject {
 public:
  bool finished = false;
  QString error;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return QObject::event(e);
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    if (p->progress == TTransferProgressEvent::Finished) finished = true;
    if (p->progress == TTransferProgressEvent::Failed) error = p->error;
    return true;
  }
};

}  // namespace qovtest
