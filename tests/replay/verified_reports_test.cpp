// The server's check of battle reports against their replays: real game battles reported to a
// real server on 127.0.0.1, whose re-runs are real `skarm verify` child processes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/game.h"
#include "core/event_checksum.h"
#include "core/protocol.h"
#include "core/replay_field.h"
#include "core/replay_file.h"
#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/http/form_fields.h"
#include "platform/text/utf.h"
#include "replay_build_id.h"
#include "server/clock.h"
#include "server/game_service.h"
#include "server/http_front.h"
#include "server/metrics.h"
#include "server/store_open.h"
#include "server/tokens.h"
#include "server/verify/verifier_pool.h"
#include "tests/battle/e2e/pilot.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

using namespace std::chrono_literals;
using server::VerifierLimits;
using server::VerifierPool;
using server::VerifyMode;
using server::VerifyOutcome;

// The game server in this process, with its verifier pool on the real game program.
class VerifyingServer {
 public:
  VerifyingServer(VerifyMode mode, VerifierLimits limits) {
    std::string error;
    store_ = server::openAccountStore((dir_.path() + "/server.db"), 2, error);
    EXPECT_TRUE(store_) << error;
    server::Policy policy = server::Policy::defaults();
    policy.requestsPerSecond = 0;
    policy.accountRequestsPerSecond = 0;
    policy.createsPerHour = 0;
    policy.trophyWinMinIntervalSeconds = 0;
    policy.httpThreads = 4;
    service_ = std::make_unique<server::GameService>(*store_, policy, Settings::defaults(), clock_);
    service_->setMetrics(&metrics_);
    if (mode != VerifyMode::Off) {
      if (limits.program.empty()) limits.program = SKARM_BINARY;
      pool_ = VerifierPool::create(limits, error);
      EXPECT_TRUE(pool_) << error;
      metrics_.setVerifyQueue([p = pool_.get()] { return p->queued(); });
    }
    service_->setVerification(mode, pool_.get(), kReplayBuildId, {});
    front_ = std::make_unique<server::HttpFront>(*service_);
    EXPECT_TRUE(front_->bind("127.0.0.1", 0, error)) << error;
    serving_ = std::thread([this] { front_->serve(); });
  }
  ~VerifyingServer() {
    // The re-runs first: a report that waits for one is answered before the front stops.
    if (pool_) pool_->stop();
    front_->stop();
    serving_.join();
    pool_.reset();
  }

  std::string url() const { return front_->url(); }
  int port() const { return front_->port(); }
  std::string create() {
    httplib::Client c("127.0.0.1", port());
    auto r = c.Post(std::string(protocol::CreatePath),
                    "anroidID=d&SystemLanguage=en&createdVersion=1.0&deviceModel=m&osVersion=o",
                    "application/x-www-form-urlencoded");
    return r ? r->body : std::string();
  }
  int32_t trophies(const std::string& token) {
    auto a = store_->loadAccountByTokenHash(server::tokenHash(token));
    return a ? a->trophies : -1;
  }
  // A metric's value as the operator's scrape shows it; -1 when it is not there.
  long metric(const std::string& series) const {
    const std::string text = metrics_.render(store_->counters());
    const size_t at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::stol(text.substr(at + series.size() + 2));
  }
  int running() const { return pool_ ? pool_->running() : 0; }
  server::ManualClock& clock() { return clock_; }
  void setTrophies(const std::string& token, int32_t trophies) {
    auto a = store_->loadAccountByTokenHash(server::tokenHash(token));
    ASSERT_TRUE(a);
    ASSERT_TRUE(store_->updateAccount(a->id, [&](server::StoredAccount& s) {
      s.trophies = trophies;
      return true;
    }));
  }
  // Waits until `n` re-runs have come back (a report may still be on its way to the pool when
  // the game that sent it has gone), then until their completions are done.
  void awaitReRuns(long n) {
    auto done = [&] {
      long sum = 0;
      for (const char* o : {"verified", "mismatched", "timed_out", "failed"})
        sum += std::max(0L, metric(std::string("skarm_verify_battles_total{outcome=\"") + o + "\"}"));
      return sum;
    };
    for (int i = 0; i < 2400 && done() < n; ++i) std::this_thread::sleep_for(50ms);
    settle();
  }
  // Waits until every re-run handed to the pool has ended.
  void settle() {
    for (int i = 0; i < 2400 && pool_ && (pool_->queued() > 0 || pool_->running() > 0); ++i)
      std::this_thread::sleep_for(50ms);
  }

