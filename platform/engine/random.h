// The engine's one random source. Integer ranges exclude the upper bound, float ranges
// include both ends. The same seed gives the same draws on every platform.
#pragma once

#include <cstdint>

namespace skarm {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5EEDu) { setSeed(seed); }
  void setSeed(uint64_t seed);

  // [minInclusive, maxExclusive); gives minInclusive when both are equal. With the bounds the
  // other way round the second still is the excluded one: (maxExclusive, minInclusive].
  int range(int minInclusive, int maxExclusive);
  // [min, max], both ends included.
  float range(float min, float max);
  float value() { return range(0.0f, 1.0f); }

  // The whole state, so a replay can start its battle from exactly where the recording did.
  struct State {
    uint64_t a, b;
  };
  State state() const { return {state_[0], state_[1]}; }
  void setState(State s);

 private:
  uint64_t next();
  uint64_t state_[2];
};

}  // namespace skarm
