/*
 * Checks that a recorded battle survives encoding and decoding unchanged, stays small, and is
 * refused with an error when the file is damaged or its values are impossible. The tests start
 * from one valid sample and either compare the decoded copy with it or spoil a single thing.
 */
#include "core/replay_file.h"

#include <gtest/gtest.h>

#include <string>

namespace skarm {
namespace {

// The sample must stay valid, since the refusal tests change one thing and expect that to be the
// cause. Its input ticks rise and end before tick 150, and its checkpoints fit that length.
// Negative and full 64-bit values are there to expose lost signs or bits.
Replay sampleReplay() {
  Replay r;
  r.buildId = "1.0+0123456789abcdef";
  r.scene = "CrystorScene";
  r.randomState = {0x1234567890abcdefull, 42};
  r.startFrame = 321;
  r.screenWidth = 1920;
  r.screenHeight = 1080;
  r.fighter = "tarko";
  r.mode = "Crystor";
  r.camera3D = "True";
  r.trophies = -5;
  r.inputs.push_back({1, {{0, 0, 400, 300}}, 0, 0});
  r.inputs.push_back({2, {{0, 1, 420, 290}, {3, 0, 7000, 800}}, 1024, -512});
  r.inputs.push_back({90, {}, -1024, 1024});
  r.checkpoints = {1, 0xffffffffffffffffull};
  r.result = ReplayResult::Won;
  r.trophyChange = 10;
  r.ticks = 150;
  r.finalDigest = 77;
  return r;
}

TEST(ReplayFile, ComesBackAsWritten) {
  const Replay r = sampleReplay();
  Replay back;
  std::string error;
  ASSERT_TRUE(decodeReplay(encodeReplay(r), back, error)) << error;
  EXPECT_EQ(back, r);
}

TEST(ReplayFile, AFingerDraggedEveryTickForThreeMinutesFitsIn16KB) {
  Replay r = sampleReplay();
  r.inputs.clear();
  // Three minutes at 60 ticks a second make 10800 ticks.
  r.ticks = 3 * 60 * 60;
  r.checkpoints.assign(r.ticks / kReplayCheckpointTicks, 0);
  uint64_t x = 99;
  // Scrambled checkpoints replace the zeros because equal values would pack too well and make the
  // size test too easy. The unsigned multiplication wraps by definition, so the sequence is the
  // same on each run.
  for (size_t i = 0; i < r.checkpoints.size(); ++i) r.checkpoints[i] = x = x * 6364136223846793005ull + 1;
  // A thumb on the stick wanders a few quarter pixels a tick; the other one taps now and then.
  int32_t px = 1200, py = 1200;
  for (uint32_t tick = 1; tick <= r.ticks; ++tick) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // The remainder is 0 to 8, so each step is from -4 to 4.
    px += static_cast<int32_t>((x >> 33) % 9) - 4;
    py += static_cast<int32_t>((x >> 45) % 9) - 4;
    ReplayInput in{tick, {{0, 1, px, py}}, 0, 0};
    // The second finger appears for two ticks in every forty, for example at ticks 40 and 41.
    if (tick % 40 < 2) in.touches.push_back({1, static_cast<uint8_t>(tick % 40 == 0 ? 0 : 3), 7000, 900});
    r.inputs.push_back(in);
  }
  const std::string file = encodeReplay(r);
  // With an input on each of 10800 ticks, 16384 bytes leave about one and a half bytes a tick.
  EXPECT_LE(file.size(), 16u * 1024u);
  Replay back;
  std::string error;
  ASSERT_TRUE(decodeReplay(file, back, error)) << error;
  EXPECT_EQ(back, r);
}

TEST(ReplayFile, BadFilesGetAClearError) {
  const std::string good = encodeReplay(sampleReplay());
  std::string otherVersion = good;
  // Byte 4 holds the format version, which the expected message repeats.
  otherVersion[4] = 2;
  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x5a;
  std::string badSize = good;
  // Byte 9 is part of the stated body size, so the file now claims far more than it carries.
  badSize[9] = 0x7f;
  std::string huge = good;
  huge.resize(kReplayMaxFileBytes + 1, 'x');
  struct Case {
    const char* what;
    std::string file;
    const char* says;
  } cases[] = {
      {"empty", "", "not a replay"},
      {"another kind of file", "PK\x03\x04 and so on", "not a replay"},
      {"cut short in the header", good.substr(0, 7), "not a replay"},
      {"cut short in the body", good.substr(0, good.size() - 5), "damaged or cut short"},
      {"another format version", otherVersion, "format version 2"},
      {"damaged in the middle", damaged, ""},
      {"claims a huge body", badSize, "more than any battle"},
      {"larger than a report carries", huge, "larger than 64 KB"},
  };
  for (const Case& c : cases) {
    Replay r;
    std::string error;
    EXPECT_FALSE(decodeReplay(c.file, r, error)) << c.what;
    // An empty expected text is found in any message, so the file damaged in the middle only has
    // to be refused.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ReplayFile, ValuesNoBattleCanHaveAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(Replay&);
  } cases[] = {
      {"inputs out of order", [](Replay& r) { r.inputs[1].tick = 1; }},
      {"an input past the end", [](Replay& r) { r.inputs[2].tick = 151; }},
      {"too many checkpoints", [](Replay& r) { r.checkpoints.push_back(3); }},
      {"too many touches", [](Replay& r) { r.inputs[0].touches.resize(kReplayMaxTouches + 1); }},
      {"an axis past 1", [](Replay& r) { r.inputs[0].horizontal = kReplayAxisSteps + 1; }},
      {"longer than any battle", [](Replay& r) { r.ticks = kReplayMaxTicks + 60; }},
      {"no screen", [](Replay& r) { r.screenWidth = 0; }},
  };
  for (const Case& c : cases) {
    Replay r = sampleReplay();
    c.spoil(r);
    Replay back;
    std::string error;
    // The spoiled replay is encoded first, so the file itself is well formed and the decoder has
    // to refuse the values. With inputs at ticks 1, 1 and 90, for instance, a repeated tick
    // already counts as out of order.
    EXPECT_FALSE(decodeReplay(encodeReplay(r), back, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
}  // namespace skarm
