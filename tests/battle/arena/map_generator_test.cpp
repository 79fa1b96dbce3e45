/*
 * Checks the arena's fixed symbol grid and the generator that turns it into objects. Each symbol
 * is looked up by row and column: '1' makes a fighter under the generator, F, M and Y make blocks
 * under their own parents, and other symbols make nothing. Copies are created in scan order, row
 * by row, and the tests rely on that to match the n-th child with the n-th cell. Most tests call
 * GenerateMap directly with a chosen spawn index; the last one lets the engine's first frame start
 * the generator, which then loads the layout and draws the index itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "battle/map_generator.h"
#include "battle/map_layout.h"
#include "platform/engine/engine.h"

namespace skarm {
namespace {

struct SpawnCell {
  int row, column;
};
// The '1' cells in scan order, so a position in this array is also the playerPositionIndex that
// puts the player there: index 3 means row 12, column 57.
constexpr std::array<SpawnCell, 10> kSpawnCells{
    {{3, 21}, {3, 38}, {12, 2}, {12, 57}, {29, 57}, {30, 2}, {47, 2}, {47, 57}, {56, 21}, {56, 38}}};

// Rows run along x and columns along z, with cells one unit wide. Cell (3, 21) has its centre at
// (3.5, 0, 21.5).
Vec3 cellCentre(int row, int column) {
  return {static_cast<float>(row) + 0.5f, 0.0f, static_cast<float>(column) + 0.5f};
}

bool near(Vec3 a, Vec3 b) { return glm::distance(a, b) < 1e-4f; }
// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped. The limit lets through a difference of about half a degree, far less than the quarter
// turns that must be told apart.
bool sameTurn(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }

// One battle's arena: five templates (fighters and grass turned, so a lost or extra turn
// shows), the three parents and the generator on its own object, not yet started.
struct ArenaSetup {
  explicit ArenaSetup(Engine& e) : engine(e) {
    engine.setLogSink([](const std::string&) {});
    grass = &engine.createTemplate("Grass");
    rock = &engine.createTemplate("Rock");
    crate = &engine.createTemplate("Crate");
    player = &engine.createTemplate("Player");
    bot = &engine.createTemplate("Bot");
    grass->transform().setRotation(eulerRotation({-90, 0, 0}));
    player->transform().setRotation(eulerRotation({0, 30, 0}));
    bot->transform().setRotation(eulerRotation({0, -45, 0}));
    player->setTag("Player");
    bot->setTag("Bot");
    Object& genObject = engine.createObject("MapGenerator");
    generator = &genObject.addComponent<MapGenerator>();
    generator->GrassTemplate = grass;
    generator->RockTemplate = rock;
    generator->PowerupCrateTemplate = crate;
    generator->PlayerTemplate = player;
    generator->BotTemplate = bot;
    // The chained assignment stores the parent both in the generator and in this struct, so a test
    // can count a parent's children without going through the generator.
    generator->GrassObject = grassParent = &engine.createObject("GrassObject");
    generator->RockObject = rockParent = &engine.createObject("RockObject");
    generator->PowerupCrateObject = crateParent = &engine.createObject("PowerupCrateObject");
  }

  // Fills in by hand what the scene start would otherwise provide, which makes the player's cell
  // predictable. It runs without an engine step, so the generator has not been started when the
  // copies appear.
  void generate(int playerIndex) {
    generator->mapCode = arenaLayout();
    generator->playerPositionIndex = playerIndex;
    generator->GenerateMap();
  }

  // Fighters are direct children of the generator's object. Their child order is kept, so the
  // result follows the scan order of the spawn cells.
  std::vector<Object*> fighters(const std::string& name) const {
    std::vector<Object*> out;
    for (const auto& c : generator->object().children())
      if (c->name() == name) out.push_back(c.get());
    return out;
  }

  Engine& engine;
  Object *grass, *rock, *crate, *player, *bot;
  Object *grassParent, *rockParent, *crateParent;
  MapGenerator* generator;
};

TEST(ArenaLayout, HasTheCountedSymbolsAndSpawnCells) {
  const auto layout = arenaLayout();
  ASSERT_EQ(layout.size(), 60u);
  std::map<char16_t, int> counts;
  std::vector<std::pair<int, int>> spawns;
  for (size_t r = 0; r < layout.size(); ++r) {
    ASSERT_EQ(layout[r].size(), 60u) << "row " << r;
    for (size_t c = 0; c < layout[r].size(); ++c) {
      ++counts[layout[r][c]];
      if (layout[r][c] == u'1') spawns.emplace_back(static_cast<int>(r), static_cast<int>(c));
    }
  }
  // The counts add up to 3600, which is 60 * 60. Comparing whole maps also catches a symbol that
  // is not listed here, which checking the listed counts one by one would miss.
  const std::map<char16_t, int> expected{{u'.', 2360}, {u'F', 358}, {u'W', 342}, {u'M', 256}, {u'D', 124}, {u'T', 38},
                                         {u'4', 38},   {u'C', 34},  {u'Y', 22},  {u'1', 10},  {u'2', 10},  {u'N', 8}};
  EXPECT_EQ(counts, expected);
  ASSERT_EQ(spawns.size(), kSpawnCells.size());
  for (size_t i = 0; i < spawns.size(); ++i)
    EXPECT_EQ(spawns[i], std::make_pair(kSpawnCells[i].row, kSpawnCells[i].column)) << "spawn " << i;
}

TEST(MapGenerator, EverySpawnIndexGetsThePlayerAndNineBots) {
  for (int index = 0; index < 10; ++index) {
    SCOPED_TRACE("playerPositionIndex " + std::to_string(index));
    Engine engine;
    ArenaSetup arena(engine);
    arena.generate(index);
    EXPECT_EQ(arena.generator->playersSpawned, 10);
    const auto players = arena.fighters("Player(Clone)");
    const auto bots = arena.fighters("Bot(Clone)");
    ASSERT_EQ(players.size(), 1u);
    ASSERT_EQ(bots.size(), 9u);
    EXPECT_EQ(arena.generator->object().childCount(), 10u);
    const SpawnCell mine = kSpawnCells[static_cast<size_t>(index)];
    EXPECT_TRUE(near(players[0]->transform().position(), cellCentre(mine.row, mine.column)));
    // The bots take the other nine cells in scan order, one each.
    size_t b = 0;
    // b moves on only for cells that are not the player's. With index 3, bots[2] belongs to spawn
    // 2 and bots[3] to spawn 4, at row 29, column 57.
    for (size_t i = 0; i < kSpawnCells.size(); ++i) {
      if (static_cast<int>(i) == index) continue;
      EXPECT_TRUE(near(bots[b++]->transform().position(), cellCentre(kSpawnCells[i].row, kSpawnCells[i].column)))
          << "spawn " << i;
    }
    // Fighters keep their template's rotation exactly: no quarter turn.
    EXPECT_EQ(players[0]->transform().rotation(), arena.player->transform().rotation());
    for (Object* o : bots) EXPECT_EQ(o->transform().rotation(), arena.bot->transform().rotation());
    // Nine and not ten: the tag is copied to the bots, but the template that carries it too is not
    // found by the search.
    EXPECT_EQ(engine.findAllWithTag("Bot").size(), 9u);
    EXPECT_EQ(engine.findAllWithTag("Player"), players);
  }
}

TEST(MapGenerator, BlocksGoUnderTheirParentsWithQuarterTurnsOnly) {
  Engine engine;
  ArenaSetup arena(engine);
  arena.generate(0);
  const auto layout = arenaLayout();
  struct Kind {
    char16_t symbol;
    Object* parent;
    Object* original;
    size_t count;
  };
  for (const Kind& kind :
       {Kind{u'F', arena.grassParent, arena.grass, 358}, Kind{u'M', arena.rockParent, arena.rock, 256},
        Kind{u'Y', arena.crateParent, arena.crate, 22}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(kind.symbol)));
    ASSERT_EQ(kind.parent->childCount(), kind.count);
    // Copies come in scan order, each at its cell's centre.
    size_t i = 0;
    std::array<int, 4> turns{};
    for (size_t r = 0; r < layout.size(); ++r) {
      for (size_t c = 0; c < layout[r].size(); ++c) {
        if (layout[r][c] != kind.symbol) continue;
        const Object& copy = kind.parent->child(i++);
        EXPECT_EQ(copy.name(), kind.original->name() + "(Clone)");
        EXPECT_TRUE(near(copy.transform().position(), cellCentre(static_cast<int>(r), static_cast<int>(c))));
        int matched = -1;
        // The turn is multiplied on the right, so it acts about the template's own z axis. That
        // matters for grass: its template is tipped by -90 degrees about x, and its own z no
        // longer points along the world's z. With the factors swapped, a 90 degree turn would give
        // a different rotation and match none of the four candidates.
        for (int k = 0; k < 4; ++k) {
          const Quat expected = kind.original->transform().rotation() *
                                angleAxis(90.0f * static_cast<float>(k), axis::Forward);
          if (sameTurn(copy.transform().rotation(), expected)) matched = k;
        }
        ASSERT_GE(matched, 0) << "cell " << r << "," << c << " is not a quarter turn about its own z";
        ++turns[static_cast<size_t>(matched)];
      }
    }
    // With hundreds of copies every turn shows up; crates are too few to insist on it.
    if (kind.count > 100) {
      for (int t : turns) EXPECT_GT(t, 0);
    }
  }
  // The corners of the arena.
  EXPECT_TRUE(near(arena.grassParent->child(0).transform().position(), {0.5f, 0, 0.5f}));
  EXPECT_TRUE(near(arena.grassParent->children().back()->transform().position(), {59.5f, 0, 59.5f}));
}

TEST(MapGenerator, OtherSymbolsPlaceNothing) {
  Engine engine;
  ArenaSetup arena(engine);
  arena.generator->playerPositionIndex = 5;
  // These are the layout's eight symbols that place nothing, plus a space and an x that the layout
  // does not contain at all. PlaceObject is called directly, so no map is needed.
  for (char16_t symbol : std::u16string(u".WTDCN24 x")) arena.generator->PlaceObject({1, 0, 1}, symbol);
  EXPECT_EQ(arena.generator->playersSpawned, 0);
  EXPECT_EQ(arena.generator->object().childCount(), 0u);
  EXPECT_EQ(arena.grassParent->childCount() + arena.rockParent->childCount() + arena.crateParent->childCount(), 0u);
  EXPECT_EQ(engine.roots().size(), 4u);  // the generator and the three parents
}

TEST(MapGenerator, MissingTemplatesSkipOnlyTheirCells) {
  struct Case {
    const char* name;
    // A pointer to member names which template of the setup a case takes away, so the same loop
    // body serves all five cases.
    Object* ArenaSetup::*missing;
    size_t players, bots, grass, rock, crates;
  };
  const Case cases[] = {
      {"player", &ArenaSetup::player, 0, 9, 358, 256, 22}, {"bot", &ArenaSetup::bot, 1, 0, 358, 256, 22},
      {"grass", &ArenaSetup::grass, 1, 9, 0, 256, 22},     {"rock", &ArenaSetup::rock, 1, 9, 358, 0, 22},
      {"crate", &ArenaSetup::crate, 1, 9, 358, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    ArenaSetup arena(engine);
    Object* gone = arena.*c.missing;
    MapGenerator& g = *arena.generator;
    // The setup knows the template but not which generator field holds it, so the field is found
    // by comparing pointers. It is cleared before generate, while the setup's own pointer stays
    // valid.
    for (Ref<Object>* field :
         {&g.PlayerTemplate, &g.BotTemplate, &g.GrassTemplate, &g.RockTemplate, &g.PowerupCrateTemplate})
      if (field->get() == gone) *field = nullptr;
    arena.generate(3);
    EXPECT_EQ(g.playersSpawned, 10);  // every spawn cell counts, placed or not
    EXPECT_EQ(arena.fighters("Player(Clone)").size(), c.players);
    EXPECT_EQ(arena.fighters("Bot(Clone)").size(), c.bots);
    EXPECT_EQ(arena.grassParent->childCount(), c.grass);
    EXPECT_EQ(arena.rockParent->childCount(), c.rock);
    EXPECT_EQ(arena.crateParent->childCount(), c.crates);
    if (c.players == 0) {
      // The chosen cell stays empty; the bots still take the nine others.
      const SpawnCell mine = kSpawnCells[3];
      for (Object* b : arena.fighters("Bot(Clone)"))
        EXPECT_FALSE(near(b->transform().position(), cellCentre(mine.row, mine.column)));
    }
  }
}

TEST(MapGenerator, RowsOfAnyLengthAreVisitedToTheirEnd) {
  Engine engine;
  ArenaSetup arena(engine);
  // Row lengths are 2, 0 and 5. The empty row places nothing but still counts as row 1, so the
  // third string lies at x = 2.5. Spawn index 1 means the second '1' of the scan, in cell (2, 3),
  // which leaves (0, 0) to the bot.
  arena.generator->mapCode = {u"1F", u"", u"..M1Y"};
  arena.generator->playerPositionIndex = 1;
  arena.generator->GenerateMap();
  ASSERT_EQ(arena.fighters("Player(Clone)").size(), 1u);
  EXPECT_TRUE(near(arena.fighters("Player(Clone)")[0]->transform().position(), cellCentre(2, 3)));
  EXPECT_TRUE(near(arena.fighters("Bot(Clone)").at(0)->transform().position(), cellCentre(0, 0)));
  EXPECT_TRUE(near(arena.grassParent->child(0).transform().position(), cellCentre(0, 1)));
  EXPECT_TRUE(near(arena.rockParent->child(0).transform().position(), cellCentre(2, 2)));
  EXPECT_TRUE(near(arena.crateParent->child(0).transform().position(), cellCentre(2, 4)));
}

TEST(MapGenerator, SceneStartBuildsTheWholeArenaAtARandomSpawn) {
  // Different seeds reach every spawn index; each start builds all 646 copies at once.
  std::array<bool, 10> seen{};
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    Engine engine;
    // The seed has to be set before the first step, because that step draws the spawn index. With
    // fixed seeds, each run of the test sees the same 200 draws.
    engine.random().setSeed(seed);
    ArenaSetup arena(engine);
    engine.step();
    const int index = arena.generator->playerPositionIndex;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 10);
    seen[static_cast<size_t>(index)] = true;
    ASSERT_EQ(arena.generator->mapCode.size(), 60u);
    ASSERT_EQ(arena.fighters("Player(Clone)").size(), 1u);
    // The generator's own children are the fighters, so the sum is 358 + 256 + 22 blocks plus 10
    // fighters = 646.
    ASSERT_EQ(arena.grassParent->childCount() + arena.rockParent->childCount() + arena.crateParent->childCount() +
                  arena.generator->object().childCount(),
              646u);
    engine.step();  // idle afterwards: nothing more is placed
    ASSERT_EQ(arena.generator->playersSpawned, 10);
    ASSERT_EQ(arena.generator->object().childCount(), 10u);
  }
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "spawn " << i << " never drawn";
}

}  // namespace
}  // namespace skarm
