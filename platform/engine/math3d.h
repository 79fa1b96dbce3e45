// Vector and rotation helpers with the conventions of common game engines: y is up, z is
// forward, angles in degrees unless a name says radians, Euler turns applied z, then x, then y.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace skarm {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // glm stores (w, x, y, z); construct with quatXYZW to avoid mistakes

inline Quat quatXYZW(float x, float y, float z, float w) { return Quat(w, x, y, z); }
inline Quat identityRotation() { return Quat(1, 0, 0, 0); }

namespace axis {
inline constexpr Vec3 Right{1, 0, 0};
inline constexpr Vec3 Up{0, 1, 0};
inline constexpr Vec3 Forward{0, 0, 1};
}  // namespace axis

Quat angleAxis(float degrees, Vec3 axis);
// angleAxis(degrees, axis) and angleAxis(-degrees, axis), equal to theirs to the last bit, from
// one sine and one cosine: the game's sine is odd and its cosine even, exactly.
struct TurnBothWays {
  Quat plus, minus;
};
TurnBothWays angleAxisBothWays(float degrees, Vec3 axis);
Quat eulerRotation(Vec3 degrees);  // z, then x, then y
Vec3 eulerAngles(Quat q);          // degrees, each in [0, 360)

// The rotation whose forward is `forward` and whose up is as close to `up` as it can be.
// A zero forward gives the identity.
Quat lookRotation(Vec3 forward, Vec3 up = axis::Up);

// Spherical interpolation with t clamped to [0, 1], along the shorter arc.
Quat slerp(Quat a, Quat b, float t);

// Turns `current` toward `target` by at most maxRadians and changes its length by at most
// maxMagnitudeDelta, as a steering helper of common engines does.
Vec3 rotateTowards(Vec3 current, Vec3 target, float maxRadians, float maxMagnitudeDelta);

// Moves a point toward another by at most maxDistance, never overshooting.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);

float angleBetween(Vec3 a, Vec3 b);  // degrees, 0..180

}  // namespace skarm
