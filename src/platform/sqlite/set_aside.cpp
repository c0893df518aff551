/*
 * Renames a damaged database and its journals to a free name beside it, which keeps the old data
 * and frees the original name.
 */
#include "platform/sqlite/set_aside.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/core/data_sync.h"

namespace tov::sqlite {

namespace fs = std::filesystem;

namespace {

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
  // symlink_status does not follow the link, so a dangling symlink still counts as there.
  return fs::exists(fs::symlink_status(path, ec));
}

bool HasJournal(const std::string& path) {
  for (const char* suffix : kJournalSuffixes)
    if (Exists(path + suffix)) return true;
  return false;
}

std::string SetAside(const std::string& path, std::string& error) {
  const std::string base = path + ".damaged-" + LocalStamp();
  std::string target = base;
  // Journals are tested too, since a rename can silently replace an existing file: a leftover
  // "-wal" alone moves the target on to "-2".
  for (int n = 2; Exists(target) || HasJournal(target); ++n)
    target = base + "-" + std::to_string(n);
  // Each file keeps its suffix on the new name, as SQLite finds a journal by its database's name.
  const auto move = [&](const std::string& suffix) {
    const std::string from = path + suffix;
    if (!Exists(from)) return true;
    std::error_code ec;
    fs::rename(from, target + suffix, ec);
    if (ec) error = "cannot rename " + from + ": " + ec.message();
    return !ec;
  };
  if (!move("")) return "";
  for (const char* suffix : kJournalSuffixes)
    if (!move(suffix)) return "";
  // The folder changed (in the browser it is copied out after changes).
  DataSync::Changed();
  return target;
}

}  // namespace tov::sqlite
