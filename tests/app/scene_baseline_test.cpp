// Every scene the game registers, as dump-scene shows it right after it is built, against the
// dump committed in scene_baselines/<scene>.json: the same objects in the same order, with
// the same names, tags, layers, activity, transforms, parents, components and field values.
// Moving content between code and scene files, or between files, must leave these alone.
//
// Ids count every object a run ever made, so the baselines name objects, parents and
// references by path. Numbers may differ by float rounding (text read back against the value
// computed in code), nothing more. A fresh game with a fixed seed builds each scene, so no
// scene sees what an earlier one drew from the random source.
//
// The battle scenes build most of what they show at their first frame, from templates (the
// arena from its layout, the fighters at their spots), and a dump shows no templates; so
// they have a second baseline, first_frame/<scene>.json, taken after that frame.
//
// A change to a scene that is meant: write the baselines again with
//   SKARM_WRITE_SCENE_BASELINES=1 build/tests/app/app_tests --gtest_filter='SceneBaselines.*'
// and let the diff show what changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/scene_dump.h"
#include "tests/app/scene_dump_paths.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kFolder = SKARM_SCENE_BASELINES;
const std::string kFirstFrameFolder = kFolder + "/first_frame";

// The scenes whose first frame builds from templates.
constexpr const char* kBuiltAtTheFirstFrame[] = {"CrystorScene", "LastfallScene", "SkarmBallBeachScene", "VarlaScene"};

std::string baselineFile(const std::string& scene, int frames = 0) {
  return (frames ? kFirstFrameFolder : kFolder) + "/" + scene + ".json";
}

bool writingBaselines() {
  const char* value = std::getenv("SKARM_WRITE_SCENE_BASELINES");
  return value && std::string(value) == "1";
}

std::unique_ptr<Game> freshGame(const test::TempDir& dir) {
  GameSetup setup;
  setup.dataDir = dir.path();
  setup.serverUrl = "http://127.0.0.1:9";  // nothing listens; nothing is asked before the dump
  setup.seed = 7;
  std::string error;
  std::unique_ptr<Game> game = Game::create(setup, error);
  EXPECT_TRUE(game) << error;
  return game;
}

// The scene `name` as a fresh game builds it and after `frames` frames, with paths for ids;
// an empty array when it cannot be built.
json sceneWithPaths(const std::string& name, int frames = 0) {
  test::TempDir dir;
  std::unique_ptr<Game> game = freshGame(dir);
  if (!game) return json::array();
  Engine& engine = game->engine();
  EXPECT_TRUE(engine.loadSceneNow(name)) << name;
  for (int i = 0; i < frames; ++i) engine.step();
  test::IdFields idFields;
  for (const Object* root : engine.roots()) test::collectIdFields(*root, idFields);
  const json dump = json::parse(sceneDumpJson(engine), nullptr, false);
  EXPECT_FALSE(dump.is_discarded()) << name;
  json out = dump.is_discarded() ? json::array() : test::withPaths(dump, idFields);
  game->shutdown();
  return out;
}

// One object a line, so a changed baseline reads as a diff of the objects that changed.
std::string baselineText(const json& objects) {
  std::string text = "[";
  for (size_t i = 0; i < objects.size(); ++i) text += (i ? ",\n" : "\n") + objects[i].dump();
  return text + (objects.empty() ? "]\n" : "\n]\n");
}

std::set<std::string> baselineNames() {
  std::set<std::string> names;
  if (fs::is_directory(kFolder))
    for (const auto& entry : fs::directory_iterator(kFolder))
      if (entry.path().extension() == ".json") names.insert(entry.path().stem().string());
  return names;
}

std::set<std::string> registeredScenes() {
  test::TempDir dir;
  std::unique_ptr<Game> game = freshGame(dir);
  if (!game) return {};
  const std::vector<std::string> names = game->engine().sceneNames();
  game->shutdown();
  return {names.begin(), names.end()};
}

// Equal, but for numbers a few float roundings apart.
bool sameValue(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>(), y = b.get<double>();
    return x == y || std::fabs(x - y) <= 1e-6 * std::max({1.0, std::fabs(x), std::fabs(y)});
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !sameValue(it.value(), b[it.key()])) return false;
    return true;
  }
  return a == b;
}

std::vector<std::string> pathsOf(const json& objects) {
  std::vector<std::string> paths;
  for (const json& o : objects) paths.push_back(o["id"].get<std::string>());
  return paths;
}

TEST(SceneBaselines, ThereIsOneForEveryRegisteredScene) {
  const std::set<std::string> scenes = registeredScenes();
  ASSERT_FALSE(scenes.empty());
  if (writingBaselines()) {
    fs::create_directories(kFolder);
    for (const std::string& name : baselineNames())
      if (!scenes.count(name)) fs::remove(baselineFile(name));
    for (const std::string& name : scenes)
      ASSERT_TRUE(test::writeFile(baselineFile(name), baselineText(sceneWithPaths(name)))) << name;
    fs::create_directories(kFirstFrameFolder);
    for (const std::string name : kBuiltAtTheFirstFrame)
      ASSERT_TRUE(test::writeFile(baselineFile(name, 1), baselineText(sceneWithPaths(name, 1)))) << name;
    GTEST_SKIP() << "wrote " << scenes.size() << " baselines into " << kFolder;
  }
  EXPECT_EQ(baselineNames(), scenes) << "every registered scene, and only those, has a baseline in " << kFolder;
}

void expectTheBaseline(const std::string& name, int frames) {
  if (writingBaselines()) GTEST_SKIP() << "writing the baselines";
  const json before = json::parse(test::readFile(baselineFile(name, frames)), nullptr, false);
  ASSERT_FALSE(before.is_discarded() || !before.is_array()) << name << ": the baseline is no JSON array";
  const json now = sceneWithPaths(name, frames);
  ASSERT_FALSE(now.empty()) << name << " built nothing";
  // The objects and their order first (the order is what UI drawing follows), then each one.
  ASSERT_EQ(pathsOf(before), pathsOf(now)) << name << ": the objects differ";
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(sameValue(before[i], now[i]))
        << name << " " << before[i]["id"].get<std::string>()
        << " differs; as a patch from the baseline: " << json::diff(before[i], now[i]).dump();
}

class SceneBaseline : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneBaseline, DumpIsTheCommittedOne) { expectTheBaseline(GetParam(), 0); }

class FirstFrameBaseline : public ::testing::TestWithParam<std::string> {};

TEST_P(FirstFrameBaseline, DumpIsTheCommittedOne) { expectTheBaseline(GetParam(), 1); }

std::vector<std::string> committedBaselines() {
  const std::set<std::string> names = baselineNames();
  return {names.begin(), names.end()};
}

// Scene names are letters and digits, as test names must be.
std::string nameOf(const ::testing::TestParamInfo<std::string>& row) { return row.param; }
INSTANTIATE_TEST_SUITE_P(Scenes, SceneBaseline, ::testing::ValuesIn(committedBaselines()), nameOf);
INSTANTIATE_TEST_SUITE_P(Scenes, FirstFrameBaseline,
                         ::testing::ValuesIn(std::vector<std::string>(std::begin(kBuiltAtTheFirstFrame),
                                                                      std::end(kBuiltAtTheFirstFrame))),
                         nameOf);

}  // namespace
}  // namespace skarm
