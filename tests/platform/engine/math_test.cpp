/*
 * Checks the rotation and vector helpers against known directions, angles and lengths. Most tests
 * turn an axis and compare the resulting vector within a small tolerance, which leaves the sign of
 * the quaternion out of the comparison. The test of paired turns is stricter and compares the raw
 * bits of each component.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/math3d.h"

namespace skarm {
namespace {

// A NaN distance fails as well, since no comparison with NaN holds. The message prints the
// computed vector a, so pass the result first and the expected value second.
void expectNear(Vec3 a, Vec3 b) { EXPECT_LT(glm::distance(a, b), 1e-4f) << a.x << "," << a.y << "," << a.z; }

TEST(Math, TurnsFollowTheUsualConventions) {
  expectNear(angleAxis(90, axis::Up) * axis::Forward, axis::Right);  // +90 about y: forward to right
  expectNear(eulerRotation({0, 90, 0}) * axis::Forward, axis::Right);
  expectNear(eulerRotation({90, 0, 0}) * axis::Forward, {0, -1, 0});  // pitch down
  // Converting to a rotation and back must return the same three angles, which pins the order in
  // which the turns are combined.
  Vec3 e = eulerAngles(eulerRotation({30, 45, 10}));
  expectNear(e, {30, 45, 10});
}

// Poses are compared bit for bit across targets, so the turn pair must be the two calls' exact
// result, zeros' signs included, over every kind of angle the cycles reach and the odd ones.
TEST(Math, BothWaysTurnsAreTheTwoSingleTurnsToTheBit) {
  std::vector<float> angles = {0.0f,
                               -0.0f,
                               180.0f,
                               360.0f,
                               720.0f,
                               1e-30f,
                               1e9f,
                               3.4e38f,
                               std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  // Adds 40001 angles from -742 to 742 degrees, a little over two full turns each way.
  for (int i = -20000; i <= 20000; ++i) angles.push_back(static_cast<float>(i) * 0.0371f);
  // The last three axes are not of unit length, and the zero axis has no direction at all. The
  // pair must still match the single calls there.
  const Vec3 axes[] = {axis::Right, axis::Forward, {0, 2, 0}, {0.3f, -0.4f, 1.2f}, {0, 0, 0}};
  // Comparing floats would treat 0 and -0 as equal and a NaN as different from itself. Bit
  // patterns avoid both.
  auto bits = [](Quat q) {
    return std::vector<uint32_t>{std::bit_cast<uint32_t>(q.w), std::bit_cast<uint32_t>(q.x),
                                 std::bit_cast<uint32_t>(q.y), std::bit_cast<uint32_t>(q.z)};
  };
  int differing = 0;
  for (Vec3 a : axes)
    for (float degrees : angles) {
      const TurnBothWays both = angleAxisBothWays(degrees, a);
      const bool same = bits(both.plus) == bits(angleAxis(degrees, a)) &&
                        bits(both.minus) == bits(angleAxis(-degrees, a));
      // Mismatches are counted to the end, but the first five alone are printed, so a broken build
      // does not flood the output with up to 200,000 lines.
      if (!same && ++differing <= 5) ADD_FAILURE() << degrees << " degrees about " << a.x << "," << a.y << "," << a.z;
    }
  EXPECT_EQ(differing, 0);
}

TEST(Math, LookRotation) {
  // The directions need not be normalized. (0, 1, 0) is the awkward one, as it is parallel to the
  // up axis and leaves the roll undetermined.
  const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {0.3f, -0.2f, 0.9f}};
  for (Vec3 d : dirs) expectNear(lookRotation(d) * axis::Forward, glm::normalize(d));
  // A zero direction gives the unturned rotation's forward instead of NaN.
  expectNear(lookRotation({0, 0, 0}) * axis::Forward, axis::Forward);
  // Up stays up when looking level.
  expectNear(lookRotation({1, 0, 0}) * axis::Up, axis::Up);
}

TEST(Math, RotateTowardsAndMoveTowards) {
  // The limit is in radians, while angleBetween answers in degrees.
  Vec3 r = rotateTowards(axis::Forward, axis::Right, glm::radians(30.0f), 0);
  EXPECT_NEAR(angleBetween(r, axis::Forward), 30, 1e-3);
  // 10 radians is far more than the quarter turn needed, so the result stops at the target.
  expectNear(rotateTowards(axis::Forward, axis::Right, 10, 0), axis::Right);
  // Straight back: a level heading turns about the vertical and stays level.
  Vec3 back = rotateTowards(axis::Forward, -axis::Forward, glm::radians(90.0f), 0);
  // Opposite vectors span no single plane. Turning left or right are both accepted, hence the
  // absolute value of x.
  EXPECT_NEAR(back.y, 0, 1e-5);
  EXPECT_NEAR(std::abs(back.x), 1, 1e-5);
  Vec3 down = rotateTowards(axis::Up, -axis::Up, glm::radians(90.0f), 0);
  EXPECT_NEAR(glm::length(down), 1, 1e-5);
  EXPECT_NEAR(down.y, 0, 1e-5);
  // The last argument limits the change in length: from 1 towards 3 by at most 1 gives 2.
  EXPECT_NEAR(glm::length(rotateTowards(axis::Forward, 3.0f * axis::Right, 10, 1)), 2, 1e-4);
  expectNear(moveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  expectNear(moveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
}

TEST(Math, SlerpClampsAndTakesTheShortWay) {
  Quat a = identityRotation(), b = angleAxis(90, axis::Up);
  expectNear(slerp(a, b, 0.5f) * axis::Forward, angleAxis(45, axis::Up) * axis::Forward);
  // A factor of 2 is held to 1 and ends at b instead of turning on to 180 degrees.
  expectNear(slerp(a, b, 2.0f) * axis::Forward, b * axis::Forward);
  // -b is the same rotation as b with the opposite sign. Blended without a sign flip, the halfway
  // point would be 135 degrees the other way round.
  expectNear(slerp(a, -b, 0.5f) * axis::Forward, angleAxis(45, axis::Up) * axis::Forward);
}

}  // namespace
}  // namespace skarm
