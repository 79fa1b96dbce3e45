// Reading one field value from its node of the file, with the line and name of what is wrong
// when it does not fit. Private to the scene-file library.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/graphics.h"
#include "platform/engine/math3d.h"
#include "platform/scene_file/scene_tree.h"

namespace skarm {

class ComponentRegistry;

namespace scene_file {

int lineOf(const Node& node);
[[noreturn]] void refuse(const Node& node, std::string what);
std::string quoted(std::string_view name);

bool readBool(const Node& node);
int readInt(const Node& node);
uint32_t readMask(const Node& node);
float readFloat(const Node& node);
std::string readText(const Node& node);
// The same text without a copy: a load reads every type name, path and action this way.
const std::string& textOf(const Node& node);
std::vector<std::string> readTexts(const Node& node);
Vec2 readVec2(const Node& node);
Vec3 readVec3(const Node& node);
Vec4 readVec4(const Node& node);
// A picture by its look-library name (its native size), or {picture: NAME, size: [w, h]}.
Sprite readSprite(const Node& node, const ComponentRegistry& registry);
int readChoice(const Node& node, std::initializer_list<const char*> names);

}  // namespace scene_file
}  // namespace skarm
