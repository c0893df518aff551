#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace tov {
namespace {

// Lines can arrive from the loading thread, so the buffer is guarded.
struct LogState {
  std::mutex mutex;
  std::vector<std::string> lines;
  bool echo = true;
  std::FILE* file = nullptr;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void Debug::Log(std::string_view line) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.lines.emplace_back(line);
  if (s.echo) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file) {
    std::fwrite(line.data(), 1, line.size(), s.file);
    std::fputc('\n', s.file);
    std::fflush(s.file);
  }
}

std::vector<std::string> Debug::Lines(std::size_t since, std::size_t* next) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out;
  if (since < s.lines.size()) out.assign(s.lines.begin() + static_cast<long>(since), s.lines.end());
  if (next) *next = s.lines.size();
  return out;
}

std::size_t Debug::LineCount() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.lines.size();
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

void Debug::SetFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void Debug::ClearBuffer() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
}

}  // namespace tov
