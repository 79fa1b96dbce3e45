// Graphics components are plain data; this unit keeps their vtables and field lists.
#include "platform/engine/graphics.h"

#include "platform/engine/fields.h"

namespace skarm {

void Camera::visitFields(FieldVisitor& v) {
  v.field("fieldOfView", fieldOfView);
  v.field("nearClip", nearClip);
  v.field("farClip", farClip);
  v.field("cullingMask", cullingMask);
  // A Vec4 like the colours, so it goes through the visitor's Color overload.
  v.field("viewport", viewport);
  // The names stand in enum order because the visitor is handed the value as an int: DepthOnly
  // travels as 1, so reordering one list alone would change what a name means.
  v.field("clearFlags", clearFlags, {"SolidColor", "DepthOnly", "Nothing"});
  v.field("backgroundColor", backgroundColor);
  v.field("depth", depth);
}

void DirectionalLight::visitFields(FieldVisitor& v) {
  v.field("color", color);
  v.field("intensity", intensity);
  v.field("ambient", ambient);
}

void MeshRenderer::visitFields(FieldVisitor& v) {
  v.field("shape", shape, {"Box", "Cylinder", "Capsule", "Sphere", "Plane"});
  v.field("color", color);
}

void SpriteRenderer::visitFields(FieldVisitor& v) {
  v.field("sprite", sprite);
  // Width and height in world units, separate from the native pixel size held inside sprite.
  v.field("size", size);
  v.field("color", color);
  v.field("billboard", billboard);
}

void TextMesh::visitFields(FieldVisitor& v) {
  v.field("text", text);
  v.field("characterSize", characterSize);
  v.field("color", color);
  v.field("billboard", billboard);
}

}  // namespace skarm
