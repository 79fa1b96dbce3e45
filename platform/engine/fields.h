// The fields a component declares: what a scene file sets, what a scene dump shows, and the
// references a copy made by instantiate points into its own tree. One list per component
// type, so a field added later cannot be forgotten by any of the three.
//
//   void Loading::visitFields(FieldVisitor& v) {
//     v.field("bannedpanel", bannedpanel);   // Ref<Object>
//     v.field("loading", loading);           // Ref<Text>: the first Text on the named object
//     v.field("versionApk", versionApk);
//     v.field("alignment", alignment, {"UpperLeft", "UpperCenter", ...});  // an enum by name
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/graphics.h"
#include "platform/engine/math3d.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace skarm {

// A reference field seen without its target type.
class ReferenceSlot {
 public:
  virtual ~ReferenceSlot() = default;
  // The object the reference points at (for a component reference: its object), or null.
  virtual Object* targetObject() const = 0;
  // Points the reference at `object` (for a component reference: the first component of the
  // field's type on it). Null clears it. False when the object has no such component.
  virtual bool pointAt(Object* object) = 0;
  virtual void remap(const ReferenceMap& map) = 0;
  // "Object", or the type name of the component the field refers to.
  virtual std::string targetType() const = 0;
};

class ReferenceListSlot {
 public:
  virtual ~ReferenceListSlot() = default;
  virtual size_t size() const = 0;
  virtual Object* targetObject(size_t index) const = 0;
  virtual void clear() = 0;
  // Appends a reference to `object` (see ReferenceSlot::pointAt); false when it does not fit.
  virtual bool append(Object* object) = 0;
  virtual void remap(const ReferenceMap& map) = 0;
  virtual std::string targetType() const = 0;
};

// A button action bound by name ("Loading.Retry"): the registered action `run` of the
// component `target`. Scene files bind them; a copy made by instantiate points its own.
struct NamedAction {
  std::string name;
  Ref<Component> target;
  std::function<void(Component&)> run;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void field(const char* name, bool& value) = 0;
  virtual void field(const char* name, int& value) = 0;
  virtual void field(const char* name, float& value) = 0;
  virtual void field(const char* name, std::string& value) = 0;
  virtual void field(const char* name, std::u16string& value) = 0;
  virtual void field(const char* name, std::vector<std::u16string>& value) = 0;
  virtual void field(const char* name, Vec2& value) = 0;
  virtual void field(const char* name, Vec3& value) = 0;
  virtual void field(const char* name, Color& value) = 0;  // Vec4
  // A picture, written in a scene file by its look-library name.
  virtual void field(const char* name, Sprite& value) = 0;
  virtual void field(const char* name, std::vector<Sprite>& value) = 0;
  virtual void field(const char* name, uint32_t& value) = 0;  // masks, written as a number
  virtual void field(const char* name, std::vector<NamedAction>& value) = 0;
  virtual void reference(const char* name, ReferenceSlot& slot) = 0;
  virtual void referenceList(const char* name, ReferenceListSlot& slot) = 0;
  // An enumeration, written by the name of its value; `names` lists them in value order.
  virtual void choice(const char* name, int& value, std::initializer_list<const char*> names) = 0;

  template <class E>
  requires std::is_enum_v<E>
  void field(const char* name, E& value, std::initializer_list<const char*> names) {
    int v = static_cast<int>(value);
    choice(name, v, names);
    value = static_cast<E>(v);
  }

  template <class T>
  void field(const char* name, Ref<T>& ref);
  template <class T>
  void field(const char* name, std::vector<Ref<T>>& refs);
};

// A visitor that cares only for what points at other objects (references, lists of them and
// named button actions): every plain value is passed over.
class ReferenceVisitor : public FieldVisitor {
 public:
  using FieldVisitor::field;
  void field(const char*, bool&) override {}
  void field(const char*, int&) override {}
  void field(const char*, float&) override {}
  void field(const char*, std::string&) override {}
  void field(const char*, std::u16string&) override {}
  void field(const char*, std::vector<std::u16string>&) override {}
  void field(const char*, Vec2&) override {}
  void field(const char*, Vec3&) override {}
  void field(const char*, Color&) override {}
  void field(const char*, Sprite&) override {}
  void field(const char*, std::vector<Sprite>&) override {}
  void field(const char*, uint32_t&) override {}
  void choice(const char*, int&, std::initializer_list<const char*>) override {}
};

namespace fields_detail {

template <class T>
Object* objectOf(T* target) {
  if (!target) return nullptr;
  if constexpr (std::is_same_v<T, Object>) return target;
  else return &target->object();
}

template <class T>
bool resolve(Object* object, Ref<T>& out) {
  if (!object) {
    out = nullptr;
    return true;
  }
  if constexpr (std::is_same_v<T, Object>) {
    out = object;
    return true;
  } else {
    T* c = object->getComponent<T>();
    if (!c) return false;
    out = c;
    return true;
  }
}

template <class T>
std::string typeOf() {
  if constexpr (std::is_same_v<T, Object>) return "Object";
  else return T::kTypeName;
}

template <class T>
class RefSlot final : public ReferenceSlot {
 public:
  explicit RefSlot(Ref<T>& ref) : ref_(ref) {}
  Object* targetObject() const override { return objectOf(ref_.get()); }
  bool pointAt(Object* object) override { return resolve(object, ref_); }
  void remap(const ReferenceMap& map) override { ref_ = map.map(ref_); }
  std::string targetType() const override { return typeOf<T>(); }

 private:
  Ref<T>& ref_;
};

template <class T>
class RefListSlot final : public ReferenceListSlot {
 public:
  explicit RefListSlot(std::vector<Ref<T>>& refs) : refs_(refs) {}
  size_t size() const override { return refs_.size(); }
  Object* targetObject(size_t index) const override { return objectOf(refs_[index].get()); }
  void clear() override { refs_.clear(); }
  bool append(Object* object) override {
    Ref<T> ref;
    if (!resolve(object, ref)) return false;
    refs_.push_back(ref);
    return true;
  }
  void remap(const ReferenceMap& map) override {
    for (auto& r : refs_) r = map.map(r);
  }
  std::string targetType() const override { return typeOf<T>(); }

 private:
  std::vector<Ref<T>>& refs_;
};

}  // namespace fields_detail

template <class T>
void FieldVisitor::field(const char* name, Ref<T>& ref) {
  fields_detail::RefSlot<T> slot(ref);
  reference(name, slot);
}

template <class T>
void FieldVisitor::field(const char* name, std::vector<Ref<T>>& refs) {
  fields_detail::RefListSlot<T> slot(refs);
  referenceList(name, slot);
}

}  // namespace skarm
