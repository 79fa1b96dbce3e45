/*
 * Brings an axis to a start value by holding a key, switches to the case's keys, and checks where
 * it stands after a number of 1/60 second steps.
 */
#include <gtest/gtest.h>

#include "platform/window/axis_smoothing.h"

namespace skarm {
namespace {

struct AxisCase {
  const char* what;
  float start;
  bool negative, positive;
  int steps;
  float expected;
};

class AxisSmoothing : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisSmoothing, MovesAtItsRate) {
  const AxisCase& c = GetParam();
  SmoothedAxis axis;
  // Reach the start value by holding the key that leads there.
  axis.setKeys(c.start<0, c.start> 0);
  // The tolerance keeps a value rounded just short of the start from costing one more step of
  // 0.05.
  for (int i = 0; i < 60 && std::abs(axis.value()) < std::abs(c.start) - 1e-6f; ++i) axis.advance(1.0f / 60);
  axis.setKeys(c.negative, c.positive);
  for (int i = 0; i < c.steps; ++i) axis.advance(1.0f / 60);
  EXPECT_NEAR(axis.value(), c.expected, 1e-4f) << c.what;
}

// At 3 a second a step moves 0.05: ten steps give 0.5, a reversal from 1 drops to 0 and then
// reaches -0.05, and both keys fall like a release, 0.5 to 0.4 in two.
INSTANTIATE_TEST_SUITE_P(Cases, AxisSmoothing,
                         ::testing::Values(AxisCase{"rises at 3 a second", 0, false, true, 10, 0.5f},
                                           AxisCase{"stops at full", 0, false, true, 100, 1.0f},
                                           AxisCase{"falls back on release", 1, false, false, 10, 0.5f},
                                           AxisCase{"rests at zero", 1, false, false, 100, 0.0f},
                                           AxisCase{"reversing snaps through zero", 1, true, false, 1, -0.05f},
                                           AxisCase{"both keys cancel", 0.5f, true, true, 2, 0.4f}));

}  // namespace
}  // namespace skarm
