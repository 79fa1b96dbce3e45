#include "platform/window/tick_scheduler.h"

#include <algorithm>
#include <cmath>

namespace skarm {

int TickScheduler::ticksFor(double elapsedSeconds) {
  if (first_) {
    first_ = false;
    return 1;
  }
  if (!(elapsedSeconds > 0)) elapsedSeconds = 0;  // a clock that went backwards, or NaN
  owed_ = std::min(owed_ + elapsedSeconds, tick_ * maxTicks_);
  // A hair of tolerance, so a frame of exactly one tick's length is not counted as 0.999 ticks.
  const int due = static_cast<int>(std::floor(owed_ / tick_ + 1e-6));
  owed_ = std::max(0.0, owed_ - due * tick_);
  return due;
}

}  // namespace skarm
