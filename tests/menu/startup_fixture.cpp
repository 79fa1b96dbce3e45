/*
 * Builds and drives the start-up for the tests: SetUp joins the engine to a temporary store and a
 * scripted server, then registers the components and scenes. A test calls begin to load the first
 * scene and then advances it frame by frame through runUntil, on which the other waiting helpers
 * rest. What happened is read back from the scene's objects, the store and the collected log
 * lines.
 */
#include "tests/menu/startup_fixture.h"

#include "app/game_components.h"
#include "core/settings.h"
#include "menu/game_context.h"
#include "platform/ui/elements.h"
#include "scenes/scene_groups.h"

namespace skarm::test {

void StartupTest::pointAt(const ScriptedServer& other) {
  // Starts from the defaults, not from the current settings, so any other setting changed earlier
  // is dropped along with the address.
  Settings settings = Settings::defaults();
  settings.ServerBaseUrl = other.baseUrl();
  useSettings(settings);
}

void StartupTest::SetUp() {
  useGameContext({dir.path() + "/"});
  // A fatal failure inside serve returns only from serve; the wrapper makes SetUp stop too.
  ASSERT_NO_FATAL_FAILURE(serve(engine));
  engine.setLogSink([this](const std::string& line) { logLines.push_back(line); });
  registerGameComponents(registry);
  registerStartupScenes(engine, registry);
  // Where the start-up goes; its content is the menu tests' business.
  engine.registerScene("MenuScene", [](Engine&) {});
}

void StartupTest::begin() { ASSERT_TRUE(engine.loadSceneNow("LoadingScene")); }

bool StartupTest::runUntil(const std::function<bool()>& done, int maxFrames) {
  // The condition is tested before each frame and once after the last, so one that already holds
  // costs no frame and one met by the final frame still counts.
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (done()) return true;
    runFrame(engine);
  }
  return done();
}

void StartupTest::runFrames(int frames) {
  // A condition that never holds makes runUntil use up the whole count.
  runUntil([] { return false; }, frames);
}

bool StartupTest::reachesScene(const std::string& name, int maxFrames) {
  return runUntil([&] { return engine.activeSceneName() == name; }, maxFrames);
}

std::u16string StartupTest::progressText() const {
  Object* text = engine.find("LoadingText");
  // The marker tells a missing label from one that is there but blank.
  return text && text->getComponent<Text>() ? text->getComponent<Text>()->text : u"<no progress text>";
}

std::u16string StartupTest::storedToken() const { return StoredPrefs(*store).getString(keys::Token); }

Account StartupTest::sampleAccount() {
  Account a;
  a.trophies = 137;
  a.coins = 1250;
  a.gems = -3;
  a.ID = 1;
  // Every flag differs, so a flag stored under the wrong key shows.
  *a.flag(u"Varla") = u"True";
  *a.flag(u"Pimi") = u"False";
  *a.flag(u"Tarko") = u"True";
  *a.flag(u"Kazo") = u"";
  *a.flag(u"Tikk") = u"maybe";
  *a.flag(u"Quenna") = u"True";
  *a.flag(u"Ravik") = u"False";
  *a.flag(u"Zuda") = u"Trüe";
  *a.flag(u"Nilo") = u"True";
  *a.flag(u"Ozzi") = u"FALSE";
  *a.flag(u"Gorv") = u"True";
  *a.flag(u"Nebb") = u"x";
  a.name = u"Алиса";
  a.icon = u"IconQuenna";
  a.code = 0;
  return a;
}

}  // namespace skarm::test
