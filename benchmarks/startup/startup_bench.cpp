// Start-up as a player meets it: whole `skarm` processes with their defaults, timed from the
// start of the process to the first frame of the main menu shown, beside `skarm --help`
// started in the same run (the reference: what starting any process of ours costs on this
// machine now; its time to exit is its whole run). The game is asked to say when that frame
// is out (`--report-first-menu-frame`), and the clock stops at its line; the game is then
// asked to stop (SIGTERM) and must still exit cleanly, as proof, and its time to exit is
// reported beside (the `exit_` counters), the way out included. The menu is reached the way a player reaches it: the
// loading screen logs in to a `skarm-server` started here with its defaults. Each case
// reports mean, p99 and worst as multiples of the reference, and the share of runs that
// reached the menu, said so once and exited cleanly.
//
// SKARM_BENCH_GAME and SKARM_BENCH_SERVER name other builds of the two programs to time (an
// older build, for a before and after in one run); by default the ones built beside this.
// The game must know `--report-first-menu-frame`. SKARM_BENCH_COMPARE names a second build of
// the game timed in the same rounds, right after the first on the same data, reported as
// compare_mean/ref and so on, and game/compare (the first's mean over the second's): on a
// busy machine a before and after taken in the same rounds share its load.
//
// The window case also times gl_floor in each round: a bare window and GL context asked for as
// the game asks, one frame and out, timed to the line it prints after its swap like the game.
// It is what the GL driver alone costs here, reported as floor/ref; game/floor says how far
// above that floor the game's own start is.
//
// The window cases need a display; without DISPLAY or SDL_VIDEODRIVER they use SDL's offscreen
// driver (Mesa's software renderer). The sound goes to SDL's dummy driver unless
// SDL_AUDIODRIVER says otherwise: a machine without a sound card would otherwise time ALSA's
// failing probe.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "benchmarks/support/frame_stats.h"

