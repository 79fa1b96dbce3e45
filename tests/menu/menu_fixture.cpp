/*
 * Prepares a headless engine for menu controller tests and gives the tests their tools. SetUp
 * connects the engine to the scripted server, stores a token, registers the scenes and the
 * component actions, then enters TestScene. A test builds objects there, runs frames, fires
 * actions by their registered names, and checks the active scene or the event reports that reached
 * the server.
 */
#include "tests/menu/menu_fixture.h"

#include <chrono>
#include <thread>

#include "core/utils_my.h"
#include "menu/menu_components.h"
#include "platform/text/utf.h"
#include "platform/ui/rect_transform.h"
#include "shop/shop_components.h"

namespace skarm::test {

namespace {
const char* const kScenes[] = {
    "TestScene",     "MenuScene",           "CharactersEdit", "DebugScene",        "IconEditScene",
    "CharacterShop", "ShopPromo",           "BoxOpenScene",   "EventsSelectScene", "BoxBigOpenScene",
    "Game",          "ShopScene",           "infoScene",      "SettingsScene",     "CrystorScene",
    "VarlaScene",    "SkarmBallBeachScene", "LastfallScene",  "charactersDropped"};
}  // namespace

void MenuTest::SetUp() {
  server.script("/event", {"ok"});
  ASSERT_NO_FATAL_FAILURE(serve(engine));
  prefs().setString(keys::Token, fromUtf8(kToken));
  // Must come before loadSceneNow below, which loads one of these names.
  for (const char* name : kScenes) engine.registerScene(name, [](Engine&) {});
  registerMenuComponents(registry);
  registerShopComponents(registry);
  ASSERT_TRUE(engine.loadSceneNow("TestScene"));
}

void MenuTest::freshScene() { ASSERT_TRUE(engine.loadSceneNow("TestScene")); }

Object& MenuTest::make(const char* name, bool active) {
  Object& o = engine.createObject(name);
  o.setActive(active);
  return o;
}

Text& MenuTest::text(const char* name, std::u16string designed, int fontSize) {
  Text& t = make(name).addComponent<Text>();
  t.text = std::move(designed);
  t.fontSize = fontSize;
  return t;
}

Image& MenuTest::image(const char* name, const char* picture) {
  Image& i = make(name).addComponent<Image>();
  i.sprite = Sprite{picture, {10, 10}};
  return i;
}

InputField& MenuTest::inputField(const char* name, int characterLimit) {
  InputField& f = make(name).addComponent<InputField>();
  f.characterLimit = characterLimit;
  return f;
}

void MenuTest::step(int frames) {
  for (int i = 0; i < frames; ++i) runFrame(engine);
}

// An unknown name fails the test and returns before the null pointer is used, but the assertion
// leaves only this method, so the test body runs on.
void MenuTest::act(Component& component, const char* name) {
  const ComponentRegistry::Action* action = registry.findAction(component.typeName(), name);
  ASSERT_NE(action, nullptr) << component.typeName() << "." << name << " is not registered";
  (*action)(component);
}

// `count` is a minimum: with three reports at the server, reports(2) returns all three. After 30
// seconds it returns however many came, so callers should check the size.
std::vector<Report> MenuTest::reports(size_t count) {
  // Bounded by time, not by turns: with nothing left in flight a turn returns at once, and a
  // loaded machine may take a while to log the last report.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server.requestsTo("/event").size() < count && std::chrono::steady_clock::now() < deadline) {
    http.poll();
    http.waitForActivity(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<Report> out;
  UtilsMy utils;
  // Reports arrive ciphered; applying Cipher again gives the plain text.
  for (const ReceivedRequest& r : server.requestsTo("/event"))
    out.emplace_back(utils.Cipher(fromUtf8(r.field("event"))), utils.Cipher(fromUtf8(r.field("value"))));
  return out;
}

std::vector<Report> MenuTest::reportsAfterPause() {
  for (int i = 0; i < 10; ++i) {
    http.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A count of 0 skips the wait loop, so this only decodes what arrived during the roughly 100 ms
  // above.
  return reports(0);
}

}  // namespace skarm::test
