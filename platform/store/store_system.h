// The device store as an engine service. The program installs a StoreSystem with its store;
// the system commits what the game wrote at the end of every frame and at shutdown, so
// nothing written is lost when the program is killed after that frame.
//
// Controllers reach the store through the engine they run on:
//
//   StoredPrefs prefs(prefStore(engine()), utils);
#pragma once

#include "platform/engine/engine.h"
#include "platform/store/pref_store.h"

#include <string>

namespace skarm {

class StoreSystem : public EngineSystem {
 public:
  explicit StoreSystem(PrefStore& store) : store_(&store) {}
  PrefStore& store() const { return *store_; }
  // For a test that reopens the store file between frames.
  void setStore(PrefStore& store) { store_ = &store; }

  void onFrameEnd(Engine& engine) override { commit(engine); }
  void onShutdown(Engine& engine, double) override { commit(engine); }

 private:
  // A failed save keeps the changes pending and is tried again next frame; the log says so
  // once per cause rather than sixty times a second.
  void commit(Engine& engine) {
    if (const std::string late = store_->takeLateError(); !late.empty() && late != lastLogged_) {
      lastLogged_ = late;
      engine.logError(late);
    }
    if (!store_->hasUnsavedChanges()) return;
    if (store_->save()) {
      lastLogged_.clear();
    } else if (store_->lastError() != lastLogged_) {
      lastLogged_ = store_->lastError();
      engine.logError(lastLogged_);
    }
  }
  PrefStore* store_;
  std::string lastLogged_;
};

// The store of the engine's StoreSystem; throws std::logic_error when none is installed.
PrefStore& prefStore(const Engine& engine);

}  // namespace skarm
