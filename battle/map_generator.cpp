#include "battle/map_generator.h"

#include "battle/map_layout.h"

namespace skarm {

void MapGenerator::start() {
  mapCode = arenaLayout();
  playerPositionIndex = engine().random().range(0, kSpawnCells);
  GenerateMap();
}

void MapGenerator::remapReferences(const ReferenceMap& m) {
  PowerupCrateTemplate = m.map(PowerupCrateTemplate);
  GrassTemplate = m.map(GrassTemplate);
  RockTemplate = m.map(RockTemplate);
  PlayerTemplate = m.map(PlayerTemplate);
  BotTemplate = m.map(BotTemplate);
  PowerupCrateObject = m.map(PowerupCrateObject);
  GrassObject = m.map(GrassObject);
  RockObject = m.map(RockObject);
}

void MapGenerator::GenerateMap() {
  // Every row to its own length, so a layout of another shape still builds what it holds.
  for (size_t r = 0; r < mapCode.size(); ++r) {
    const std::u16string& row = mapCode[r];
    for (size_t c = 0; c < row.size(); ++c) {
      PlaceObject({static_cast<float>(r) + 0.5f, 0.0f, static_cast<float>(c) + 0.5f}, row[c]);
    }
  }
}

void MapGenerator::PlaceObject(Vec3 position, char16_t blockCode) {
  Object* original = nullptr;
  Object* parent = nullptr;
  bool turn = true;
  switch (blockCode) {
    case u'1':
      // Counted before the template is looked at, so a missing template still uses up its cell.
      original = playerPositionIndex == playersSpawned ? PlayerTemplate.get() : BotTemplate.get();
      parent = &object();
      turn = false;
      ++playersSpawned;
      break;
    case u'F':
      original = GrassTemplate.get();
      parent = GrassObject.get();
      break;
    case u'M':
      original = RockTemplate.get();
      parent = RockObject.get();
      break;
    case u'Y':
      original = PowerupCrateTemplate.get();
      parent = PowerupCrateObject.get();
      break;
    default:
      return;
  }
  if (!original) return;
  Object& copy = engine().instantiate(*original, position, original->transform().rotation(), parent);
  if (turn) {
    const int k = engine().random().range(0, 4);
    copy.transform().rotate(Vec3{0.0f, 0.0f, 90.0f * static_cast<float>(k)}, Space::Self);
  }
}

}  // namespace skarm
