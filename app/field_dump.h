// A component's declared fields as one JSON object, for scene dumps: references as the
// target's object id (null when empty), pictures as {"picture", "size"}, enums by name.
#pragma once

#include <string>

namespace skarm {

class Component;

std::string fieldsJson(Component& component);

}  // namespace skarm
