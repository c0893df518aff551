#pragma once
// The desktop frame loop: a window, real frame time, SDL input fed to the game, and the
// driver (when asked) reading commands on a thread of its own.
#include <functional>
#include <string>

#include "command_line.h"

namespace tov::app {

// Runs until the window closes or the driver quits. Returns false, with `error` set, when
// no window could be opened (the caller then runs headless). `beforeFrame`, when given, runs
// before every frame (the autopilot) and ends the loop by returning false.
bool RunWindowed(const Options& options, std::string* error,
                 const std::function<bool()>& beforeFrame = {});

}  // namespace tov::app
