// What the renderer draws, as plain data on objects. The engine never draws; the window
// build's renderer reads these after each frame, so every rule stays testable headless.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"

namespace skarm {

using Color = Vec4;  // r, g, b, a in 0..1

namespace colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color Clear{0, 0, 0, 0};
}  // namespace colors

// A picture by name with its native size in pixels; the look library says what it shows.
struct Sprite {
  std::string name;
  Vec2 size{0, 0};
  bool valid() const { return !name.empty(); }
  bool operator==(const Sprite&) const = default;
};

// Render layers used for culling masks.
namespace layers {
inline constexpr int Default = 0;
inline constexpr int UI = 5;
inline constexpr uint32_t maskOf(int layer) { return 1u << layer; }
inline constexpr uint32_t Everything = 0xFFFFFFFFu;
}  // namespace layers

class Camera : public ComponentOf<Camera> {
 public:
  static constexpr const char* kTypeName = "Camera";
  void visitFields(FieldVisitor& v) override;
  Camera() { wantsFrameCalls_ = false; }

  enum class Clear { SolidColor, DepthOnly, Nothing };
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  uint32_t cullingMask = layers::Everything;
  Vec4 viewport{0, 0, 1, 1};  // x, y, width, height as fractions of the screen
  Clear clearFlags = Clear::SolidColor;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  float depth = 0;  // cameras draw in increasing depth
};

class DirectionalLight : public ComponentOf<DirectionalLight> {
 public:
  static constexpr const char* kTypeName = "Light";
  void visitFields(FieldVisitor& v) override;
  DirectionalLight() { wantsFrameCalls_ = false; }
  Color color{1, 1, 1, 1};
  float intensity = 1.0f;
  float ambient = 0.35f;
};

enum class MeshShape { Box, Cylinder, Capsule, Sphere, Plane };

// A procedural mesh of unit size (box 1x1x1, sphere diameter 1, capsule 1 wide and 2 tall,
// cylinder 1 wide and 2 tall, plane 10x10 on the xz plane), scaled by its transform.
class MeshRenderer : public ComponentOf<MeshRenderer> {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";
  void visitFields(FieldVisitor& v) override;
  MeshRenderer() { wantsFrameCalls_ = false; }
  MeshShape shape = MeshShape::Box;
  Color color = colors::White;
};

// A flat picture in the world facing its forward, `size` wide and high in world units.
class SpriteRenderer : public ComponentOf<SpriteRenderer> {
 public:
  static constexpr const char* kTypeName = "SpriteRenderer";
  void visitFields(FieldVisitor& v) override;
  SpriteRenderer() { wantsFrameCalls_ = false; }
  Sprite sprite;
  Vec2 size{1, 1};
  Color color = colors::White;
  bool billboard = false;  // always face the camera
};

// Text standing in the world.
class TextMesh : public ComponentOf<TextMesh> {
 public:
  static constexpr const char* kTypeName = "TextMesh";
  void visitFields(FieldVisitor& v) override;
  TextMesh() { wantsFrameCalls_ = false; }
  std::u16string text;
  float characterSize = 1.0f;  // world height of a line
  Color color = colors::White;
  bool billboard = true;
};

}  // namespace skarm
