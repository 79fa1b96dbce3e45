// Replays: how fast `skarm verify` re-runs a battle, as a multiple of the battle's own real
// time, on one core (the server runs one verify per core); and how many bytes a minute of
// battle takes, against the unpacked body of the same replay.
//
// The battles are recorded here in a game of this program, with a player who drags the stick
// every tick (a wobbling thumb, as on a phone) and taps the attack button; each is then
// verified by the real program, `skarm verify FILE`, pinned to one core with `taskset -c 0`,
// as the server would run it. Proof of the work: every verify must print "matched":true with
// the recorded ticks, or the run fails.
//
// Beside the whole program, the re-run alone is timed in this process (the same pinning), so
// what the program's start costs shows apart from the battle.
//
//   build/benchmarks/replay/replay_bench [RUNS] [--keep DIR]
//     RUNS: verifies per battle (default 10); --keep: the replays stay in DIR, for profiling
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/replay_tool.h"
#include "core/replay_file.h"
#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "replay/replay_folder.h"
#include "tests/battle/e2e/pilot.h"

namespace skarm {
namespace {

// One battle of `scene`, at most `maxTicks` long, recorded into `folder`; the replay's path.
std::string record(const std::string& folder, const char* scene, const char16_t* fighter, long maxTicks,
                   long fleeTicks) {
  GameSetup setup;
  setup.dataDir = folder + "/data";
  setup.serverUrl = "http://127.0.0.1:9";  // nothing listens: reports fail at once
  setup.seed = 2026;
  setup.recordDir = folder + "/" + scene;
  std::string error;
  {
    auto game = Game::create(setup, error);
    if (!game) {
      std::fprintf(stderr, "replay_bench: %s\n", error.c_str());
      std::exit(1);
    }
    Engine& engine = game->engine();
    engine.setLogSink([](const std::string&) {});
    StoredPrefs prefs(game->store());
    prefs.setString(keys::SkarmerBattle, fighter);
    engine.loadSceneNow(scene);
    // Keeps away from the nearest bot for the first part and goes at it after, so the battle
    // lasts; every tick moves the thumb.
    test::Pilot pilot(engine, test::PilotStyle{.thumbs = true, .fleeTicks = fleeTicks});
    for (long t = 0; t < maxTicks && engine.activeSceneName() == scene; ++t) {
      pilot.act();
      engine.step();
    }
    if (engine.activeSceneName() == scene) {
      engine.loadScene("MenuScene");
      engine.step();
    }
  }
  useSettings(Settings::defaults());
  return newestReplayFile(setup.recordDir);
}

struct Timed {
  double seconds;
  std::string out;
  int code;
};

Timed runVerify(const std::string& skarm, const std::string& file) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execlp("taskset", "taskset", "-c", "0", skarm.c_str(), "verify", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The re-run alone, in this process on the same core as the verifies; the times, or empty
// when one of them did not match.
std::vector<double> timeReRuns(const Replay& replay, int runs) {
  cpu_set_t all, one;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  sched_setaffinity(0, sizeof one, &one);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ReplayRunResult run = rerunReplay(replay);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run.matched || run.ticks != replay.ticks) {
      std::fprintf(stderr, "replay_bench: %s: the re-run in this process did not match: %s\n", replay.scene.c_str(),
                   run.error.c_str());
      times.clear();
      break;
    }
    times.push_back(seconds);
  }
  sched_setaffinity(0, sizeof all, &all);
  useSettings(Settings::defaults());
  return times;
}

struct Spread {
  double mean, p99, worst;
};

// Of times, sorted here.
Spread spreadOf(std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  return {sum / static_cast<double>(times.size()), times[std::min(times.size() - 1, times.size() * 99 / 100)],
          times.back()};
}

size_t bodyBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[10] = {};
  in.read(reinterpret_cast<char*>(h), 10);
  return size_t(h[6]) | size_t(h[7]) << 8 | size_t(h[8]) << 16 | size_t(h[9]) << 24;
}

}  // namespace
}  // namespace skarm

