// What the drawing passes share during one frame.
#pragma once

#include "platform/render/draw_stats.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/quad_batch.h"
#include "platform/render/sprite_textures.h"

namespace skarm {

class Engine;

struct RenderContext {
  Engine& engine;
  QuadBatch& quads;
  SpriteTextures& sprites;
  const GlyphAtlas& font;
  QuadTexture fontTexture;  // id 0 when no font could be loaded: texts are not drawn
  DrawStats& stats;
  int width = 0, height = 0;  // drawable pixels
};

}  // namespace skarm
