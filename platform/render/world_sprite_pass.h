// World-space pictures (SpriteRenderer, used by hit-point bars) and 3D texts (TextMesh) for
// one camera, drawn back to front over the meshes.
#pragma once

#include <vector>

#include "platform/engine/graphics.h"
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

void drawWorldQuads(RenderContext& ctx, const std::vector<WorldQuadSource>& items, uint32_t cullingMask,
                    const CameraView& view);

}  // namespace skarm
