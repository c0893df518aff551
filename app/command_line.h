#pragma once
// The executable's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tov::app {

struct Options {
  bool headless = false;
  bool drive = false;
  bool help = false;
  bool analyticsReport = false;
  std::optional<std::uint64_t> seed;
  std::string dataDir;
  std::string map;         // "Mall" or "Home": start straight in the match
  std::string mode;        // Hide | Seek | CoinCollection | DiamondCollection
  std::string difficulty;  // Easy | Medium | Hard
  long frames = -1;        // headless: frames to run (-1: the default)
  int fpsCap = 60;         // windowed: frames per second at most (60 or 30); vsync stays on
  std::string validateMap;
  std::string demoScene;  // a named look-development scene
  int autopilot = 0;      // matches the autopilot plays (0: a person plays)
  bool windowed = false;  // the autopilot in a window
  int progressEvery = 0;  // the autopilot's memory and handler line every N matches
  std::string shotsDir;   // the windowed autopilot's screenshots of its first matches
  // Windowed: no fps cap, and at the end a line with the frame-time median and p99 and the
  // peak resident memory (bench/window_frame.sh reads it).
  bool frameStats = false;
  // Windowed: the 3-D scene's resolution as a fraction of the window's (0.25..1); unset,
  // the renderer chooses (below 1 only on a software rasteriser).
  std::optional<float> renderScale;
};

// Parses argv; on a bad argument returns nullopt and sets `error`.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string* error);
const char* Usage();

// A page address's query ("?map=Mall&autopilot=1&drive") as the arguments above: each key
// becomes its option ("--map", "Mall"), a key without a value a flag. Only the options a page
// may give are accepted; on anything else returns nullopt and sets `error`. The autopilot
// plays in the page's canvas, so it comes with --windowed.
std::optional<std::vector<std::string>> ArgsFromQuery(std::string_view query, std::string* error);

}  // namespace tov::app
