#pragma once
// Fault switches that tests set per path. A fault stays until it is cleared.
#include <QHash>
#include <QString>
#include <condition_variable>
#include <mutex>

namespace standin {

struct TFault {
  QString kind;     // see kFaultKinds
  int delayMs = 0;  // for "delay"
  int onCall = 0;   // only the k-th request to the path after the switch was set (0: every one)
};

// "delay"     answer only after delayMs (past the client's read time-out), then normally
// "empty"     an empty body
// "garbage"   bytes that are no cipher text
// "envelope"  a failed envelope (ErrorCode and Message set)
// "short"     a body of 3 bytes (no complete length word)
// "negative"  a length word below zero
// "overlong"  a length word larger than the body
// "badtag"    cipher text whose tag does not match
// "bare"      the work done, but a reply of nothing but the envelope and "Result"
// "nojson"    sound cipher text of a page that is no JSON object, as a proxy in between may answer
inline const QStringList kFaultKinds = {"delay",    "empty",    "garbage", "envelope", "short",
                                        "negative", "overlong", "badtag",  "bare",     "nojson"};

class TFaults {
 public:
  void Set(const QString& path, const TFault& fault);
  void Clear(const QString& path);
  void ClearAll();
  TFault Get(const QString& path) const;
  // The fault of one request to path as it arrives: counts the calls of a k-th-call fault and
  // gives it (once) only on its call.
  TFault ForCall(const QString& path);

  // Waits for ms or until Shutdown(); true when the wait ran its full length.
  bool Sleep(int ms);
  void Shutdown();

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  QHash<QString, TFault> faults_;
  QHash<QString, int> calls_;
};

}  // namespace standin
