/*
 * Points the settings at the scripted server, adds the store, HTTP and UI event systems to an
 * engine, and steps it frame by frame.
 */
#include "tests/support/served_game.h"

#include <gtest/gtest.h>

#include "platform/http/http_system.h"
#include "platform/store/store_system.h"
#include "platform/ui/event_system.h"

namespace skarm::test {

ServedGame::~ServedGame() { useSettings(Settings::defaults()); }

void ServedGame::serve(Engine& engine, Settings settings) {
  settings.ServerBaseUrl = server.baseUrl();
  useSettings(settings);
  std::string error;
  store = PrefStore::open(dir.file("prefs.sqlite3"), error);
  // A failure returns from here, before any system is added to the engine.
  ASSERT_TRUE(store) << error;
  engine.addSystem(std::make_unique<StoreSystem>(*store));
  engine.addSystem(std::make_unique<HttpSystem>(http));
  engine.addSystem(std::make_unique<UiEventSystem>());
}

void ServedGame::runFrame(Engine& engine) {
  // With nothing in flight the frame runs at once.
  if (http.inFlight() > 0) http.waitForActivity(Engine::kTickSeconds);
  engine.step();
}

}  // namespace skarm::test
