// Fault trials of the device store: the headless game opens boxes and fights battles against
// a local game server and is killed with SIGKILL at a random moment of either, N times. After
// each kill the store must open, pass SQLite's integrity check and hold every save the game
// reported done (--report-saves). A save that had started but not reported its end may be
// there whole or not at all; nothing else may differ, so a half-written save shows too.
//
//   device_trials [--trials N] [--seed S]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/store/pref_store.h"
#include "platform/store/save_report.h"
#include "tests/platform/store/sqlite_shell.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Entries = std::map<std::string, std::string>;  // reported key -> value digest

// A program started with its stdout on a pipe we read line by line, its stderr appended to a
// file; killed and reaped when dropped.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, const std::string& errFile) {
    int out[2];
    if (pipe(out) != 0) return;
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (err >= 0) ::close(err);
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Every line read is copied there too, for a look after a failed trial.
  void copyLinesTo(std::ostream& copy) { copy_ = &copy; }
  void kill(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  // Its exit code, or 128 + the signal that ended it.
  int wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The next whole line it printed; nullopt at the end of its output or when none came by `until`.
  // A last line cut off by a kill is no line.
  std::optional<std::string> readLine(Clock::time_point until) {
    for (;;) {
      const size_t eol = buffer_.find('\n');
      if (eol != std::string::npos) {
        std::string line = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 1);
        if (copy_) *copy_ << line << '\n';
        return line;
      }
      if (out_ < 0) return std::nullopt;
      const auto left = until - Clock::now();
      if (left <= Clock::duration::zero()) return std::nullopt;
      // Rounded up, so that a line missing means the moment has come.
      const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(std::min<long long>(waitMs, 1000))) <= 0) continue;
      char chunk[65536];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(out_);
        out_ = -1;
        continue;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::ostream* copy_ = nullptr;
};

// What the game reported about its saves, read from its output in order.
struct SaveLog {
  Entries committed;                  // the trial's starting entries with every save reported done
  std::optional<Entries> unfinished;  // a save reported begun, never reported ended
  int saves = 0;

  void take(const std::string& line) {
    if (line.rfind("save begin", 0) == 0) {
      Entries changes;
      std::istringstream words(line.substr(10));
      for (std::string word; words >> word;) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) changes[word.substr(0, eq)] = word.substr(eq + 1);
      }
      unfinished = std::move(changes);
    } else if (line == "save done" && unfinished) {
      for (auto& [key, digest] : *unfinished) committed[key] = digest;
      unfinished.reset();
      ++saves;
    } else if (line == "save failed") {
      unfinished.reset();
    }
  }
};

struct Outcome {
  int trials = 0;
  int saves = 0;
  long entriesChecked = 0;
  int losses = 0;         // entries reported saved that the store did not hold after the kill
  int torn = 0;           // kills after which the store matched neither side of the save in flight
  int storeFailures = 0;  // stores that did not open or failed the integrity check
  int failedRuns = 0;     // games that ended before their kill (a script that failed)
  int killsInASave = 0;
  int killsInBattle = 0;
  int killsInBoxes = 0;
  double seconds = 0;
};

constexpr const char* kBattleScene = "CrystorScene";

// Four boxes (free, free big, big for coins, big for gems), each to its reward or reveal
// screen and back with a touch, then a battle of the arena that the idle player loses.
std::string cycleScript() {
  std::string s = "load-scene ShopScene\nuntil-scene ShopScene 30\nframes 2\n";
  for (const char* button : {"FreeOpenButton", "BigOpenButton", "GoldButton", "GemsButton"}) {
    s += "press " + std::string(button) + "\nuntil-not-scene ShopScene 1200\n";
    // Held until the reveal has grown and lets go; a reward screen lets go at once.
    s += "touch down 5 5\nuntil-scene ShopScene 2400\ntouch up\nframes 2\n";
  }
  s += "load-scene MenuScene\nuntil-scene MenuScene 30\nframes 2\npress PlayButton\n";
  s += "until-scene " + std::string(kBattleScene) + " 30\nuntil-scene MenuScene 30000\nframes 2\n";
  return s;
}

