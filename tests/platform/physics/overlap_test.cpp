// The exact overlap tests against Bullet's GJK on random pairs, away from the boundary where
// the two may round differently. Where they still disagree, dense surface sampling decides
// (GJK now and then calls deeply overlapping boxes apart).
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/overlap.h"

namespace skarm {
namespace {

using overlap::Shape;

std::unique_ptr<btConvexShape> bulletShape(const Shape& s) {
  if (s.kind == Shape::Box) {
    auto box = std::make_unique<btBoxShape>(btVector3(s.halfExtents.x, s.halfExtents.y, s.halfExtents.z));
    box->setMargin(0);
    return box;
  }
  if (s.kind == Shape::Sphere) return std::make_unique<btSphereShape>(s.radius);
  return std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfLength);
}

btTransform bulletPlace(const Shape& s) {
  btMatrix3x3 basis;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) basis[r][c] = s.axes[c][r];
  return btTransform(basis, btVector3(s.center.x, s.center.y, s.center.z));
}

// Signed gap between the shapes by GJK: negative inside.
float gjkGap(const Shape& a, const Shape& b) {
  auto sa = bulletShape(a), sb = bulletShape(b);
  btGjkEpaSolver2::sResults r;
  const btTransform ta = bulletPlace(a), tb = bulletPlace(b);
  if (!btGjkEpaSolver2::Distance(sa.get(), ta, sb.get(), tb, tb.getOrigin() - ta.getOrigin(), r)) return -1;
  return r.distance - sa->getMargin() - sb->getMargin();
}

Shape randomShape(std::mt19937& rng, Shape::Kind kind) {
  std::uniform_real_distribution<float> pos(-2, 2), size(0.1f, 1.5f), angle(0, 360);
  Shape s{kind, {pos(rng), pos(rng), pos(rng)}, glm::mat3_cast(eulerRotation({angle(rng), angle(rng), angle(rng)}))};
  s.halfExtents = {size(rng), size(rng), size(rng)};
  s.radius = size(rng);
  s.halfLength = size(rng);
  return s;
}

// Distance from a point to a shape, 0 inside.
float distanceTo(const Shape& s, Vec3 p) {
  if (s.kind == Shape::Box) {
    Vec3 q = s.center;
    for (int i = 0; i < 3; ++i)
      q += s.axes[i] * std::clamp(glm::dot(p - s.center, s.axes[i]), -s.halfExtents[i], s.halfExtents[i]);
    return glm::length(p - q);
  }
  Vec3 core = s.center;
  if (s.kind == Shape::Capsule) {
    const float along = std::clamp(glm::dot(p - s.center, s.axes[1]), -s.halfLength, s.halfLength);
    core = s.center + s.axes[1] * along;
  }
  return std::max(0.0f, glm::length(p - core) - s.radius);
}

// Points on a shape's surface, a few thousand of them.
std::vector<Vec3> surface(const Shape& s) {
  std::vector<Vec3> out;
  constexpr int kSteps = 40;
  if (s.kind == Shape::Box) {
    for (int face = 0; face < 6; ++face)
      for (int u = 0; u <= kSteps; ++u)
        for (int v = 0; v <= kSteps; ++v) {
          Vec3 l;
          const int k = face / 2;
          l[k] = face % 2 ? 1.0f : -1.0f;
          l[(k + 1) % 3] = 2.0f * u / kSteps - 1;
          l[(k + 2) % 3] = 2.0f * v / kSteps - 1;
          out.push_back(s.center + s.axes * (l * s.halfExtents));
        }
    return out;
  }
  for (int i = 0; i < 3000; ++i) {  // a spiral over the sphere, split at the equator for capsules
    const float y = 1 - 2 * (i + 0.5f) / 3000, r = std::sqrt(1 - y * y), phi = i * 2.39996323f;
    Vec3 d{r * std::cos(phi), y, r * std::sin(phi)};
    Vec3 local = d * s.radius;
    if (s.kind == Shape::Capsule) local.y += y > 0 ? s.halfLength : -s.halfLength;
    out.push_back(s.center + s.axes * local);
  }
  return out;
}

bool sampledTouch(const Shape& a, const Shape& b) {
  for (Vec3 p : surface(a))
    if (distanceTo(b, p) < 1e-3f) return true;
  for (Vec3 p : surface(b))
    if (distanceTo(a, p) < 1e-3f) return true;
  return false;
}

TEST(Overlap, AgreesWithGjkOnRandomPairs) {
  std::mt19937 rng(7);
  const std::pair<Shape::Kind, Shape::Kind> pairs[] = {
      {Shape::Box, Shape::Box},       {Shape::Box, Shape::Sphere},     {Shape::Sphere, Shape::Box},
      {Shape::Sphere, Shape::Sphere}, {Shape::Sphere, Shape::Capsule}, {Shape::Capsule, Shape::Capsule},
      {Shape::Capsule, Shape::Box},   {Shape::Box, Shape::Capsule}};
  for (const auto& [ka, kb] : pairs) {
    int touching = 0, apart = 0, gjkMisses = 0;
    for (int i = 0; i < 3000; ++i) {
      const Shape a = randomShape(rng, ka), b = randomShape(rng, kb);
      const float gap = gjkGap(a, b);
      if (std::abs(gap) < 0.01f) continue;
      bool expected = gap < 0;
      const bool exact = overlap::touch(a, b, 1e-4f);
      if (exact != expected) {
        expected = sampledTouch(a, b);
        ++gjkMisses;
      }
      ASSERT_EQ(exact, expected) << "kinds " << ka << "/" << kb << " case " << i << " gap " << gap;
      (expected ? touching : apart)++;
    }
    EXPECT_GT(touching, 100) << ka << "/" << kb;
    EXPECT_GT(apart, 100) << ka << "/" << kb;
    EXPECT_LT(gjkMisses, 10) << ka << "/" << kb;
  }
}

TEST(Overlap, TouchingCountsAndDepthCanBeAsked) {
  Shape a{Shape::Box, {0, 0, 0}, glm::mat3(1.0f), {1, 1, 1}};
  Shape b = a;
  struct Case {
    float x;
    float tolerance;
    bool touches;
  } cases[] = {{2.0f, 1e-4f, true},    // faces meet
               {2.01f, 1e-4f, false},  // a hair apart
               {1.99f, -1e-3f, true},  // 0.01 deep
               {1.9995f, -1e-3f, false}};
  for (const auto& c : cases) {
    b.center = {c.x, 0, 0};
    EXPECT_EQ(overlap::touch(a, b, c.tolerance), c.touches) << c.x;
  }
  // A sphere inside the corner's bounding square but off the corner itself.
  Shape s{Shape::Sphere, {1.5f, 1.5f, 0}, glm::mat3(1.0f)};
  s.radius = 0.6f;
  EXPECT_FALSE(overlap::touch(a, s, 1e-4f));
  // A capsule lying across the box's top edge, and one just past its end.
  Shape c{Shape::Capsule, {0, 1.3f, 0}, glm::mat3_cast(eulerRotation({0, 0, 90}))};
  c.radius = 0.3f;
  c.halfLength = 3;
  EXPECT_TRUE(overlap::touch(a, c, 1e-4f));
  c.center = {4.4f, 0, 0};
  EXPECT_FALSE(overlap::touch(a, c, 1e-4f));
}

}  // namespace
}  // namespace skarm
