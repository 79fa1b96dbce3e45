// The loading scene: account creation, login, and the copy of the account into the store.

#include <chrono>
#include <thread>

#include "core/utils_my.h"
#include "menu/loading.h"
#include "net/records_json.h"
#include "platform/device/device_info.h"
#include "platform/store/store_system.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"
#include "tests/menu/startup_fixture.h"
#include "tests/platform/store/sqlite_shell.h"
#include "tests/support/file_size_limit.h"

namespace skarm::test {
namespace {

const std::vector<std::string> kDeviceFields{"anroidID", "SystemLanguage", "createdVersion", "deviceModel",
                                             "osVersion"};

std::vector<std::string> withToken(std::vector<std::string> fields) {
  fields.push_back("Token");
  return fields;
}

std::vector<std::string> paths(const std::vector<ReceivedRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(r.path);
  return out;
}

TEST_F(StartupTest, TheLoadingSceneStartsWithItsPanelsHidden) {
  begin();
  for (const char* name : {"BannedPanel", "UpdatePanel", "NoConnectionPanel", "RetryButton"})
    EXPECT_FALSE(isShown(name)) << name;
  EXPECT_TRUE(isShown("LoadingText"));
}

TEST_F(StartupTest, AFirstStartCreatesTheAccountThenLogsInWithTheNewToken) {
  server.script("/create", {kToken});
  server.script("/login", {writeAccount(sampleAccount())});
  begin();
  ASSERT_TRUE(reachesScene("MenuScene"));

  const auto requests = server.requests();
  ASSERT_EQ(paths(requests), (std::vector<std::string>{"/create", "/login"}));
  const ReceivedRequest& create = requests[0];
  const ReceivedRequest& login = requests[1];
  EXPECT_EQ(create.method, "POST");
  EXPECT_EQ(create.fieldNames(), kDeviceFields);
  EXPECT_EQ(login.fieldNames(), withToken(kDeviceFields));
  EXPECT_EQ(login.field("Token"), kToken);
  EXPECT_EQ(storedToken(), fromUtf8(kToken));

  // Both describe this device the same way.
  const DeviceInfo device = DeviceInfo::read(dir.path() + "/");
  for (const ReceivedRequest* r : {&create, &login}) {
    EXPECT_EQ(r->field("anroidID"), toUtf8(device.deviceUniqueIdentifier));
    EXPECT_EQ(r->field("SystemLanguage"), toUtf8(device.systemLanguage));
    EXPECT_EQ(r->field("createdVersion"), "1.0");
    EXPECT_EQ(r->field("deviceModel"), toUtf8(device.deviceModel));
    EXPECT_EQ(r->field("osVersion"), toUtf8(device.operatingSystem));
  }
  EXPECT_FALSE(create.field("anroidID").empty());
}

TEST_F(StartupTest, OnlyATokenOfThirtyUnitsLogsInDirectly) {
  struct Case {
    size_t length;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{29, {"/create", "/login"}}, Case{31, {"/create", "/login"}},
                        Case{0, {"/create", "/login"}}, Case{30, {"/login"}}}) {
    SCOPED_TRACE("stored token of " + std::to_string(c.length) + " units");
    ScriptedServer local;
    pointAt(local);
    local.script("/create", {kToken});
    local.script("/login", {writeAccount(sampleAccount())});
    std::u16string token(c.length, u'k');
    if (c.length) prefs().setString(keys::Token, token);

    begin();
    ASSERT_TRUE(reachesScene("MenuScene"));
    const auto requests = local.requests();
    EXPECT_EQ(paths(requests), c.expected);
    EXPECT_EQ(requests.back().field("Token"), c.length == 30 ? toUtf8(token) : kToken);
    store->setString(prefs().storedKey(keys::Token), u"");
  }
}

// The login the window sends before its first frame is the one the loading screen reads: it
// reaches the server while nothing polls the client (the client's own thread carries it), it is
// the screen's own form, and the screen sends no second one. One refused while the server is
// down leaves the screen at today's message, and its retry sends a login of its own.
TEST_F(StartupTest, ALoginSentBeforeTheFirstFrameIsTheScreensOwnAndIsSentOnce) {
  // Carries until the server holds `requests` in all and the reply (or the refusal) is in.
  const auto carryUntil = [this](size_t requests) {
    http.carryInBackground();
    // Nothing polls meanwhile: only the client's own thread can have sent it.
    EXPECT_EQ(server.waitForRequests(requests, std::chrono::seconds(5)).size(), requests);
    // The reply is handed over by a poll; here the thread needs only to have read it.
    for (int i = 0; i < 100 && http.inFlight() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      http.stopCarrying();
      http.poll();
      http.carryInBackground();
    }
    http.stopCarrying();
  };
  server.script("/login", {writeAccount(sampleAccount())});
  prefs().setString(keys::Token, fromUtf8(kToken));
  begin();
  Loading& loading = *engine.find("Loading")->getComponent<Loading>();
  ASSERT_TRUE(loading.sendLoginEarly());
  EXPECT_FALSE(loading.sendLoginEarly()) << "a second call sends nothing";
  carryUntil(1);
  ASSERT_EQ(paths(server.requests()), std::vector<std::string>{"/login"});
  EXPECT_EQ(http.inFlight(), 0u);
  ASSERT_TRUE(reachesScene("MenuScene"));
  const auto requests = server.requests();
  ASSERT_EQ(paths(requests), std::vector<std::string>{"/login"});
  EXPECT_EQ(requests[0].fieldNames(), withToken(kDeviceFields));
  EXPECT_EQ(requests[0].field("Token"), kToken);
  EXPECT_EQ(requests[0].field("createdVersion"), "1.0");
  EXPECT_EQ(prefs().getString(keys::Tag), u"#2PP");

  server.stop();
  begin();
  ASSERT_TRUE(engine.find("Loading")->getComponent<Loading>()->sendLoginEarly());
  carryUntil(1);  // refused: the server still holds only the first
  ASSERT_TRUE(runUntil([&] { return isShown("NoConnectionPanel"); }, 300));
  EXPECT_EQ(logLines.back(), "no connection to the game server; retrying in 1 s");
  server.start();
  ASSERT_TRUE(reachesScene("MenuScene", 180));
  EXPECT_EQ(server.requestsTo("/login").size(), 2u);

  // Without a token there is nothing to send early: the first start creates the account.
  prefs().setString(keys::Token, u"");
  begin();
  EXPECT_FALSE(engine.find("Loading")->getComponent<Loading>()->sendLoginEarly());
  EXPECT_EQ(server.requests().size(), 2u);
}

// Nothing of steps 7 to 12 is written before the panel stops the start-up.
TEST_F(StartupTest, ABanOrAnOutdatedClientStopsAtItsPanelWithNothingStored) {
  Account outdated = sampleAccount();
  outdated.code = 3;
  struct Case {
    std::string reply;
    const char* panel;
  };
  for (const Case& c : {Case{"ban.", "BannedPanel"}, Case{writeAccount(outdated), "UpdatePanel"}}) {
    SCOPED_TRACE(c.panel);
    server.script("/login", {c.reply});
    prefs().setString(keys::Token, fromUtf8(kToken));
    ASSERT_TRUE(store->save());
    const auto before = store->entries();

    begin();
    ASSERT_TRUE(runUntil([&] { return isShown(c.panel); }, 300));
    runFrames(120);
    EXPECT_TRUE(isShown(c.panel));
    EXPECT_EQ(engine.activeSceneName(), "LoadingScene");
    EXPECT_EQ(progressText(), u"40%");
    EXPECT_FALSE(isShown("NoConnectionPanel"));
    EXPECT_EQ(store->entries().size(), before.size());
    EXPECT_EQ(storedToken(), fromUtf8(kToken));
    EXPECT_FALSE(prefs().hasKey(keys::Coins));
    EXPECT_FALSE(prefs().hasKey(keys::Tag));
  }
  // The panels are the end of the start-up: no further request went out.
  EXPECT_EQ(server.requestsTo("/login").size(), 2u);
  EXPECT_TRUE(server.requestsTo("/create").empty());
}

TEST_F(StartupTest, ALoginCopiesTheWholeAccountIntoTheStore) {
  const Account account = sampleAccount();
  server.script("/login", {writeAccount(account)});
  prefs().setString(keys::Token, fromUtf8(kToken));
  // What the device held before is replaced by the server's account.
  prefs().setString(keys::Coins, u"999999");
  prefs().setString(u"Pimi", u"True");
  prefs().setInt(keys::Trophies, 5);

  begin();
  ASSERT_TRUE(reachesScene("MenuScene"));

  const UtilsMy utils;
  auto raw = [&](std::u16string_view key) { return store->getString(utils.Cipher(key)); };
  EXPECT_EQ(raw(u"tag"), utils.Cipher(u"#2PP"));
  EXPECT_EQ(raw(u"coins"), utils.Cipher(u"1250"));
  EXPECT_EQ(raw(u"gems"), utils.Cipher(u"-3"));
  EXPECT_TRUE(store->hasKey(utils.Cipher(u"trophies")));
  EXPECT_EQ(store->getInt(utils.Cipher(u"trophies"), -1), 137);
  for (const char* flag :
       {"Varla", "Pimi", "Tarko", "Kazo", "Tikk", "Quenna", "Ravik", "Zuda", "Nilo", "Ozzi", "Gorv", "Nebb"}) {
    const std::u16string key = fromUtf8(flag);
    EXPECT_TRUE(store->hasKey(utils.Cipher(key))) << flag;
    EXPECT_EQ(raw(key), utils.Cipher(*account.flag(key))) << flag;
  }
  EXPECT_EQ(raw(u"namePlayer"), utils.Cipher(u"Алиса"));
  EXPECT_EQ(raw(u"playerIcon"), utils.Cipher(u"IconQuenna"));
  // The token is sent, never rewritten.
  EXPECT_EQ(storedToken(), fromUtf8(kToken));
  EXPECT_TRUE(server.requestsTo("/create").empty());

  // The entries reached the disk without an explicit save: the frame commits them.
  EXPECT_FALSE(store->hasUnsavedChanges());
  std::string error;
  store.reset();
  auto reopened = PrefStore::open(dir.file("prefs.sqlite3"), error);
  ASSERT_TRUE(reopened) << error;
  EXPECT_EQ(reopened->getString(utils.Cipher(u"tag")), utils.Cipher(u"#2PP"));
  store = std::move(reopened);
  engine.system<StoreSystem>()->setStore(*store);
}

// A device that cannot save makes no account at all: the store proves it can commit before
// "/create" goes out, and the storage panel says why, with no retry offered.
TEST_F(StartupTest, AFirstStartThatCannotSaveSendsNothingAndSaysWhy) {
  auto startAndStop = [&](const ScriptedServer& local) {
    begin();
    EXPECT_TRUE(runUntil([&] { return isShown("NoConnectionPanel"); }, 300));
    runFrames(180);
    EXPECT_TRUE(local.requests().empty()) << local.requests().front().path;
    EXPECT_FALSE(isShown("RetryButton"));
    EXPECT_EQ(engine.activeSceneName(), "LoadingScene");
    EXPECT_EQ(storedToken(), u"");
    const Object* message = engine.find("Message");
    return message ? message->getComponent<Text>()->text : u"<no message>";
  };
  {
    SCOPED_TRACE("no room left for the store's log to grow");
    ScriptedServer local;
    pointAt(local);
    local.script("/create", {kToken});
    std::u16string shown;
    {
      const off_t wal = fileSize(dir.file("prefs.sqlite3-wal"));
      ASSERT_GT(wal, 0) << "the store's log should be there";
      const FileSizeLimit full(wal);
      shown = startAndStop(local);
    }
    EXPECT_EQ(shown, u"The device's storage is full.\nFree some space and start the game again.");
  }
  {
    SCOPED_TRACE("the store's table taken away under it");
    ScriptedServer local;
    pointAt(local);
    local.script("/create", {kToken});
    test::runSqlite(dir.file("prefs.sqlite3"), "ALTER TABLE prefs RENAME TO hidden;");
    const std::u16string shown = startAndStop(local);
    test::runSqlite(dir.file("prefs.sqlite3"), "ALTER TABLE hidden RENAME TO prefs;");
    EXPECT_EQ(shown.rfind(u"The game cannot save on this device:", 0), 0u) << toUtf8(shown);
    EXPECT_NE(toUtf8(shown).find("no such table"), std::string::npos) << toUtf8(shown);
  }
  // With room again the same device starts as any first start does.
  server.script("/create", {kToken});
  server.script("/login", {writeAccount(sampleAccount())});
  pointAt(server);
  begin();
  ASSERT_TRUE(reachesScene("MenuScene"));
  EXPECT_EQ(paths(server.requests()), (std::vector<std::string>{"/create", "/login"}));
  EXPECT_EQ(storedToken(), fromUtf8(kToken));
}

}  // namespace
}  // namespace skarm::test
