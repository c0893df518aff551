/*
 * Gives each preference test its own temporary folder and reads or writes files there without
 * going through Prefs. SetUp points the data folder at that directory and notes the log position,
 * which LogSinceStart later reads from. TearDown closes the store before deleting the folder under
 * it.
 */
#include "prefs_test_util.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/prefs/prefs.h"

namespace tov::testing {

std::optional<std::map<std::string, std::string>> ReadRows(const std::string& dbPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, so it still has to be closed;
    // closing null does nothing.
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_stmt* s = nullptr;
  std::map<std::string, std::string> rows;
  bool ok = sqlite3_prepare_v2(db, "SELECT key, typeof(value), value FROM prefs", -1, &s,
                               nullptr) == SQLITE_OK;
  int rc = SQLITE_DONE;
  while (ok && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    if (type == "integer") {
      rows[key] = "i:" + std::to_string(sqlite3_column_int64(s, 2));
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      // Text "Bo" becomes "s:Bo", while a type other than integer or text keeps SQLite's name for
      // it, as in "real:1.5". Taking the length from the byte count keeps embedded nuls.
      rows[key] =
          (type == "text" ? std::string("s") : type) + ":" +
          std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
    }
  }
  // A step that ends in anything but SQLITE_DONE discards the rows read so far, so callers never
  // get a partial map.
  ok = ok && rc == SQLITE_DONE;
  sqlite3_finalize(s);
  sqlite3_close(db);
  if (!ok) return std::nullopt;
  return rows;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling symlink counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void PrefsTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tov-prefs-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  db_ = In("prefs.db");
  Debug::SetEcho(false);
  Paths::SetDataDir(dir_);
  logStart_ = Debug::LineCount();
}

void PrefsTest::TearDown() {
  Prefs::Close();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string PrefsTest::LogSinceStart() const {
  std::string all;
  for (const auto& line : Debug::Lines(logStart_)) all += line + "\n";
  return all;
}

}  // namespace tov::testing