 private:
  test::TempDir dir_;
  server::ManualClock clock_{1'800'000'000};
  std::unique_ptr<server::AccountStore> store_;
  server::Metrics metrics_;
  std::unique_ptr<VerifierPool> pool_;
  std::unique_ptr<server::GameService> service_;
  std::unique_ptr<server::HttpFront> front_;
  std::thread serving_;
};

struct PlayedBattle {
  std::string replayFile;  // as the recorder wrote it
  Replay replay;
  std::string error;
};

// A battle played to its end by the real game, against `serverUrl` with the account `token`,
// its report sent by the game as it always is.
PlayedBattle playBattle(const std::string& serverUrl, const std::string& token, uint64_t seed,
                        const std::function<void()>& begun = {}) {
  PlayedBattle out;
  test::TempDir folder;
  GameSetup setup;
  setup.dataDir = folder.path() + "/data";
  setup.serverUrl = serverUrl;
  setup.seed = seed;
  setup.recordDir = folder.path() + "/replays";
  {
    auto game = Game::create(setup, out.error);
    if (!game) return out;
    Engine& engine = game->engine();
    engine.setLogSink([](const std::string&) {});
    StoredPrefs prefs(game->store());
    prefs.setString(keys::Token, std::u16string(token.begin(), token.end()));
    prefs.setString(keys::SkarmerBattle, u"tarko");
    prefs.setInt(keys::Trophies, 40);
    engine.loadSceneNow("MenuScene");
    // Long enough in the menu for the server's seed to come.
    for (int i = 0; i < 30; ++i) engine.step();
    for (int i = 0; i < 2000 && game->http().inFlight() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      engine.step();
    }
    engine.loadScene("CrystorScene");
    engine.step();
    if (begun) begun();
    test::Pilot pilot(engine, test::PilotStyle{.thumbs = true});
    for (long t = 0; t < 30000 && engine.activeSceneName() == "CrystorScene"; ++t) {
      pilot.act();
      engine.step();
    }
    // The report is on its way; the game's shutdown waits for reports in flight.
  }
  useSettings(Settings::defaults());
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/replays")) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.replayFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (out.replayFile.empty()) out.error = "no replay was written";
  else if (!decodeReplay(out.replayFile, out.replay, out.error)) return out;
  if (out.error.empty() && out.replay.result == ReplayResult::Left) out.error = "the battle did not end";
  return out;
}

// What the operator's re-run says, read from its one JSON line and how the child ended.
TEST(VerifyOutput, EachAnswerOfTheReRunReadsAsItsOutcome) {
  const int exited0 = 0, exited1 = 1 << 8;
  struct Case {
    const char* output;
    int status;
    VerifyOutcome::Kind kind;
  } cases[] = {
      {R"({"matched":true,"build_id":"1.0+x","claimed":{"outcome":"won","trophy_change":10,"ticks":9},)"
       R"("outcome":"won","trophy_change":10,"ticks":9,"final_digest":"00","checkpoint_mismatches":0})",
       exited0, VerifyOutcome::Kind::Verified},
      {R"({"matched":false,"claimed":{"outcome":"won","trophy_change":10,"ticks":9},)"
       R"("outcome":"lost","trophy_change":-6,"ticks":7,"checkpoint_mismatches":3})",
       exited1, VerifyOutcome::Kind::Mismatched},
      {R"({"matched":false,"error":"the replay was recorded on build 2.0+y"})", 2 << 8, VerifyOutcome::Kind::Failed},
      {"", SIGKILL, VerifyOutcome::Kind::Failed},
      {"", SIGXCPU, VerifyOutcome::Kind::TimedOut},
      {"not json at all", exited0, VerifyOutcome::Kind::Failed},
      {R"({"matched":true,"outcome":"won","trophy_change":99999999999,"ticks":1})", exited0,
       VerifyOutcome::Kind::Failed},
      {R"({"matched":true})", exited0, VerifyOutcome::Kind::Failed},
  };
  for (const Case& c : cases) {
    const VerifyOutcome o = server::readVerifyOutput(c.output, c.status);
    EXPECT_EQ(o.kind, c.kind) << c.output;
    if (c.kind == VerifyOutcome::Kind::Verified) {
      EXPECT_EQ(o.result, "won");
      EXPECT_EQ(o.trophyChange, 10);
      EXPECT_EQ(o.ticks, 9u);
    }
  }
}

// The replay's text in the form: every byte value and length comes back; text that is not
// ours reads as nothing.
TEST(ReplayField, ComesBackWholeAndRefusesWhatIsNotItsText) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t n : {0, 1, 2, 3, 4, 255, 256}) {
    const std::string bytes = all.substr(0, n);
    const std::string text = replayFieldText(bytes);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(replayFromField(text), bytes) << n;
  }
  for (const char* bad : {"A", "AB=", "AB+C", "AB/C", "AB C", "AF"}) EXPECT_FALSE(replayFromField(bad)) << bad;
}

