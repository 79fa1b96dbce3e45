/*
 * Passes battle events to the installed BattleWatch, answering false when there is none, and
 * condenses the fighters' state into one number.
 */
#include "battle/battle_watch.h"

#include "battle/health.h"
#include "core/replay_file.h"

namespace skarm {

bool noteBattleEnd(Engine& engine, bool won, int32_t trophyChange) {
  BattleWatch* watch = engine.system<BattleWatch>();
  if (!watch) return false;
  watch->onBattleEnd(engine, won, trophyChange);
  return watch->sendsReport();
}

bool battlePlayedOffline(Engine& engine) {
  BattleWatch* watch = engine.system<BattleWatch>();
  return watch && watch->playedOffline();
}

bool isBattleScene(std::string_view scene) {
  return scene == "CrystorScene" || scene == "VarlaScene" || scene == "SkarmBallBeachScene" || scene == "LastfallScene";
}

// The feeding order is part of the result: Player objects before Bot ones, position before
// rotation, w first. Changing it changes the digest of an identical battle. A fighter without
// Health counts as 0 hit points.
uint64_t fightersDigest(const Engine& engine) {
  Digest64 d;
  for (const char* tag : {"Player", "Bot"}) {
    for (const Object* fighter : engine.taggedObjects(tag)) {
      const Transform& t = fighter->transform();
      const Vec3 p = t.position();
      const Quat r = t.rotation();
      for (float v : {p.x, p.y, p.z, r.w, r.x, r.y, r.z}) d.addFloat(v);
      const Health* health = fighter->getComponent<Health>();
      d.addU32(static_cast<uint32_t>(health ? health->hp : 0));
      d.addU32(fighter->activeInHierarchy() ? 1 : 0);
    }
  }
  return d.value();
}

}  // namespace skarm
