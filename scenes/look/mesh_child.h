// A child object drawn as one simple shape: what the models, pickups and grounds are made of.
#pragma once

#include "platform/engine/graphics.h"
#include "platform/engine/math3d.h"

namespace skarm {

class Engine;
class Object;

Object& meshChild(Engine& engine, Object& parent, const char* name, MeshShape shape, Vec3 position, Vec3 scale,
                  Color color);

}  // namespace skarm
