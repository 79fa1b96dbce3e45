// The loading scene against a scripted server (ServedGame: a real store in a temp folder and
// the real HTTP client), with frames driven the way the headless runner drives them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/records.h"
#include "core/stored_prefs.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "tests/support/scripted_server.h"
#include "tests/support/served_game.h"

namespace skarm::test {

class StartupTest : public ServedGame, public ::testing::Test {
 protected:
  void SetUp() override;

  // Sends the game's requests to `other` instead of the fixture's server.
  void pointAt(const ScriptedServer& other);
  // Loads the loading scene, as the program does at start.
  void begin();
  // Runs frames until `done` holds or `maxFrames` have run; true when it held.
  bool runUntil(const std::function<bool()>& done, int maxFrames);
  void runFrames(int frames);
  bool reachesScene(const std::string& name, int maxFrames = 600);

  bool isShown(const char* objectName) const { return engine.find(objectName) != nullptr; }
  std::u16string progressText() const;
  std::u16string storedToken() const;
  StoredPrefs prefs() { return StoredPrefs(*store); }

  static Account sampleAccount();

  ComponentRegistry registry;  // outlives the engine, whose buttons hold its actions
  Engine engine;
  std::vector<std::string> logLines;
};

}  // namespace skarm::test
