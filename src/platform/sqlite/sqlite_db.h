#pragma once
// What the stores kept in SQLite files (preferences, the analytics log) share: the handle, a
// reusable statement, one-value queries, the health check of an existing file and the
// write-ahead set-up of a usable one.
#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tov::sqlite {

// Only this process writes the files; the wait covers a tool reading one at the same moment.
inline constexpr int kBusyTimeoutMs = 250;
// How long an open waits for another process's lock before giving up on the file.
inline constexpr int kLockWaitMs = 1000;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

// The connection's last error, or the code's text when there is no connection.
std::string ErrorOf(sqlite3* db, int rc);

// A prepared statement, reset after every run so it can be reused for the connection's life.
class Statement {
 public:
  Statement() = default;
  // `persistent` for statements kept as long as the connection.
  Statement(sqlite3* db, const char* sql, bool persistent = false);
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  // The text is bound without a copy: it must outlive the next Run or Step.
  void BindText(int index, std::string_view text);
  void BindInt(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void BindNull(int index) { sqlite3_bind_null(stmt_, index); }
  // Steps once; returns SQLITE_ROW or the final code (the statement stays on its row).
  int Step() { return sqlite3_step(stmt_); }
  // Steps to completion, then resets and clears the bindings.
  int Run();

  // Column readers for the current row; NULL text reads as "".
  std::string Text(int column) const;
  int Type(int column) const { return sqlite3_column_type(stmt_, column); }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The text of a one-row, one-column query, or "" with `error` set.
std::string QueryText(sqlite3* db, const char* sql, std::string& error);

// Why an existing file cannot be used as it is. Only kDamaged justifies setting the file
// aside: a locked or unusable file may be perfectly healthy.
enum class Health {
  kHealthy,
  kDamaged,   // not a database, malformed, or not ours
  kLocked,    // another process holds a lock we waited for in vain
  kUnusable,  // cannot be opened or read here (read-only folder or mount, a journal in the way)
};

struct Check {
  Health health = Health::kHealthy;
  std::string why;  // "" when healthy

  bool healthy() const { return health == Health::kHealthy; }
  static Check Damaged(std::string why) { return {Health::kDamaged, std::move(why)}; }
  // The health a failed call's result code says.
  static Check From(sqlite3* db, int rc, const std::string& what);
};

enum class OpenMode {
  kReadWrite,  // falls back to reading when the file cannot be written
  kReadOnly,
  kImmutable,  // no locks and no journal: for a file on a read-only mount, read once
};

// How thoroughly an existing file is checked: the whole check also finds rows out of order,
// which the quick one misses; it costs little on a small file.
enum class CheckDepth { kQuick, kFull };

// Opens an existing file into `db` and checks it is readable and whole. Nothing is written:
// the connection does not checkpoint on close, so a damaged file keeps its bytes. A file
// that opens read-only for `kReadWrite` can still be healthy (the caller asks SQLite).
// `waitMs` bounds the wait for another process's lock.
Check OpenAndCheck(const std::string& path, DbPtr& db, OpenMode mode,
                   CheckDepth depth = CheckDepth::kQuick, int waitMs = kBusyTimeoutMs);

// Checks that the file holds our `applicationId` (or none) and at most one table, `table`,
// whose columns (names in order, the key marked "*", each followed by a space) are one of
// `columns`. Returns the index of the matching entry, -1 when there is no table yet, or a
// damaged check in `check`.
int MatchSchema(sqlite3* db, int applicationId, const char* table,
                std::initializer_list<const char*> columns, Check& check);

// The journal the stores use. The desktop: write-ahead, so a save appends to the journal and
// readers never wait. The browser: a rollback journal, gone after each commit. There the
// files live in memory and are copied whole into IndexedDB after saves: a write-ahead
// journal would be megabytes to copy each time, its index is a shared mapping that hangs
// a second open of the same file in one process, and nothing else ever opens the file.
#ifdef __EMSCRIPTEN__
inline constexpr bool kWriteAhead = false;
#else
inline constexpr bool kWriteAhead = true;
#endif
// The journal file beside a database while it is written (after a commit too, on the desktop).
inline constexpr const char* kJournalSuffix = kWriteAhead ? "-wal" : "-journal";

// Sets the journal (kWriteAhead) and NORMAL syncing, runs `createSql` and stamps
// `applicationId`. `who` prefixes the log line when the journal falls back. "" when done.
Check ConfigureJournal(sqlite3* db, const char* createSql, int applicationId, const char* who);

// Tries to take the write lock and lets it go at once: tells a file another process is
// writing from one this one may write.
Check ProbeWrite(sqlite3* db);

// Whether the file the connection has open was removed or replaced underneath it.
bool HasMoved(sqlite3* db);

// Asks the connection to leave the file as it is when it closes (no checkpoint).
void KeepFileOnClose(sqlite3* db, bool keep);

}  // namespace tov::sqlite
