#pragma once
// How a service hands work back to the game's frame-loop thread. Production wires this to
// the engine's main-thread queue; tests pass a queue they drain themselves.
#include <functional>

namespace tov {

using MainThreadExecutor = std::function<void(std::function<void()>)>;

// Runs the work at once on the calling thread: for tools and for services with no frame loop.
inline void RunInline(std::function<void()> work) {
  if (work) work();
}

}  // namespace tov
