// Draws MeshRenderers: one instanced call per shape and camera, lit by one directional light.
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <string>
#include <vector>

#include "platform/engine/graphics.h"
#include "platform/render/draw_stats.h"

namespace skarm {

struct MeshInstance {
  glm::mat4 model;
  Color color;
};

struct LightSetup {
  Vec3 direction{0.3f, -1.0f, 0.5f};  // where the light travels, world space
  Color color{1, 1, 1, 1};
  float intensity = 1.0f;
  float ambient = 0.35f;
};

inline constexpr int kShapeCount = 5;
using InstancesByShape = std::array<std::vector<MeshInstance>, kShapeCount>;

class MeshPass {
 public:
  MeshPass() = default;
  MeshPass(const MeshPass&) = delete;
  MeshPass& operator=(const MeshPass&) = delete;
  ~MeshPass();

  bool init(std::string& error);
  // `viewProj` maps world space to clip space; see the renderer for the handedness flip.
  void draw(const glm::mat4& viewProj, const LightSetup& light, const InstancesByShape& instances, DrawStats& stats);

 private:
  struct ShapeBuffers {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
  };
  GLuint program_ = 0;
  GLint viewProjLoc_ = -1, lightDirLoc_ = -1, lightColorLoc_ = -1, ambientLoc_ = -1;
  GLuint instanceBuffer_ = 0;
  std::array<ShapeBuffers, kShapeCount> shapes_{};
};

}  // namespace skarm
