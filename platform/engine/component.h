// Components: the pieces of behaviour and data that sit on objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace skarm {

class Object;
class Engine;
class FieldVisitor;

// The identity of one component type: each ComponentOf<T> has one, compared by address, so a
// lookup by type never compares names.
struct ComponentTypeId {
  char unused = 0;
};

// The trigger calls, as bits of a set: which ones a component answers, and which ones any
// component of an object answers.
inline constexpr uint8_t kTriggerEnter = 1;
inline constexpr uint8_t kTriggerStay = 2;
inline constexpr uint8_t kTriggerExit = 4;
inline constexpr uint8_t kEveryTriggerCall = kTriggerEnter | kTriggerStay | kTriggerExit;

class Component : public Lifetime {
 public:
  Component() = default;
  // A copy is of the same type, so it keeps what the type decided about its calls (copying
  // constructors do not run the members' initialisers again).
  Component(const Component& other)
      : Lifetime(other),
        enabled(other.enabled),
        wantsFrameCalls_(other.wantsFrameCalls_),
        answers_(other.answers_),
        hears_(other.hears_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  // The type name as written in the code, e.g. "MapGenerator"; used by scene dumps.
  virtual std::string typeName() const = 0;
  virtual std::unique_ptr<Component> clone() const = 0;

  // Whether this component is of the component type `type` or derived from it (see
  // ComponentOf): what a lookup by type asks, as one pointer comparison per level.
  virtual bool isOfType(const ComponentTypeId* type) const {
    (void)type;
    return false;
  }

  // The fields set in the scene (see fields.h): a scene file sets them, a dump shows them,
  // and a copy made by instantiate points the references among them into its own tree.
  virtual void visitFields(FieldVisitor&) {}

  // Order of the per-frame calls among components; lower runs first, ties keep creation order.
  virtual int executionOrder() const { return 0; }

  // Frame calls. Components of inactive objects or disabled components get none of them.
  virtual void awake() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Physics contacts (delivered by the physics world).
  virtual void onCollisionEnter(Object& /*other*/) {}
  virtual void onTriggerEnter(Object& /*other*/) {}
  virtual void onTriggerStay(Object& /*other*/) {}
  virtual void onTriggerExit(Object& /*other*/) {}

  Object& object() const { return *object_; }
  Engine& engine() const;
  bool isActiveAndEnabled() const;
  // Destroyed and waiting for the end of the frame to leave.
  bool isDestroyed() const { return destroyed_; }
  // Which of the trigger calls above the component's type answers and it listens to at the
  // moment; the physics world skips the others (a crowd's contacts would otherwise be mostly
  // calls that do nothing).
  uint8_t triggerCalls() const { return hears_; }
  bool hearsTriggers() const { return hears_ != 0; }

  // Starts a step routine on this component: it runs at once up to its first wait and then
  // resumes on later frames. It dies with this component, its object's deactivation or a
  // scene load.
  void startRoutine(Routine routine);
  void stopAllRoutines();
  size_t runningRoutines() const;

  bool enabled = true;

 protected:
  // Data-only components (renderers, rect transforms, colliders) set this to false so the
  // frame loop does not walk them.
  bool wantsFrameCalls_ = true;
  // Stops or resumes the calls of one kind (of those the type answers) while they could not
  // change anything, such as a spent hit volume's stays. Its object hears of it at once.
  void listenToTriggerCalls(uint8_t calls, bool listen);
  // Set by ComponentOf from the type itself; a component that is not one answers them all.
  uint8_t answers_ = kEveryTriggerCall;
  uint8_t hears_ = kEveryTriggerCall;  // of answers_, those not switched off

 private:
  friend class Object;
  friend class Engine;
  Object* object_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool registered_ = false;
  bool routineOwner_ = false;  // in the engine's list of components with routines
  uint64_t sequence_ = 0;
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
};

// Gives a component its copy and type name: class Foo : public ComponentOf<Foo> { ... };
// `kTypeName` must be a static member: static constexpr const char* kTypeName = "Foo";
template <class Derived, class Base = Component>
class ComponentOf : public Base {
 public:
  using Base::Base;
  using ComponentSelf = Derived;
  static constexpr ComponentTypeId kComponentType{};
  bool isOfType(const ComponentTypeId* type) const override { return type == &kComponentType || Base::isOfType(type); }
  std::string typeName() const override { return Derived::kTypeName; }
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }

 private:
  // A call the type does not override names the base's own member.
  static constexpr uint8_t answeredTriggers() {
    using Call = void (Component::*)(Object&);
    return static_cast<uint8_t>((std::is_same_v<decltype(&Derived::onTriggerEnter), Call> ? 0 : kTriggerEnter) |
                                (std::is_same_v<decltype(&Derived::onTriggerStay), Call> ? 0 : kTriggerStay) |
                                (std::is_same_v<decltype(&Derived::onTriggerExit), Call> ? 0 : kTriggerExit));
  }
  // Runs in every constructor but the copying one, which takes the sets from the original.
  bool notedTriggers_ = (this->answers_ = this->hears_ = answeredTriggers(), true);
};

// A type with an identity of its own (a ComponentOf), as opposed to a shared base class such as
// a collider of any shape.
template <class T>
concept HasComponentType = requires {
  typename T::ComponentSelf;
}
&&std::is_same_v<typename T::ComponentSelf, T>;

// `c` as a T, or null: by the type's identity where it has one, by dynamic_cast otherwise.
template <class T>
T* componentAs(Component* c) {
  if constexpr (HasComponentType<T>) return c->isOfType(&T::kComponentType) ? static_cast<T*>(c) : nullptr;
  else return dynamic_cast<T*>(c);
}

}  // namespace skarm
