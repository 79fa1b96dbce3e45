#include "platform/scene_file/scene_file.h"

#include <memory>
#include <utility>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/scene_file/scene_tree.h"
#include "platform/scene_file/scene_values.h"
#include "platform/text/utf.h"

namespace skarm {

Object* SceneFileObjects::find(std::string_view path) const {
  if (path.size() < 2 || path[0] != '/') return nullptr;
  path.remove_prefix(1);
  const size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (const Ref<Object>& root : roots_) {
    Object* r = root.get();
    if (!r || r->isDestroyed() || r->name() != rootName) continue;
    if (slash == std::string_view::npos) return r;
    return r->findChild(path.substr(slash + 1));
  }
  return nullptr;
}

namespace {

using namespace scene_file;

// A component's fields as the file writes them, by name, each used at most once. A component
// has a handful of fields, so a list read in file order beats a map.
class FieldNodes {
 public:
  FieldNodes(const Node& owner, const Node* map) : owner_(owner) {
    if (!map || map->isNull()) return;
    if (!map->isMap()) refuse(*map, "expected the component's fields as a map of name: value");
    fields_.reserve(map->entries.size());
    for (const auto& [key, value] : map->entries) {
      for (const Field& earlier : fields_)
        if (earlier.key->scalar == key.scalar) refuse(key, "field given twice " + quoted(key.scalar));
      fields_.push_back({&key, &value, false});
    }
  }
  // The value written for `name`, or null when the file leaves the field as it is.
  const Node* take(const char* name) {
    for (Field& f : fields_)
      if (f.key->scalar == name) {
        f.used = true;
        return f.value;
      }
    return nullptr;
  }
  // The first unused field by name, as the message has always named it.
  void refuseUnused(const std::string& typeName) const {
    const Field* first = nullptr;
    for (const Field& f : fields_)
      if (!f.used && (!first || f.key->scalar < first->key->scalar)) first = &f;
    if (first) refuse(*first->key, "unknown field of " + typeName + " " + quoted(first->key->scalar));
  }
  const Node& owner() const { return owner_; }

 private:
  struct Field {
    const Node* key;
    const Node* value;
    bool used;
  };
  const Node& owner_;
  std::vector<Field> fields_;
};

// The first pass: every plain value. References and actions are only claimed here; they are
// resolved once all objects exist, so a file may point forward.
class ValueSetter final : public FieldVisitor {
 public:
  ValueSetter(FieldNodes& nodes, const ComponentRegistry& registry) : nodes_(nodes), registry_(registry) {}
  void field(const char* n, bool& v) override { read(n, v, readBool); }
  void field(const char* n, int& v) override { read(n, v, readInt); }
  void field(const char* n, float& v) override { read(n, v, readFloat); }
  void field(const char* n, std::string& v) override { read(n, v, readText); }
  void field(const char* n, std::u16string& v) override {
    if (const Node* node = nodes_.take(n)) v = fromUtf8(readText(*node));
  }
  void field(const char* n, std::vector<std::u16string>& v) override {
    if (const Node* node = nodes_.take(n)) {
      v.clear();
      for (const std::string& t : readTexts(*node)) v.push_back(fromUtf8(t));
    }
  }
  void field(const char* n, Vec2& v) override { read(n, v, readVec2); }
  void field(const char* n, Vec3& v) override { read(n, v, readVec3); }
  void field(const char* n, Color& v) override { read(n, v, readVec4); }
  void field(const char* n, Sprite& v) override {
    if (const Node* node = nodes_.take(n)) v = readSprite(*node, registry_);
  }
  void field(const char* n, std::vector<Sprite>& v) override {
    if (const Node* node = nodes_.take(n)) {
      if (!node->isSequence()) refuse(*node, "expected a list of pictures");
      v.clear();
      for (const Node& item : node->items) v.push_back(readSprite(item, registry_));
    }
  }
  void field(const char* n, uint32_t& v) override { read(n, v, readMask); }
  void field(const char* n, std::vector<NamedAction>&) override { nodes_.take(n); }
  void reference(const char* n, ReferenceSlot&) override { nodes_.take(n); }
  void referenceList(const char* n, ReferenceListSlot&) override { nodes_.take(n); }
  void choice(const char* n, int& v, std::initializer_list<const char*> names) override {
    if (const Node* node = nodes_.take(n)) v = readChoice(*node, names);
  }

