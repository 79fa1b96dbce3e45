#include "platform/scene_file/scene_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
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
  for (size_t i = 0; i < roots_.size(); ++i) {
    Object* r = roots_[i].get();
    if (!r || r->isDestroyed() || names_[i] != rootName) continue;
    if (slash == std::string_view::npos) return r;
    return r->findChild(path.substr(slash + 1));
  }
  return nullptr;
}

void SceneFileObjects::renameRoot(const Object& root, const std::string& name) {
  for (size_t i = 0; i < roots_.size(); ++i)
    if (roots_[i].get() == &root) names_[i] = name;
}

namespace {

using namespace scene_file;

// A component's fields as the file writes them, by name, each used at most once. A component
// has a handful of fields, so the map's own entries are read in file order, and which were
// used is a mask: a load reads every component's fields twice, and neither read allocates.
class FieldNodes {
 public:
  FieldNodes(const Node& owner, const Node* map) : owner_(owner) {
    if (!map || map->isNull()) return;
    if (!map->isMap()) refuse(*map, "expected the component's fields as a map of name: value");
    entries_ = &map->entries;
    for (auto entry = entries_->begin(); entry != entries_->end(); ++entry)
      for (auto earlier = entries_->begin(); earlier != entry; ++earlier)
        if (earlier->key.scalar == entry->key.scalar)
          refuse(entry->key, "field given twice " + quoted(entry->key.scalar));
    if (entries_->size() > kMaskBits) moreUsed_.assign(entries_->size() - kMaskBits, false);
  }
  // The value written for `name`, or null when the file leaves the field as it is.
  const Node* take(const char* name) {
    if (!entries_) return nullptr;
    // Measured once, so the keys of other lengths are passed over without reading them.
    const std::string_view wanted(name);
    for (size_t i = 0; i < entries_->size(); ++i)
      if (std::string_view((*entries_)[i].key.scalar) == wanted) {
        markUsed(i);
        return &(*entries_)[i].value;
      }
    return nullptr;
  }
  // The first unused field by name, as the message has always named it.
  void refuseUnused(const std::string& typeName) const {
    if (!entries_) return;
    const Node* first = nullptr;
    for (size_t i = 0; i < entries_->size(); ++i) {
      const Node& key = (*entries_)[i].key;
      if (!used(i) && (!first || key.scalar < first->scalar)) first = &key;
    }
    if (first) refuse(*first, "unknown field of " + typeName + " " + quoted(first->scalar));
  }
  const Node& owner() const { return owner_; }

 private:
  static constexpr size_t kMaskBits = 64;
  bool used(size_t i) const { return i < kMaskBits ? (usedMask_ >> i) & 1u : moreUsed_[i - kMaskBits]; }
  void markUsed(size_t i) {
    if (i < kMaskBits) usedMask_ |= uint64_t{1} << i;
    else moreUsed_[i - kMaskBits] = true;
  }
  const Node& owner_;
  const std::vector<Entry>* entries_ = nullptr;
  uint64_t usedMask_ = 0;
  std::vector<bool> moreUsed_;  // past the mask: a component with more fields than any has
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
    if (const Node* node = nodes_.take(n)) v = fromUtf8(textOf(*node));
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
    const std::string& path = textOf(node);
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
    const std::string& name = textOf(*nameNode);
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

// One file's part of a build: the objects its paths start from, and where it was included
// (null for the file being built), so a refusal inside it names both places.
struct Scope {
  SceneFileObjects objects;
  std::string fileName;
  int includedAt = 0;  // the line of the include in the parent's file
  Scope* parent = nullptr;
};

// A refusal inside an included file, as the including file reports it:
// "<line of the include>: in back_button.yaml:<line>: <what>".
Refusal seenFromOutside(Refusal r, const Scope* scope) {
  for (; scope && scope->parent; scope = scope->parent)
    r = Refusal{scope->includedAt, "in " + scope->fileName + ":" + std::to_string(r.line) + ": " + r.what};
  return r;
}

struct PendingComponent {
  Component* component;
  const Node* owner;   // the component's entry, for messages
  const Node* fields;  // its map of fields, or null
  const Scope* scope;  // whose paths its references follow
};

// Deeper than any sensible nesting of pieces; a file that includes itself is refused before.
constexpr size_t kMaxIncludeDepth = 16;

class Builder {
 public:
  Builder(Engine& engine, const ComponentRegistry& registry, const SceneFileIncluder* includer,
          const SceneFileTables* tables, std::string fileName)
      : engine_(engine), registry_(registry), includer_(includer), tables_(tables) {
    scopes_.push_back(Scope{{}, std::move(fileName), 0, nullptr});
    scope_ = &scopes_.front();
  }

