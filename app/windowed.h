#pragma once
// The desktop frame loop: a window, real frame time, SDL input fed to the game, and the
// driver (when asked) reading commands on a thread of its own.
#include <string>

#include "command_line.h"

namespace tov::app {

// Runs until the window closes or the driver quits. Returns false, with `error` set, when
// no window could be opened (the caller then runs headless).
bool RunWindowed(const Options& options, std::string* error);

}  // namespace tov::app
