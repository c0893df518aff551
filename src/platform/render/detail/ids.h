#pragma once
// Process-wide unique numbers for GPU cache keys (image revisions, font pages).
#include <cstdint>

namespace tov::detail {

// Never returns 0, never repeats within a process; thread-safe.
std::uint64_t NextRenderId();

}  // namespace tov::detail
