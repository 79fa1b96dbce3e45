// Replay files as anyone may send them: a clear refusal, or a replay that writes back to the
// same replay. Each input is tried twice: as a whole file, and as a body packed the way the
// game packs one, so the body's reader is reached past the compression's checksum.
#include <string>

#include "core/replay_file.h"
#include "fuzz_target.h"

using namespace skarm;

namespace {

void check(const std::string& file) {
  Replay replay;
  std::string error;
  if (!decodeReplay(file, replay, error)) {
    SKARM_FUZZ_CHECK(!error.empty());
    return;
  }
  SKARM_FUZZ_CHECK(replay.ticks <= kReplayMaxTicks);
  SKARM_FUZZ_CHECK(replay.checkpoints.size() == replay.ticks / kReplayCheckpointTicks);
  Replay again;
  SKARM_FUZZ_CHECK(decodeReplay(encodeReplay(replay), again, error));
  SKARM_FUZZ_CHECK(again == replay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  check(input);
  check(packReplayBody(input, 1));
  return 0;
}