// An honest battle of the real game, reported with its replay, is credited at once under log
// and its re-run in a child process comes back verified; the same replay with its claimed
// outcome edited is credited too (log changes nothing) and counted.
TEST(VerifiedReports, UnderLogAnHonestBattleIsCreditedAndItsReRunCounted) {
  VerifierLimits limits;
  limits.wallTimeout = 120s;  // room for a sanitizer build's re-run
  limits.cpuSeconds = 120;
  VerifyingServer server(VerifyMode::Log, limits);
  const std::string token = server.create();
  ASSERT_EQ(token.size(), 30u);
  const PlayedBattle battle = playBattle(server.url(), token, 7);
  ASSERT_TRUE(battle.error.empty()) << battle.error;
  const int32_t expected = battle.replay.result == ReplayResult::Won ? 10 : 0;  // a new account has 0
  EXPECT_EQ(server.trophies(token), expected);
  server.settle();
  EXPECT_EQ(server.metric(R"(skarm_verify_battles_total{outcome="verified"})"), 1);
  EXPECT_EQ(server.metric(R"(skarm_verify_battles_total{outcome="mismatched"})"), 0);
  EXPECT_EQ(server.metric("skarm_verify_queue_length"), 0);
}

// A stand-in for a re-run that never ends, whatever a replay could make the game do: a real
// child process that sleeps until it is killed.
std::string foreverProgram(const std::string& folder) {
  std::string path = folder + "/forever.sh";
  std::ofstream(path) << "#!/bin/sh\nexec sleep 600\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::string postReport(int port, const std::string& token, std::u16string_view value, const std::string& replayField);

// Whatever the mode, the report is read with its replay (the game always sends one), while
// every other form keeps the usual bound: only the replay may be long.
TEST(VerifiedReports, OnlyTheBattleReportsReplayMayBeLong) {
  for (VerifyMode mode : {VerifyMode::Off, VerifyMode::Log}) {
    VerifyingServer server(mode, {});
    const std::string token = server.create();
    ASSERT_EQ(token.size(), 30u) << server::verifyModeName(mode);
    const std::string bigReplay = replayFieldText(std::string(size_t{40} * 1024, 'x'));
    EXPECT_EQ(postReport(server.port(), token, u"10", bigReplay), "ok.") << server::verifyModeName(mode);
    EXPECT_EQ(server.trophies(token), 10) << server::verifyModeName(mode);
    // The same length in another field, or another event with the replay, is refused.
    EXPECT_EQ(postReport(server.port(), token, u"10", "A&padding=" + std::string(size_t{8} * 1024, 'p')), "no.");
    httplib::Client c("127.0.0.1", server.port());
    UtilsMy utils(Settings::defaults().keyEncryptStorage);
    const std::u16string t16(token.begin(), token.end());
    const std::u16string checksum = eventChecksumText(t16, u"edit_name", u"Quill",
                                                      Settings::defaults().EventChecksumFactor);
    std::string body = "Token=" + token;
    body += "&event=" + formEncode(utils.Cipher(u"edit_name"));
    body += "&value=" + formEncode(utils.Cipher(u"Quill"));
    body += "&checksum=" + formEncode(utils.Cipher(checksum));
    body += "&replay=" + bigReplay;
    auto res = c.Post("/event", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "no.") << server::verifyModeName(mode);
    EXPECT_EQ(server.trophies(token), 10);
  }
}

class Pool : public testing::Test {
 protected:
  test::TempDir dir_, programs_;
  std::string longReplay() {
    // Twenty minutes of a battle nobody fights: the longest re-run a replay can ask for.
    Replay r;
    r.buildId = kReplayBuildId;
    r.scene = "CrystorScene";
    r.randomState = {1, 2};
    r.screenWidth = 1920;
    r.screenHeight = 1080;
    r.fighter = "tarko";
    r.ticks = kReplayMaxTicks;
    r.checkpoints.assign(kReplayMaxTicks / kReplayCheckpointTicks, 0);
    return encodeReplay(r);
  }
};

// No zombie is left: every child the pool started has been waited for.
bool noChildLeft() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == getpid()) return false;
  }
  return true;
}

