/*
 * Draws each number from one atomic counter that starts at 1.
 */
#include "platform/render/detail/ids.h"

#include <atomic>

namespace tov::detail {

std::uint64_t NextRenderId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tov::detail
