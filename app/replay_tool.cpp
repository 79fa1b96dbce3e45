/*
 * Re-runs a recorded battle in a game of its own and compares the outcome with the record.
 * ReplayGame makes an offline game in a temporary folder and adds a ReplayPlayer to its engine;
 * rerunReplay steps that engine until the player has finished and takes the result. The headless
 * command prints the differences as text, the verify command as one JSON line.
 */
#include "app/replay_tool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/game.h"
#include "platform/anim/animation_system.h"
#include "replay/replay_folder.h"
#include "replay/replay_player.h"
#include "replay_build_id.h"

namespace skarm {

namespace {

// A folder of our own under the system's temporary one; "" when none can be made.
std::string makeTempFolder() {
  std::error_code ec;
  // On an error the path comes back empty and the pattern would be relative to the working folder,
  // so /tmp is used instead.
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "skarm-replay-XXXXXX").string();
  if (ec) pattern = "/tmp/skarm-replay-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` then holds the real folder name.
  return mkdtemp(pattern.data()) ? pattern : "";
}

const char* resultName(ReplayResult r) {
  switch (r) {
    case ReplayResult::Won: return "won";
    case ReplayResult::Lost: return "lost";
    case ReplayResult::Left: return "left";
  }
  return "left";
}

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string fileDigestOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Digest64 d;
  d.add(bytes.data(), bytes.size());
  return hex64(d.value());
}

}  // namespace

std::unique_ptr<ReplayGame> ReplayGame::create(const Replay& replay, std::string& error, bool watched) {
  // Checked first, so a replay of another build is refused before a folder or a game is made.
  if (replay.buildId != kReplayBuildId) {
    error = "the replay was recorded on build " + replay.buildId + "; this is build " + kReplayBuildId;
    return nullptr;
  }
  std::unique_ptr<ReplayGame> r(new ReplayGame());
  r->folder_ = makeTempFolder();
  if (r->folder_.empty()) {
    error = "no temporary folder could be made for the re-run";
    return nullptr;
  }
  GameSetup setup;
  // A store of its own keeps the re-run away from the player's coins and saves.
  setup.dataDir = r->folder_;
  setup.offline = true;
  r->game_ = Game::create(setup, error);
  if (!r->game_) return nullptr;
  Engine& engine = r->game_->engine();
  // Set only once the game exists, so lines logged while it was being made are not held back.
  engine.setLogSink([](const std::string&) {});
  engine.setErrorSink([](const std::string&) {});
  // Nobody sees the poses of an unwatched run, so they are not worked out.
  if (!watched)
    if (AnimationSystem* poses = engine.system<AnimationSystem>()) poses->setPosing(false);
  auto player = std::make_unique<ReplayPlayer>(replay);
  // The engine owns the player from the next line on; this plain pointer is good only while the
  // game lives.
  r->player_ = player.get();
  engine.addSystem(std::move(player));
  // On failure here `r` is destroyed, which closes the game and removes the folder.
  if (!r->player_->begin(engine, error)) return nullptr;
  return r;
}