std::string startScript() { return "until-scene MenuScene 1800\nframes 2\n"; }

// The first start's registration and the arena as the mode, then one cycle unkilled.
std::string setupScript() {
  return startScript() +
         "type NameInput Trials\npress OkButton\npress AcceptButton\nframes 2\npress ModeButton\n"
         "until-scene EventsSelectScene 30\npress ModeCrystor\nuntil-scene MenuScene 30\nframes 2\n" +
         cycleScript();
}

std::optional<Entries> readStore(const std::string& path, std::string& error) {
  auto store = skarm::PrefStore::open(path, error);
  if (!store) return std::nullopt;
  return skarm::reportedEntries(*store);
}

struct Phases {
  double boxes = 0.5;
  double battle = 3.0;
};

// Reads scene lines to time the phases of a whole run (the set-up's).
class PhaseClock {
 public:
  void take(const std::string& line, Clock::time_point at, Phases& phases) {
    if (line.rfind("scene ", 0) != 0) return;
    const std::string scene = line.substr(6);
    if (scene == "ShopScene" && last_ == "MenuScene") started_ = at, inBoxes_ = true;
    if (scene == kBattleScene) started_ = at, inBoxes_ = false;
    if (scene == "MenuScene" && started_) {
      (inBoxes_ ? phases.boxes : phases.battle) = std::chrono::duration<double>(at - *started_).count();
      started_.reset();
    }
    last_ = scene;
  }

 private:
  std::string last_;
  std::optional<Clock::time_point> started_;
  bool inBoxes_ = false;
};

// When a run dies: a delay after the first or second start of a battle, or of a round of boxes.
struct KillPlan {
  bool inBattle = false;
  int occurrence = 1;
  double delay = 0;
};

// One run's output as it comes: its saves and the scene it is in.
struct Run {
  SaveLog log;
  std::string lastScene;
  int starts = 0;  // of the planned kind of phase

  // Takes a line; true when it starts a phase of the planned kind.
  bool take(const std::string& line, const KillPlan* plan = nullptr) {
    log.take(line);
    if (line.rfind("scene ", 0) != 0) return false;
    const std::string scene = line.substr(6);
    const bool begins = plan &&
                        (plan->inBattle ? scene == kBattleScene : scene == "ShopScene" && lastScene == "MenuScene");
    lastScene = scene;
    return begins;
  }
};

// Reads the game's output until the planned moment, then kills it with SIGKILL; false when the
// game ended (or hung) before that moment came.
bool playUntilKilled(Child& game, const KillPlan& plan, Run& run) {
  std::optional<Clock::time_point> killAt;
  const auto limit = Clock::now() + std::chrono::minutes(3);
  for (;;) {
    const auto line = game.readLine(killAt ? *killAt : limit);
    if (line && run.take(*line, &plan) && ++run.starts == plan.occurrence)
      killAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(plan.delay));
    if (killAt && Clock::now() >= *killAt) {
      game.kill(SIGKILL);
      return true;
    }
    if (!line) return false;
  }
}

class Trials {
 public:
  Trials(std::filesystem::path dir, std::string serverUrl, unsigned seed)
      : dir_(std::move(dir)), url_(std::move(serverUrl)), random_(seed) {}

  std::vector<std::string> gameArgs(const std::string& script, unsigned seed) const {
    const std::string file = (dir_ / "script.txt").string();
    std::ofstream(file) << script;
    return {"--headless", "--data", (dir_ / "device").string(), "--server",
            url_,         "--seed", std::to_string(seed),       "--report-saves",
            "--script",   file};
  }
  std::string storePath() const { return (dir_ / "device" / "prefs.sqlite3").string(); }

