/*
 * Creates a named child object, sets its position and scale relative to the parent, and gives it a
 * MeshRenderer with the shape and colour.
 */
#include "scenes/look/mesh_child.h"

#include "platform/engine/engine.h"

namespace skarm {

Object& meshChild(Engine& engine, Object& parent, const char* name, MeshShape shape, Vec3 position, Vec3 scale,
                  Color color) {
  Object& o = engine.createObject(name, &parent);
  o.transform().setLocalPosition(position);
  o.transform().setLocalScale(scale);
  auto& mesh = o.addComponent<MeshRenderer>();
  mesh.shape = shape;
  mesh.color = color;
  return o;
}

}  // namespace skarm
