#pragma once
// What the stores kept in SQLite files (preferences, the analytics log) share: the handle,
// error text, one-value queries and the health check of an existing file. Only the folders
// that wrap SQLite include this.
#include <sqlite3.h>

#include <memory>
#include <string>

namespace tov::sqlite_file {

// Only this process writes the files; the wait covers a tool reading one at the same moment.
inline constexpr int kBusyTimeoutMs = 250;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

// The connection's last error, or the code's text when there is no connection.
std::string ErrorOf(sqlite3* db, int rc);

// The text of a one-row, one-column query, or "" with `error` set.
std::string QueryText(sqlite3* db, const char* sql, std::string& error);

// Opens an existing file for writing into `db` and checks it is readable and whole (quick
// check). Returns "" when healthy, otherwise what is wrong. Nothing is written: the
// connection does not checkpoint on close, so a damaged file keeps its bytes.
std::string OpenAndCheck(const std::string& path, DbPtr& db);

}  // namespace tov::sqlite_file
