/*
 * Reads, writes, deletes and lists files in a single flat data folder. Each operation on one file
 * first goes through PathOf, which turns a bad name into an empty path, and the caller stops
 * there; List puts its pattern through the same name check. Writes go to a temporary file that is
 * then renamed over the target, so a failed write leaves the old content in place. A successful
 * write or delete is reported to DataSync.
 */
#include "platform/services/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/data_sync.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/services/fd_write.h"

namespace tov {
namespace {

namespace fs = std::filesystem;

// Temporary files of WriteBytes start with this; List never shows them.
constexpr std::string_view kTempPrefix = ".tovtmp-";

std::string ProblemWith(std::string_view name) {
  if (name.empty()) return "empty";
  if (name == "." || name == "..") return "not a file name";
  if (name.size() > Files::kMaxNameLength) return "too long";
  // Unsigned, so that bytes above 0x7f, as in UTF-8 names, do not turn negative and fall below
  // 0x20.
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return "has a path separator";
    if (c < 0x20 || c == 0x7f) return "has a control character";
  }
  return "";
}

// Makes a refused name fit for the log: at most 80 bytes of it, with control characters shown as
// '?', so it cannot break the line.
std::string Printable(std::string_view name) {
  std::string out;
  for (unsigned char c : name.substr(0, 80))
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  return out;
}

using services_detail::WriteAll;

}  // namespace

std::string Files::Folder() { return Paths::DataDir(); }

bool Files::IsValidName(std::string_view name) { return ProblemWith(name).empty(); }

std::string Files::PathOf(std::string_view name) {
  const std::string problem = ProblemWith(name);
  if (!problem.empty()) {
    Debug::Log("files: refused the name \"" + Printable(name) + "\": " + problem);
    return "";
  }
  return Paths::InDataDir(std::string(name));
}

bool Files::Exists(std::string_view name) {
  const std::string path = PathOf(name);
  if (path.empty()) return false;
  std::error_code ec;
  // Looks at the link itself rather than its target, so a dangling link still counts as existing.
  return fs::exists(fs::symlink_status(path, ec));
}

bool Files::Delete(std::string_view name) {
  const std::string path = PathOf(name);
  if (path.empty()) return false;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // A missing file is an ordinary false, with nothing logged.
  if (!fs::exists(status)) return false;
  if (fs::is_directory(status)) {
    Debug::Log("files: " + path + " is a folder; not deleted");
    return false;
  }
  if (!fs::remove(path, ec)) {
    Debug::Log("files: cannot delete " + path + ": " + ec.message());
    return false;
  }
  DataSync::Changed();
  return true;
}

bool Files::WriteBytes(std::string_view name, std::string_view bytes) {
  return WriteBytes(name, std::span<const std::uint8_t>(
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool Files::WriteBytes(std::string_view name, std::span<const std::uint8_t> bytes) {
  const std::string path = PathOf(name);
  if (path.empty()) return false;
  static std::atomic<unsigned> counter{0};
  // Process id and counter give each write its own name, so two writes at once do not share a
  // file. It lies in the target's folder because rename cannot cross file systems.
  const std::string temp = Paths::InDataDir(std::string(kTempPrefix) + std::to_string(::getpid()) +
                                            "-" + std::to_string(counter++));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    Debug::Log("files: cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  // Flushed to disk before the rename, so the final name is not given to contents still waiting to
  // be written.
  const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    Debug::Log("files: cannot write " + path + ": " + std::strerror(writeErrno));
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // unlink may change errno, so the rename's own error is kept for the log.
    const int renameErrno = errno;
    ::unlink(temp.c_str());
    Debug::Log("files: cannot write " + path + ": " + std::strerror(renameErrno));
    return false;
  }
  DataSync::Changed();
  return true;
}

std::optional<std::vector<std::uint8_t>> Files::ReadBytes(std::string_view name) {
  const std::string path = PathOf(name);
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  // Folders and missing files end here, without a log line.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Debug::Log("files: cannot read " + path);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    Debug::Log("files: cannot read " + path);
    return std::nullopt;
  }
  return bytes;
}

bool Files::Matches(std::string_view pattern, std::string_view name) {
  // Greedy match with one backtrack point: the last '*' seen.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // The text after the star did not fit, so the star takes one byte more and matching starts
      // again behind it. For "*.json" and "a.b.json", the first dot matches but 'b' is not 'j';
      // retrying from there reaches the second dot and succeeds.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> Files::List(std::string_view pattern) {
  std::vector<std::string> names;
  const std::string problem = ProblemWith(pattern);
  if (!problem.empty()) {
    Debug::Log("files: refused the pattern \"" + Printable(pattern) + "\": " + problem);
    return names;
  }
  std::error_code ec;
  for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    if (!it->is_regular_file(statusError)) continue;
    const std::string name = it->path().filename().string();
    if (name.rfind(kTempPrefix, 0) == 0) continue;
    if (Matches(pattern, name)) names.push_back(name);
  }
  if (ec) Debug::Log("files: cannot list " + Folder() + ": " + ec.message());
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tov
