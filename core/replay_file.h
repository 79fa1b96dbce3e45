// The replay of one battle: what it needs to be played again exactly (the build it was played
// on, the scene, the random source's state, the stored values the battle reads, every change
// of input tick by tick), what it should come to (a digest of the fighters every 60 ticks,
// the outcome), and its compact file. Shared by the game, which writes and plays replays, and
// the server, which reads what a report's replay claims before it has one re-run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skarm {

// Touch positions are kept in quarter pixels and axes in 1/1024ths: the input system rounds
// to these steps before the game sees anything, so a replay holds exactly what was read.
inline constexpr int kReplayPositionSteps = 4;
inline constexpr int kReplayAxisSteps = 1024;
inline constexpr int kReplayCheckpointTicks = 60;

struct ReplayTouch {
  int32_t fingerId = 0;
  uint8_t phase = 0;     // TouchPhase's value
  int32_t x = 0, y = 0;  // quarter pixels from the bottom-left corner
  bool operator==(const ReplayTouch&) const = default;
};

// From `tick` on (until the next change) the game reads these touches and axes. Tick 1 is the
// first tick of the battle scene.
struct ReplayInput {
  uint32_t tick = 0;
  std::vector<ReplayTouch> touches;
  int32_t horizontal = 0, vertical = 0;  // 1/1024ths
  bool operator==(const ReplayInput&) const = default;
};

enum class ReplayResult : uint8_t { Left = 0, Won = 1, Lost = 2 };

struct Replay {
  std::string buildId;
  std::string scene;
  std::array<uint64_t, 2> randomState{0, 0};
  uint64_t startFrame = 0;  // the engine's frame count when the scene was built
  int32_t screenWidth = 0, screenHeight = 0;
  // The stored values the battle reads, as plain text.
  std::string fighter, mode, camera3D;
  int32_t trophies = 0;
  std::vector<ReplayInput> inputs;    // changes only, ticks rising
  std::vector<uint64_t> checkpoints;  // after ticks 60, 120, ...
  ReplayResult result = ReplayResult::Left;
  int32_t trophyChange = 0;
  uint32_t ticks = 0;
  uint64_t finalDigest = 0;
  bool operator==(const Replay&) const = default;
};

inline constexpr uint16_t kReplayFormatVersion = 1;
// A report's form carries at most this much, so no replay file may be larger.
inline constexpr size_t kReplayMaxFileBytes = size_t{64} * 1024;
// Twenty minutes: far past any battle, short enough that a re-run stays cheap.
inline constexpr uint32_t kReplayMaxTicks = 20 * 60 * 60;
inline constexpr size_t kReplayMaxTouches = 10;
// zstd's; a replay is written once and is small, so it gets the tight end.
inline constexpr int kReplayCompressionLevel = 19;

std::string encodeReplay(const Replay& replay);
// A body as encodeReplay lays it out, made a file (header, compression, checksum): for the
// fuzz target, which must get past the checksum to reach the body's reader.
std::string packReplayBody(std::string_view body, int level = kReplayCompressionLevel);
// False with `error` for a file that is damaged, cut short, of another format version, too
// large, or that holds values no battle can have; `replay` is then unspecified.
bool decodeReplay(std::string_view file, Replay& replay, std::string& error);

// 64-bit FNV-1a, the digest of checkpoints, build ids and whole replay files.
class Digest64 {
 public:
  void add(const void* data, size_t size);
  void addU64(uint64_t v);
  void addU32(uint32_t v);
  void addFloat(float v);
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

std::string hex64(uint64_t v);

}  // namespace skarm