 private:
  template <class T, class Reader>
  void read(const char* name, T& value, Reader reader) {
    if (const Node* node = nodes_.take(name)) value = reader(*node);
  }
  FieldNodes& nodes_;
  const ComponentRegistry& registry_;
};

// Depth first from the engine's scene roots: the first component of a type, for actions
// written without a target.
Component* firstComponentOfType(const std::vector<Object*>& roots, std::string_view typeName) {
  std::vector<Object*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (o->isDestroyed()) continue;
    for (const auto& c : o->components())
      if (!c->isDestroyed() && c->typeName() == typeName) return c.get();
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// The second pass: references by path and button actions by name.
class ReferenceSetter final : public ReferenceVisitor {
 public:
  using ReferenceVisitor::field;
  ReferenceSetter(FieldNodes& nodes, const ComponentRegistry& registry, const SceneFileObjects& objects,
                  const std::vector<Object*>& sceneRoots)
      : nodes_(nodes), registry_(registry), objects_(objects), sceneRoots_(sceneRoots) {}

  void reference(const char* name, ReferenceSlot& slot) override {
    const Node* node = nodes_.take(name);
    if (!node) return;
    if (!slot.pointAt(object(*node)))
      refuse(*node, "the object has no " + slot.targetType() + " " + quoted(node->scalar));
  }
  void referenceList(const char* name, ReferenceListSlot& slot) override {
    const Node* node = nodes_.take(name);
    if (!node) return;
    if (!node->isSequence()) refuse(*node, "expected a list of object paths");
    slot.clear();
    for (const Node& item : node->items)
      if (!slot.append(object(item)))
        refuse(item, "the object has no " + slot.targetType() + " " + quoted(item.scalar));
  }
  void field(const char* name, std::vector<NamedAction>& actions) override {
    const Node* node = nodes_.take(name);
    if (!node) return;
    if (!node->isSequence()) refuse(*node, "expected a list of actions such as [Loading.Retry]");
    actions.clear();
    for (const Node& item : node->items) actions.push_back(action(item));
  }

 private:
  // Null for a null node; refuses a path that leads nowhere.
  Object* object(const Node& node) {
    if (node.isNull()) return nullptr;
    const std::string path = readText(node);
    if (path.empty() || path[0] != '/')
      refuse(node, "expected an object path from the scene root such as \"/Canvas/Panel\", not " + quoted(path));
    Object* found = objects_.find(path);
    if (!found) refuse(node, "unknown object path " + quoted(path));
    return found;
  }

  // "Type.name", or {action: Type.name, target: /path/of/the/object}.
  NamedAction action(const Node& item) {
    const Node* nameNode = &item;
    const Node* targetNode = nullptr;
    if (item.isMap()) splitActionMap(item, nameNode, targetNode);
    const std::string name = readText(*nameNode);
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
      refuse(*nameNode, "expected an action as Type.name, not " + quoted(name));
    const std::string typeName = name.substr(0, dot);
    const ComponentRegistry::Action* run = registry_.findAction(typeName, name.substr(dot + 1));
    if (!run) refuse(*nameNode, "unknown action " + quoted(name));
    Component* target = actionTarget(targetNode, *nameNode, typeName, name);
    return NamedAction{name, Ref<Component>(target), *run};
  }

  // The name and target of {action: Type.name, target: /path}; refuses other keys and a missing name.
  void splitActionMap(const Node& item, const Node*& nameNode, const Node*& targetNode) {
    nameNode = nullptr;
    for (const auto& [keyNode, value] : item.entries) {
      const std::string& key = keyNode.scalar;
      if (key == "action" && !nameNode) nameNode = &value;
      else if (key == "target" && !targetNode) targetNode = &value;
      else refuse(keyNode, "unknown key of an action " + quoted(key));
    }
    if (!nameNode) refuse(item, "an action needs its name: {action: Type.name, target: /path}");
  }

  // The component an action runs on: the type's component on the target object, or without a
  // target the first one in the scene.
  Component* actionTarget(const Node* targetNode, const Node& nameNode, const std::string& typeName,
                          const std::string& name) {
    Component* target = nullptr;
    if (targetNode) {
      Object* o = object(*targetNode);
      if (!o) refuse(*targetNode, "an action needs a target object");
      for (const auto& c : o->components())
        if (!target && !c->isDestroyed() && c->typeName() == typeName) target = c.get();
      if (!target) refuse(*targetNode, "the object has no " + typeName + " " + quoted(targetNode->scalar));
    } else {
      target = firstComponentOfType(sceneRoots_, typeName);
      if (!target) refuse(nameNode, "no " + typeName + " in the scene for the action " + quoted(name));
    }
    return target;
  }

  FieldNodes& nodes_;
  const ComponentRegistry& registry_;
  const SceneFileObjects& objects_;
  const std::vector<Object*>& sceneRoots_;
};

struct PendingComponent {
  Component* component;
  const Node* owner;   // the component's entry, for messages
  const Node* fields;  // its map of fields, or null
};

class Builder {
 public:
  Builder(Engine& engine, const ComponentRegistry& registry) : engine_(engine), registry_(registry) {}

  void build(const Node& document) {
    if (!document.isMap()) refuse(document, "a scene file is a map with \"objects\" and \"templates\"");
    const Node* objects = nullptr;
    const Node* templates = nullptr;
    for (const auto& [keyNode, value] : document.entries) {
      const std::string& key = keyNode.scalar;
      if (key == "objects" && !objects) objects = &value;
      else if (key == "templates" && !templates) templates = &value;
      else refuse(keyNode, "unknown key " + quoted(key) + " (a scene file has \"objects\" and \"templates\")");
    }
    if (objects) buildList(*objects, nullptr, false);
    if (templates) buildList(*templates, nullptr, true);
    const std::vector<Object*> sceneRoots = engine_.roots();
    for (PendingComponent& p : pending_) {
      FieldNodes nodes(*p.owner, p.fields);
      ReferenceSetter setter(nodes, registry_, made_, sceneRoots);
      p.component->visitFields(setter);
    }
    for (auto& [object, active] : activeFlags_)
      if (!active) object->setActive(false);
  }

  // On a refusal: everything made so far leaves again.
  void undo() {
    for (const Ref<Object>& root : made_.roots())
      if (Object* r = root.get()) engine_.destroy(*r);
  }

  SceneFileObjects& made() { return made_; }

 private:
  void buildList(const Node& list, Object* parent, bool templates) {
    if (list.isNull()) return;
    if (!list.isSequence()) refuse(list, "expected a list of objects (each \"- name: ...\")");
    for (const Node& item : list.items) buildObject(item, parent, templates);
  }

  void buildObject(const Node& node, Object* parent, bool asTemplate) {
    if (!node.isMap()) refuse(node, "expected an object (a map with at least \"name\")");
    const Node* name = node.find("name");
    if (!name || !name->isScalar() || name->scalar.empty()) refuse(node, "an object needs a name");
    Object& o = parent       ? engine_.createObject(name->scalar, parent)
                : asTemplate ? engine_.createTemplate(name->scalar)
                             : engine_.createObject(name->scalar);
    if (!parent) made_.addRoot(o);
    bool active = true;
    const Node* children = nullptr;
    for (auto item = node.entries.begin(); item != node.entries.end(); ++item) {
      const std::string& key = item->key.scalar;
      const Node& value = item->value;
      if (givenBefore(node, item)) refuse(item->key, "key given twice " + quoted(key));
      if (key == "name") continue;
      if (key == "tag") o.setTag(readText(value));
      else if (key == "layer") o.setLayer(readLayer(value));
      else if (key == "active") active = readBool(value);
      else if (key == "position") o.transform().setLocalPosition(readVec3(value));
      else if (key == "rotation") o.transform().setLocalEulerAngles(readVec3(value));
      else if (key == "scale") o.transform().setLocalScale(readVec3(value));
      else if (key == "components") addComponents(o, value);
      else if (key == "children") children = &value;
      else refuse(item->key, "unknown key of an object " + quoted(key));
    }
    if (children) buildList(*children, &o, asTemplate);
    // Switched off once its children exist, as a builder would, so nothing wakes half-made.
    activeFlags_.emplace_back(&o, active);
  }

  // Whether the key of `entry` stands earlier in the same map.
  static bool givenBefore(const Node& map, std::vector<Entry>::const_iterator entry) {
    for (auto earlier = map.entries.begin(); earlier != entry; ++earlier)
      if (earlier->key.scalar == entry->key.scalar) return true;
    return false;
  }

  static int readLayer(const Node& node) {
    if (node.isScalar() && node.scalar == "UI") return layers::UI;
    if (node.isScalar() && node.scalar == "Default") return layers::Default;
    const int layer = readInt(node);
    if (layer < 0 || layer > 31) refuse(node, "a layer is 0..31, Default or UI");
    return layer;
  }

  void addComponents(Object& o, const Node& list) {
    if (!list.isSequence()) refuse(list, "expected a list of components (each \"- Type: {field: value}\")");
    for (const Node& item : list.items) {
      if (item.isMap() && item.entries.size() != 1) refuse(item, "a component is one \"Type: {fields}\" entry");
      const Node& typeNode = item.isMap() ? item.entries.front().key : item;
      const Node* fields = item.isMap() ? &item.entries.front().value : nullptr;
      const std::string typeName = readText(typeNode);
      const ComponentRegistry::Entry* entry = registry_.find(typeName);
      if (!entry) refuse(typeNode, "unknown component " + quoted(typeName));
      Component& c = entry->addTo(o);
      FieldNodes nodes(item, fields);
      ValueSetter setter(nodes, registry_);
      c.visitFields(setter);
      nodes.refuseUnused(typeName);
      pending_.push_back({&c, &item, fields});
    }
  }

  Engine& engine_;
  const ComponentRegistry& registry_;
  SceneFileObjects made_;
  std::vector<PendingComponent> pending_;
  std::vector<std::pair<Object*, bool>> activeFlags_;
};

}  // namespace

ParsedSceneFile::ParsedSceneFile(std::string fileName, scene_file::Node root)
    : fileName_(std::move(fileName)), root_(std::make_unique<scene_file::Node>(std::move(root))) {}

ParsedSceneFile::~ParsedSceneFile() = default;

std::unique_ptr<const ParsedSceneFile> ParsedSceneFile::parse(std::string_view fileName, std::string_view text,
                                                              std::string& error) {
  try {
    return std::unique_ptr<const ParsedSceneFile>(new ParsedSceneFile(std::string(fileName), parseTree(text)));
  } catch (const Refusal& r) {
    error = std::string(fileName) + ":" + std::to_string(r.line) + ": " + r.what;
    return nullptr;
  }
}

bool buildSceneFile(Engine& engine, const ComponentRegistry& registry, const ParsedSceneFile& file, std::string& error,
                    SceneFileObjects* made) {
  Builder builder(engine, registry);
  try {
    builder.build(file.root());
  } catch (const Refusal& r) {
    error = file.fileName() + ":" + std::to_string(r.line) + ": " + r.what;
    builder.undo();
    return false;
  }
  if (made) *made = builder.made();
  return true;
}

bool loadSceneFile(Engine& engine, const ComponentRegistry& registry, std::string_view fileName, std::string_view text,
                   std::string& error, SceneFileObjects* made) {
  const std::unique_ptr<const ParsedSceneFile> file = ParsedSceneFile::parse(fileName, text, error);
  return file && buildSceneFile(engine, registry, *file, error, made);
}

}  // namespace skarm