  void build(const Node& document) {
    const Node* objects = nullptr;
    const Node* templates = nullptr;
    readDocument(document, objects, templates);
    if (objects) buildList(*objects, nullptr, false);
    if (templates) buildList(*templates, nullptr, true);
    const std::vector<Object*> sceneRoots = engine_.roots();
    for (PendingComponent& p : pending_) {
      try {
        FieldNodes nodes(*p.owner, p.fields);
        ReferenceSetter setter(nodes, registry_, p.scope->objects, sceneRoots);
        p.component->visitFields(setter);
      } catch (const Refusal& r) {
        throw seenFromOutside(r, p.scope);
      }
    }
    for (auto& [object, active] : activeFlags_)
      if (!active) object->setActive(false);
  }

  // On a refusal: everything made so far leaves again.
  void undo() {
    for (const Ref<Object>& root : made().roots())
      if (Object* r = root.get()) engine_.destroy(*r);
  }

  SceneFileObjects& made() { return scopes_.front().objects; }

 private:
  static void readDocument(const Node& document, const Node*& objects, const Node*& templates) {
    if (!document.isMap()) refuse(document, "a scene file is a map with \"objects\" and \"templates\"");
    for (const auto& [keyNode, value] : document.entries) {
      const std::string& key = keyNode.scalar;
      if (key == "objects" && !objects) objects = &value;
      else if (key == "templates" && !templates) templates = &value;
      else refuse(keyNode, "unknown key " + quoted(key) + " (a scene file has \"objects\" and \"templates\")");
    }
  }

  void buildList(const Node& list, Object* parent, bool templates) {
    if (list.isNull()) return;
    if (!list.isSequence()) refuse(list, "expected a list of objects (each \"- name: ...\")");
    for (const Node& item : list.items) {
      if (item.isMap() && item.find("include")) buildInclude(item, parent, templates);
      else if (item.isMap() && item.find("stamp")) buildStamp(item, parent, templates);
      else buildObject(item, parent, templates);
    }
  }

  // Adds `o` as a root of the file being read when it stands at the top of it; a scene root
  // is one of the whole build's roots too, so a refusal takes it away again.
  void addRoot(Object& o, const Object* parent) {
    scope_->objects.addRoot(o);
    if (!parent && scope_ != &scopes_.front()) scopes_.front().objects.addRoot(o);
  }

  // `layer`: what an include says the piece's root is on, before its children take it over.
  Object& buildObject(const Node& node, Object* parent, bool asTemplate, bool atTop = false,
                      std::optional<int> layer = std::nullopt) {
    if (!node.isMap()) refuse(node, "expected an object (a map with at least \"name\")");
    const Node* name = node.find("name");
    if (!name || !name->isScalar() || name->scalar.empty()) refuse(node, "an object needs a name");
    Object& o = parent       ? engine_.createObject(name->scalar, parent)
                : asTemplate ? engine_.createTemplate(name->scalar)
                             : engine_.createObject(name->scalar);
    if (!parent || atTop) addRoot(o, parent);
    // A child is on its parent's layer unless it says otherwise.
    if (parent) o.setLayer(parent->layer());
    bool active = true;
    const Node* children = nullptr;
    for (auto item = node.entries.begin(); item != node.entries.end(); ++item) {
      const std::string& key = item->key.scalar;
      if (givenBefore(node, item)) refuse(item->key, "key given twice " + quoted(key));
      if (key == "name") continue;
      if (key == "components") addComponents(o, item->value);
      else if (key == "children") children = &item->value;
      else if (!setPlacement(o, item->key, item->value, active))
        refuse(item->key, "unknown key of an object " + quoted(key));
    }
    if (layer) o.setLayer(*layer);
    if (children) buildList(*children, &o, asTemplate);
    // Switched off once its children exist, as a builder would, so nothing wakes half-made.
    activeFlags_.emplace_back(&o, active);
    return o;
  }

