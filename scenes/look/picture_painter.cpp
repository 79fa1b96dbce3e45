/*
 * Rasterises shapes by signed distance. Each shape method converts its points to units of the
 * smaller side and hands paint a bounding box and a distance function; paint turns distance into
 * coverage for each pixel, and blend lays the colour over what is there. Later calls therefore
 * cover earlier ones, and the order of drawing matters.
 */
#include "scenes/look/picture_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace skarm {

namespace {

// Clamping t keeps the nearest point on the segment, so ends come out round. A segment of zero
// length measures to its single point.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

}  // namespace

// Resizes and clears the caller's picture to transparent. The painter keeps a reference, so the
// picture must outlive it.
PicturePainter::PicturePainter(SpritePicture& picture, int width, int height) : picture_(picture) {
  picture_.width = std::max(1, width);
  picture_.height = std::max(1, height);
  picture_.rgba.assign(static_cast<size_t>(picture_.width) * picture_.height * 4, 0);
  unit_ = static_cast<float>(std::min(picture_.width, picture_.height));
}

Vec2 PicturePainter::toUnit(int x, int y) const {
  // Pixel centres, y up; x and y in units of the smaller side so that discs stay round.
  return {(x + 0.5f) / unit_, (picture_.height - y - 0.5f) / unit_};
}

// Source-over with straight alpha. Dividing by outA keeps the transparent black underneath from
// darkening edges: half-covered white on an empty pixel is stored as 255, 255, 255, 128.
void PicturePainter::blend(int x, int y, Color color, float coverage) {
  const float a = std::clamp(color.a * coverage, 0.0f, 1.0f);
  if (a <= 0) return;
  uint8_t* px = &picture_.rgba[(static_cast<size_t>(y) * picture_.width + x) * 4];
  const float dstA = px[3] / 255.0f;
  const float outA = a + dstA * (1 - a);
  for (int i = 0; i < 3; ++i) {
    const float src = std::clamp(color[i], 0.0f, 1.0f);
    const float dst = px[i] / 255.0f;
    const float out = outA > 0 ? (src * a + dst * dstA * (1 - a)) / outA : 0;
    px[i] = static_cast<uint8_t>(std::lround(out * 255));
  }
  px[3] = static_cast<uint8_t>(std::lround(outA * 255));
}

template <class Distance>
void PicturePainter::paint(Vec2 boxMin, Vec2 boxMax, Color color, Distance distance) {
  // Box corners in fractions of the picture; the distance works in unit lengths.
  const float sx = static_cast<float>(picture_.width), sy = static_cast<float>(picture_.height);
  // One spare pixel on each side leaves room for the soft edge, and clipping lets shapes overhang
  // the picture. Rows count from the top, hence 1 - y below.
  const int x0 = std::max(0, static_cast<int>(std::floor(boxMin.x * sx)) - 1);
  const int x1 = std::min(picture_.width - 1, static_cast<int>(std::ceil(boxMax.x * sx)) + 1);
  const int y0 = std::max(0, static_cast<int>(std::floor((1 - boxMax.y) * sy)) - 1);
  const int y1 = std::min(picture_.height - 1, static_cast<int>(std::ceil((1 - boxMin.y) * sy)) + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float d = distance(toUnit(x, y)) * unit_;  // in pixels
      // A pixel centred on the edge gets 0.5; half a pixel inside gives 1 and half a pixel outside
      // gives 0.
      const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (coverage > 0) blend(x, y, color, coverage);
    }
}

void PicturePainter::fill(Color color) {
  for (int y = 0; y < picture_.height; ++y)
    for (int x = 0; x < picture_.width; ++x) blend(x, y, color, 1);
}

void PicturePainter::verticalGradient(Color bottom, Color top) {
  for (int y = 0; y < picture_.height; ++y) {
    const float t = 1.0f - (y + 0.5f) / picture_.height;
    const Color c = bottom + (top - bottom) * t;
    for (int x = 0; x < picture_.width; ++x) blend(x, y, c, 1);
  }
}

// Positions come in fractions of the picture; the painter's distances work in units of the
// smaller side, so each shape converts its points first.
void PicturePainter::disc(Vec2 center, float radius, Color color) { ellipse(center, {radius, radius}, color); }

void PicturePainter::ellipse(Vec2 center, Vec2 radii, Color color) {
  // On a 320 by 180 picture this is (1.78, 1): a radius of 0.12 covers 0.0675 of the width, 21.6
  // pixels, and as many vertically.
  const Vec2 aspect{picture_.width / unit_, picture_.height / unit_};
  const Vec2 c = center * aspect;
  const Vec2 r = glm::max(radii, Vec2(1e-4f));
  paint(center - radii / aspect, center + radii / aspect, color, [&](Vec2 p) {
    // A scaled circle distance: exact for discs, close enough for the mild ellipses used here.
    const Vec2 q = (p - c) / r;
    return (glm::length(q) - 1.0f) * std::min(r.x, r.y);
  });
}

void PicturePainter::ring(Vec2 center, float radius, float width, Color color) {
  const Vec2 aspect{picture_.width / unit_, picture_.height / unit_};
  const Vec2 c = center * aspect;
  // The radius runs to the middle of the band, so half the width lies on each side.
  const float outer = radius + width * 0.5f;
  paint(center - Vec2(outer) / aspect, center + Vec2(outer) / aspect, color,
        [&](Vec2 p) { return std::abs(glm::length(p - c) - radius) - width * 0.5f; });
}

void PicturePainter::roundedRect(Vec2 min, Vec2 max, float radius, Color color) {
  const Vec2 aspect{picture_.width / unit_, picture_.height / unit_};
  const Vec2 lo = min * aspect, hi = max * aspect;
  const Vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  // Capping at the half sides turns too large a radius into round ends.
  const float r = std::min({radius, half.x, half.y});
  paint(min, max, color, [&](Vec2 p) {
    const Vec2 q = glm::abs(p - centre) - (half - Vec2(r));
    return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
  });
}

void PicturePainter::polygon(std::initializer_list<Vec2> points, Color color) {
  if (points.size() < 3) return;
  const Vec2 aspect{picture_.width / unit_, picture_.height / unit_};
  std::vector<Vec2> pts;
  Vec2 lo{1e9f}, hi{-1e9f};
  for (Vec2 p : points) {
    pts.push_back(p * aspect);
    lo = glm::min(lo, p), hi = glm::max(hi, p);
  }
  paint(lo, hi, color, [&](Vec2 p) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      d = std::min(d, segmentDistance(p, pts[j], pts[i]));
      // Even-odd crossing test, so concave outlines work in either winding. The two comparisons
      // differ only when the edge's ends have different y, which also keeps the division below
      // from hitting zero.
      if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
          p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        inside = !inside;
    }
    return inside ? -d : d;
  });
}

void PicturePainter::line(Vec2 a, Vec2 b, float width, Color color) {
  const Vec2 aspect{picture_.width / unit_, picture_.height / unit_};
  const Vec2 pa = a * aspect, pb = b * aspect;
  const Vec2 pad = Vec2(width) / aspect;
  paint(glm::min(a, b) - pad, glm::max(a, b) + pad, color,
        [&](Vec2 p) { return segmentDistance(p, pa, pb) - width * 0.5f; });
}

}  // namespace skarm
