// The loading scene against a scripted server: a real store in a temp folder, the real HTTP
// client, and frames driven the way the headless runner drives them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/records.h"
#include "core/stored_prefs.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "platform/store/pref_store.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {

// A token of the length the game accepts.
inline const std::string kToken = "tok0123456789abcdefghijklmnopq";

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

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

  TempDir dir;
  ScriptedServer server;
  std::unique_ptr<PrefStore> store;
  HttpClient http{HttpOptions{500, 3000, 1 << 20}};
  ComponentRegistry registry;  // outlives the engine, whose buttons hold its actions
  Engine engine;
  std::vector<std::string> logLines;
};

}  // namespace skarm::test
