// Play speed is the same at every display rate, and a stall catches up only a few ticks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/window/tick_scheduler.h"

namespace skarm {
namespace {

constexpr double kTick = 1.0 / 60.0;

int ticksOver(TickScheduler& s, double frameSeconds, int frames) {
  int total = 0;
  for (int i = 0; i < frames; ++i) total += s.ticksFor(frameSeconds);
  return total;
}

TEST(TickScheduler, OneSecondOfPlayIsSixtyTicksAtAnyDisplayRate) {
  for (int hz : {30, 50, 60, 75, 120, 144, 240}) {
    TickScheduler s(kTick, 4);
    s.ticksFor(0);  // the first frame's tick
    const int ticks = ticksOver(s, 1.0 / hz, hz);
    EXPECT_NEAR(ticks, 60, 1) << hz << " Hz";
  }
}

TEST(TickScheduler, AStallCatchesUpAFewTicksAndLetsTheRestGo) {
  TickScheduler s(kTick, 4);
  EXPECT_EQ(s.ticksFor(123.0), 1);  // the first frame, however long the start took
  EXPECT_EQ(s.ticksFor(kTick), 1);
  EXPECT_EQ(s.ticksFor(2.0), 4);    // two seconds away: four ticks, not 120
  EXPECT_EQ(s.ticksFor(kTick), 1);  // and straight back to normal
  EXPECT_EQ(s.ticksFor(kTick * 0.4), 0);
  EXPECT_EQ(s.ticksFor(kTick * 0.7), 1);  // the remainder carries over
}

TEST(TickScheduler, ABackwardOrBrokenClockRunsNoTicks) {
  TickScheduler s(kTick, 4);
  s.ticksFor(0);
  EXPECT_EQ(s.ticksFor(-5.0), 0);
  EXPECT_EQ(s.ticksFor(std::nan("")), 0);
  EXPECT_EQ(s.ticksFor(kTick), 1);
}

}  // namespace
}  // namespace skarm
