// Reading one field value from its YAML node, with the line and name of what is wrong when
// it does not fit. Private to the scene-file library.
#pragma once

#include <yaml-cpp/yaml.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/engine/graphics.h"
#include "platform/engine/math3d.h"

namespace skarm {

class ComponentRegistry;

namespace scene_file {

// What a scene file did wrong, where; turned into the loader's one-line message.
struct Refusal {
  int line = 0;
  std::string what;
};

int lineOf(const YAML::Node& node);
[[noreturn]] void refuse(const YAML::Node& node, std::string what);
std::string quoted(std::string_view name);

bool readBool(const YAML::Node& node);
int readInt(const YAML::Node& node);
uint32_t readMask(const YAML::Node& node);
float readFloat(const YAML::Node& node);
std::string readText(const YAML::Node& node);
std::vector<std::string> readTexts(const YAML::Node& node);
Vec2 readVec2(const YAML::Node& node);
Vec3 readVec3(const YAML::Node& node);
Vec4 readVec4(const YAML::Node& node);
// A picture by its look-library name (its native size), or {picture: NAME, size: [w, h]}.
Sprite readSprite(const YAML::Node& node, const ComponentRegistry& registry);
int readChoice(const YAML::Node& node, std::initializer_list<const char*> names);

}  // namespace scene_file
}  // namespace skarm
