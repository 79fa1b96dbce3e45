// A real game server on 127.0.0.1 (in this process, on a free port) over a SQLite file in a
// temporary folder, with a clock the test moves, and a client that speaks like the game.
// With SKARM_TEST_STORE=postgres the same tests run on a schema of their own in a private
// PostgreSQL server instead (and skip, saying why, where PostgreSQL is not installed).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/settings.h"
#include "core/utils_my.h"
#include "server/account_store.h"
#include "server/clock.h"
#include "server/game_service.h"
#include "server/http_front.h"
#include "server/policy.h"

namespace skarm::server::testing {

std::filesystem::path freshTempDir(const std::string& tag);

// Whether this run tests the PostgreSQL store (SKARM_TEST_STORE=postgres).
bool onPostgres();
// A new, empty database for one test: a SQLite path in `dir`, or a PostgreSQL URL. Empty,
// with the reason in `why`, when the store of this run cannot be had here.
std::string freshDatabase(const std::filesystem::path& dir, std::string& why);
// Opens the store at a location freshDatabase gave.
std::unique_ptr<AccountStore> openStore(const std::string& location, std::string& error);

// The settings a test server and its client share; deliberately not the build defaults,
// so a server that ignored its settings would fail the checksum and cipher tests.
Settings testSettings();

// A policy without rate limits and with room for many accounts, for most tests.
Policy openPolicy();

struct Sent {
  std::string body;
  int status = 0;  // 0 when the request failed
};

// Speaks the game's side of the protocol.
class GameClient {
 public:
  GameClient(int port, const Settings& settings);

  Sent post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields);
  Sent get(const std::string& path);

  std::string create(const std::string& deviceId = "device-1");
  Sent login(const std::string& token, const std::string& version = "1.0");
  // An event report as the game builds it: ciphered event, value and checksum.
  Sent event(const std::string& token, std::u16string_view name, std::u16string_view value);
  Sent eventWithChecksum(const std::string& token, std::u16string_view name, std::u16string_view value,
                         std::u16string_view checksumText);
  Sent promo(const std::string& code, const std::string& token);

  UtilsMy utils;

 private:
  httplib::Client http_;
  Settings settings_;
};

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Restarts the in-process server with another policy (same database, same clock), and
  // with `limits_` as its HTTP limits when a test set them.
  void start(const Policy& policy);
  void stop();

  StoredAccount account(const std::string& token);
  int32_t idOf(const std::string& token);

  std::filesystem::path dir_;
  std::string db_;  // the store's location: a file or a URL
  std::unique_ptr<AccountStore> store_;
  ManualClock clock_{1'800'000'000};
  Settings settings_ = testSettings();
  std::unique_ptr<GameService> service_;
  std::optional<HttpLimits> limits_;
  std::function<void(HttpServer&)> beforeServe_;  // further routes a test adds to each start
  std::unique_ptr<HttpFront> front_;
  std::thread serving_;
  std::unique_ptr<GameClient> client_;
  int port_ = 0;
};

}  // namespace skarm::server::testing