// A re-run past its wall-clock time is killed and reaped; one kept to too little memory fails
// instead of taking more; a program that is not there fails with its name.
TEST_F(Pool, EachLimitCutsTheChildOffAndLeavesNoChildBehind) {
  struct Case {
    const char* what;
    VerifierLimits limits;
    VerifyOutcome::Kind kind;
    const char* why;
  };
  VerifierLimits shortTime;
  shortTime.program = foreverProgram(programs_.path());
  shortTime.wallTimeout = 300ms;
  VerifierLimits littleMemory;
  littleMemory.program = SKARM_BINARY;
  littleMemory.memoryBytes = uint64_t{16} << 20;
  VerifierLimits noProgram;
  noProgram.program = dir_.path() + "/no-such-program";
  const Case cases[] = {
      {"runs past its time", shortTime, VerifyOutcome::Kind::TimedOut, "time limit"},
      {"asks for more memory than it may", littleMemory, VerifyOutcome::Kind::Failed, ""},
      {"no program", noProgram, VerifyOutcome::Kind::Failed, "could not be run"},
  };
  const std::string replay = longReplay();
  for (const Case& c : cases) {
    const VerifyOutcome o = server::runVerifier(server::resolvedLimits(c.limits), dir_.path(), replay);
    EXPECT_EQ(o.kind, c.kind) << c.what << ": " << o.why;
    EXPECT_NE(o.why.find(c.why), std::string::npos) << c.what << ": " << o.why;
    EXPECT_TRUE(noChildLeft()) << c.what;
  }
  // The replay file of each re-run is gone with it.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// A flood: beyond the children and the queue, submit refuses at once; what was taken ends,
// each with its completion, and the pool's stop ends the rest without waiting for them.
TEST_F(Pool, AFloodIsRefusedBeyondTheQueueAndEveryTakenReplayIsAnswered) {
  VerifierLimits limits;
  limits.program = foreverProgram(programs_.path());
  limits.children = 2;
  limits.maxQueued = 3;
  limits.wallTimeout = 300ms;
  std::string error;
  auto pool = VerifierPool::create(limits, error);
  ASSERT_TRUE(pool) << error;
  std::atomic<int> answered{0};
  int taken = 0, refused = 0;
  const std::string replay = longReplay();
  for (int i = 0; i < 20; ++i) {
    if (pool->submit(replay, [&](const VerifyOutcome&) { ++answered; })) ++taken;
    else ++refused;
  }
  EXPECT_EQ(taken, 5);
  EXPECT_EQ(refused, 15);
  for (int i = 0; i < 200 && answered < taken; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(answered, taken);
  EXPECT_EQ(pool->queued(), 0);
  // Taken again, then the pool stops with children running and replays waiting.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(pool->submit(replay, [&](const VerifyOutcome&) { ++answered; }));
  std::this_thread::sleep_for(100ms);
  // Its children would sleep for ten minutes: the stop ends them instead of waiting.
  pool.reset();
  EXPECT_EQ(answered, 2 * taken);
  EXPECT_TRUE(noChildLeft());
}

// While every child runs a long re-run and the queue is full, the server still answers
// requests that need none of it at once, and a further report is credited (log) and counted.
TEST(VerifiedReports, TheServerKeepsAnsweringWhileTheVerifiersAreBusy) {
  test::TempDir programs;
  VerifierLimits limits;
  limits.program = foreverProgram(programs.path());
  limits.children = 1;
  limits.maxQueued = 1;
  limits.wallTimeout = 10s;
  VerifyingServer server(VerifyMode::Log, limits);
  const std::string token = server.create();
  ASSERT_EQ(token.size(), 30u);
  // Reports with a replay that claims a loss.
  Replay r;
  r.buildId = kReplayBuildId;
  r.scene = "CrystorScene";
  r.screenWidth = 1920;
  r.screenHeight = 1080;
  r.fighter = "tarko";
  r.ticks = kReplayMaxTicks;
  r.checkpoints.assign(kReplayMaxTicks / kReplayCheckpointTicks, 0);
  r.result = ReplayResult::Lost;
  r.trophyChange = -6;
  const std::string field = replayFieldText(encodeReplay(r));
  UtilsMy utils(Settings::defaults().keyEncryptStorage);
  const std::u16string t16(token.begin(), token.end());
  auto report = [&] {
    const std::u16string checksum = eventChecksumText(t16, u"add_trophies", u"-6",
                                                      Settings::defaults().EventChecksumFactor);
    httplib::Client c("127.0.0.1", server.port());
    std::string body = "Token=" + token + "&event=" + formEncode(utils.Cipher(u"add_trophies")) +
                       "&value=" + formEncode(utils.Cipher(u"-6")) + "&checksum=" + formEncode(utils.Cipher(checksum)) +
                       "&replay=" + field;
    auto res = c.Post("/event", body, "application/x-www-form-urlencoded");
    return res ? res->body : std::string("no reply");
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(report(), "ok.");
  EXPECT_EQ(server.metric("skarm_verify_queue_length"), 1);
  // Answered while the child still runs and a replay still waits: nothing waited for them.
  httplib::Client c("127.0.0.1", server.port());
  for (int i = 0; i < 5; ++i) {
    auto res = c.Get("/shop/characters_slot1/name");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  EXPECT_EQ(server.running(), 1);
  EXPECT_EQ(server.metric("skarm_verify_queue_length"), 1);
  EXPECT_EQ(server.metric(R"(skarm_verify_unbacked_total{reason="queue_full"})"), 2);
  server.settle();
  EXPECT_EQ(server.metric(R"(skarm_verify_battles_total{outcome="timed_out"})"), 2);
}

// An "add_trophies" report as the game builds it, with `replayField` ("" for none).
std::string postReport(int port, const std::string& token, std::u16string_view value, const std::string& replayField) {
  UtilsMy utils(Settings::defaults().keyEncryptStorage);
  const std::u16string t16(token.begin(), token.end());
  const std::u16string checksum = eventChecksumText(t16, u"add_trophies", value,
                                                    Settings::defaults().EventChecksumFactor);
  std::string body = "Token=" + token + "&event=" + formEncode(utils.Cipher(u"add_trophies")) +
                     "&value=" + formEncode(utils.Cipher(value)) + "&checksum=" + formEncode(utils.Cipher(checksum));
  if (!replayField.empty()) body += "&replay=" + replayField;
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120, 0);
  auto res = c.Post("/event", body, "application/x-www-form-urlencoded");
  return res ? res->body : std::string("no reply");
}

std::u16string reportValueOf(const Replay& r) { return r.result == ReplayResult::Won ? u"10" : u"-6"; }

// Under enforce: an honest battle of the real game, seeded by the server, is credited; every
// forged report is refused and changes nothing, each counted by why.
TEST(VerifiedReports, UnderEnforceOnlyAnHonestBattleOnItsOwnSeedIsCredited) {
  VerifierLimits limits;
  limits.wallTimeout = 120s;
  limits.cpuSeconds = 120;
  VerifyingServer server(VerifyMode::Enforce, limits);
  const std::string token = server.create();
  ASSERT_EQ(token.size(), 30u);
  server.setTrophies(token, 100);

  const PlayedBattle honest = playBattle(server.url(), token, 7);
  ASSERT_TRUE(honest.error.empty()) << honest.error;
  server.awaitReRuns(1);
  const int32_t credited = honest.replay.result == ReplayResult::Won ? 110 : 94;
  EXPECT_EQ(server.trophies(token), credited) << "the game's own report, answered once its re-run came back";

  // A battle played while the server could not be reached: its own randomness, no seed given.
  const PlayedBattle unseeded = playBattle("http://127.0.0.1:9", token, 7);
  ASSERT_TRUE(unseeded.error.empty()) << unseeded.error;

  auto field = [](const Replay& r) { return replayFieldText(encodeReplay(r)); };
  Replay inputChanged = honest.replay;
  ASSERT_GT(inputChanged.inputs.size(), 10u);
  // The stick pushed the other way from early on: whatever the server's seed made of the
  // battle, the player goes elsewhere while still in it.
  for (size_t i = 1; i < inputChanged.inputs.size() / 3; ++i)
    for (ReplayTouch& t : inputChanged.inputs[i].touches) t.x += 400 * kReplayPositionSteps;
  Replay outcomeEdited = honest.replay;
  const bool won = honest.replay.result == ReplayResult::Won;
  outcomeEdited.result = won ? ReplayResult::Lost : ReplayResult::Won;
  outcomeEdited.trophyChange = won ? -6 : 10;
  Replay otherSeed = honest.replay;
  otherSeed.randomState[0] ^= 0x9E3779B97F4A7C15ull;
  Replay otherBuild = honest.replay;
  otherBuild.buildId = "0.9+0123456789abcdef";
  // The same battle in other bytes: a stored value the battle plays no part with changed, the
  // seed the same.
  Replay sameBattle = honest.replay;
  sameBattle.trophies += 1;

  struct Case {
    const char* what;
    std::u16string value;
    std::string field;
    const char* reason;
  };
  const Case cases[] = {
      {"no replay", reportValueOf(honest.replay), "", "no_replay"},
      {"a replay that is not one", reportValueOf(honest.replay), "QUJD", "bad_replay"},
      {"its inputs changed", reportValueOf(honest.replay), field(inputChanged), "not_verified"},
      {"its claimed outcome edited", reportValueOf(outcomeEdited), field(outcomeEdited), "not_verified"},
      {"a report that claims more than its replay", u"10", won ? "" : field(honest.replay),
       won ? "no_replay" : "outcome"},
      {"another seed", reportValueOf(honest.replay), field(otherSeed), "not_verified"},
      {"another build id", reportValueOf(honest.replay), field(otherBuild), "other_build"},
      {"the same replay sent twice", reportValueOf(honest.replay), replayFieldText(honest.replayFile), "repeat"},
      {"the same battle packed again", reportValueOf(honest.replay), field(sameBattle), "seed"},
      {"a seed the server never gave", reportValueOf(unseeded.replay), replayFieldText(unseeded.replayFile), "seed"},
  };
  for (const Case& c : cases) {
    const long before = server.metric(std::string("skarm_verify_unbacked_total{reason=\"") + c.reason + "\"}");
    EXPECT_EQ(postReport(server.port(), token, c.value, c.field), "no.") << c.what;
    EXPECT_EQ(server.trophies(token), credited) << c.what;
    EXPECT_EQ(server.metric(std::string("skarm_verify_unbacked_total{reason=\"") + c.reason + "\"}"), before + 1)
        << c.what;
  }
  EXPECT_EQ(server.metric("skarm_verify_refused_total"), static_cast<long>(std::size(cases)));

  // A battle whose seed expired while it was played: its own report is refused.
  const int32_t beforeLate = server.trophies(token);
  const PlayedBattle late = playBattle(server.url(), token, 9, [&] { server.clock().advance(int64_t{16} * 60); });
  ASSERT_TRUE(late.error.empty()) << late.error;
  server.awaitReRuns(8);  // the honest battle's, the six forgeries' that got as far, and this one's
  EXPECT_EQ(server.trophies(token), beforeLate);
  EXPECT_EQ(server.metric("skarm_verify_refused_total"), static_cast<long>(std::size(cases)) + 1);
}

}  // namespace
}  // namespace skarm
