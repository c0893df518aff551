#pragma once
// The desktop frame loop: a window, real frame time, SDL input fed to the game, and the
// driver (when asked) reading commands on a thread of its own.
#include <chrono>
#include <functional>
#include <string>

#include "command_line.h"

namespace tov::app {

// Real time between frames for the world's step: none on the first frame, never negative,
// and at most Time::maximumDeltaTime after a stall (a hidden page gets no frames at all).
class FrameClock {
 public:
  using Clock = std::chrono::steady_clock;
  using Point = Clock::time_point;
  double Tick(Point now);

 private:
  Point last_{};
  bool started_ = false;
};

// Plays until the window closes, the driver quits or `beforeFrame` (the autopilot, run before
// every frame) returns false; then closes the window and runs `finished`. Returns false,
// with `error` set, when no window could be opened (the caller then runs headless).
// On the desktop `finished` has run when this returns. In a page this does not return once
// the frames are the browser's (see host::RunFrames): what follows the game belongs in
// `finished`.
bool RunWindowed(const Options& options, std::string* error,
                 const std::function<bool()>& beforeFrame = {},
                 const std::function<void()>& finished = {});

}  // namespace tov::app
