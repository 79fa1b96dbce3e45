// The loading scene when the game server cannot be reached or answers something that is not
// an account: a no-connection panel, retries with a growing pause, and nothing lost.
#include <algorithm>

#include "core/utils_my.h"
#include "menu/loading.h"
#include "net/records_json.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"
#include "tests/menu/startup_fixture.h"
#include "tests/platform/store/sqlite_shell.h"

namespace skarm::test {
namespace {

constexpr int kFramesPerSecond = 60;

Loading& loadingOf(Engine& engine) { return *engine.find("Loading")->getComponent<Loading>(); }

TEST_F(StartupTest, ALoginReplyThatIsNoAccountShowsTheNoConnectionStateAndKeepsTheStore) {
  // A JSON object is no account either without the account's ID (a proxy's or gateway's error object).
  for (const std::string reply : {"", "<html>Bad Gateway</html>", "[1, 2]", "\"ban.\"", "ban",
                                  "{\"error\":\"upstream timeout\"}", "{}", "{\"ID\":\"12\",\"coins\":5}"}) {
    SCOPED_TRACE("reply '" + reply + "'");
    ScriptedServer local;
    pointAt(local);
    local.script("/login", {reply});
    prefs().setString(keys::Token, fromUtf8(kToken));
    prefs().setString(keys::Coins, u"77");
    ASSERT_TRUE(store->save());
    const auto before = store->entries();

    begin();
    ASSERT_TRUE(runUntil([&] { return isShown("NoConnectionPanel"); }, 300));
    EXPECT_TRUE(isShown("RetryButton"));
    EXPECT_FALSE(isShown("BannedPanel"));
    EXPECT_TRUE(loadingOf(engine).waitingForConnection());
    const auto after = store->entries();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].key, before[i].key);
      EXPECT_EQ(after[i].text, before[i].text);
    }
    EXPECT_EQ(storedToken(), fromUtf8(kToken));
  }
}

TEST_F(StartupTest, AServerThatIsDownAtLoginIsRetriedUntilItIsBack) {
  const int port = server.port();
  server.stop();
  prefs().setString(keys::Token, fromUtf8(kToken));
  begin();
  ASSERT_TRUE(runUntil([&] { return isShown("NoConnectionPanel"); }, 300));
  Object* message = engine.find("NoConnectionPanel")->findChild("Message");
  ASSERT_TRUE(message);
  EXPECT_NE(message->getComponent<Text>()->text.find(u"No connection to the game server"), std::u16string::npos);
  EXPECT_EQ(logLines.back(), "no connection to the game server; retrying in 1 s");

  // Down for two more attempts, then back on the same port.
  runFrames(4 * kFramesPerSecond);
  EXPECT_EQ(storedToken(), fromUtf8(kToken));
  EXPECT_EQ(engine.activeSceneName(), "LoadingScene");
  ScriptedServer back(port);
  back.script("/login", {writeAccount(sampleAccount())});
  ASSERT_TRUE(reachesScene("MenuScene", 40 * kFramesPerSecond));
  ASSERT_EQ(back.requestsTo("/login").size(), 1u);
  EXPECT_EQ(back.requestsTo("/login")[0].field("Token"), kToken);
  EXPECT_EQ(prefs().getString(keys::Tag), u"#2PP");
}

TEST_F(StartupTest, AFailedCreationIsRetriedInsteadOfLoggingInWithoutAToken) {
  server.script("/create", {"", kToken});
  server.script("/login", {writeAccount(sampleAccount())});
  begin();
  ASSERT_TRUE(runUntil([&] { return isShown("NoConnectionPanel"); }, 300));
  EXPECT_TRUE(server.requestsTo("/login").empty());
  EXPECT_EQ(storedToken(), u"");

  ASSERT_TRUE(reachesScene("MenuScene", 10 * kFramesPerSecond));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/create");
  EXPECT_EQ(requests[1].path, "/create");
  EXPECT_EQ(requests[2].path, "/login");
  EXPECT_EQ(requests[2].field("Token"), kToken);
  EXPECT_EQ(storedToken(), fromUtf8(kToken));
}