  // The object keys an include may set on the piece's root too; false for any other key.
  static bool setPlacement(Object& o, const Node& keyNode, const Node& value, bool& active) {
    const std::string& key = keyNode.scalar;
    if (key == "tag") o.setTag(readText(value));
    else if (key == "layer") o.setLayer(readLayer(value));
    else if (key == "active") active = readBool(value);
    else if (key == "position") o.transform().setLocalPosition(readVec3(value));
    else if (key == "rotation") o.transform().setLocalEulerAngles(readVec3(value));
    else if (key == "scale") o.transform().setLocalScale(readVec3(value));
    else return false;
    return true;
  }

  // "- include: back_button.yaml": the objects of that file, built here. With one object in
  // it, the entry may rename it, place it, set fields of its components and add children.
  void buildInclude(const Node& node, Object* parent, bool asTemplate) {
    const Node& nameNode = *node.find("include");
    const std::string fileName = readText(nameNode);
    const ParsedSceneFile* file = findIncluded(nameNode, fileName);
    const Node* objects = nullptr;
    const Node* templates = nullptr;
    Scope& scope = scopes_.emplace_back(Scope{{}, fileName, nameNode.line, scope_});
    const bool overrides = node.entries.size() > 1;
    std::optional<int> layer;
    if (const Node* given = node.find("layer")) layer = readLayer(*given);
    Object* root = nullptr;
    size_t rootFlag = 0;
    Scope* outer = scope_;
    scope_ = &scope;
    try {
      readDocument(file->root(), objects, templates);
      if (templates) refuse(*templates, "an included file has no templates");
      if (overrides &&
          (!objects || !objects->isSequence() || objects->items.size() != 1 ||
           (objects->items[0].isMap() && (objects->items[0].find("include") || objects->items[0].find("stamp")))))
        refuse(objects ? *objects : file->root(), "a file whose include sets anything has exactly one object");
      including_.push_back(fileName);
      if (objects && objects->isSequence())
        for (const Node& item : objects->items) {
          if (item.isMap() && item.find("include")) buildInclude(item, parent, asTemplate);
          else if (item.isMap() && item.find("stamp")) buildStamp(item, parent, asTemplate);
          else root = &buildObject(item, parent, asTemplate, true, layer);
        }
      else if (objects) buildList(*objects, parent, asTemplate);
      rootFlag = activeFlags_.size() - 1;
      including_.pop_back();
    } catch (const Refusal& r) {
      // One level: an include inside this file has named its own place already.
      throw Refusal{scope.includedAt, "in " + scope.fileName + ":" + std::to_string(r.line) + ": " + r.what};
    }
    scope_ = outer;
    if (overrides) overrideRoot(node, *root, rootFlag, asTemplate);
  }

  // "- stamp: fighters": one copy of `object` per row of the table (or per row named in
  // `rows`, in that order), with each "$name" in its texts replaced by the row's value and the
  // copy's place in a `grid` as $x and $y. An object in it with `onlyIf: TEXT` is left out
  // where TEXT comes out empty.
  void buildStamp(const Node& node, Object* parent, bool asTemplate) {
    const Node& tableNode = *node.find("stamp");
    const std::string tableName = readText(tableNode);
    const std::vector<SceneFileRow>* table = tables_ && *tables_ ? (*tables_)(tableName) : nullptr;
    if (!table) refuse(tableNode, "unknown table to stamp from " + quoted(tableName));
    const Node* object = nullptr;
    const Node* rows = nullptr;
    const Node* grid = nullptr;
    for (const auto& [keyNode, value] : node.entries) {
      const std::string& key = keyNode.scalar;
      if (key == "object" && !object) object = &value;
      else if (key == "rows" && !rows) rows = &value;
      else if (key == "grid" && !grid) grid = &value;
      else if (key != "stamp")
        refuse(keyNode, "unknown key of a stamp " + quoted(key) + " (it has object, rows, grid)");
    }
    if (!object) refuse(node, "a stamp needs the object it repeats: object: {name: ...}");
    const std::vector<const SceneFileRow*> chosen = chosenRows(rows, *table, tableName);
    for (size_t i = 0; i < chosen.size(); ++i) {
      SceneFileRow row = *chosen[i];
      if (grid) placeInGrid(*grid, i, chosen.size(), row);
      const Node& copy = stamped_.emplace_back(substituted(*object, row, tableName));
      buildObject(copy, parent, asTemplate);
    }
  }

