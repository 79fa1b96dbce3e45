// The scenes moved from C++ builders to scene files show the same objects, components and
// field values as before the move. The "before" dumps in scene_dumps/ were taken from the
// C++ builders: scene_dumps/*.json before dump-scene had `fields`, scene_dumps/fields/*.json
// with them. Objects are matched by their path in the tree, since ids count every object the
// run ever made.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "app/game.h"
#include "app/scene_dump.h"
#include "tests/app/scene_dump_paths.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

using nlohmann::json;

using test::byPath;
using test::collectIdFields;
using test::IdFields;

json readJson(const std::string& path) {
  const std::string text = test::readFile(path);
  EXPECT_FALSE(text.empty()) << path;
  return json::parse(text, nullptr, false);
}

// Only the objects at or under `root` ("" for all of them).
std::map<std::string, json> under(std::map<std::string, json> objects, const std::string& root) {
  if (root.empty()) return objects;
  std::erase_if(objects,
                [&](const auto& entry) { return entry.first != root && entry.first.rfind(root + "/", 0) != 0; });
  return objects;
}

std::map<std::string, json> withoutFields(std::map<std::string, json> objects) {
  for (auto& [path, o] : objects) o.erase("fields");
  return objects;
}

void expectSame(const std::map<std::string, json>& before, const std::map<std::string, json>& after,
                const std::string& what) {
  std::set<std::string> beforePaths, afterPaths;
  for (const auto& entry : before) beforePaths.insert(entry.first);
  for (const auto& entry : after) afterPaths.insert(entry.first);
  ASSERT_EQ(beforePaths, afterPaths) << what;
  for (const auto& [path, o] : before) EXPECT_EQ(o, after.at(path)) << what << " " << path;
}

struct Moved {
  const char* scene;
  const char* root;  // the part that moved to a file; "" for the whole scene
};

void PrintTo(const Moved& moved, std::ostream* out) { *out << moved.scene; }

class SceneMove : public ::testing::TestWithParam<Moved> {
 protected:
  void SetUp() override {
    GameSetup setup;
    setup.dataDir = dir.path();
    setup.serverUrl = "http://127.0.0.1:9";  // nothing listens; the dump comes before any request
    setup.seed = 7;
    std::string error;
    game = Game::create(setup, error);
    ASSERT_TRUE(game) << error;
  }
  void TearDown() override {
    if (game) game->shutdown();
  }

  test::TempDir dir;
  std::unique_ptr<Game> game;
};

// The scene as loaded now, keyed by path; `idFields` gets the id fields of its components.
std::map<std::string, json> loadedScene(Engine& engine, const Moved& moved, IdFields& idFields) {
  EXPECT_TRUE(engine.loadSceneNow(moved.scene));
  for (const Object* root : engine.roots()) collectIdFields(*root, idFields);
  const json now = json::parse(sceneDumpJson(engine), nullptr, false);
  EXPECT_FALSE(now.is_discarded());
  return under(byPath(now, idFields), moved.root);
}

TEST_P(SceneMove, ShowsTheSameObjectsComponentsAndFieldsAsItsBuilderDid) {
  const Moved moved = GetParam();
  Engine& engine = game->engine();
  IdFields idFields;
  auto after = loadedScene(engine, moved, idFields);

  const std::string folder = SKARM_SCENE_DUMPS;
  // Scenes moved after dump-scene had fields have only the dump with them.
  const std::string plainFile = folder + "/" + moved.scene + ".json";
  const bool hasPlain = !test::readFile(plainFile).empty();
  auto plain = hasPlain ? under(byPath(readJson(plainFile), idFields), moved.root) : std::map<std::string, json>();
  auto withFields = under(byPath(readJson(folder + "/fields/" + moved.scene + ".json"), idFields), moved.root);
  ASSERT_FALSE(after.empty());

  // The one change: the retry button's action, bound in code before and invisible to a dump,
  // is bound by name in the file now.
  const std::string retry = "/Canvas/NoConnectionPanel/RetryButton";
  if (withFields.count(retry)) {
    json& was = withFields[retry]["fields"]["Button"]["onClick"];
    EXPECT_EQ(was, json::array());
    EXPECT_EQ(after.at(retry)["fields"]["Button"]["onClick"],
              json::parse(R"([{"action": "Loading.Retry", "target": "/Loading"}])"));
    was = after.at(retry)["fields"]["Button"]["onClick"];
  }
  if (hasPlain) expectSame(plain, withoutFields(after), "members before dump-scene had fields:");
  expectSame(withFields, after, "with fields:");
  // Loaded again, the scene is built from the file as parsed at the first load.
  expectSame(withFields, loadedScene(engine, moved, idFields), "loaded again:");
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneMove,
                         ::testing::Values(Moved{"LoadingScene", ""}, Moved{"CrystorScene", "/Canvas"},
                                           Moved{"SkarmBallBeachScene", "/Canvas"}, Moved{"RenderTestScene", ""}),
                         [](const ::testing::TestParamInfo<Moved>& row) { return std::string(row.param.scene); });

}  // namespace
}  // namespace skarm
