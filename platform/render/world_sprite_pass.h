// World-space pictures (SpriteRenderer, used by hit-point bars) and 3D texts (TextMesh) for
// one camera, drawn back to front over the meshes. Texts that would cover a nearer one on the
// screen (the hit-point labels of a crowd) step up a line, or stay out when that is taken
// too, so every label shown can be read and the nearest is never covered.
#pragma once

#include <vector>

#include "platform/engine/graphics.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/render_context.h"

namespace skarm {

struct CameraView {
  glm::mat4 viewProj;
  Vec3 position, right, up;
};

struct WorldQuadSource {
  const SpriteRenderer* sprite = nullptr;  // one of the two is set
  const TextMesh* text = nullptr;
  glm::mat4 world;
  uint32_t layerBit = 1;
};

// Where a 3D text goes on the screen: its rectangle in normalised device coordinates (x and y
// from -1 to 1), how many lines it stepped up from its own place, and whether it is drawn.
struct PlacedLabel {
  const TextMesh* text = nullptr;
  size_t item = 0;  // its index among the items
  Vec2 min{0, 0}, max{0, 0};
  int linesUp = 0;
  bool shown = false;
  float distance = 0;  // from the camera
};

// The texts among `items` the camera sees, nearest first, each where it will be drawn.
std::vector<PlacedLabel> placeWorldLabels(const GlyphAtlas& font, const std::vector<WorldQuadSource>& items,
                                          uint32_t cullingMask, const CameraView& view);

void drawWorldQuads(RenderContext& ctx, const std::vector<WorldQuadSource>& items, uint32_t cullingMask,
                    const CameraView& view);

}  // namespace skarm
