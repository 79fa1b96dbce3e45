// Draws the active scene: every active camera in depth order (meshes, world sprites, 3D
// texts), then the screen-space interface on top. Needs a current OpenGL ES 3.0 context.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/draw_stats.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/mesh_pass.h"
#include "platform/render/quad_batch.h"
#include "platform/render/sprite_textures.h"

namespace skarm {

class Engine;
class Camera;

class Renderer {
 public:
  // Shaders, meshes and the font. A missing font is not fatal: texts are then not drawn and
  // `warning` says why. `pictures` paints the sprites and outlives the renderer. `baked`, when
  // given and baked from these font bytes, stands in for baking the atlas now; it outlives
  // the renderer.
  bool init(const std::vector<unsigned char>& font, const std::string& fontName, const PictureSource& pictures,
            const BakedFont* baked, std::string& error, std::string& warning);
  // The font's share of init, made without GL and so on any thread: the window makes it while
  // the window and its context open. The atlas, its texture's levels (none when texts are not
  // drawn) and what went wrong, if anything.
  struct PreparedFont {
    GlyphAtlas atlas;
    SpriteTextures::Levels levels;
    std::string warning;
  };
  static PreparedFont prepareFont(const std::vector<unsigned char>& font, const std::string& fontName,
                                  const BakedFont* baked);
  bool init(PreparedFont font, const PictureSource& pictures, std::string& error, std::string& warning);
  void draw(Engine& engine, int width, int height);
  const DrawStats& lastStats() const { return stats_; }
  // The drawn pixels, RGBA, rows from the top.
  std::vector<uint8_t> readPixels(int width, int height) const;
  // Waits until the GPU has finished the frame, for timing.
  void finish() const;
  // Marks the end of a presented frame and waits until at most kFramesInFlight frames are
  // still being drawn while the game makes the next. A driver whose swap does not wait (a
  // software renderer off screen or on a virtual display) otherwise let the game queue
  // dozens of frames ahead of the drawing: each held its buffers (a battle reached 800 MB on
  // one renderer thread) and input showed a second late.
  static constexpr int kFramesInFlight = 1;
  void endFrame();
  ~Renderer();

  // The view-projection matrix a camera draws with, for a viewport of the given aspect.
  static glm::mat4 cameraViewProjection(const Camera& camera, float aspect);

 private:
  MeshPass meshes_;
  QuadBatch quads_;
  SpriteTextures sprites_;
  GlyphAtlas font_;
  GLuint fontTexture_ = 0;
  DrawStats stats_;
  std::vector<GLsync> framesInFlight_;
};

}  // namespace skarm
