#include <gtest/gtest.h>

#include "platform/engine/math3d.h"

namespace skarm {
namespace {

void expectNear(Vec3 a, Vec3 b) { EXPECT_LT(glm::distance(a, b), 1e-4f) << a.x << "," << a.y << "," << a.z; }

TEST(Math, TurnsFollowTheUsualConventions) {
  expectNear(angleAxis(90, axis::Up) * axis::Forward, axis::Right);  // +90 about y: forward to right
  expectNear(eulerRotation({0, 90, 0}) * axis::Forward, axis::Right);
  expectNear(eulerRotation({90, 0, 0}) * axis::Forward, {0, -1, 0});  // pitch down
  Vec3 e = eulerAngles(eulerRotation({30, 45, 10}));
  expectNear(e, {30, 45, 10});
}

TEST(Math, LookRotation) {
  const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {0.3f, -0.2f, 0.9f}};
  for (Vec3 d : dirs) expectNear(lookRotation(d) * axis::Forward, glm::normalize(d));
  expectNear(lookRotation({0, 0, 0}) * axis::Forward, axis::Forward);
  // Up stays up when looking level.
  expectNear(lookRotation({1, 0, 0}) * axis::Up, axis::Up);
}

TEST(Math, RotateTowardsAndMoveTowards) {
  Vec3 r = rotateTowards(axis::Forward, axis::Right, glm::radians(30.0f), 0);
  EXPECT_NEAR(angleBetween(r, axis::Forward), 30, 1e-3);
  expectNear(rotateTowards(axis::Forward, axis::Right, 10, 0), axis::Right);
  // Straight back: a level heading turns about the vertical and stays level.
  Vec3 back = rotateTowards(axis::Forward, -axis::Forward, glm::radians(90.0f), 0);
  EXPECT_NEAR(back.y, 0, 1e-5);
  EXPECT_NEAR(std::abs(back.x), 1, 1e-5);
  Vec3 down = rotateTowards(axis::Up, -axis::Up, glm::radians(90.0f), 0);
  EXPECT_NEAR(glm::length(down), 1, 1e-5);
  EXPECT_NEAR(down.y, 0, 1e-5);
  EXPECT_NEAR(glm::length(rotateTowards(axis::Forward, 3.0f * axis::Right, 10, 1)), 2, 1e-4);
  expectNear(moveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  expectNear(moveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
}

TEST(Math, SlerpClampsAndTakesTheShortWay) {
  Quat a = identityRotation(), b = angleAxis(90, axis::Up);
  expectNear(slerp(a, b, 0.5f) * axis::Forward, angleAxis(45, axis::Up) * axis::Forward);
  expectNear(slerp(a, b, 2.0f) * axis::Forward, b * axis::Forward);
  expectNear(slerp(a, -b, 0.5f) * axis::Forward, angleAxis(45, axis::Up) * axis::Forward);
}

}  // namespace
}  // namespace skarm
