// What a test of the game's controllers gives the engine from outside, the same for every test
// folder: a scripted server on 127.0.0.1 that the settings point at, a real store in a temp
// folder, the real HTTP client, and the engine's store, HTTP and UI event systems. A fixture
// takes it as its first base, so it outlives the fixture's engine, whose systems hold the store
// and the client.
#pragma once

#include <memory>
#include <string>

#include "core/settings.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "platform/store/pref_store.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {

// A token of the length the game accepts.
inline const std::string kToken = "tok0123456789abcdefghijklmnopq";

class ServedGame {
 public:
  ServedGame() = default;
  ServedGame(const ServedGame&) = delete;
  ServedGame& operator=(const ServedGame&) = delete;
  // The settings go back to the defaults for the next test.
  ~ServedGame();

 protected:
  // Uses `settings` with the server's address, opens the store and adds the store, HTTP and UI
  // event systems to `engine`. A store that does not open fails the test: call it inside
  // ASSERT_NO_FATAL_FAILURE.
  void serve(Engine& engine, Settings settings = Settings::defaults());
  // One frame of `engine`, once the replies in flight have had a moment to arrive.
  void runFrame(Engine& engine);

  TempDir dir;
  ScriptedServer server;
  std::unique_ptr<PrefStore> store;
  HttpClient http{HttpOptions{500, 3000, 1 << 20}};
};

}  // namespace skarm::test
