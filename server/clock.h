// Where the server's idea of "now" comes from; tests move it forward to cross box timers
// and shop days without waiting.
#pragma once

#include <atomic>
#include <cstdint>

namespace skarm::server {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowSeconds() const = 0;  // Unix time
};

class SystemClock final : public Clock {
 public:
  int64_t nowSeconds() const override;
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t start) : now_(start) {}
  int64_t nowSeconds() const override { return now_.load(); }
  void advance(int64_t seconds) { now_ += seconds; }
  void set(int64_t seconds) { now_ = seconds; }

 private:
  std::atomic<int64_t> now_;
};

}  // namespace skarm::server
