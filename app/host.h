#pragma once
// What differs between the desktop program and the game in a browser page. The page's side
// lives behind __EMSCRIPTEN__ in host.cpp; everything else in app/ is the same for both.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tov {
class Driver;
}

namespace tov::app::host {

#ifdef __EMSCRIPTEN__
inline constexpr bool kInPage = true;
#else
inline constexpr bool kInPage = false;
#endif

// The program's arguments: the command line, and in a page also the address's query
// ("?map=Mall&drive", see ArgsFromQuery). Nullopt, with `error` set, on a bad query.
std::optional<std::vector<std::string>> Arguments(int argc, char** argv, std::string* error);

// A message the player must see because the game cannot go on: standard error, and in a
// page in place of the game.
void ShowError(const std::string& text);

// Runs `frame` until it returns false, then `finished`. The desktop loops here and returns
// after `finished`. A page hands every frame to the browser (requestAnimationFrame) and
// never returns: `finished` runs from the last frame, so the code after this call, and any
// reference to the callers' locals, is gone by then.
void RunFrames(std::function<bool()> frame, std::function<void()> finished);

// Whether a touch screen is all the player has: no mouse or trackpad, so most likely no
// keyboard either (a phone's browser). Always false on the desktop.
bool TouchOnlyScreen();

// The first frame is on screen: the page takes its loading screen away.
void FirstFrameShown();

// In a page: makes `driver` answer Module.tovDrive(line) between frames (nullptr takes it
// away again). The desktop reads driver commands on standard input instead.
void ExposeDriver(Driver* driver);

}  // namespace tov::app::host