  // The first start to its end: the account, the name, the mode, and the phases timed.
  bool setUp(std::string& error) {
    Child game(SKARM_GAME_BINARY, gameArgs(setupScript(), 1), (dir_ / "game.log").string());
    output_ << "---- set-up\n";
    game.copyLinesTo(output_);
    PhaseClock clock;
    const auto limit = Clock::now() + std::chrono::minutes(3);
    while (auto line = game.readLine(limit)) clock.take(*line, Clock::now(), phases_);
    const int code = game.wait();
    if (code != 0) error = "the set-up run of the game ended with " + std::to_string(code) + " (see game.log)";
    return code == 0;
  }

  void trial(Outcome& out) {
    std::string error;
    const std::optional<Entries> before = readStore(storePath(), error);
    ++out.trials;
    if (!before) {
      std::fprintf(stderr, "trial %d: the store does not open: %s\n", out.trials, error.c_str());
      ++out.storeFailures;
      return;
    }
    std::string script = startScript();
    for (int i = 0; i < 3; ++i) script += cycleScript();
    KillPlan plan;
    plan.inBattle = out.trials % 2 == 0;
    plan.occurrence = 1 + static_cast<int>(random_() % 2);
    const double length = plan.inBattle ? phases_.battle : phases_.boxes;
    plan.delay = std::uniform_real_distribution<double>(0.0, length * 1.05)(random_);

    Child game(SKARM_GAME_BINARY, gameArgs(script, static_cast<unsigned>(random_())), (dir_ / "game.log").string());
    output_ << "---- trial " << out.trials << (plan.inBattle ? ", battle " : ", boxes ") << plan.occurrence << " after "
            << plan.delay << " s\n";
    game.copyLinesTo(output_);
    Run run;
    run.log.committed = *before;
    const bool killed = playUntilKilled(game, plan, run);
    // What it printed before the kill is still in the pipe.
    while (auto line = game.readLine(Clock::now() + std::chrono::seconds(10))) run.take(*line);
    const int code = game.wait();
    if (!killed || code != 128 + SIGKILL) {
      std::fprintf(stderr, "trial %d: the game ended with %d before the kill (see game.log)\n", out.trials, code);
      ++out.failedRuns;
      return;
    }
    out.saves += run.log.saves;
    out.killsInASave += run.log.unfinished ? 1 : 0;
    (run.lastScene == kBattleScene ? out.killsInBattle : out.killsInBoxes) += 1;
    check(run.log, out);
  }

  Outcome run(int n) {
    Outcome out;
    const auto start = Clock::now();
    while (out.trials < n) trial(out);
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
  }

 private:
  void check(const SaveLog& log, Outcome& out) {
    const std::string integrity = skarm::test::runSqlite(storePath(), "PRAGMA integrity_check;");
    if (integrity != "ok\n") {
      std::fprintf(stderr, "trial %d: integrity check: %s\n", out.trials, integrity.c_str());
      ++out.storeFailures;
    }
    std::string error;
    const std::optional<Entries> after = readStore(storePath(), error);
    if (!after) {
      std::fprintf(stderr, "trial %d: the store does not open after the kill: %s\n", out.trials, error.c_str());
      ++out.storeFailures;
      return;
    }
    out.entriesChecked += static_cast<long>(log.committed.size());
    if (*after == log.committed) return;
    if (log.unfinished) {
      Entries whole = log.committed;
      for (const auto& [key, digest] : *log.unfinished) whole[key] = digest;
      if (*after == whole) return;
    }
    // Neither side of the save in flight: name what differs.
    bool tornOnly = true;
    for (const auto& [key, digest] : log.committed) {
      const auto found = after->find(key);
      const bool inFlight = log.unfinished && log.unfinished->count(key) && found != after->end() &&
                            found->second == log.unfinished->at(key);
      if ((found == after->end() || found->second != digest) && !inFlight) {
        std::fprintf(stderr, "trial %d: entry %s was reported saved as %s but holds %s\n", out.trials, key.c_str(),
                     digest.c_str(), found == after->end() ? "nothing" : found->second.c_str());
        ++out.losses;
        tornOnly = false;
      }
    }
    for (const auto& [key, digest] : *after)
      if (!log.committed.count(key) && !(log.unfinished && log.unfinished->count(key))) {
        std::fprintf(stderr, "trial %d: entry %s is there but was never saved\n", out.trials, key.c_str());
        tornOnly = false;
        ++out.losses;
      }
    if (tornOnly) {
      std::fprintf(stderr, "trial %d: the save in flight was half written\n", out.trials);
      ++out.torn;
    }
  }

