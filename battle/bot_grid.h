// Where the bots stand, in a uniform grid of cells over the ground (x and z), so that a bot's
// target search looks at the bots near it instead of at every bot of the battle. Shared by the
// bots of one engine. The grid is rebuilt at the first search of a frame and whenever
// something went on or off or was retagged since; within the frame each bot moves its own
// entry after walking, which is the only way a bot's object moves during the updates. Tagged
// objects that are not placed by a Bot of their own (a chaser, a bot under a parent) are kept
// in a plain list and looked at by every search.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"

namespace skarm {

class Bot;

class BotGrid : public EngineSystem {
 public:
  // The grid of an engine, added at the first call.
  static BotGrid& of(Engine& engine);

  // The index in taggedObjects("Bot") of the last tagged object, other than `self` and active
  // in the hierarchy, that lies within `reach` of `here` on the ground and that `passes`, or
  // -1. `passes` decides exactly; the grid only leaves out what lies farther than `reach`.
  template <class Passes>
  int lastPassing(Engine& engine, const Object& self, Vec3 here, float reach, Passes passes);

  // A bot walked: its entry follows it.
  void moved(const Bot& bot, Vec3 position);

  void onSceneLoaded(Engine&) override { built_ = false; }
  void onObjectDestroyed(Object&) override { built_ = false; }

 private:
  struct Entry {
    Object* object;
    int index;  // in taggedObjects("Bot")
    uint32_t cell;
  };
  void refresh(Engine& engine);
  void rebuild(Engine& engine);
  int cellX(float x) const;
  int cellZ(float z) const;
  void removeFromCell(uint32_t entry);

  bool built_ = false;
  uint64_t generation_ = 0;
  uint64_t frame_ = 0, activity_ = 0, tags_ = 0;
  float originX_ = 0, originZ_ = 0, cell_ = 1;
  int columns_ = 1, rows_ = 1;
  std::vector<Entry> entries_;
  std::vector<std::vector<uint32_t>> cells_;  // entry numbers, in no particular order
  std::vector<Entry> loose_;                  // looked at by every search

  friend class Bot;
};

template <class Passes>
int BotGrid::lastPassing(Engine& engine, const Object& self, Vec3 here, float reach, Passes passes) {
  refresh(engine);
  int best = -1;
  auto consider = [&](const Entry& e) {
    if (e.index <= best || e.object == &self || !e.object->activeInHierarchy()) return;
    if (passes(e.object)) best = e.index;
  };
  for (const Entry& e : loose_) consider(e);
  // Nothing measures less than 0 (a distance that is not a number passes no bound either).
  if (!(reach >= 0)) return best;
  // A little wider than the reach, for the rounding of the exact test.
  const float wide = reach + 1e-3f + reach * 1e-5f;
  const int x0 = cellX(here.x - wide), x1 = cellX(here.x + wide);
  const int z0 = cellZ(here.z - wide), z1 = cellZ(here.z + wide);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      for (uint32_t i : cells_[static_cast<size_t>(z) * static_cast<size_t>(columns_) + static_cast<size_t>(x)])
        consider(entries_[i]);
  return best;
}

}  // namespace skarm
