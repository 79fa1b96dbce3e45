/*
 * Renames the objects of a scene dump from ids to tree paths. The JSON alone doesn't tell an id
 * from any other number, so the live objects are visited first to learn which fields of which
 * component type hold ids. That table and an id-to-path map built from the dump then drive the
 * rewrite. collectIdFields therefore has to run on the scene before withPaths or byPath can
 * replace ids inside components.
 */
#include "tests/app/scene_dump_paths.h"

#include "platform/engine/fields.h"
#include "platform/engine/object.h"

namespace skarm::test {

namespace {

using nlohmann::json;

// Records field names and ignores the values. The using declaration keeps the base's other field
// overloads visible, which the override would otherwise hide.
class IdFieldCollector final : public ReferenceVisitor {
 public:
  using ReferenceVisitor::field;
  explicit IdFieldCollector(std::set<std::string>& names) : names_(names) {}
  void field(const char* n, std::vector<NamedAction>&) override { names_.insert(n); }
  void reference(const char* n, ReferenceSlot&) override { names_.insert(n); }
  void referenceList(const char* n, ReferenceListSlot&) override { names_.insert(n); }

 private:
  std::set<std::string>& names_;
};

using ObjectPaths = std::map<int64_t, std::string>;

ObjectPaths objectPaths(const json& dump) {
  ObjectPaths paths;
  std::map<std::string, int> seen;
  for (const json& o : dump) {
    const json& parent = o["parent"];
    // A parent must come before its children in the dump, or at() throws.
    std::string path = (parent.is_null() ? "" : paths.at(parent.get<int64_t>())) + "/" + o["name"].get<std::string>();
    // A second "/Canvas/Row" becomes "/Canvas/Row#2", and its children's paths start with that.
    if (const int n = ++seen[path]; n > 1) path += "#" + std::to_string(n);
    paths[o["id"].get<int64_t>()] = path;
  }
  return paths;
}

json pathOf(const ObjectPaths& paths, const json& id) {
  if (id.is_null()) return nullptr;
  auto it = paths.find(id.get<int64_t>());
  return it == paths.end() ? json("(outside the dump)") : json(it->second);
}

void replaceIdFields(json& fieldsByType, const IdFields& idFields, const ObjectPaths& paths) {
  for (auto& [type, fields] : fieldsByType.items()) {
    // A key such as "Door#2" is looked up as "Door"; without a '#', substr keeps the whole key.
    auto known = idFields.find(type.substr(0, type.find('#')));
    if (known == idFields.end()) continue;
    for (const std::string& name : known->second) {
      if (!fields.contains(name)) continue;
      json& value = fields[name];
      if (value.is_array())
        for (json& item : value)
          item = item.is_object() ? json{{"action", item["action"]}, {"target", pathOf(paths, item["target"])}}
                                  : pathOf(paths, item);
      else value = pathOf(paths, value);
    }
  }
}

}  // namespace

void collectIdFields(const Object& object, IdFields& out) {
  for (const auto& c : object.components()) {
    // Components of one type share one set, so their names merge.
    IdFieldCollector collector(out[c->typeName()]);
    c->visitFields(collector);
  }
  for (const auto& child : object.children()) collectIdFields(*child, out);
}

json withPaths(const json& dump, const IdFields& idFields) {
  const ObjectPaths paths = objectPaths(dump);
  json out = json::array();
  for (json o : dump) {
    o["id"] = paths.at(o["id"].get<int64_t>());
    o["parent"] = pathOf(paths, o["parent"]);
    if (o.contains("fields")) replaceIdFields(o["fields"], idFields, paths);
    out.push_back(std::move(o));
  }
  return out;
}

std::map<std::string, json> byPath(const json& dump, const IdFields& idFields) {
  std::map<std::string, json> out;
  for (json& o : withPaths(dump, idFields)) {
    const std::string path = o["id"].get<std::string>();
    out[path] = std::move(o);
  }
  return out;
}

}  // namespace skarm::test
