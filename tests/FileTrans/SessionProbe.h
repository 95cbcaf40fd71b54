#pragma once
// A transfer session driven without a socket: the frames a server would send go straight to its
// handlers, as the session's own reader hands them on after the frame cutter.
#include <QCoreApplication>

#include "uEntity.h"

template <class Session>
class TSessionProbe : public Session {
 public:
  using Session::HandleConnected;
  using Session::HandleFrame;
  using Session::HandleReadDone;
  using Session::Release;
  using Session::Session;
};

// A whole frame as the cutter hands it on: the frame head and its document.
template <class Session>
void Feed(TSessionProbe<Session>& probe, qint32 cmd, const TBSONDocument& doc) {
  TTransFrame frame;
  frame.cmd = cmd;
  probe.HandleFrame(frame, doc);
  // What the frame lent from its document is used up before the document goes, as the reader does
  // after each read.
  probe.HandleReadDone();
  // The session's own zero-length waits (a download's pause after its login) run here.
  QCoreApplication::processEvents();
}
