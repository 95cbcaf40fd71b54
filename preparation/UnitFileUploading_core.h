#pragma once
// What the lesson-plan transfer window does with one progress report, decided without a window.
namespace transferbox {

enum class TStep {
  Ignore,    // not a progress value
  Move,      // the bar takes the value
  Stay,      // the bar already shows it
  Complete,  // the transfer has finished: complete it on the web API
  Fail,      // the transfer client gave up: end the wait at once
};

inline constexpr int kFinished = 105;
inline constexpr int kFailed = -1;

inline TStep StepFor(int value, int barPosition) {
  if (value == kFinished) return TStep::Complete;
  if (value == kFailed) return TStep::Fail;
  if (value < 0 || value > 100) return TStep::Ignore;
  return value == barPosition ? TStep::Stay : TStep::Move;
}

// True when the watchdog ends the wait: more than limit ms since the last sign of life of a
// running transfer. The tick counter may wrap.
inline bool Stalled(unsigned now, unsigned lastSign, int limitMs, bool working) {
  return working && unsigned(now - lastSign) > unsigned(limitMs);
}

}  // namespace transferbox
