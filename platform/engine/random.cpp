#include "platform/engine/random.h"

namespace skarm {

namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::setSeed(uint64_t seed) {
  state_[0] = splitmix(seed);
  state_[1] = splitmix(seed);
}

void Random::setState(State s) {
  // xorshift128+ never leaves an all-zero state; a seed always gives a nonzero one.
  if (s.a == 0 && s.b == 0) s.b = 1;
  state_[0] = s.a;
  state_[1] = s.b;
}

// xorshift128+: small, fast and identical everywhere, unlike the standard distributions.
uint64_t Random::next() {
  uint64_t s1 = state_[0];
  const uint64_t s0 = state_[1];
  state_[0] = s0;
  s1 ^= s1 << 23;
  state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return state_[1] + s0;
}

int Random::range(int minInclusive, int maxExclusive) {
  if (maxExclusive == minInclusive) return minInclusive;
  // Bounds given the other way round still exclude the second one, as in common engines:
  // range(1, -700) draws from -699 to 1.
  const bool reversed = maxExclusive < minInclusive;
  const int64_t low = reversed ? int64_t(maxExclusive) + 1 : minInclusive;
  const uint64_t span = static_cast<uint64_t>(reversed ? int64_t(minInclusive) - maxExclusive
                                                       : int64_t(maxExclusive) - minInclusive);
  // Rejection keeps the draw uniform for every span.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = next();
  while (r >= limit);
  return static_cast<int>(low + static_cast<int64_t>(r % span));
}

float Random::range(float min, float max) {
  // 24 random bits over 2^24 - 1 steps reach both ends exactly.
  const double unit = static_cast<double>(next() >> 40) / static_cast<double>((1u << 24) - 1);
  return static_cast<float>(min + (static_cast<double>(max) - min) * unit);
}

}  // namespace skarm
