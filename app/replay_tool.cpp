#include "app/replay_tool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/game.h"
#include "replay/replay_folder.h"
#include "replay/replay_player.h"
#include "replay_build_id.h"

namespace skarm {

namespace {

// A folder of our own under the system's temporary one, gone when this leaves.
class TempFolder {
 public:
  TempFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "skarm-replay-XXXXXX").string();
    if (ec) pattern = "/tmp/skarm-replay-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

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

ReplayRunResult rerunReplay(const Replay& replay) {
  ReplayRunResult out;
  if (replay.buildId != kReplayBuildId) {
    out.error = "the replay was recorded on build " + replay.buildId + "; this is build " + kReplayBuildId;
    return out;
  }
  TempFolder folder;
  if (folder.path().empty()) {
    out.error = "no temporary folder could be made for the re-run";
    return out;
  }
  GameSetup setup;
  setup.dataDir = folder.path();
  setup.offline = true;
  std::string error;
  auto game = Game::create(setup, error);
  if (!game) {
    out.error = error;
    return out;
  }
  Engine& engine = game->engine();
  engine.setLogSink([](const std::string&) {});
  engine.setErrorSink([](const std::string&) {});
  auto owned = std::make_unique<ReplayPlayer>(replay);
  ReplayPlayer& player = *owned;
  engine.addSystem(std::move(owned));
  if (!player.begin(engine, error)) {
    out.error = error;
    return out;
  }
  // The player finishes at the recorded length at the latest; the bound only guards that.
  for (uint64_t n = 0; !player.finished() && n <= uint64_t(kReplayMaxTicks) + 1; ++n) engine.step();
  out.ran = true;
  out.matched = player.matched();
  out.result = player.result();
  out.trophyChange = player.trophyChange();
  out.ticks = player.tick();
  out.finalDigest = player.finalDigest();
  for (const ReplayMismatch& m : player.mismatches()) out.mismatches.push_back({m.tick, m.expected, m.got});
  return out;
}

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
  for (const auto& m : run.mismatches)
    std::printf("checkpoint tick %u: recorded %s, replayed %s\n", m.tick, hex64(m.expected).c_str(),
                hex64(m.got).c_str());
  if (run.result != replay.result || run.trophyChange != replay.trophyChange || run.ticks != replay.ticks ||
      run.finalDigest != replay.finalDigest)
    std::printf("outcome: recorded %s %+d after %u ticks (%s), replayed %s %+d after %u ticks (%s)\n",
                resultName(replay.result), replay.trophyChange, replay.ticks, hex64(replay.finalDigest).c_str(),
                resultName(run.result), run.trophyChange, run.ticks, hex64(run.finalDigest).c_str());
  std::printf("%s: %s %+d after %u ticks\n", run.matched ? "match" : "mismatch", resultName(run.result),
              run.trophyChange, run.ticks);
  return run.matched ? 0 : 1;
}

int verifyReplayFile(const std::string& path) {
  Replay replay;
  std::string error;
  if (!readReplayFile(path, replay, error)) {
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