// The game goes first, because its shutdown still commits the store inside the folder. A failed
// removal is ignored through `ec` rather than thrown from a destructor.
ReplayGame::~ReplayGame() {
  game_.reset();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

ReplayRunResult ReplayGame::result() const {
  ReplayRunResult out;
  const ReplayPlayer& p = *player_;
  out.ran = true;
  out.matched = p.matched();
  out.result = p.result();
  out.trophyChange = p.trophyChange();
  out.ticks = p.tick();
  out.finalDigest = p.finalDigest();
  // Copied out, since rerunReplay destroys the game and its player as it returns this result.
  for (const ReplayMismatch& m : p.mismatches()) out.mismatches.push_back({m.tick, m.expected, m.got});
  return out;
}

ReplayRunResult rerunReplay(const Replay& replay) {
  ReplayRunResult out;
  auto r = ReplayGame::create(replay, out.error, false);
  // `ran` is still false here and `error` says why; callers test `ran` before they trust the other
  // fields.
  if (!r) return out;
  Engine& engine = r->game().engine();
  // The player finishes at the recorded length at the latest; the bound only guards that.
  for (uint64_t n = 0; !r->player().finished() && n <= uint64_t(kReplayMaxTicks) + 1; ++n) engine.step();
  return r->result();
}

// Parts that are not known are left out: without a replay, a digest or a run, the line is just
// {"matched":false,"error":"..."}. The recorded outcome sits under "claimed", the replayed one at
// the top level.
std::string verifyJson(const Replay* replay, const std::string& fileDigest, const ReplayRunResult& run) {
  std::string line = "{\"matched\":";
  line += run.matched ? "true" : "false";
  if (replay) {
    line += ",\"build_id\":" + jsonText(replay->buildId) + ",\"scene\":" + jsonText(replay->scene);
    line += ",\"claimed\":{\"outcome\":\"" + std::string(resultName(replay->result)) +
            "\",\"trophy_change\":" + std::to_string(replay->trophyChange) +
            ",\"ticks\":" + std::to_string(replay->ticks) + "}";
  }
  if (!fileDigest.empty()) line += ",\"replay_digest\":\"" + fileDigest + "\"";
  if (run.ran) {
    line += ",\"outcome\":\"" + std::string(resultName(run.result)) +
            "\",\"trophy_change\":" + std::to_string(run.trophyChange) + ",\"ticks\":" + std::to_string(run.ticks) +
            ",\"final_digest\":\"" + hex64(run.finalDigest) +
            "\",\"checkpoint_mismatches\":" + std::to_string(run.mismatches.size());
  }
  if (!run.error.empty()) line += ",\"error\":" + jsonText(run.error);
  return line + "}";
}

int printReplayComparison(const Replay& replay, const ReplayRunResult& run) {
  for (const auto& m : run.mismatches)
    std::printf("checkpoint tick %u: recorded %s, replayed %s\n", m.tick, hex64(m.expected).c_str(),
                hex64(m.got).c_str());
  // This comparison only decides whether the line is printed; the verdict and the exit code come
  // from `matched`. The sign is always shown, as in +8.
  if (run.result != replay.result || run.trophyChange != replay.trophyChange || run.ticks != replay.ticks ||
      run.finalDigest != replay.finalDigest)
    std::printf("outcome: recorded %s %+d after %u ticks (%s), replayed %s %+d after %u ticks (%s)\n",
                resultName(replay.result), replay.trophyChange, replay.ticks, hex64(replay.finalDigest).c_str(),
                resultName(run.result), run.trophyChange, run.ticks, hex64(run.finalDigest).c_str());
  std::printf("%s: %s %+d after %u ticks\n", run.matched ? "match" : "mismatch", resultName(run.result),
              run.trophyChange, run.ticks);
  return run.matched ? 0 : 1;
}

// Exit code 0 for a match, 1 for a mismatch, 2 when the file could not be read or the replay not
// run.
int replayHeadless(const std::string& path) {
  Replay replay;
  std::string error;
  if (!readReplayFile(path, replay, error)) {
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
    return 2;
  }
  const ReplayRunResult run = rerunReplay(replay);
  if (!run.ran) {
    std::fprintf(stderr, "skarm: %s\n", run.error.c_str());
    return 2;
  }
  return printReplayComparison(replay, run);
}

int verifyReplayFile(const std::string& path) {
  Replay replay;
  std::string error;
  if (!readReplayFile(path, replay, error)) {
    // Even an unreadable file yields a JSON line on standard output, so a calling program has one
    // format to parse.
    ReplayRunResult failed;
    failed.error = error;
    std::printf("%s\n", verifyJson(nullptr, "", failed).c_str());
    return 2;
  }
  const ReplayRunResult run = rerunReplay(replay);
  std::printf("%s\n", verifyJson(&replay, fileDigestOf(path), run).c_str());
  return run.matched ? 0 : 1;
}

}  // namespace skarm
