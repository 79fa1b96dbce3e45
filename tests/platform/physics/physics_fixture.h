// A headless engine with a collision world, and helpers to put shapes in it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace skarm {

// Writes every contact call it gets as "<kind> <other name>".
class ContactLog : public ComponentOf<ContactLog> {
 public:
  static constexpr const char* kTypeName = "ContactLog";
  // Stays null until logOn points it at the fixture's list; until then write drops every call.
  std::vector<std::string>* lines = nullptr;
  bool switchOffOnEnter = false;
  void onCollisionEnter(Object& other) override { write("collision", other); }
  void onTriggerEnter(Object& other) override {
    write("enter", other);
    // Runs after the write, so the enter is on record even though the object goes inactive in the
    // middle of its own callback.
    if (switchOffOnEnter) object().setActive(false);
  }
  void onTriggerStay(Object& other) override { write("stay", other); }
  void onTriggerExit(Object& other) override { write("exit", other); }

 private:
  void write(const char* kind, Object& other) {
    // The object's own name comes first, as in "Zone enter Ball", because all logs share one list
    // and both sides of a contact write to it.
    if (lines) lines->push_back(object().name() + " " + kind + " " + other.name());
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setLogSink([](const std::string&) {});
    engine.addSystem(std::make_unique<PhysicsWorld>());
    // Borrowed pointer: the engine was handed ownership on the line before.
    world = engine.system<PhysicsWorld>();
  }

  Object& box(const std::string& name, Vec3 position, Vec3 size, bool trigger = false, Object* parent = nullptr) {
    Object& o = engine.createObject(name, parent);
    o.transform().setPosition(position);
    auto& c = o.addComponent<BoxCollider>();
    // The measures are set after the component is already on the object, so they count only for
    // steps run after this helper returns.
    c.size = size;
    c.isTrigger = trigger;
    return o;
  }
  Object& sphere(const std::string& name, Vec3 position, float radius, bool trigger = false) {
    Object& o = engine.createObject(name);
    o.transform().setPosition(position);
    auto& c = o.addComponent<SphereCollider>();
    c.radius = radius;
    c.isTrigger = trigger;
    return o;
  }
  // A character whose feet are at `feet`: capsule 2 high, radius 0.5, centre 1 above the feet.
  CharacterController& character(const std::string& name, Vec3 feet) {
    Object& o = engine.createObject(name);
    o.transform().setPosition(feet);
    // No measures are set here, so the capsule described above rests on the component's defaults.
    return o.addComponent<CharacterController>();
  }
  ContactLog& logOn(Object& o) {
    auto& l = o.addComponent<ContactLog>();
    l.lines = &lines;
    return l;
  }
  // Swapping with an empty vector returns what was logged since the last take and clears the list,
  // while the address the logs hold stays valid.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }

  Engine engine;
  PhysicsWorld* world = nullptr;
  std::vector<std::string> lines;
};

}  // namespace skarm
