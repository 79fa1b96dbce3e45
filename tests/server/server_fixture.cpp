/*
 * Builds the in-process server that the tests talk to, and takes it down again. SetUp makes a
 * folder, a database and a store, then start() layers a GameService, an HttpFront and a serving
 * thread over them and points a GameClient at the port. stop() undoes only what start() built, so
 * a test can restart with another policy and keep its accounts and clock. GameClient forms and
 * ciphers requests with the same settings the service gets.
 */
#include "server_fixture.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "core/event_checksum.h"
#include "pg_cluster.h"
#include "platform/text/utf.h"
#include "server/form.h"
#include "server/log.h"
#include "server/store_open.h"
#include "server/tokens.h"

namespace skarm::server::testing {

// The process id separates test programs running at once, and the counter separates calls within
// one. A leftover folder of the same name is removed first, so the result is empty.
std::filesystem::path freshTempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("skarm_server_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

bool onPostgres() {
  const char* store = std::getenv("SKARM_TEST_STORE");
  return store && std::string(store) == "postgres";
}

std::string freshDatabase(const std::filesystem::path& dir, std::string& why) {
  // Only the path is made here; no file is created until a store opens it.
  if (!onPostgres()) return (dir / "accounts.db").string();
  PgCluster* cluster = sharedPgCluster(why);
  if (!cluster) return "";
  std::string url = cluster->freshDatabase();
  if (url.empty()) why = "cannot create a schema in the test's PostgreSQL";
  return url;
}

std::unique_ptr<AccountStore> openStore(const std::string& location, std::string& error) {
  return openAccountStore(location, 16, error);
}

Settings testSettings() {
  Settings s = Settings::defaults();
  s.keyEncryptStorage = u"Qw3rTy7uI9oP1aS5dF2gH4jK6lZ8xC0vB!nM@e#R";
  s.EventChecksumFactor = 11;
  return s;
}

Policy openPolicy() {
  Policy p = Policy::defaults();
  p.requestsPerSecond = 0;
  p.accountRequestsPerSecond = 0;
  p.createsPerHour = 0;
  p.httpThreads = 8;
  return p;
}

GameClient::GameClient(int port, const Settings& settings)
    : utils(settings.keyEncryptStorage), http_("127.0.0.1", port), settings_(settings) {
  http_.set_tcp_nodelay(true);
  http_.set_connection_timeout(5, 0);
  http_.set_read_timeout(10, 0);
}

Sent GameClient::post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
  auto res = http_.Post(path.c_str(), encodeForm(fields), "application/x-www-form-urlencoded");
  // No response at all gives an empty body and status 0. An HTTP error such as 404 is still a
  // response and keeps its own body and status.
  if (!res) return {};
  return {res->body, res->status};
}

Sent GameClient::get(const std::string& path) {
  auto res = http_.Get(path.c_str());
  if (!res) return {};
  return {res->body, res->status};
}

std::string GameClient::create(const std::string& deviceId) {
  return post("/create", {{"anroidID", deviceId},
                          {"SystemLanguage", "English"},
                          {"createdVersion", "1.0"},
                          {"deviceModel", "Test Phone"},
                          {"osVersion", "Android 13"}})
      .body;
}

Sent GameClient::login(const std::string& token, const std::string& version) {
  return post("/login", {{"anroidID", "device-1"},
                         {"SystemLanguage", "English"},
                         {"createdVersion", version},
                         {"deviceModel", "Test Phone"},
                         {"osVersion", "Android 13"},
                         {"Token", token}});
}

Sent GameClient::event(const std::string& token, std::u16string_view name, std::u16string_view value) {
  // The checksum is taken over the plain token, name and value; ciphering comes afterwards, in
  // eventWithChecksum.
  return eventWithChecksum(token, name, value,
                           eventChecksumText(fromUtf8(token), name, value, settings_.EventChecksumFactor));
}

// Sends the checksum text as given, so a caller can also report an event with one that does not
// match.
Sent GameClient::eventWithChecksum(const std::string& token, std::u16string_view name, std::u16string_view value,
                                   std::u16string_view checksumText) {
  return post("/event", {{"Token", token},
                         {"event", toUtf8(utils.Cipher(name))},
                         {"value", toUtf8(utils.Cipher(value))},
                         {"checksum", toUtf8(utils.Cipher(checksumText))}});
}

Sent GameClient::promo(const std::string& code, const std::string& token) {
  return post("/shop/promo", {{"promo", code}, {"token", token}});
}

void ServerFixture::SetUp() {
  setLogQuiet(true);
  dir_ = freshTempDir("fixture");
  std::string error;
  db_ = freshDatabase(dir_, error);
  // The skip returns from here, and TearDown still runs; it copes because stop() does nothing
  // without a front_.
  if (db_.empty()) GTEST_SKIP() << error;
  store_ = openStore(db_, error);
  ASSERT_TRUE(store_) << error;
  start(openPolicy());
}

void ServerFixture::TearDown() {
  // The server goes first, since its service was built on *store_ and its thread may still be
  // handling a request.
  stop();
  store_.reset();
  std::filesystem::remove_all(dir_);
}

void ServerFixture::start(const Policy& policy) {
  // Makes start() usable as a restart; on the first call there is nothing to stop.
  stop();
  service_ = std::make_unique<GameService>(*store_, policy, settings_, clock_);
  ASSERT_TRUE(service_->seedPromos());
  front_ = limits_ ? std::make_unique<HttpFront>(*service_, *limits_) : std::make_unique<HttpFront>(*service_);
  std::string error;
  // Port 0 lets the system choose a free port, so the real number is known only after the bind.
  ASSERT_TRUE(front_->bind("127.0.0.1", 0, error)) << error;
  port_ = front_->port();
  // Runs before the serving thread exists, so routes are not added while requests are being
  // handled.
  if (beforeServe_) beforeServe_(front_->http());
  serving_ = std::thread([this] { front_->serve(); });
  client_ = std::make_unique<GameClient>(port_, settings_);
}

void ServerFixture::stop() {
  if (!front_) return;
  client_.reset();
  front_->stop();
  // The thread runs front_->serve(), so it must be joined before front_ is destroyed. It is not
  // joinable when start() gave up before launching it.
  if (serving_.joinable()) serving_.join();
  front_.reset();
  service_.reset();
}

int32_t ServerFixture::idOf(const std::string& token) {
  // The store looks accounts up by the hash of the token, not the token itself. An unknown token
  // records a failure and gives 0, so the caller carries on.
  auto id = store_->findIdByTokenHash(tokenHash(token));
  EXPECT_TRUE(id.found());
  return id ? *id : 0;
}

StoredAccount ServerFixture::account(const std::string& token) {
  // Reads the store on every call, so a test must call again to see a later change.
  auto a = store_->loadAccount(idOf(token));
  EXPECT_TRUE(a.has_value());
  return a.value_or(StoredAccount{});
}

}  // namespace skarm::server::testing
