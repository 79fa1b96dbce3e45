// A small software painter for the game's procedural pictures: anti-aliased discs, rings,
// rounded rectangles and polygons blended onto an RGBA picture. Pictures are painted once,
// when the renderer first needs them, so clarity matters more than speed here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/engine/graphics.h"
#include "platform/render/picture_source.h"

namespace skarm {

// Coordinates are fractions of the picture: (0, 0) bottom-left, (1, 1) top-right; lengths
// are fractions of the picture's smaller side.
class PicturePainter {
 public:
  PicturePainter(SpritePicture& picture, int width, int height);

  void fill(Color color);
  // A vertical blend from `bottom` to `top` over the whole picture.
  void verticalGradient(Color bottom, Color top);
  void disc(Vec2 center, float radius, Color color);
  void ellipse(Vec2 center, Vec2 radii, Color color);
  void ring(Vec2 center, float radius, float width, Color color);
  void roundedRect(Vec2 min, Vec2 max, float radius, Color color);
  void polygon(std::initializer_list<Vec2> points, Color color);
  void line(Vec2 a, Vec2 b, float width, Color color);

 private:
  // Paints every pixel in the box with the coverage the distance function gives
  // (signed distance in unit lengths, negative inside).
  template <class Distance>
  void paint(Vec2 boxMin, Vec2 boxMax, Color color, Distance distance);
  void blend(int x, int y, Color color, float coverage);
  Vec2 toUnit(int x, int y) const;

  SpritePicture& picture_;
  float unit_;  // pixels per unit length
};

}  // namespace skarm
