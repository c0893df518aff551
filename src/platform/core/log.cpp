#include "platform/core/log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace tov {
namespace {

// Some lines are written every frame, so neither the buffer nor the file may grow without
// end: the buffer keeps the newest lines (indices keep counting from the first line ever
// written), and the file starts afresh past its size limit, keeping one older copy.
constexpr std::size_t kKeptLines = 20000;
constexpr long kFileLimitBytes = 8L * 1024 * 1024;
// Gathered echo that nobody takes (a page that stopped its frames) stays bounded: past this
// it goes to stderr after all.
constexpr std::size_t kGatheredLimitBytes = 256 * 1024;

// Lines can arrive from the loading thread, so the buffer is guarded.
struct LogState {
  std::mutex mutex;
  std::deque<std::string> lines;
  std::size_t firstIndex = 0;  // index of lines.front()
  bool echo = true;
  bool gather = false;
  std::string gathered;
  std::string path;
  std::FILE* file = nullptr;
  long fileBytes = 0;
};

LogState& State() {
  static LogState state;
  return state;
}

void OpenFile(LogState& s) {
  s.file = std::fopen(s.path.c_str(), "a");
  s.fileBytes = 0;
  if (s.file && std::fseek(s.file, 0, SEEK_END) == 0) s.fileBytes = std::ftell(s.file);
}

void RotateFileIfFull(LogState& s) {
  if (!s.file || s.fileBytes < kFileLimitBytes) return;
  std::fclose(s.file);
  const std::string older = s.path + ".1";
  std::remove(older.c_str());
  std::rename(s.path.c_str(), older.c_str());
  OpenFile(s);
}

}  // namespace

void Debug::Log(std::string_view line) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.lines.emplace_back(line);
  if (s.lines.size() > kKeptLines) {
    s.lines.pop_front();
    ++s.firstIndex;
  }
  if (s.echo && s.gather) {
    s.gathered.append(line).push_back('\n');
    if (s.gathered.size() > kGatheredLimitBytes) {
      std::fwrite(s.gathered.data(), 1, s.gathered.size(), stderr);
      s.gathered.clear();
    }
  } else if (s.echo) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file) {
    std::fwrite(line.data(), 1, line.size(), s.file);
    std::fputc('\n', s.file);
    std::fflush(s.file);
    s.fileBytes += static_cast<long>(line.size()) + 1;
    RotateFileIfFull(s);
  }
}

std::vector<std::string> Debug::Lines(std::size_t since, std::size_t* next) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out;
  const std::size_t end = s.firstIndex + s.lines.size();
  // Lines older than the buffer keeps are gone; the caller gets what is left.
  const std::size_t from = since < s.firstIndex ? s.firstIndex : since;
  if (from < end)
    out.assign(s.lines.begin() + static_cast<long>(from - s.firstIndex), s.lines.end());
  if (next) *next = end;
  return out;
}

std::size_t Debug::LineCount() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.firstIndex + s.lines.size();
}

bool Debug::Contains(std::string_view fragment) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (const auto& l : s.lines)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

void Debug::SetEcho(bool toStderr) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = toStderr;
}

void Debug::SetEchoGathered(bool gathered) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.gather = gathered;
  if (!gathered && !s.gathered.empty()) {
    std::fwrite(s.gathered.data(), 1, s.gathered.size(), stderr);
    s.gathered.clear();
  }
}

std::string Debug::TakeEchoed() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::string out;
  out.swap(s.gathered);
  return out;
}

void Debug::SetFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.path = path;
  if (path.empty()) return;
  OpenFile(s);
  RotateFileIfFull(s);
}

void Debug::ClearBuffer() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.firstIndex += s.lines.size();
  s.lines.clear();
}

}  // namespace tov
