// Exact overlap tests of boxes, spheres and capsules. They answer the trigger pass and the
// check for bodies stuck inside each other; GJK answers them too, but slower and, for boxes
// deep in each other, now and then wrongly.
#pragma once

#include "platform/engine/math3d.h"

namespace skarm::overlap {

// A convex shape in the world: a box (half extents), a sphere (radius) or a capsule (radius
// and half the length of its core segment, which runs along the shape's own y).
struct Shape {
  enum Kind { Box, Sphere, Capsule } kind;
  Vec3 center;
  glm::mat3 axes;  // columns: the shape's x, y and z in the world
  Vec3 halfExtents{0, 0, 0};
  float radius = 0;
  float halfLength = 0;
};

// Whether the shapes overlap or come within `tolerance` of each other. A negative tolerance
// asks whether they are more than that deep inside each other.
bool touch(const Shape& a, const Shape& b, float tolerance);

}  // namespace skarm::overlap