int main(int argc, char** argv) {
  using namespace skarm;
  int runs = 10;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
    else if (std::atoi(argv[i]) > 0) runs = std::atoi(argv[i]);
    else {
      std::fprintf(stderr, "usage: replay_bench [RUNS] [--keep DIR]\n");
      return 2;
    }
  }
  const std::string skarm = SKARM_BINARY;
  const std::filesystem::path folder = !keep.empty() ? std::filesystem::path(keep)
                                                     : std::filesystem::temp_directory_path() /
                                                           ("replay_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  constexpr long kTwoMinutes = 2L * 60 * 60, kThreeMinutes = 3L * 60 * 60;
  struct Battle {
    const char* scene;
    const char16_t* fighter;
    long maxTicks, fleeTicks;
  } battles[] = {
      {"CrystorScene", u"tarko", kTwoMinutes, kTwoMinutes},  // the 2-minute arena battle
      {"VarlaScene", u"varla", kThreeMinutes, 0},
      {"SkarmBallBeachScene", u"quenna", kThreeMinutes, 0},
      {"LastfallScene", u"nilo", kThreeMinutes, 0},
  };
  std::printf("%-20s %7s %8s %8s %10s %8s %9s %9s %9s %9s %9s %9s\n", "battle", "ticks", "bytes", "body", "bytes/min",
              "packed", "x_mean", "x_p99", "x_worst", "run_mean", "run_p99", "run_worst");
  int failures = 0;
  for (const Battle& b : battles) {
    const std::string file = record(folder.string(), b.scene, b.fighter, b.maxTicks, b.fleeTicks);
    Replay replay;
    std::string error;
    if (file.empty() || !readReplayFile(file, replay, error)) {
      std::fprintf(stderr, "replay_bench: %s: no replay: %s\n", b.scene, error.c_str());
      return 1;
    }
    const double battleSeconds = static_cast<double>(replay.ticks) / 60.0;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      const Timed t = runVerify(skarm, file);
      const std::string ticks = "\"ticks\":" + std::to_string(replay.ticks) + ",\"final_digest\"";
      if (t.code != 0 || t.out.find("\"matched\":true") == std::string::npos ||
          t.out.find(ticks) == std::string::npos) {
        std::fprintf(stderr, "replay_bench: %s: verify did not match: %s\n", b.scene, t.out.c_str());
        ++failures;
        break;
      }
      times.push_back(t.seconds);
    }
    if (times.empty()) continue;
    std::vector<double> reRuns = timeReRuns(replay, runs);
    if (reRuns.empty()) {
      ++failures;
      continue;
    }
    const Spread whole = spreadOf(times), alone = spreadOf(reRuns);
    const size_t bytes = std::filesystem::file_size(file);
    const size_t body = bodyBytes(file);
    // Speed as a multiple of real time: the battle's own seconds over the verify's wall time,
    // so the slow runs give the low multiples (p99 and worst are of the times).
    std::printf("%-20s %7u %8zu %8zu %10.0f %7.1f%% %8.0fx %8.0fx %8.0fx %8.0fx %8.0fx %8.0fx\n", b.scene, replay.ticks,
                bytes, body, static_cast<double>(bytes) / (battleSeconds / 60.0),
                100.0 * static_cast<double>(bytes) / static_cast<double>(body), battleSeconds / whole.mean,
                battleSeconds / whole.p99, battleSeconds / whole.worst, battleSeconds / alone.mean,
                battleSeconds / alone.p99, battleSeconds / alone.worst);
  }
  std::error_code ec;
  if (keep.empty()) std::filesystem::remove_all(folder, ec);
  std::printf(
      "(x_*: battle seconds / `skarm verify` wall seconds on one core, %d runs each, mean/p99/worst of the "
      "times; run_*: the same for the re-run alone, in this process; packed: file / unpacked body)\n",
      runs);
  return failures == 0 ? 0 : 1;
}
