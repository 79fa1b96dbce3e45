// Builds the battle arena from the 60x60 layout when its scene starts: grass, rocks, crates
// and the ten fighters, one of them the player's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace skarm {

class MapGenerator : public ComponentOf<MapGenerator> {
 public:
  static constexpr const char* kTypeName = "MapGenerator";
  static constexpr int kSpawnCells = 10;

  Ref<Object> PowerupCrateTemplate;  // "Y"
  Ref<Object> GrassTemplate;         // "F"
  Ref<Object> RockTemplate;          // "M"
  Ref<Object> PlayerTemplate;        // the chosen "1"
  Ref<Object> BotTemplate;           // every other "1"
  Ref<Object> PowerupCrateObject;
  Ref<Object> GrassObject;
  Ref<Object> RockObject;
  std::vector<std::u16string> mapCode;
  int32_t playerPositionIndex = 0;
  int32_t playersSpawned = 0;

  void start() override;
  void visitFields(FieldVisitor& v) override;

  void GenerateMap();
  void PlaceObject(Vec3 position, char16_t blockCode);
};

}  // namespace skarm