  std::filesystem::path dir_;
  std::string url_;
  std::mt19937 random_;
  Phases phases_;
  std::ofstream output_{dir_ / "game.out"};
};

// The server's policy for the trials: boxes open as often as asked, with balances that pay
// for every paid box, trophies that a lost battle can lower, and no rate limits.
void writePolicy(const std::filesystem::path& file) {
  std::ofstream(file) << "[start]\ncoins = 100000000\ngems = 10000000\ntrophies = 100000\n"
                         "[boxes]\nfree_box_minutes = 0\nbig_box_minutes = 0\n"
                         "[limits]\nrequests_per_second = 0\naccount_requests_per_second = 0\ncreates_per_hour = 0\n";
}

}  // namespace

int main(int argc, char** argv) {
  int n = 10;
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--trials")) n = std::max(0, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--seed")) seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  if (n == 0) return 0;
  char templ[] = "/tmp/skarm-device-trials-XXXXXX";
  if (!mkdtemp(templ)) {
    std::perror("device trials: cannot make a temporary folder");
    return 2;
  }
  const std::filesystem::path dir = templ;
  writePolicy(dir / "policy.toml");
  const std::string db = (dir / "server.sqlite3").string();
  Child server(SKARM_SERVER_BINARY,
               {"--db", db, "--bind", "127.0.0.1", "--port", "0", "--config", (dir / "policy.toml").string()},
               (dir / "server.log").string());
  std::string url;
  const auto limit = Clock::now() + std::chrono::seconds(30);
  while (auto line = server.readLine(limit))
    if (line->rfind("listening on ", 0) == 0) {
      url = line->substr(13);
      break;
    }
  if (url.empty()) {
    std::fprintf(stderr, "device trials: the game server did not start (see %s/server.log)\n", dir.c_str());
    return 2;
  }

  Trials trials(dir, url, seed);
  std::string error;
  if (!trials.setUp(error)) {
    std::fprintf(stderr, "device trials: %s in %s\n", error.c_str(), dir.c_str());
    return 1;
  }
  const Outcome o = trials.run(n);
  // Every start logged in with the token it kept: one account on the server, never a second.
  server.kill(SIGTERM);
  server.wait();
  const std::string second = skarm::test::runSqlite(db, "SELECT count(*) FROM accounts;");
  std::printf(
      "device     trials %d, saves reported %d, losses %d, half-written saves %d, failed store checks %d, %.1f s\n",
      o.trials, o.saves, o.losses, o.torn, o.storeFailures, o.seconds);
  std::printf(
      "device     kills in battle %d, in boxes %d, during a save %d; runs ended early %d; entries checked %ld; "
      "accounts on the server %s (seed %u)\n",
      o.killsInBattle, o.killsInBoxes, o.killsInASave, o.failedRuns, o.entriesChecked,
      second.substr(0, second.find('\n')).c_str(), seed);
  const bool bad = o.losses || o.torn || o.storeFailures || o.failedRuns || o.trials != n || second != "1\n";
  if (bad) {
    std::fprintf(stderr, "device trials: the game's files are kept in %s\n", dir.c_str());
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
