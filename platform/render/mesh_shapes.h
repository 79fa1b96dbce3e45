// The procedural meshes of MeshRenderer, in the unit sizes graphics.h documents.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/graphics.h"

namespace skarm {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  // triangles wound counter-clockwise seen from outside
};

MeshData buildMesh(MeshShape shape);

}  // namespace skarm