namespace skarm::bench {
namespace {

namespace fs = std::filesystem;

const char* program(const char* variable, const char* builtBeside) {
  const char* other = std::getenv(variable);
  return other && *other ? other : builtBeside;
}
const std::string& gameBinary() {
  static const std::string kPath = program("SKARM_BENCH_GAME", SKARM_BINARY);
  return kPath;
}
// The build timed beside the game in each round, or "".
const std::string& compareBinary() {
  static const std::string kPath = program("SKARM_BENCH_COMPARE", "");
  return kPath;
}
const std::string& serverBinary() {
  static const std::string kPath = program("SKARM_BENCH_SERVER", SKARM_SERVER_BINARY);
  return kPath;
}

struct Run {
  int exitCode = -1;
  std::string out;
  double micros = 0;      // to its exit
  double markMicros = 0;  // to the first line that starts with the mark; 0 if none came
  int marks = 0;          // how many lines did
};

double wallMicros() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the program to its end, its output collected; stderr goes nowhere. With a mark, the
// time its first line starting with it came is kept too, and with stopAtMark it is then asked
// to stop (SIGTERM, as a player closing the window), so its way out follows that frame.
Run runToEnd(const std::vector<std::string>& args, const std::string& mark = "", bool stopAtMark = false) {
  Run run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  const double start = wallMicros();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  size_t lineStart = 0;
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    const double now = wallMicros();
    run.out.append(buffer, static_cast<size_t>(n));
    for (size_t end; mark.size() && (end = run.out.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
      if (run.out.compare(lineStart, mark.size(), mark) != 0) continue;
      if (run.marks++ != 0) continue;
      run.markMicros = now - start;
      if (stopAtMark) kill(pid, SIGTERM);
    }
  }
  close(pipeFds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.micros = wallMicros() - start;
  return run;
}

// skarm-server with its defaults on a free port and a database of its own, for the whole run.
class Server {
 public:
  explicit Server(const std::string& name) {
    folder_ = fs::temp_directory_path() / ("skarm-startup-bench-" + std::to_string(getpid()) + name);
    fs::create_directories(folder_);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeFds[1], 1);
      const int null = open("/dev/null", O_WRONLY);  // its request log
      if (null >= 0) dup2(null, 2);
      close(pipeFds[0]);
      close(pipeFds[1]);
      const std::string db = (folder_ / "server.db").string();
      execl(serverBinary().c_str(), serverBinary().c_str(), "--db", db.c_str(), "--port", "0", nullptr);
      _exit(127);
    }
    close(pipeFds[1]);
    std::string seen;
    char c;
    // "listening on http://127.0.0.1:PORT"
    while (read(pipeFds[0], &c, 1) == 1) {
      if (c != '\n') {
        seen += c;
        continue;
      }
      if (seen.rfind("listening on ", 0) == 0) {
        url_ = seen.substr(13);
        break;
      }
      seen.clear();
    }
    out_ = pipeFds[0];
    if (url_.empty()) throw std::runtime_error("skarm-server did not start");
  }
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::string& url() const { return url_; }
  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string url_;
};

Server& server() {
  static Server s("");
  return s;
}
// The compared build's own server and data folders: a server with its defaults lets one address
// make only so many accounts an hour, and the first starts of two builds together would pass
// that where one build's alone do not.
Server& compareServer() {
  static Server s("-compare");
  return s;
}

// A script that waits for the menu and then for the benchmark to stop the game once it has
// said its first frame is out; a window may run up to 4 ticks before drawing, so a script
// that ended a tick after the menu came could leave before any menu frame was shown. The
// frame count only bounds a run that never says so.
std::string menuScript() {
  const fs::path path = server().folder() / "first-menu-frame.txt";
  std::ofstream(path) << "until-scene MenuScene 1200\nframes 600\n";
  return path.string();
}

void setDefaultDrivers() {
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Mean, p99 and worst of `times` as multiples of `ref`, under counters named PREFIXmean/ref...
void reportRatios(benchmark::State& state, const std::string& prefix, const FrameTimes& times, double ref) {
  state.counters[prefix + "mean/ref"] = times.mean() / ref;
  state.counters[prefix + "p99/ref"] = times.quantile(0.99) / ref;
  state.counters[prefix + "worst/ref"] = times.worst() / ref;
}

// What one build's runs to the menu came to: to the first menu frame (starts), the same runs
// to their exit, and how many runs counted.
struct MenuRuns {
  FrameTimes starts, exits;
  long reached = 0;

  // A run that never said so, or said so twice, or did not end well, counts as not reaching
  // the menu; its time is left out rather than taken to its exit.
  void add(const Run& r) {
    if (r.exitCode != 0 || r.marks != 1 || r.out.find("scene MenuScene") == std::string::npos) return;
    ++reached;
    starts.add(r.markMicros);
    exits.add(r.micros);
  }
};

// The bare window and GL context of one round, timed to its first frame and to its exit.
struct FloorRuns {
  FrameTimes starts, exits;
  long drawn = 0;

  void add(const Run& f) {
    if (f.exitCode == 0 && f.marks == 1) {
      starts.add(f.markMicros);
      exits.add(f.micros);
    }
    // The cleared frame read back is pure green: the floor did draw.
    if (f.exitCode == 0 && f.out.find("pixel 0 255 0 255") != std::string::npos) ++drawn;
  }
  void report(benchmark::State& state, const MenuRuns& game, double ref, long runs) const {
    if (!starts.count()) return;
    reportRatios(state, "floor_", starts, ref);
    reportRatios(state, "floor_exit_", exits, ref);
    state.counters["game/floor"] = game.starts.mean() / starts.mean();
    state.counters["exit_game/floor"] = game.exits.mean() / exits.mean();
    state.counters["floor_drawn"] = static_cast<double>(drawn) / static_cast<double>(runs);
  }
};

// firstStart: a fresh data folder each time (the account is made on the server), else the
// folder of the previous run (a returning player who logs in).
void startToFirstMenuFrame(benchmark::State& state, bool headless, bool firstStart) {
  setDefaultDrivers();
  const std::string script = menuScript();
  const auto toMenu = [&](const std::string& game, Server& on) {
    const fs::path data = on.folder() / (std::string(headless ? "headless" : "window") + "-data");
    if (firstStart) fs::remove_all(data);
    std::vector<std::string> args{game,          "--server", on.url(), "--data",
                                  data.string(), "--script", script,   "--report-first-menu-frame"};
    if (headless) args.insert(args.begin() + 1, "--headless");
    return runToEnd(args, "first menu frame", true);
  };
  FrameTimes help;
  MenuRuns game, compared;
  FloorRuns floor;
  long runs = 0;
  const bool comparing = !compareBinary().empty();
  for (auto _ : state) {
    const Run h = runToEnd({gameBinary(), "--help"});
    if (h.exitCode == 0) help.add(h.micros);
#if SKARM_BENCH_WINDOW
    if (!headless) floor.add(runToEnd({SKARM_GL_FLOOR_BINARY}, "pixel "));
#endif
    // The two builds take turns at going first, so neither always meets the other's wake.
    const bool compareFirst = runs++ % 2 == 1;
    if (comparing && compareFirst) compared.add(toMenu(compareBinary(), compareServer()));
    game.add(toMenu(gameBinary(), server()));
    if (comparing && !compareFirst) compared.add(toMenu(compareBinary(), compareServer()));
  }
  state.counters["menu_reached"] = runs ? static_cast<double>(game.reached) / static_cast<double>(runs) : 0;
  if (!game.starts.count() || !help.count()) return;
  const double ref = help.quantile(0.5);
  game.starts.report(state, ref);
  reportRatios(state, "exit_", game.exits, ref);
  if (comparing) {
    state.counters["compare_menu_reached"] = static_cast<double>(compared.reached) / static_cast<double>(runs);
    if (compared.starts.count()) {
      reportRatios(state, "compare_", compared.starts, ref);
      state.counters["game/compare"] = game.starts.mean() / compared.starts.mean();
    }
  }
  floor.report(state, game, ref, runs);
}

void BM_HeadlessToFirstMenuFrame(benchmark::State& state) { startToFirstMenuFrame(state, true, false); }
void BM_HeadlessFirstStartToFirstMenuFrame(benchmark::State& state) { startToFirstMenuFrame(state, true, true); }
void BM_WindowToFirstMenuFrame(benchmark::State& state) { startToFirstMenuFrame(state, false, false); }
BENCHMARK(BM_HeadlessToFirstMenuFrame)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessFirstStartToFirstMenuFrame)->Iterations(10)->Unit(benchmark::kMillisecond);
#if SKARM_BENCH_WINDOW
BENCHMARK(BM_WindowToFirstMenuFrame)->Iterations(10)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace skarm::bench

BENCHMARK_MAIN();
