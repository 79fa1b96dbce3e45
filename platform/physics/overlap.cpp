#include "platform/physics/overlap.h"

#include <algorithm>
#include <cmath>

namespace skarm::overlap {
namespace {

// The point of a box nearest to p.
Vec3 closestOnBox(const Shape& box, Vec3 p) {
  const Vec3 d = p - box.center;
  Vec3 q = box.center;
  for (int i = 0; i < 3; ++i) {
    const float along = std::clamp(glm::dot(d, box.axes[i]), -box.halfExtents[i], box.halfExtents[i]);
    q += box.axes[i] * along;
  }
  return q;
}

void segmentOf(const Shape& c, Vec3& p, Vec3& q) {
  const Vec3 half = c.axes[1] * c.halfLength;
  p = c.center - half;
  q = c.center + half;
}

float pointSegmentDistance2(Vec3 x, Vec3 p, Vec3 q) {
  const Vec3 d = q - p;
  const float len2 = glm::dot(d, d);
  const float t = len2 > 0 ? std::clamp(glm::dot(x - p, d) / len2, 0.0f, 1.0f) : 0.0f;
  const Vec3 e = x - (p + d * t);
  return glm::dot(e, e);
}

// Squared distance between segments p1q1 and p2q2 (the usual clamped closest-points method).
float segmentSegmentDistance2(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0, t = 0;
  constexpr float kTiny = 1e-12f;
  if (a <= kTiny && e <= kTiny) return glm::dot(r, r);
  if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const Vec3 gap = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(gap, gap);
}

// Separating axes of two boxes: 3 + 3 face normals and 9 edge cross products.
bool boxesTouch(const Shape& a, const Shape& b, float tolerance) {
  const Vec3 t = b.center - a.center;
  // Crowds settle most pairs by the boxes' inner and outer spheres.
  const float d2 = glm::dot(t, t);
  const float inner = std::min({a.halfExtents.x, a.halfExtents.y, a.halfExtents.z}) +
                      std::min({b.halfExtents.x, b.halfExtents.y, b.halfExtents.z}) + tolerance;
  if (inner > 0 && d2 <= inner * inner) return true;
  const float outer = glm::length(a.halfExtents) + glm::length(b.halfExtents) + tolerance;
  if (d2 > outer * outer) return false;
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::abs(r[i][j]) + 1e-6f;  // parallel edges give a zero cross product
    }
  const Vec3 ta{glm::dot(t, a.axes[0]), glm::dot(t, a.axes[1]), glm::dot(t, a.axes[2])};
  const Vec3& ea = a.halfExtents;
  const Vec3& eb = b.halfExtents;
  for (int i = 0; i < 3; ++i) {
    const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::abs(ta[i]) > ea[i] + rb + tolerance) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    const float along = ta[0] * r[0][j] + ta[1] * r[1][j] + ta[2] * r[2][j];
    if (std::abs(along) > ra + eb[j] + tolerance) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      const float along = ta[i2] * r[i1][j] - ta[i1] * r[i2][j];
      // The cross-product axis is not of unit length; scale the tolerance with it.
      const float axisLength = std::sqrt(std::max(0.0f, 1.0f - r[i][j] * r[i][j]));
      if (std::abs(along) > ra + rb + tolerance * axisLength) return false;
    }
  }
  return true;
}

// A segment in a box's own frame: the point from + run * t, t from 0 to 1, against the box
// -extents..extents.
struct LocalSegment {
  float from[3], run[3], extents[3];

  float gap2(float t) const {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
      const float x = std::abs(from[i] + run[i] * t) - extents[i];
      if (x > 0) sum += x * x;
    }
    return sum;
  }

  // Where the point crosses a face's plane, with both ends, in order; at most eight.
  int cuts(float out[8]) const {
    int count = 0;
    out[count++] = 0;
    for (int i = 0; i < 3; ++i) {
      if (run[i] == 0) continue;
      for (const float face : {-extents[i], extents[i]}) {
        const float t = (face - from[i]) / run[i];
        if (t > 0 && t < 1) out[count++] = t;
      }
    }
    out[count++] = 1;
    // Mostly in order already: an insertion sort.
    for (int k = 1; k < count; ++k)
      for (int j = k; j > 0 && out[j] < out[j - 1]; --j) std::swap(out[j], out[j - 1]);
    return count;
  }

  // The least squared distance between two neighbouring cuts: which faces the piece lies
  // beyond decides its quadratic, the sum of (x_i - face_i)^2, whose least value is in closed form.
  float leastOnPiece(float lo, float hi) const {
    const float middle = 0.5f * (lo + hi);
    float slope = 0, curve = 0;
    for (int i = 0; i < 3; ++i) {
      const float x = from[i] + run[i] * middle;
      if (std::abs(x) <= extents[i]) continue;
      slope += (from[i] - (x > 0 ? extents[i] : -extents[i])) * run[i];
      curve += run[i] * run[i];
    }
    return gap2(curve > 0 ? std::clamp(-slope / curve, lo, hi) : middle);
  }
};

