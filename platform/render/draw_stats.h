// What one drawn frame cost, for the benchmark and the renderer's tests.
#pragma once

namespace skarm {

struct DrawStats {
  int drawCalls = 0;
  int meshInstances = 0;
  int quads = 0;
  int cameras = 0;
  int hiddenQuads = 0;  // interface quads not sent: nothing of them would show
};

}  // namespace skarm
