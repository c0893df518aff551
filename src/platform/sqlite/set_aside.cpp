#include "platform/sqlite/set_aside.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace tov::sqlite {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSidecars[] = {"", "-wal", "-shm"};

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string SetAside(const std::string& path, std::string& error) {
  const std::string base = path + ".damaged-" + LocalStamp();
  std::string target = base;
  for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n)
    target = base + "-" + std::to_string(n);
  for (const char* suffix : kSidecars) {
    const std::string from = path + suffix;
    if (!Exists(from)) continue;
    std::error_code ec;
    fs::rename(from, target + suffix, ec);
    if (ec) {
      error = "cannot rename " + from + ": " + ec.message();
      return "";
    }
  }
  return target;
}

}  // namespace tov::sqlite
