// Textured, coloured quads collected in drawing order and sent in as few calls as the
// texture changes allow. The interface, world sprites and 3D texts all go through it.
#pragma once

#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "platform/engine/graphics.h"
#include "platform/render/draw_stats.h"

namespace skarm {

struct QuadTexture {
  GLuint id = 0;
  bool alphaOnly = false;  // a one-channel distance field (the glyph atlas)
  // Every pixel of these quads comes out at alpha 1, so blending would give the source
  // exactly: they are drawn without it, sparing the read of what is below.
  bool replaces = false;
  bool operator==(const QuadTexture&) const = default;
};

// Texture coordinates of a quad: u0,v0 at the picture's top-left, u1,v1 at its bottom-right.
struct QuadUv {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class QuadBatch {
 public:
  QuadBatch() = default;
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;
  ~QuadBatch();

  bool init(std::string& error);
  void begin(const glm::mat4& viewProj, DrawStats& stats);
  // Corners bottom-left, bottom-right, top-right, top-left.
  void quad(const QuadTexture& texture, const Vec3 corners[4], const QuadUv& uv, Color color);
  // A screen or canvas rectangle at depth 0.
  void rect(const QuadTexture& texture, Vec2 min, Vec2 max, const QuadUv& uv, Color color);
  void flush();
  void end() { flush(); }

 private:
  struct Vertex {
    Vec3 position;
    Vec2 uv;
    Color color;
  };
  static constexpr size_t kMaxQuads = 8192;
  struct Program {
    GLuint id = 0;
    GLint viewProjLoc = -1, textureLoc = -1;
  };
  Program pictures_, letters_;  // alphaOnly textures go to the letters' program
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::vector<Vertex> vertices_;
  QuadTexture texture_;
  DrawStats* stats_ = nullptr;
};

}  // namespace skarm
