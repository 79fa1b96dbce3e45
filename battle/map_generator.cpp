/*
 * Turns the layout's text into scene objects once, at start: the layout is fetched, the player's
 * spawn number is drawn, and then each cell is handed to PlaceObject in row order. PlaceObject
 * picks a template and a parent by symbol and copies the template there. The running count
 * playersSpawned links the cells, deciding which spawn cell gets the player and which get bots.
 */
#include "battle/map_generator.h"

#include "battle/map_layout.h"
#include "platform/engine/fields.h"

namespace skarm {

void MapGenerator::start() {
  mapCode = arenaLayout();
  // The upper bound is excluded, so this gives 0 to 9. It must be drawn before GenerateMap, which
  // compares it with the running spawn count.
  playerPositionIndex = engine().random().range(0, kSpawnCells);
  GenerateMap();
}

void MapGenerator::visitFields(FieldVisitor& v) {
  v.field("PowerupCrateTemplate", PowerupCrateTemplate);
  v.field("GrassTemplate", GrassTemplate);
  v.field("RockTemplate", RockTemplate);
  v.field("PlayerTemplate", PlayerTemplate);
  v.field("BotTemplate", BotTemplate);
  v.field("PowerupCrateObject", PowerupCrateObject);
  v.field("GrassObject", GrassObject);
  v.field("RockObject", RockObject);
  v.field("mapCode", mapCode);
  v.field("playerPositionIndex", playerPositionIndex);
  v.field("playersSpawned", playersSpawned);
}

void MapGenerator::GenerateMap() {
  // Every row to its own length, so a layout of another shape still builds what it holds.
  for (size_t r = 0; r < mapCode.size(); ++r) {
    const std::u16string& row = mapCode[r];
    for (size_t c = 0; c < row.size(); ++c) {
      // The half unit puts the copy in the middle of its one-unit cell: the "1" in row 3, column
      // 21 lands at x 3.5, z 21.5.
      PlaceObject({static_cast<float>(r) + 0.5f, 0.0f, static_cast<float>(c) + 0.5f}, row[c]);
    }
  }
}

// Symbols without a case return before anything is created, and so does a symbol whose template is
// not set.
void MapGenerator::PlaceObject(Vec3 position, char16_t blockCode) {
  Object* original = nullptr;
  Object* parent = nullptr;
  bool turn = true;
  switch (blockCode) {
    case u'1':
      // Counted before the template is looked at, so a missing template still uses up its cell.
      original = playerPositionIndex == playersSpawned ? PlayerTemplate.get() : BotTemplate.get();
      parent = &object();
      // Fighters keep their template's rotation; only scenery is turned at random.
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
    default: return;
  }
  if (!original) return;
  Object& copy = engine().instantiate(*original, position, original->transform().rotation(), parent);
  if (turn) {
    // A quarter turn of 0, 90, 180 or 270 degrees about the copy's own z axis, added to the
    // template's rotation. One number is drawn per placed piece of scenery, so with a seeded
    // random source, adding or removing a piece changes the turns of those after it.
    const int k = engine().random().range(0, 4);
    copy.transform().rotate(Vec3{0.0f, 0.0f, 90.0f * static_cast<float>(k)}, Space::Self);
  }
}

}  // namespace skarm
