// How many fixed ticks a displayed frame runs: as many as the real time since the last frame
// owes, so that play speed never follows the display's rate, but at most a few after a stall
// (a dragged window, a phone waking up), after which the lost time is let go.
#pragma once

namespace skarm {

class TickScheduler {
 public:
  TickScheduler(double tickSeconds, int maxTicksPerFrame) : tick_(tickSeconds), maxTicks_(maxTicksPerFrame) {}
  // `elapsedSeconds`: real time since the previous frame (anything for the first frame,
  // which runs one tick).
  int ticksFor(double elapsedSeconds);

 private:
  double tick_;
  int maxTicks_;
  double owed_ = 0;
  bool first_ = true;
};

}  // namespace skarm
