// A scene dump with its object ids taken out: every object, parent and reference named by its
// path in the tree instead ("/Canvas/Joystick"; a second sibling of one name is "#2"). Ids
// count every object a run ever made, so two runs that build the same scene agree on paths,
// not on ids.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

namespace skarm {

class Object;

namespace test {

// The fields of each component type that hold object ids: references, lists of them, and
// button actions (whose targets are ids).
using IdFields = std::map<std::string, std::set<std::string>>;

// Adds the id fields of the components of `object` and everything under it.
void collectIdFields(const Object& object, IdFields& out);

// The dump's objects in its order, each with `id`, `parent` and the id fields replaced by
// the paths they name; a reference to something outside the dump reads "(outside the dump)".
nlohmann::json withPaths(const nlohmann::json& dump, const IdFields& idFields);

// withPaths keyed by path.
std::map<std::string, nlohmann::json> byPath(const nlohmann::json& dump, const IdFields& idFields);

}  // namespace test
}  // namespace skarm
