// The server's rate of battle reports with --verify-battles enforce against off, at 16 clients,
// in one run: the same real battles of the game, each reported by its own account with its
// replay, to the real server on loopback whose enforce re-runs are real `skarm verify`
// children with the default limits. Figures: reports a second, and each report's latency
// (mean, p99, worst); the ratio is enforce against off. Proof of the work: every report
// credited, the accounts' trophies as the battles' outcomes say, and every re-run verified.
//
//   verify_bench [--reports N] [--rounds N]     (N reports per client; 16 clients)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

#include "app/game.h"
#include "core/event_checksum.h"
#include "core/protocol.h"
#include "core/replay_field.h"
#include "core/replay_file.h"
#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "core/trophy_rule.h"
#include "core/utils_my.h"
#include "platform/http/form_fields.h"
#include "replay_build_id.h"
#include "server/clock.h"
#include "server/game_service.h"
#include "server/http_front.h"
#include "server/log.h"
#include "server/metrics.h"
#include "server/store_open.h"
#include "server/tokens.h"
#include "server/verify/verifier_pool.h"
#include "tests/battle/e2e/pilot.h"

using namespace skarm;
using Steady = std::chrono::steady_clock;

namespace {

// Also the width of the slicing of battles: client c reports battles[c * perClient] up to the next
// client's first, so main has to gather kClients * perClient of them.
constexpr int kClients = 16;

// The recording in both forms: file holds the raw bytes that go into the report, and replay is
// decoded from those same bytes for the battle's result and random state.
struct Battle {
  std::string file;
  Replay replay;
};

// A battle of the game played to its end, recorded with no server (as a player offline would).
bool playBattle(const std::string& folder, uint64_t seed, Battle& out) {
  GameSetup setup;
  setup.dataDir = folder + "/data";
  setup.serverUrl = "http://127.0.0.1:9";  // nothing listens: the game's own report fails at once
  setup.seed = seed;
  setup.recordDir = folder + "/replays";
  std::string error;
  {
    // The game lives only in this block, so it is destroyed before the recording is read back and
    // the folder removed.
    auto game = Game::create(setup, error);
    if (!game) {
      std::fprintf(stderr, "verify_bench: %s\n", error.c_str());
      std::exit(1);
    }
    Engine& engine = game->engine();
    engine.setLogSink([](const std::string&) {});
    // Stored ahead of loadSceneNow, so that the preference is already in place when the scene is
    // built.
    StoredPrefs(game->store()).setString(keys::SkarmerBattle, u"tarko");
    engine.loadSceneNow("CrystorScene");
    test::Pilot pilot(engine, test::PilotStyle{.thumbs = true});
    // The battle is over once the engine has moved to another scene; the tick limit ends one that
    // never gets there.
    for (long t = 0; t < 30000 && engine.activeSceneName() == "CrystorScene"; ++t) {
      pilot.act();
      engine.step();
    }
  }
  useSettings(Settings::defaults());
  for (const auto& entry : std::filesystem::directory_iterator(setup.recordDir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(folder);
  // False for a recording that does not decode or a battle that was left, since reportForm knows
  // only a win and a loss; main then goes on to the next seed.
  return decodeReplay(out.file, out.replay, error) && out.replay.result != ReplayResult::Left;
}

// The checksum is taken over the plain token, event and value, and only then is each of event,
// value and checksum enciphered and form-encoded. The token itself travels as it is.
std::string reportForm(const std::string& token, const Battle& b) {
  const UtilsMy utils(Settings::defaults().keyEncryptStorage);
  const std::u16string value(b.replay.result == ReplayResult::Won ? trophies::kWinReport : trophies::kLossReport);
  const std::u16string t16(token.begin(), token.end());
  const std::u16string checksum = eventChecksumText(t16, protocol::events::AddTrophies, value,
                                                    Settings::defaults().EventChecksumFactor);
  return "Token=" + token + "&event=" + formEncode(utils.Cipher(protocol::events::AddTrophies)) +
         "&value=" + formEncode(utils.Cipher(value)) + "&checksum=" + formEncode(utils.Cipher(checksum)) +
         "&replay=" + replayFieldText(b.file);
}

struct Figures {
  // Times are kept in microseconds here; main divides by 1000 when it prints them.
  double perSecond = 0, meanUs = 0, p99us = 0, worstUs = 0;
  int credited = 0;          // replies "ok."
  bool trophiesAdd = false;  // every account holds what its battles' outcomes say
  long verified = -1;        // re-runs verified (enforce)
};

// The newline before and the space after make the series match as a whole at the start of a line,
// not as part of a longer name. With "\nx 32" and series "x", at is 0 and the number starts at 0 +
// 1 + 2 = 3. Gives -1 when the series is absent.
long metricValue(const std::string& text, const std::string& series) {
  const size_t at = text.find("\n" + series + " ");
  return at == std::string::npos ? -1 : std::stol(text.substr(at + series.size() + 2));
}

// One run, set up, timed and checked in one place so that its figures and its proof stay side by side.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
Figures run(server::VerifyMode mode, const std::vector<Battle>& battles, int perClient) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("verify-bench-" + std::to_string(getpid()))).string();
  // Every run of the process uses this same path, so it is emptied first: each run needs new
  // accounts and an empty database for the trophy check to hold.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string error;
  auto store = server::openAccountStore(dir + "/server.db", 34, error);
  if (!store) {
    std::fprintf(stderr, "verify_bench: %s\n", error.c_str());
    std::exit(1);
  }
  server::Policy policy = server::Policy::defaults();
  policy.requestsPerSecond = 0;
  policy.accountRequestsPerSecond = 0;
  policy.createsPerHour = 0;
  policy.trophyWinMinIntervalSeconds = 0;  // a client's reports follow each other at once here
  server::SystemClock clock;
  server::Metrics metrics;
  server::GameService service(*store, policy, Settings::defaults(), clock);
  service.setMetrics(&metrics);
  std::unique_ptr<server::VerifierPool> pool;
  if (mode != server::VerifyMode::Off) {
    server::VerifierLimits limits;  // the server's defaults: children from the cores
    limits.program = SKARM_BINARY;
    pool = server::VerifierPool::create(limits, error);
    if (!pool) {
      std::fprintf(stderr, "verify_bench: %s\n", error.c_str());
      std::exit(1);
    }
    // The callback keeps a plain pointer to the pool, so metrics must not be rendered once the
    // pool has been reset at the end of the run.
    metrics.setVerifyQueue([p = pool.get()] { return p->queued(); });
  }
  // In off mode the pool was never created and a null pointer is passed.
  service.setVerification(mode, pool.get(), kReplayBuildId, {});
  server::HttpFront front(service);
  // Port 0 lets the system pick a free port; the clients read it back through front.port().
  if (!front.bind("127.0.0.1", 0, error)) {
    std::fprintf(stderr, "verify_bench: %s\n", error.c_str());
    std::exit(1);
  }
  // serve() holds this thread until front.stop(). The error exits of this function all come before
  // the thread exists.
  std::thread serving([&] { front.serve(); });

  // One account per client, starting at 1000 trophies; under enforce each battle's random
  // state is a seed given to the account that reports it, as /battle_seed gives them.
  std::vector<std::string> tokens;
  std::vector<int32_t> expected(kClients, 1000);
  const int64_t now = clock.nowSeconds();
  for (int c = 0; c < kClients; ++c) {
    httplib::Client http("127.0.0.1", front.port());
    auto res = http.Post("/create", "anroidID=bench&SystemLanguage=en&createdVersion=1.0&deviceModel=m&osVersion=o",
                         "application/x-www-form-urlencoded");
    tokens.push_back(res ? res->body : "");
    const auto id = store->findIdByTokenHash(server::tokenHash(tokens.back()));
    store->updateAccount(*id, [](server::StoredAccount& a) {
      a.trophies = 1000;
      return true;
    });
    for (int i = 0; i < perClient; ++i) {
      const Replay& r =
          battles[static_cast<size_t>(c) * static_cast<size_t>(perClient) + static_cast<size_t>(i)].replay;
      // Carries the running total through the battles in the order the client reports them: a win
      // and then a loss gives afterLoss(afterWin(1000)).
      expected[static_cast<size_t>(c)] = r.result == ReplayResult::Won
                                             ? trophies::afterWin(expected[static_cast<size_t>(c)])
                                             : trophies::afterLoss(expected[static_cast<size_t>(c)]);
      // The seed's text is the two words of the random state in hex, joined in order. It must
      // match the replay that this account sends, so the index here has to stay the same as the
      // one used for the forms.
      store->putBattleSeed(*id, hex64(r.randomState[0]) + hex64(r.randomState[1]), now + protocol::BattleSeedSeconds,
                           now);
    }
  }

  // One list per client: each thread appends only to its own, so no lock is needed, and they are
  // merged after the joins.
  std::vector<std::vector<double>> latencies(kClients);
  std::atomic<int> credited{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      httplib::Client http("127.0.0.1", front.port());
      // The connection is opened by the first post and then reused, so a client's first latency
      // includes connecting.
      http.set_keep_alive(true);
      // Under enforce a reply can wait for re-runs queued ahead of it, hence the long timeout.
      http.set_read_timeout(120, 0);
      std::vector<std::string> forms;
      // Built ahead of the posting loop, so that a latency covers the post alone and not the
      // enciphering and encoding of a replay.
      for (int i = 0; i < perClient; ++i)
        forms.push_back(
            reportForm(tokens[static_cast<size_t>(c)],
                       battles[static_cast<size_t>(c) * static_cast<size_t>(perClient) + static_cast<size_t>(i)]));
      while (!go) std::this_thread::yield();
      for (const std::string& form : forms) {
        const auto start = Steady::now();
        auto res = http.Post("/event", form, "application/x-www-form-urlencoded");
        // Recorded whatever the reply was, so the rate counts every post; credited tells how many
        // of them succeeded.
        latencies[static_cast<size_t>(c)].push_back(
            std::chrono::duration<double, std::micro>(Steady::now() - start).count());
        if (res && res->body == "ok.") ++credited;
      }
    });
  // Read before the gate opens, so that no report can start ahead of the clock.
  const auto start = Steady::now();
  go = true;
  for (auto& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();

  Figures f;
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  f.perSecond = static_cast<double>(all.size()) / seconds;
  f.meanUs = std::accumulate(all.begin(), all.end(), 0.0) / static_cast<double>(all.size());
  // With the default 32 reports the index is 32 * 99 / 100 = 31, the last one, so p99 equals the
  // worst. The two can differ only above 100 reports; 200 give index 198.
  f.p99us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  f.worstUs = all.back();
  f.credited = credited;
  f.trophiesAdd = true;
  for (int c = 0; c < kClients; ++c) {
    auto a = store->loadAccountByTokenHash(server::tokenHash(tokens[static_cast<size_t>(c)]));
    // One missing account or one wrong total makes this false for the rest of the loop.
    f.trophiesAdd = f.trophiesAdd && a && a->trophies == expected[static_cast<size_t>(c)];
  }
  if (pool)
    f.verified = metricValue(metrics.render(store->counters()), R"(skarm_verify_battles_total{outcome="verified"})");
  // The order matters: the service holds a plain pointer to the pool and a reference to the store,
  // so both are released only after the serving thread has been joined, and the directory goes
  // once the store is closed.
  if (pool) pool->stop();
  front.stop();
  serving.join();
  pool.reset();
  store.reset();
  std::filesystem::remove_all(dir);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int perClient = 2, rounds = 3;
  // Arguments are read in pairs: an unknown flag is skipped with its value, and a last flag
  // without a value is ignored. Text that is not a number reads as 0 and is raised to 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--reports") == 0) perClient = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  server::setLogQuiet(true);
  const int needed = kClients * perClient;
  std::printf("recording %d battles of the game (CrystorScene, a pilot that fights)...\n", needed);
  std::fflush(stdout);
  std::vector<Battle> battles;
  const std::string folder = (std::filesystem::temp_directory_path() / "verify-bench-battles").string();
  // A battle that playBattle rejects only uses up its seed. The battles are recorded once and
  // shared by both modes and all rounds, so the modes are compared on the same work.
  for (uint64_t seed = 1; static_cast<int>(battles.size()) < needed && seed < 10000; ++seed) {
    Battle b;
    if (playBattle(folder, seed, b)) battles.push_back(std::move(b));
  }
  size_t bytes = 0;
  for (const Battle& b : battles) bytes += b.file.size();
  std::printf("%zu battles, %.1f KB of replay each on average\n", battles.size(),
              static_cast<double>(bytes) / 1024.0 / static_cast<double>(battles.size()));

  std::printf("%-8s %5s %12s %10s %10s %10s %8s %9s %8s\n", "mode", "round", "reports/s", "mean ms", "p99 ms",
              "worst ms", "credited", "trophies", "verified");
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    // The two modes run back to back within a round, so that a slow change in the machine's speed
    // touches both sides of the ratio.
    const Figures off = run(server::VerifyMode::Off, battles, perClient);
    const Figures enforce = run(server::VerifyMode::Enforce, battles, perClient);
    // The off row shows -1 under verified, as no pool ran.
    for (const auto& [name, f] : {std::pair{"off", off}, std::pair{"enforce", enforce}})
      std::printf("%-8s %5d %12.1f %10.2f %10.2f %10.2f %5d/%-3d %9s %8ld\n", name, r + 1, f.perSecond, f.meanUs / 1000,
                  f.p99us / 1000, f.worstUs / 1000, f.credited, needed, f.trophiesAdd ? "right" : "WRONG", f.verified);
    ratios.push_back(enforce.perSecond / off.perSecond);
  }
  // Sorted ascending, so the front is the round where enforce cost most. Three rounds take the
  // median at index 1; an even number takes the upper of the middle two.
  std::sort(ratios.begin(), ratios.end());
  std::printf("enforce/off report rate at %d clients: median %.4f (worst round %.4f, best %.4f)\n", kClients,
              ratios[ratios.size() / 2], ratios.front(), ratios.back());
  return 0;
}