  // The rows `rows` names by key, in its order; every row of the table without it.
  static std::vector<const SceneFileRow*> chosenRows(const Node* rows, const std::vector<SceneFileRow>& table,
                                                     const std::string& tableName) {
    std::vector<const SceneFileRow*> chosen;
    if (!rows) {
      for (const SceneFileRow& row : table) chosen.push_back(&row);
      return chosen;
    }
    if (!rows->isSequence()) refuse(*rows, "expected the rows as a list of their keys");
    for (const Node& item : rows->items) {
      const std::string key = readText(item);
      const SceneFileRow* found = nullptr;
      for (const SceneFileRow& row : table)
        if (const std::string* k = valueOf(row, "key"); !found && k && *k == key) found = &row;
      if (!found) refuse(item, "no row " + quoted(key) + " in the table " + quoted(tableName));
      chosen.push_back(found);
    }
    return chosen;
  }

  static const std::string* valueOf(const SceneFileRow& row, std::string_view name) {
    for (const auto& [key, value] : row)
      if (key == name) return &value;
    return nullptr;
  }

  // {columns: 4, origin: [-630, 215], step: [420, -265]}: $x and $y of the i-th of `count`
  // copies. With `centred: true` each line of the grid is centred on the origin's x, so a
  // shorter last line sits in the middle rather than at the left.
  static void placeInGrid(const Node& grid, size_t i, size_t count, SceneFileRow& row) {
    static const char* const kShape = "expected a grid as {columns: N, origin: [x, y], step: [x, y], centred: BOOL}";
    if (!grid.isMap()) refuse(grid, kShape);
    const Node* columnsNode = grid.find("columns");
    const Node* originNode = grid.find("origin");
    const Node* stepNode = grid.find("step");
    const Node* centredNode = grid.find("centred");
    if (!columnsNode || !originNode || !stepNode || grid.entries.size() != (centredNode ? 4u : 3u))
      refuse(grid, kShape);
    const int columns = readInt(*columnsNode);
    if (columns < 1) refuse(*columnsNode, "a grid has at least one column");
    const Vec2 origin = readVec2(*originNode), step = readVec2(*stepNode);
    const int column = static_cast<int>(i) % columns;
    const int line = static_cast<int>(i) / columns;
    float x = origin.x + static_cast<float>(column) * step.x;
    if (centredNode && readBool(*centredNode)) {
      const int inLine = std::min(columns, static_cast<int>(count) - line * columns);
      x -= static_cast<float>(inLine - 1) * step.x / 2;
    }
    const float y = origin.y + static_cast<float>(line) * step.y;
    row.emplace_back("x", numberText(x));
    row.emplace_back("y", numberText(y));
  }

  // The shortest text that reads back as the same float.
  static std::string numberText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  }

  // `node` with "$name" replaced in every plain value; objects with an empty `onlyIf` left out.
  static Node substituted(const Node& node, const SceneFileRow& row, const std::string& tableName) {
    Node copy;
    copy.kind = node.kind;
    copy.line = node.line;
    if (node.isScalar()) copy.scalar = replaced(node, row, tableName);
    for (const Node& item : node.items) {
      if (const Node* only = item.isMap() ? item.find("onlyIf") : nullptr)
        if (replaced(*only, row, tableName).empty()) continue;
      copy.items.push_back(substituted(item, row, tableName));
    }
    for (const Entry& entry : node.entries)
      if (entry.key.scalar != "onlyIf")
        copy.entries.push_back(Entry{entry.key, substituted(entry.value, row, tableName)});
    return copy;
  }

