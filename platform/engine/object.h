// Scene objects: a name, a tag, a layer, an active flag, a place in the tree, a transform and
// components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"

namespace skarm {

class Engine;
class Object;

enum class Space { Self, World };

// Position, rotation and scale of an object relative to its parent.
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(&owner) {}

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touch();
  }
  void setLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    touch();
  }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    touch();
  }
  Vec3 localEulerAngles() const { return skarm::eulerAngles(localRotation_); }
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(eulerRotation(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(Vec3 world);
  void setRotation(Quat world);
  Vec3 eulerAngles() const { return skarm::eulerAngles(rotation()); }
  void setEulerAngles(Vec3 degrees) { setRotation(eulerRotation(degrees)); }

  Vec3 forward() const { return rotation() * axis::Forward; }
  Vec3 right() const { return rotation() * axis::Right; }
  Vec3 up() const { return rotation() * axis::Up; }
  void setForward(Vec3 direction) { setRotation(lookRotation(direction)); }

  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axisOfTurn, float degrees, Space space = Space::Self);
  void rotateAround(Vec3 point, Vec3 axisOfTurn, float degrees);
  void lookAt(Vec3 worldPoint, Vec3 up = axis::Up);

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorldMatrix() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }

  // Rises on every change of this transform's local placement or parent, from one counter
  // shared by all transforms, so a system that caches world placements (physics) can tell
  // whether anything up the chain moved since it last looked, without recomputing matrices.
  uint64_t changeStamp() const { return stamp_; }
  static uint64_t lastChangeStamp() { return lastStamp_; }

 private:
  friend class Object;
  friend class Engine;
  void touch() { stamp_ = ++lastStamp_; }
  Vec3 positionUnder(const Object& parent) const;
  inline static uint64_t lastStamp_ = 0;
  uint64_t stamp_ = 0;
  Object* owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
};

class Object : public Lifetime {
 public:
  Object(Engine& engine, std::string name);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) {
    name_ = std::move(name);
    noteTreeChanged();
  }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool active);
  bool isTemplate() const { return template_; }
  bool isDestroyed() const { return destroyed_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Object* parent() const { return parent_; }
  // Moves this object under `parent` (nullptr: the scene root). With worldPositionStays the
  // world placement is kept; otherwise the local placement is.
  void setParent(Object* parent, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  Object& child(size_t index) const { return *children_.at(index); }
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  // A direct child by name, or a path of names separated by '/'. nullptr when none.
  Object* findChild(std::string_view path) const;
  Object& createChild(std::string name);
  // Rises, from one counter for all objects, whenever this object or one below it is made
  // or renamed, gains or loses a child or a component, or is destroyed: what walks a model's
  // parts looks again only when this changed.
  uint64_t treeStamp() const { return treeStamp_; }

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = componentAs<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = componentAs<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
  }
  // This object and its descendants, depth first. Inactive ones only when asked.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    auto all = getComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The trigger calls (the kTrigger bits) that some component of this object answers and
  // listens to; kept as components come, go or change what they listen to, so a contact
  // nobody here listens to costs the physics world one look.
  uint8_t triggerCalls() const { return triggerCalls_; }

  Engine& engine() const { return *engine_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  void attach(std::unique_ptr<Component> component);
  void noteTriggerCalls();
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !template_) return;
    for (const auto& c : components_)
      if (auto* t = componentAs<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (const auto& child : children_)
      if (includeInactive || child->active_) child->collectInChildren<T>(out, includeInactive);
  }

  // This object and every one above it, with the next stamp of its engine (each engine
  // counts its own: battles run on several threads at once in the server's verifier).
  void noteTreeChanged();

  Engine* engine_;
  uint64_t id_;
  uint64_t treeStamp_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_ = true;
  bool template_ = false;
  bool destroyed_ = false;
  bool persistent_ = false;
  uint8_t triggerCalls_ = 0;
  Object* parent_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// The two questions a crowd of fighters asks of each other most, kept where they inline.
inline Vec3 Transform::position() const {
  const Object* p = owner_->parent();
  return p ? positionUnder(*p) : localPosition_;
}

inline bool Object::activeInHierarchy() const {
  if (template_ || destroyed_) return false;
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

// Maps objects and components of a template tree to their copies, for the copies' references.
class ReferenceMap {
 public:
  void add(const void* original, void* copy) { pairs_.emplace_back(original, copy); }
  // Empty again, keeping its room for the next copy.
  void clear() { pairs_.clear(); }
  template <class T>
  Ref<T> map(const Ref<T>& ref) const {
    T* target = ref.get();
    if (!target) return ref;
    for (const auto& [original, copy] : pairs_)
      if (original == static_cast<const void*>(dynamicBase(target))) return Ref<T>(castBack<T>(copy, target));
    return ref;
  }
  template <class T>
  T* map(T* ptr) const {
    return map(Ref<T>(ptr)).get();
  }

 private:
  // Objects and components are registered by their most-derived address.
  template <class T>
  static const void* dynamicBase(T* p) {
    if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<const void*>(p);
    else return p;
  }
  template <class T>
  static T* castBack(void* copy, T* original) {
    if constexpr (std::is_base_of_v<Component, T>) return dynamic_cast<T*>(static_cast<Component*>(copy));
    else {
      (void)original;
      return static_cast<T*>(copy);
    }
  }
  std::vector<std::pair<const void*, void*>> pairs_;
};

}  // namespace skarm
