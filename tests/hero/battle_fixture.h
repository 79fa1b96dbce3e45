// A headless engine with a real store in a temporary folder, the UI event system and helpers
// to touch the screen and run frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../store/temp_folder.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/store/pref_store.h"
#include "platform/ui/event_system.h"

namespace skarm::test {

class BattleFixture {
 public:
  BattleFixture() {
    std::string error;
    store = PrefStore::open(folder.file("store.db"), error);
    if (!store) throw std::runtime_error(error);
    engine.setStore(store.get());
    engine.addSystem(std::make_unique<UiEventSystem>());
    engine.setLogSink([this](const std::string& line) { logLines.push_back(line); });
    engine.setErrorSink([this](const std::string& line) { errors.push_back(line); });
  }

  StoredPrefs prefs() { return StoredPrefs(*store); }
  void frames(int count) {
    for (int i = 0; i < count; ++i) engine.step();
  }

  TempFolder folder;
  std::unique_ptr<PrefStore> store;
  Engine engine;
  std::vector<std::string> logLines, errors;
};

}  // namespace skarm::test
