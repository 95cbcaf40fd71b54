#pragma once
// The windows' side of the transport as a test sets it: which window shows, and the flag.
#include "QovTransport.h"

struct TTestShell : qovtransport::ITransportShell {
  bool mainExists = true, mainShowing = false, loginExists = true, loginShowing = false;
  bool connectTimeOut = false;
  bool MainWindowExists() const override { return mainExists; }
  bool MainWindowShowing() const override { return mainShowing; }
  bool LoginWindowExists() const override { return loginExists; }
  bool LoginWindowShowing() const override { return loginShowing; }
  void SetConnectTimeOut(bool value) override { connectTimeOut = value; }
};