// Whether the segment p..q comes within `reach` of a box. In the box's own frame the squared
// distance of the point running along the segment is a convex function of the run parameter,
// quadratic between the places where the point crosses a face's plane; each such piece has its
// least value in closed form, so a handful of pieces give the exact answer.
bool segmentNearBox(const Shape& box, Vec3 p, Vec3 q, float reach) {
  LocalSegment s{};
  for (int i = 0; i < 3; ++i) {
    s.from[i] = glm::dot(p - box.center, box.axes[i]);
    s.run[i] = glm::dot(q - p, box.axes[i]);
    s.extents[i] = box.halfExtents[i];
    // Most pairs that get this far are apart along one of the box's own axes.
    const float lo = std::min(s.from[i], s.from[i] + s.run[i]), hi = std::max(s.from[i], s.from[i] + s.run[i]);
    if (lo > s.extents[i] + reach || hi < -s.extents[i] - reach) return false;
  }
  const float reach2 = reach * reach;
  float cuts[8];
  const int count = s.cuts(cuts);
  float best = std::min(s.gap2(0), s.gap2(1));
  for (int k = 0; k + 1 < count && best > reach2; ++k)
    if (cuts[k + 1] > cuts[k]) best = std::min(best, s.leastOnPiece(cuts[k], cuts[k + 1]));
  return best <= reach2;
}

// A capsule against a box: the core segment's distance to the box. Most pairs are settled by
// its middle first: already touching, or the whole segment too far away.
bool capsuleTouchesBox(const Shape& box, const Shape& capsule, float tolerance) {
  const float reach = capsule.radius + tolerance;
  if (reach <= 0) return false;
  const float reach2 = reach * reach;
  Vec3 p, q;
  segmentOf(capsule, p, q);
  const Vec3 centre = capsule.center;
  const Vec3 e = closestOnBox(box, centre) - centre;
  const float middle = glm::dot(e, e);
  if (middle <= reach2) return true;
  if (std::sqrt(middle) - capsule.halfLength > reach) return false;
  return segmentNearBox(box, p, q, reach);
}

}  // namespace

bool touch(const Shape& a, const Shape& b, float tolerance) {
  if (a.kind > b.kind) return touch(b, a, tolerance);  // Box < Sphere < Capsule
  if (a.kind == Shape::Box && b.kind == Shape::Box) return boxesTouch(a, b, tolerance);
  if (a.kind == Shape::Box && b.kind == Shape::Sphere) {
    const Vec3 e = closestOnBox(a, b.center) - b.center;
    const float reach = b.radius + tolerance;
    return reach > 0 && glm::dot(e, e) <= reach * reach;
  }
  if (a.kind == Shape::Sphere && b.kind == Shape::Sphere) {
    const Vec3 e = a.center - b.center;
    const float reach = a.radius + b.radius + tolerance;
    return reach > 0 && glm::dot(e, e) <= reach * reach;
  }
  if (a.kind == Shape::Sphere && b.kind == Shape::Capsule) {
    Vec3 p, q;
    segmentOf(b, p, q);
    const float reach = a.radius + b.radius + tolerance;
    return reach > 0 && pointSegmentDistance2(a.center, p, q) <= reach * reach;
  }
  if (a.kind == Shape::Capsule && b.kind == Shape::Capsule) {
    Vec3 p1, q1, p2, q2;
    segmentOf(a, p1, q1);
    segmentOf(b, p2, q2);
    const float reach = a.radius + b.radius + tolerance;
    return reach > 0 && segmentSegmentDistance2(p1, q1, p2, q2) <= reach * reach;
  }
  return capsuleTouchesBox(a, b, tolerance);
}

}  // namespace skarm::overlap
