/*
 * Picks the writable folder on first use, unless one was set before, and builds file paths under
 * it. The choice lives in one static string that is read and written without a lock.
 */
#include "platform/core/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tov {
namespace {

std::string& Current() {
  static std::string dir;
  return dir;
}

std::string DefaultDataDir() {
  if (const char* d = std::getenv("TOVRANE_DATA_DIR"); d && *d) return d;
#ifdef __EMSCRIPTEN__
  return Paths::kWebDataDir;
#endif
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tovrane";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/tovrane";
  return "tovrane-data";
}

}  // namespace

// The reference is to the shared string itself, so a later SetDataDir changes what a holder of it
// sees.
const std::string& Paths::DataDir() {
  std::string& dir = Current();
  if (dir.empty()) SetDataDir(DefaultDataDir());
  return dir;
}

void Paths::SetDataDir(const std::string& dir) {
  std::error_code ec;
  // With the error code a file-system error does not throw, and the path is stored whether or not
  // the folder could be made.
  std::filesystem::create_directories(dir, ec);
  Current() = dir;
}

std::string Paths::InDataDir(const std::string& fileName) { return DataDir() + "/" + fileName; }

std::string Paths::InCacheDir(const std::string& fileName) {
#ifdef __EMSCRIPTEN__
  std::error_code ec;
  std::filesystem::create_directories(kWebCacheDir, ec);
  return std::string(kWebCacheDir) + "/" + fileName;
#else
  return InDataDir(fileName);
#endif
}

}  // namespace tov