// A token that cannot be kept stops the start-up at a panel that says why: no login with it,
// and no second account while the first one's token is lost.
TEST_F(StartupTest, ATokenThatCannotBeSavedStopsTheStartUpAtAPanel) {
  server.script("/create", {kToken, kToken});
  server.script("/login", {writeAccount(sampleAccount())});
  std::vector<std::string> errors;
  engine.setErrorSink([&](const std::string& line) { errors.push_back(line); });
  // The store passes its proof before "/create" and fails at the token, as a disk that fills
  // up in between would: every real entry is refused, the one-byte probe key is let through.
  test::runSqlite(dir.file("prefs.sqlite3"),
                  "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN length(NEW.key) > 1 "
                  "BEGIN SELECT RAISE(ABORT, 'the disk filled up'); END;");
  begin();
  ASSERT_TRUE(runUntil([&] { return isShown("NoConnectionPanel"); }, 300));
  runFrames(12 * kFramesPerSecond);
  EXPECT_EQ(server.requestsTo("/create").size(), 1u);
  EXPECT_TRUE(server.requestsTo("/login").empty());
  EXPECT_EQ(engine.activeSceneName(), "LoadingScene");
  EXPECT_FALSE(isShown("RetryButton"));
  const Object* message = engine.find("Message");
  ASSERT_TRUE(message);
  const std::u16string shown = message->getComponent<Text>()->text;
  EXPECT_EQ(shown.rfind(u"The game cannot save on this device:", 0), 0u) << toUtf8(shown);
  EXPECT_NE(toUtf8(shown).find("the disk filled up"), std::string::npos) << toUtf8(shown);
  const auto logged = std::find_if(errors.begin(), errors.end(), [](const std::string& line) {
    return line.find("the account's token cannot be kept") != std::string::npos;
  });
  EXPECT_NE(logged, errors.end());
}

// The creation's reply is stored whatever it is; when it was no token, the login cannot
// succeed, so the retry creates the account again rather than repeating that login.
TEST_F(StartupTest, ACreationReplyThatIsNoTokenIsReplacedOnTheRetry) {
  server.script("/create", {"<html>502 Bad Gateway</html>", kToken});
  server.script("/login", {"", writeAccount(sampleAccount())});
  begin();
  ASSERT_TRUE(runUntil([&] { return isShown("NoConnectionPanel"); }, 300));
  EXPECT_EQ(storedToken(), u"<html>502 Bad Gateway</html>");
  ASSERT_TRUE(reachesScene("MenuScene", 10 * kFramesPerSecond));
  std::vector<std::string> order;
  for (const auto& r : server.requests()) order.push_back(r.path);
  EXPECT_EQ(order, (std::vector<std::string>{"/create", "/login", "/create", "/login"}));
  EXPECT_EQ(server.requestsTo("/login").back().field("Token"), kToken);
  EXPECT_EQ(storedToken(), fromUtf8(kToken));
}

TEST_F(StartupTest, ThePauseBetweenRetriesDoublesUpToThirtySeconds) {
  server.script("/login", {""});
  prefs().setString(keys::Token, fromUtf8(kToken));
  begin();
  std::vector<int> pauses;
  std::vector<uint64_t> attempts;
  size_t seen = 0;
  runUntil(
      [&] {
        const size_t now = server.requestsTo("/login").size();
        if (now > seen) {
          seen = now;
          attempts.push_back(engine.frameCount());
        }
        return attempts.size() >= 8;
      },
      200 * kFramesPerSecond);
  ASSERT_EQ(attempts.size(), 8u);
  for (size_t i = 1; i < attempts.size(); ++i)
    pauses.push_back(static_cast<int>((attempts[i] - attempts[i - 1] + kFramesPerSecond / 2) / kFramesPerSecond));
  EXPECT_EQ(pauses, (std::vector<int>{1, 2, 4, 8, 16, 30, 30}));
  EXPECT_EQ(storedToken(), fromUtf8(kToken));
}

TEST_F(StartupTest, TheRetryButtonTriesAgainAtOnce) {
  server.script("/login", {"", "", writeAccount(sampleAccount())});
  prefs().setString(keys::Token, fromUtf8(kToken));
  begin();
  ASSERT_TRUE(runUntil([&] { return isShown("NoConnectionPanel"); }, 300));
  // Fail twice so the automatic retry is seconds away, then press.
  ASSERT_TRUE(runUntil(
      [&] {
        return server.requestsTo("/login").size() == 2 && isShown("RetryButton") &&
               loadingOf(engine).waitingForConnection();
      },
      5 * kFramesPerSecond));
  ASSERT_EQ(loadingOf(engine).nextRetrySeconds(), 2);
  engine.find("RetryButton")->getComponent<Button>()->press();
  EXPECT_FALSE(loadingOf(engine).waitingForConnection());
  // Pressing again while the attempt runs sends nothing more.
  engine.find("RetryButton")->getComponent<Button>()->press();
  ASSERT_TRUE(reachesScene("MenuScene", kFramesPerSecond / 2));
  EXPECT_EQ(server.requestsTo("/login").size(), 3u);
}

}  // namespace
}  // namespace skarm::test
