// Menu controllers on a headless engine: a real store in a temp folder, the real HTTP client
// and a scripted server on 127.0.0.1 that records the event reports. A test builds the few
// objects it needs on an empty scene; every scene a controller may load exists and is empty,
// so the active scene's name shows where an action went.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/stored_prefs.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/ui/elements.h"
#include "tests/support/served_game.h"

namespace skarm::test {

using Report = std::pair<std::u16string, std::u16string>;  // plain event name and value

class MenuTest : public ServedGame, public ::testing::Test {
 protected:
  void SetUp() override;

  // A root object of the current scene, active or not.
  Object& make(const char* name, bool active = true);
  Text& text(const char* name, std::u16string designed = u"designed", int fontSize = 40);
  Image& image(const char* name, const char* picture);
  InputField& inputField(const char* name, int characterLimit = 0);
  template <class T>
  T& controller() {
    return make(T::kTypeName).template addComponent<T>();
  }

  // Runs frames; the first one runs the starts of what the test built.
  void step(int frames = 1);
  // Runs the registered action `name` of `component`, as its button would.
  void act(Component& component, const char* name);
  // A new empty scene, as a scene load would leave it.
  void freshScene();

  // The event reports received so far, once at least `count` have arrived (bounded wait).
  std::vector<Report> reports(size_t count);
  // Waits a little for reports that must not come, then gives what did.
  std::vector<Report> reportsAfterPause();

  StoredPrefs prefs() { return StoredPrefs(*store); }
  const std::string& scene() const { return engine.activeSceneName(); }

  Engine engine;
  ComponentRegistry registry;
};

}  // namespace skarm::test
