#pragma once
// What a test handler library counts, read by the control's tests.
#include <atomic>
#include <cstdint>

struct TTestHandlerState {
  std::atomic<int> Loads{0}, Created{0}, Released{0}, Unloads{0}, InitFile{0}, InitStream{0}, SetRects{0};
  std::atomic<int> RectX{-1}, RectY{-1}, RectW{-1}, RectH{-1}, SetWindowWidth{-1};
  std::atomic<std::int64_t> StreamBytes{-1};
  std::atomic<bool> Hanging{false}, HangReleased{false};
};
