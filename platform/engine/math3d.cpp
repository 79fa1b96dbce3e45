#include "platform/engine/math3d.h"

#include <cmath>

namespace skarm {

namespace {
constexpr float kEpsilon = 1e-6f;
}

Quat angleAxis(float degrees, Vec3 a) {
  float len = glm::length(a);
  if (len < kEpsilon) return identityRotation();
  return glm::angleAxis(glm::radians(degrees), a / len);
}

TurnBothWays angleAxisBothWays(float degrees, Vec3 a) {
  const float len = glm::length(a);
  if (len < kEpsilon) return {identityRotation(), identityRotation()};
  const float half = glm::radians(degrees) * 0.5f;
  const float s = std::sin(half), c = std::cos(half);
  // A NaN's sign does not turn over as a number's does (and angles far too large for a float's
  // fraction come out as NaN); such turns take the long way.
  if (!std::isfinite(s) || !std::isfinite(c)) return {angleAxis(degrees, a), angleAxis(-degrees, a)};
  const Vec3 unit = a / len;
  return {Quat(c, unit * s), Quat(c, unit * -s)};
}

Quat eulerRotation(Vec3 d) {
  return angleAxis(d.y, axis::Up) * angleAxis(d.x, axis::Right) * angleAxis(d.z, axis::Forward);
}

Vec3 eulerAngles(Quat q) {
  // Inverse of eulerRotation: q = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  float sx = -m[2][1];
  sx = glm::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  auto wrap = [](float rad) {
    float deg = glm::degrees(rad);
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    if (deg >= 360.0f) deg -= 360.0f;
    return deg;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  if (glm::length(forward) < kEpsilon) return identityRotation();
  Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < kEpsilon) {
    // Looking straight along `up`: any right vector will do; pick one that stays stable.
    r = glm::cross(std::abs(f.y) < 0.9f ? axis::Up : axis::Forward, f);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat slerp(Quat a, Quat b, float t) {
  t = glm::clamp(t, 0.0f, 1.0f);
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(glm::slerp(a, b, t));
}

Vec3 rotateTowards(Vec3 current, Vec3 target, float maxRadians, float maxMagnitudeDelta) {
  float curLen = glm::length(current);
  float tarLen = glm::length(target);
  if (curLen < kEpsilon || tarLen < kEpsilon) {
    return moveTowards(current, target, maxMagnitudeDelta);
  }
  Vec3 from = current / curLen;
  Vec3 to = target / tarLen;
  float cosAngle = glm::clamp(glm::dot(from, to), -1.0f, 1.0f);
  float angle = std::acos(cosAngle);
  Vec3 dir;
  if (angle <= maxRadians || angle < kEpsilon) {
    dir = to;
  } else {
    Vec3 axisOfTurn = glm::cross(from, to);
    if (glm::length(axisOfTurn) < kEpsilon) {
      // Opposite directions have no preferred side: turn about the axis perpendicular to
      // `from` that is nearest the vertical, so a level heading stays level.
      axisOfTurn = axis::Up - glm::dot(axis::Up, from) * from;
      if (glm::length(axisOfTurn) < kEpsilon) axisOfTurn = glm::cross(from, axis::Right);
    }
    dir = glm::angleAxis(maxRadians, glm::normalize(axisOfTurn)) * from;
  }
  float len = curLen + glm::clamp(tarLen - curLen, -maxMagnitudeDelta, maxMagnitudeDelta);
  return glm::normalize(dir) * len;
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
  Vec3 delta = target - current;
  float dist = glm::length(delta);
  if (dist <= maxDistance || dist < kEpsilon) return target;
  return current + delta / dist * maxDistance;
}

float angleBetween(Vec3 a, Vec3 b) {
  float la = glm::length(a), lb = glm::length(b);
  if (la < kEpsilon || lb < kEpsilon) return 0;
  return glm::degrees(std::acos(glm::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

}  // namespace skarm
