/*
 * Holds one process-wide generator, seeded from the clock on first use, from which the integer and
 * float draws are all derived. Every draw advances the same unguarded state, so a repeatable
 * sequence needs InitState first and then the same calls in the same order.
 */
#include "platform/core/random.h"

#include <chrono>

namespace tov {
namespace {

// PCG32: small, fast, and the same sequence on every platform for a given seed.
struct Pcg32 {
  std::uint64_t state = 0x853c49e6748fea9bULL;
  std::uint64_t inc = 0xda3e39cb94b95bdbULL;
  std::uint32_t Next() {
    std::uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
  }
  void Seed(std::uint64_t seed) {
    state = 0;
    // The increment must be odd for the generator to run through its full period, hence the low
    // bit forced to 1.
    inc = (seed << 1u) | 1u;
    Next();
    state += seed;
    Next();
  }
};

Pcg32& Generator() {
  static Pcg32 g = [] {
    Pcg32 p;
    p.Seed(static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return p;
  }();
  return g;
}

}  // namespace

void Random::InitState(std::uint64_t seed) { Generator().Seed(seed); }

std::uint32_t Random::NextUInt() { return Generator().Next(); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits because the difference of two ints can overflow an int.
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Lemire's multiply-and-reject: unbiased for every span.
  std::uint64_t m = static_cast<std::uint64_t>(NextUInt()) * span;
  auto low = static_cast<std::uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span, the number of surplus draws to reject. For a span of 10 it is 6, so
    // products whose low half is 0 to 5 are drawn again.
    std::uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(NextUInt()) * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return minInclusive + static_cast<int>(m >> 32u);
}

float Random::value() { return static_cast<float>(NextUInt() / 4294967295.0); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace tov
