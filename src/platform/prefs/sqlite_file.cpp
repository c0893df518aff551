/*
 * Opens an existing SQLite file and judges its health, reporting the outcome as text in which an
 * empty string means healthy.
 */
#include "platform/prefs/sqlite_file.h"

namespace tov::sqlite_file {

std::string ErrorOf(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

std::string QueryText(sqlite3* db, const char* sql, std::string& error) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    error = sqlite3_errmsg(db);
    return "";
  }
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(raw, sqlite3_finalize);
  const int rc = sqlite3_step(s.get());
  // Getting no row counts as a failure, while a NULL in the row's first column returns "" with the
  // error left unset.
  if (rc != SQLITE_ROW) {
    error = ErrorOf(db, rc);
    return "";
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)))
              : std::string();
}

std::string OpenAndCheck(const std::string& path, DbPtr& db) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // The handle is taken over before rc is examined, because SQLite usually returns a connection
  // even when opening fails, and that connection must still be closed.
  db.reset(raw);
  if (raw) sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (rc != SQLITE_OK) return "cannot open: " + ErrorOf(raw, rc);
  // SQLite can fall back to a read-only connection and still report success, so write access is
  // asked about separately.
  if (sqlite3_db_readonly(raw, "main") == 1) return "cannot be written";
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  std::string error;
  const std::string check = QueryText(raw, "PRAGMA quick_check", error);
  if (!error.empty()) return error;
  if (check != "ok") return "failed its check: " + check;
  return "";
}

}  // namespace tov::sqlite_file
