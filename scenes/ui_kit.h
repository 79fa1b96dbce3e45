// Small builders for user-interface elements that every scene builder uses.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/math3d.h"

namespace skarm {

// A child of `parent` on the UI layer with a rectangle anchored at one point of its parent.
Object& uiElement(Engine& engine, const char* name, Object& parent, Vec2 anchor, Vec2 size, Vec2 position);

}  // namespace skarm
