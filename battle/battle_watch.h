// What a battle shows whoever watches it from outside the scene (the replay recorder and
// player): which scenes are battles, how a battle ended, and a digest of its fighters.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine/engine.h"

namespace skarm {

// An engine system the program may install to hear how each battle ends.
class BattleWatch : public EngineSystem {
 public:
  // In the ending tick, before the scene switch that follows it.
  virtual void onBattleEnd(Engine& engine, bool won, int32_t trophyChange) = 0;
  // True when the watch sends the battle's "add_trophies" report itself, with the battle's
  // replay, once the ending tick is whole (still before the scene switch).
  virtual bool sendsReport() const { return false; }
  // True when this battle was started without a connection to the server (no seed came for
  // it), so it will earn no trophies there.
  virtual bool playedOffline() const { return false; }
};

// Whether the installed watch says the battle was started without a connection.
bool battlePlayedOffline(Engine& engine);

// Tells the installed watch, if any; true when the watch sends the report (sendsReport).
bool noteBattleEnd(Engine& engine, bool won, int32_t trophyChange);

// The scenes the menu's battle action opens, one per mode.
bool isBattleScene(std::string_view scene);

// Every fighter's placement, hit points and whether it still fights, in the order the scene
// made them: two runs of one battle agree on it tick for tick, or they went apart.
uint64_t fightersDigest(const Engine& engine);

}  // namespace skarm