  static std::string replaced(const Node& node, const SceneFileRow& row, const std::string& tableName) {
    const std::string& text = node.scalar;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '$') {
        out += text[i];
        continue;
      }
      size_t end = i + 1;
      while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
      const std::string name = text.substr(i + 1, end - i - 1);
      const std::string* value = valueOf(row, name);
      if (!value) refuse(node, "the table " + quoted(tableName) + " has no value " + quoted("$" + name));
      out += *value;
      i = end - 1;
    }
    return out;
  }

  // A component's fields with "stamp: {table: fighters, field: Button$key, value: /Canvas/Button$key}"
  // among them: one field per row of the table (or per row named in `rows`), named and set as
  // the row says, in place of the stamp. A row whose field name comes out empty gives none.
  // Files without a stamp are read as they are, at no cost.
  const Node* withStampedFields(const Node* fields) {
    if (!fields || !fields->isMap() || !fields->find("stamp")) return fields;
    Node& expanded = stamped_.emplace_back();
    expanded.kind = Node::Kind::Map;
    expanded.line = fields->line;
    for (const Entry& entry : fields->entries) {
      if (entry.key.scalar == "stamp") stampFields(entry.value, expanded);
      else expanded.entries.push_back(entry);
    }
    return &expanded;
  }

  // {table: T, field: NAME, value: VALUE, rows: [...]}: its fields, added to `into`.
  void stampFields(const Node& stampNode, Node& into) const {
    static const char* const kShape =
        "expected stamped fields as {table: NAME, field: NAME, value: VALUE, rows: [...]}";
    if (!stampNode.isMap()) refuse(stampNode, kShape);
    const Node* tableNode = nullptr;
    const Node* field = nullptr;
    const Node* value = nullptr;
    const Node* rows = nullptr;
    for (const auto& [keyNode, given] : stampNode.entries) {
      const std::string& key = keyNode.scalar;
      if (key == "table" && !tableNode) tableNode = &given;
      else if (key == "field" && !field) field = &given;
      else if (key == "value" && !value) value = &given;
      else if (key == "rows" && !rows) rows = &given;
      else refuse(keyNode, "unknown key of stamped fields " + quoted(key) + " (they have table, field, value, rows)");
    }
    if (!tableNode || !field || !value) refuse(stampNode, kShape);
    const std::string tableName = readText(*tableNode);
    const std::vector<SceneFileRow>* table = tables_ && *tables_ ? (*tables_)(tableName) : nullptr;
    if (!table) refuse(*tableNode, "unknown table to stamp from " + quoted(tableName));
    for (const SceneFileRow* row : chosenRows(rows, *table, tableName)) {
      Entry stamped{*field, substituted(*value, *row, tableName)};
      stamped.key.scalar = replaced(*field, *row, tableName);
      if (!stamped.key.scalar.empty()) into.entries.push_back(std::move(stamped));
    }
  }

  const ParsedSceneFile* findIncluded(const Node& nameNode, const std::string& fileName) {
    if (fileName == scopes_.front().fileName ||
        std::find(including_.begin(), including_.end(), fileName) != including_.end())
      refuse(nameNode, "a file that includes itself " + quoted(fileName));
    if (including_.size() >= kMaxIncludeDepth)
      refuse(nameNode, "includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
    if (!includer_ || !*includer_) refuse(nameNode, "no included files can be read here " + quoted(fileName));
    std::string error;
    const ParsedSceneFile* file = (*includer_)(fileName, error);
    if (!file) refuse(nameNode, error.empty() ? "unknown scene file " + quoted(fileName) : error);
    return file;
  }

  // What the including entry says of the piece's one root, in its own file's terms.
  void overrideRoot(const Node& node, Object& root, size_t rootFlag, bool asTemplate) {
    bool active = activeFlags_[rootFlag].second;
    const Node* children = nullptr;
    for (auto item = node.entries.begin(); item != node.entries.end(); ++item) {
      const std::string& key = item->key.scalar;
      if (givenBefore(node, item)) refuse(item->key, "key given twice " + quoted(key));
      if (key == "include") continue;
      if (key == "name") rename(root, item->value);
      else if (key == "components") setComponentFields(root, item->value);
      else if (key == "children") children = &item->value;
      else if (!setPlacement(root, item->key, item->value, active))
        refuse(item->key, "unknown key of an include " + quoted(key));
    }
    activeFlags_[rootFlag].second = active;
    if (children) buildList(*children, &root, asTemplate);
  }

  // The including file knows the piece's root by its new name; the piece, by its own.
  void rename(Object& root, const Node& nameNode) {
    const std::string name = readText(nameNode);
    if (name.empty()) refuse(nameNode, "an object needs a name");
    root.setName(name);
    for (Scope* s = scope_; s; s = s->parent) s->objects.renameRoot(root, name);
  }

  // "- Type: {field: value}" under an include: fields of the first Type the piece's root has.
  void setComponentFields(Object& o, const Node& list) {
    if (!list.isSequence()) refuse(list, "expected a list of components (each \"- Type: {field: value}\")");
    for (const Node& item : list.items) {
      if (!item.isMap() || item.entries.size() != 1)
        refuse(item, "an included object's component is one \"Type: {fields}\" entry");
      const Node& typeNode = item.entries.front().key;
      const std::string& typeName = textOf(typeNode);
      Component* c = nullptr;
      for (const auto& candidate : o.components())
        if (!c && candidate->typeName() == typeName) c = candidate.get();
      if (!c) refuse(typeNode, "the included object has no component " + quoted(typeName));
      setFields(*c, item, &item.entries.front().value, typeName);
    }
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
      const std::string& typeName = textOf(typeNode);
      const ComponentRegistry::Entry* entry = registry_.find(typeName);
      if (!entry) refuse(typeNode, "unknown component " + quoted(typeName));
      setFields(entry->addTo(o), item, fields, typeName);
    }
  }

  void setFields(Component& c, const Node& item, const Node* fields, const std::string& typeName) {
    fields = withStampedFields(fields);
    FieldNodes nodes(item, fields);
    ValueSetter setter(nodes, registry_);
    c.visitFields(setter);
    nodes.refuseUnused(typeName);
    pending_.push_back({&c, &item, fields, scope_});
  }

  Engine& engine_;
  const ComponentRegistry& registry_;
  const SceneFileIncluder* includer_;
  const SceneFileTables* tables_;
  std::deque<Node> stamped_;  // the copies a stamp built from; their fields are read again in the second pass
  std::deque<Scope> scopes_;  // the file being built first; a deque keeps each where it is
  Scope* scope_;              // the file being read now
  std::vector<std::string> including_;
  // Deques, not vectors: a scene loaded again is built into memory the last one just gave
  // back, and a vector's growth asks the allocator for blocks large enough to make it sort
  // through all of that first, which cost more than the rest of the file's build.
  std::deque<PendingComponent> pending_;
  std::deque<std::pair<Object*, bool>> activeFlags_;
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
                    SceneFileObjects* made, const SceneFileIncluder& includer, const SceneFileTables& tables) {
  Builder builder(engine, registry, &includer, &tables, file.fileName());
  try {
    builder.build(file.root());
  } catch (const Refusal& r) {
    error = file.fileName() + ":" + std::to_string(r.line) + ": " + r.what;
    builder.undo();
    return false;
  }
  if (made) *made = std::move(builder.made());
  return true;
}

bool loadSceneFile(Engine& engine, const ComponentRegistry& registry, std::string_view fileName, std::string_view text,
                   std::string& error, SceneFileObjects* made, const SceneFileIncluder& includer,
                   const SceneFileTables& tables) {
  const std::unique_ptr<const ParsedSceneFile> file = ParsedSceneFile::parse(fileName, text, error);
  return file && buildSceneFile(engine, registry, *file, error, made, includer, tables);
}

}  // namespace skarm
