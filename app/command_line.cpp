/*
 * Turns command-line arguments into an Options value, and a web page's query string into the same
 * kind of argument list, so both routes can share one set of checks. ParseCommandLine reads the
 * list once from left to right, then checks which options may stand together. ArgsFromQuery lets
 * through a short list of keys and leaves judging their values to the parser. Both keep no state
 * between calls; they report failure as an empty optional with a sentence for the user in *error,
 * which is written on failure only.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace tov::app {

namespace {

// The match is exact and case-sensitive, so "mall" is refused where "Mall" is allowed. N is
// deduced from the array passed in, so a choice can be added at the call without changing a count.
template <std::size_t N>
bool OneOf(const std::string& v, const std::array<const char*, N>& allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return v == a; });
}

// The whole text has to be the number: for "12x" from_chars stops at the x, ptr falls short of the
// end, and the result is false. Empty text, a leading "+" or space, and a value too big for long
// long fail too; a leading "-" is accepted, so callers that want no negatives test for them.
bool ParseInteger(const std::string& text, long long* out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Plain decimals ("0.5", ".75", "1"); strtod converts them, because emscripten's libc++
// has no from_chars for floating point.
bool ParseFraction(const std::string& text, float* out) {
  // strtof alone would also take signs, exponents, "inf", "nan" and leading spaces, and would stop
  // quietly at the first bad character. This test bars all of those first, so "1e3" and "-1" are
  // refused while "1." passes.
  const bool plain = !text.empty() && text != "." &&
                     std::all_of(text.begin(), text.end(),
                                 [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
                     std::count(text.begin(), text.end(), '.') <= 1;
  if (!plain) return false;
  *out = std::strtof(text.c_str(), nullptr);
  return true;
}

// Undoes the query's escapes: "+" is a space, "%4D" a byte. False on a broken escape.
bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out->push_back(' ');
    } else if (text[i] != '%') {
      out->push_back(text[i]);
    } else {
      unsigned value = 0;
      // Both hex digits must lie inside the text: "%4D" at i = 0 has size 3 and passes, "%4" has
      // size 2 and is refused before from_chars could read past the end.
      if (i + 2 >= text.size()) return false;
      const auto [ptr, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      // One good digit is not enough: in "%4G" from_chars succeeds with 4 but stops a character
      // early, which the pointer comparison catches.
      if (ec != std::errc() || ptr != text.data() + i + 3) return false;
      out->push_back(static_cast<char>(value));
      // Steps over the two digits; the loop's own ++i steps over the "%".
      i += 2;
    }
  }
  return true;
}

}  // namespace

// Nothing ties this text to the branches of ParseCommandLine, so a new or changed option has to be
// edited in both places.
const char* Usage() {
  return "usage: tovrane [--headless] [--drive] [--seed N] [--data-dir DIR]\n"
         "               [--map Mall|Home] [--mode Hide|Seek|CoinCollection|DiamondCollection]\n"
         "               [--difficulty Easy|Medium|Hard] [--frames N] [--validate-map FILE]\n"
         "               [--analytics-report] [--demo-scene NAME] [--fps-cap 60|30]\n"
         "               [--autopilot N [--windowed [--shots DIR]] [--progress-every N]]\n"
         "               [--frame-stats] [--render-scale S]\n"
         "  --headless        no window and no sound device\n"
         "  --drive           read driver commands (JSON lines) on stdin, reply on stdout\n"
         "  --seed N          seed the random generator\n"
         "  --data-dir DIR    where preferences, logs and captures live\n"
         "                    (default $TOVRANE_DATA_DIR, else $XDG_DATA_HOME/tovrane)\n"
         "  --map/--mode/--difficulty  start straight in a match\n"
         "  --frames N        stop after N frames\n"
         "  --fps-cap 60|30   windowed frame rate limit (default 60)\n"
         "  --validate-map F  check a map file and exit (status 0 when valid)\n"
         "  --analytics-report  summarise the local analytics log and exit\n"
         "  --autopilot N     play N matches by itself (headless unless --windowed) and\n"
         "                    print the balance report\n"
         "  --progress-every N  the autopilot's resident memory and handler lists every N\n"
         "                    matches (soaks)\n"
         "  --shots DIR       the windowed autopilot's screenshots of its first matches\n"
         "  --frame-stats     in a window: run uncapped and print the frame-time median, p99\n"
         "                    and peak resident memory at the end\n"
         "  --render-scale S  the 3-D scene drawn at S (0.25 to 1) of the window's resolution\n"
         "                    and stretched over it (default 1; 0.5 on software GL)\n";
}

// `args` must not include the program's name, since the loop starts at index 0 and would refuse it
// as unknown. The first bad argument ends the parse, even after --help. When an option is
// repeated, the last value wins.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
  Options o;
  // Fetches the value after a flag and moves the loop's index onto it, so the value is not read as
  // a flag in turn. It takes the next argument whatever it looks like. The pointer refers into
  // `args`; on null the error is already written.
  auto need = [&](std::size_t& i, const std::string& flag) -> const std::string* {
    if (i + 1 >= args.size()) {
      *error = flag + " needs a value";
      return nullptr;
    }
    return &args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string* v = nullptr;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--drive") {
      o.drive = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--analytics-report") {
      o.analyticsReport = true;
    } else if (a == "--seed") {
      if (!(v = need(i, a))) return std::nullopt;
      long long n = 0;
      if (!ParseInteger(*v, &n)) {
        *error = "--seed needs an integer, not '" + *v + "'";
        return std::nullopt;
      }
      // A negative seed is allowed and wraps round: -1 becomes the largest 64-bit value.
      o.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--data-dir") {
      if (!(v = need(i, a))) return std::nullopt;
      o.dataDir = *v;
    } else if (a == "--map") {
      if (!(v = need(i, a))) return std::nullopt;
      if (!OneOf(*v, std::array{"Mall", "Home"})) {
        *error = "--map is Mall or Home, not '" + *v + "'";
        return std::nullopt;
      }
      o.map = *v;
    } else if (a == "--mode") {
      if (!(v = need(i, a))) return std::nullopt;
      if (!OneOf(*v, std::array{"Hide", "Seek", "CoinCollection", "DiamondCollection"})) {
        *error = "--mode is Hide, Seek, CoinCollection or DiamondCollection, not '" + *v + "'";
        return std::nullopt;
      }
      o.mode = *v;
    } else if (a == "--difficulty") {
      if (!(v = need(i, a))) return std::nullopt;
      if (!OneOf(*v, std::array{"Easy", "Medium", "Hard"})) {
        *error = "--difficulty is Easy, Medium or Hard, not '" + *v + "'";
        return std::nullopt;
      }
      o.difficulty = *v;
    } else if (a == "--frames") {
      if (!(v = need(i, a))) return std::nullopt;
      long long n = 0;
      // Zero is accepted here; only negatives and non-integers are refused.
      if (!ParseInteger(*v, &n) || n < 0) {
        *error = "--frames needs a whole number of frames, not '" + *v + "'";
        return std::nullopt;
      }
      o.frames = static_cast<long>(n);
    } else if (a == "--fps-cap") {
      if (!(v = need(i, a))) return std::nullopt;
      if (!OneOf(*v, std::array{"60", "30"})) {
        *error = "--fps-cap is 60 or 30, not '" + *v + "'";
        return std::nullopt;
      }
      // OneOf has left just two possible texts, so whatever is not "30" is "60".
      o.fpsCap = *v == "30" ? 30 : 60;
    } else if (a == "--validate-map") {
      if (!(v = need(i, a))) return std::nullopt;
      o.validateMap = *v;
    } else if (a == "--autopilot") {
      if (!(v = need(i, a))) return std::nullopt;
      long long n = 0;
      // Zero is refused because the checks after the loop read 0 as "no autopilot"; the upper
      // bound keeps the cast to int in range.
      if (!ParseInteger(*v, &n) || n < 1 || n > 1000000) {
        *error = "--autopilot needs a number of matches from 1, not '" + *v + "'";
        return std::nullopt;
      }
      o.autopilot = static_cast<int>(n);
    } else if (a == "--progress-every") {
      if (!(v = need(i, a))) return std::nullopt;
      long long n = 0;
      if (!ParseInteger(*v, &n) || n < 1 || n > 1000000) {
        *error = "--progress-every needs a number of matches from 1, not '" + *v + "'";
        return std::nullopt;
      }
      o.progressEvery = static_cast<int>(n);
    } else if (a == "--windowed") {
      o.windowed = true;
    } else if (a == "--shots") {
      if (!(v = need(i, a))) return std::nullopt;
      o.shotsDir = *v;
    } else if (a == "--frame-stats") {
      o.frameStats = true;
    } else if (a == "--render-scale") {
      if (!(v = need(i, a))) return std::nullopt;
      float scale = 0;
      if (!ParseFraction(*v, &scale) || scale < 0.25f || scale > 1.0f) {
        *error = "--render-scale is a number from 0.25 to 1, not '" + *v + "'";
        return std::nullopt;
      }
      o.renderScale = scale;
    } else if (a == "--demo-scene") {
      if (!(v = need(i, a))) return std::nullopt;
      o.demoScene = *v;
    } else {
      *error = "unknown argument '" + a + "'";
      return std::nullopt;
    }
  }
  // Checks between options wait until the loop is done, so the order they were typed in does not
  // matter: "--windowed --autopilot 3" is as good as the reverse.
  if (o.autopilot > 0 && o.drive) {
    *error = "--autopilot plays by itself; it does not take --drive";
    return std::nullopt;
  }
  if (o.windowed && o.autopilot == 0) {
    *error = "--windowed is for --autopilot (the game opens a window by default)";
    return std::nullopt;
  }
  // Testing `windowed` is enough, as the check above has already tied it to --autopilot.
  if (!o.shotsDir.empty() && !o.windowed) {
    *error = "--shots needs --autopilot N --windowed (headless runs draw nothing)";
    return std::nullopt;
  }
  // The autopilot picks both maps through the home menu when no --map is given.
  if ((!o.mode.empty() || !o.difficulty.empty()) && o.map.empty() && o.autopilot == 0) {
    *error = "--mode and --difficulty need --map";
    return std::nullopt;
  }
  return o;
}

// For example, "?map=Mall&autopilot=3" becomes --map, Mall, --autopilot, 3, --windowed.
std::optional<std::vector<std::string>> ArgsFromQuery(std::string_view query, std::string* error) {
  // The options that make sense in a page; the rest are about files, windows and terminals.
  static constexpr std::array kValued{"map",  "mode",      "difficulty",
                                      "seed", "autopilot", "render-scale"};
  static constexpr std::array kFlags{"drive"};
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::vector<std::string> args;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Without a further "&" the pair is all that remained, and an empty query ends the loop.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Doubled or trailing "&" signs leave empty pairs, which are skipped.
    if (pair.empty()) continue;
    // The split comes before unescaping, and at the first "=", so "%26", "%3D" or a second "="
    // inside a value stays part of it.
    const std::size_t eq = pair.find('=');
    std::string key, value;
    if (!Unescape(pair.substr(0, eq), &key) ||
        (eq != std::string_view::npos && !Unescape(pair.substr(eq + 1), &value))) {
      *error = "the address has a broken %-escape in '" + std::string(pair) + "'";
      return std::nullopt;
    }
    if (OneOf(key, kFlags)) {
      // "drive", "drive=" and "drive=1" all switch the flag on; "drive=0" is an error rather than
      // a silent yes.
      if (eq != std::string_view::npos && !value.empty() && value != "1") {
        *error = "'" + key + "' takes no value, not '" + value + "'";
        return std::nullopt;
      }
      args.push_back("--" + key);
    } else if (OneOf(key, kValued)) {
      args.push_back("--" + key);
      // Pushed even when empty: for "map&seed=4" the parser then sees an empty map and refuses it,
      // instead of taking "--seed" as the map's name.
      args.push_back(value);
      // Without this flag the parser's result would ask for a headless run, which draws nothing on
      // the page.
      if (key == "autopilot") args.push_back("--windowed");
    } else {
      *error =
          "the page takes map, mode, difficulty, seed, autopilot, render-scale and drive, not '" +
          key + "'";
      return std::nullopt;
    }
  }
  return args;
}

}  // namespace tov::app
