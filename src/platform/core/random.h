#pragma once
// The global random generator. Deterministic for a seed; seeded only from outside the game
// code (the command line, the driver, tests).
#include <cstdint>

namespace tov {

struct Random {
  static void InitState(std::uint64_t seed);
  // Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  static float value();  // [0, 1]
  static std::uint32_t NextUInt();
};

}  // namespace tov
