#pragma once
// Servers send trees (catalogue entries, folders) nested to any depth, and the local cache keeps
// what they sent. Every walk over such a tree, whether it fills a view, writes the cache or reads
// it back, stops at the same depth: the rest of a branch is dropped rather than recursed into, so
// a hostile reply cannot exhaust the stack, and what one walk keeps the next one reads whole.
inline constexpr int kMaxTreeDepth = 64;

// Counts one level of a recursive walk for as long as it lives.
class TDepthGuard {
 public:
  explicit TDepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~TDepthGuard() { --depth_; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
  bool TooDeep() const { return depth_ > kMaxTreeDepth; }

 private:
  int& depth_;
};
