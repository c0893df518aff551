#pragma once
// The game's log: plain lines with no level or time stamp. Every line goes to stderr, to
// "log.txt" in the data folder (once one is set) and to an in-memory buffer that tests and
// the automation driver read by index. The buffer keeps the newest 20,000 lines; indices
// count every line ever written, so a reader that fell behind only misses the oldest ones.
// The file keeps one older copy ("log.txt.1") once it passes 8 MB.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tov {

struct Debug {
  static void Log(std::string_view line);

  // Lines from index `since` on; `next` receives the index to ask for next time.
  static std::vector<std::string> Lines(std::size_t since, std::size_t* next = nullptr);
  static std::size_t LineCount();
  static bool Contains(std::string_view fragment);  // any buffered line contains it

  // Where lines go besides the buffer. Tests usually silence stderr.
  static void SetEcho(bool toStderr);
  // Echoed lines gathered for TakeEchoed instead of written to stderr one by one. A browser
  // page turns every stderr line into a console message of its own, which costs more than
  // a frame's work when a line is logged every frame; the page prints a frame's lines at once.
  static void SetEchoGathered(bool gathered);
  // The echoed lines gathered since the last call, each ending in a newline.
  static std::string TakeEchoed();
  static void SetFile(const std::string& path);  // empty closes the file
  static void ClearBuffer();                     // drops the buffered lines; indices go on counting
};

}  // namespace tov
