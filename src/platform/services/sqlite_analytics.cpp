#include "platform/services/sqlite_analytics.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/core/log.h"
#include "platform/prefs/database_file.h"
#include "platform/prefs/sqlite_file.h"

namespace tov {
namespace {

using database_file::Exists;
using database_file::SetAside;
using sqlite_file::DbPtr;
using sqlite_file::ErrorOf;
using sqlite_file::kBusyTimeoutMs;
using sqlite_file::OpenAndCheck;
using sqlite_file::QueryText;

namespace fs = std::filesystem;

// Marks the file as ours in the SQLite header ("TovA"), so a foreign database is refused.
constexpr int kApplicationId = 0x546F7641;
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY, time TEXT NOT NULL, "
    "kind TEXT NOT NULL, status TEXT, name TEXT)";
constexpr const char* kExpectedColumns = "id* time kind status name ";
struct StmtCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtCloser>;

StmtPtr Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return nullptr;
  }
  return StmtPtr(s);
}

std::string ColumnText(sqlite3_stmt* s, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
              : std::string();
}

// Checks that the schema is an analytics log of ours (or empty). "" when it is.
std::string CheckSchema(sqlite3* db) {
  std::string error;
  const std::string id = QueryText(db, "PRAGMA application_id", error);
  if (!error.empty()) return error;
  if (id != "0" && id != std::to_string(kApplicationId))
    return "not an analytics log (application id " + id + ")";

  bool hasTable = false;
  {
    StmtPtr s = Prepare(db, "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite%'");
    if (!s) return sqlite3_errmsg(db);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      const std::string type = ColumnText(s.get(), 0), name = ColumnText(s.get(), 1);
      if (type != "table" || name != "events")
        return "unexpected schema (" + type + " " + name + ")";
      hasTable = true;
    }
    if (rc != SQLITE_DONE) return ErrorOf(db, rc);
  }
  if (!hasTable) return "";

  StmtPtr s = Prepare(db, "SELECT name, pk FROM pragma_table_info('events') ORDER BY cid");
  if (!s) return sqlite3_errmsg(db);
  std::string columns;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    columns += ColumnText(s.get(), 0);
    columns += sqlite3_column_int(s.get(), 1) ? "* " : " ";
  }
  if (rc != SQLITE_DONE) return ErrorOf(db, rc);
  if (columns != kExpectedColumns) return "unexpected columns (" + columns + ")";
  return "";
}

// Opens an existing file and checks it is a healthy log of ours. "" when it is. Nothing is
// written, so a damaged file keeps its bytes.
std::string CheckExisting(const std::string& path, DbPtr& db) {
  if (std::string problem = OpenAndCheck(path, db); !problem.empty()) return problem;
  return CheckSchema(db.get());
}

std::int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string IsoUtc(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

struct SqliteAnalytics::Impl {
  std::string path;
  EventLog* events = nullptr;
  Clock clock;
  std::mutex mutex;
  DbPtr db;  // null: not storing
  StmtPtr insert;
  std::string setAside;
  std::set<std::string> failuresLogged;

  void LogOnce(const std::string& line) {
    if (failuresLogged.insert(line).second) Debug::Log(line);
  }

  void Disconnect() {
    insert.reset();
    db.reset();
  }

  // "" when the connection is ready.
  std::string Configure() {
    sqlite3* raw = db.get();
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    std::string error;
    const std::string mode = QueryText(raw, "PRAGMA journal_mode=WAL", error);
    if (!error.empty()) return error;
    if (mode != "wal") Debug::Log("analytics: write-ahead journal unavailable, using " + mode);
    if (sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(raw, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(raw);
    const std::string setId = "PRAGMA application_id=" + std::to_string(kApplicationId);
    if (sqlite3_exec(raw, setId.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(raw);
    insert = Prepare(raw, "INSERT INTO events(time, kind, status, name) VALUES(?1, ?2, ?3, ?4)");
    if (!insert) return sqlite3_errmsg(raw);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return "";
  }

  bool Connect() {
    Disconnect();
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
      std::error_code ec;
      fs::create_directories(parent, ec);
    }
    const bool strayJournal = !Exists(path) && (Exists(path + "-wal") || Exists(path + "-shm"));
    if (Exists(path) || strayJournal) {
      std::string problem = "journal files without their log";
      if (!strayJournal) {
        problem = CheckExisting(path, db);
        if (problem.empty()) {
          const std::string error = Configure();
          if (error.empty()) return true;
          Disconnect();
          LogOnce("analytics: cannot write " + path + " (" + error + "); events are not stored");
          return false;
        }
        db.reset();
      }
      std::string error;
      const std::string aside = SetAside(path, error);
      if (aside.empty()) {
        LogOnce("analytics: " + path + " is unusable (" + problem +
                ") and could not be moved aside (" + error + "); events are not stored");
        return false;
      }
      Debug::Log("analytics: " + path + " is unusable (" + problem + "); moved it to " + aside +
                 " and starting a new log");
      setAside = aside;
    }
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db.reset(raw);
    const std::string error = rc == SQLITE_OK ? Configure() : ErrorOf(raw, rc);
    if (!error.empty()) {
      Disconnect();
      LogOnce("analytics: cannot create " + path + " (" + error + "); events are not stored");
      return false;
    }
    return true;
  }

  bool Moved() const {
    int moved = 0;
    if (sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
      return false;
    return moved != 0;
  }

  void Store(std::string_view kind, std::string_view status, std::string_view name) {
    std::lock_guard lock(mutex);
    if (db && Moved()) {
      Debug::Log("analytics: " + path + " was removed or replaced underneath; starting a new log");
      // Whatever owns the old file now keeps it as it is.
      sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      Disconnect();
    }
    if (!db && !Connect()) return;
    const std::string time = IsoUtc(clock ? clock() : SystemNow());
    sqlite3_stmt* s = insert.get();
    const auto bind = [s](int index, std::string_view text) {
      if (text.empty())
        sqlite3_bind_null(s, index);
      else
        sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    };
    bind(1, time);
    bind(2, kind);
    bind(3, status);
    bind(4, name);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc == SQLITE_DONE) {
      failuresLogged.clear();
      return;
    }
    LogOnce("analytics: cannot store a " + std::string(kind) + " event in " + path + " (" +
            ErrorOf(db.get(), rc) + ")");
    // A log found damaged while open is checked (and set aside) on the next event.
    if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) Disconnect();
  }
};

SqliteAnalytics::SqliteAnalytics(std::string path, EventLog* events, Clock clock)
    : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(path);
  impl_->events = events;
  impl_->clock = std::move(clock);
  std::lock_guard lock(impl_->mutex);
  impl_->Connect();
}

SqliteAnalytics::~SqliteAnalytics() = default;

void SqliteAnalytics::Initialize() {
  if (impl_->events) impl_->events->Append(AnalyticsInitializeEntry());
  impl_->Store("initialize", "", "");
}

void SqliteAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view name) {
  if (impl_->events) impl_->events->Append(ProgressionEntry(status, name));
  impl_->Store("progression", NameOf(status), name);
}

void SqliteAnalytics::DesignEvent(std::string_view name) {
  if (impl_->events) impl_->events->Append(DesignEntry(name));
  impl_->Store("design", "", name);
}

const std::string& SqliteAnalytics::Path() const { return impl_->path; }

bool SqliteAnalytics::IsStoring() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->db != nullptr;
}

const std::string& SqliteAnalytics::SetAsidePath() const { return impl_->setAside; }

namespace {

// A connection for tools that only reads; "" when the log is readable and ours.
//
// It is opened read-write when it can be: a read-only connection to a WAL database creates
// the -wal and -shm files and, being unable to remove them, leaves them behind when it is
// the last to close. A read-write one folds the journal back and removes it like the game
// does, but only once the log has passed its checks: until then it must not write (a
// damaged log keeps its bytes), so checkpoint-on-close starts off.
std::string OpenForReading(const std::string& path, DbPtr& db) {
  if (!Exists(path)) return "no analytics log";
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(raw);
    raw = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  }
  db.reset(raw);
  if (raw) sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (rc != SQLITE_OK) return "cannot open: " + ErrorOf(raw, rc);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  std::string error;
  const std::string check = QueryText(raw, "PRAGMA quick_check", error);
  if (!error.empty()) return error;
  if (check != "ok") return "failed its check: " + check;
  const std::string schema = CheckSchema(raw);
  if (schema.empty()) sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return schema;
}

bool HasEventsTable(sqlite3* db) {
  std::string error;
  return QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'events'", error) == "1";
}

}  // namespace

std::optional<std::vector<AnalyticsRow>> ReadAnalyticsLog(const std::string& path) {
  DbPtr db;
  if (!OpenForReading(path, db).empty()) return std::nullopt;
  std::vector<AnalyticsRow> rows;
  if (!HasEventsTable(db.get())) return rows;
  StmtPtr s = Prepare(db.get(), "SELECT id, time, kind, status, name FROM events ORDER BY id");
  if (!s) return std::nullopt;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    rows.push_back(AnalyticsRow{sqlite3_column_int64(s.get(), 0), ColumnText(s.get(), 1),
                                ColumnText(s.get(), 2), ColumnText(s.get(), 3),
                                ColumnText(s.get(), 4)});
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  return rows;
}

std::string AnalyticsReport(const std::string& path) {
  DbPtr db;
  const std::string problem = OpenForReading(path, db);
  if (!problem.empty()) return "analytics report: " + path + ": " + problem + "\n";
  std::ostringstream out;
  out << "analytics log: " << path << "\n";
  if (!HasEventsTable(db.get())) {
    out << "events: 0\n";
    return out.str();
  }
  {
    StmtPtr s = Prepare(db.get(), "SELECT count(*), min(time), max(time) FROM events");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW)
      return "analytics report: " + path + ": " + sqlite3_errmsg(db.get()) + "\n";
    const std::int64_t total = sqlite3_column_int64(s.get(), 0);
    out << "events: " << total;
    if (total > 0)
      out << " (first " << ColumnText(s.get(), 1) << ", last " << ColumnText(s.get(), 2) << ")";
    out << "\n";
  }
  StmtPtr s = Prepare(db.get(),
                      "SELECT kind, coalesce(status, '-'), coalesce(name, '-'), count(*), "
                      "min(time), max(time) FROM events GROUP BY 1, 2, 3 ORDER BY min(id)");
  if (!s) return "analytics report: " + path + ": " + sqlite3_errmsg(db.get()) + "\n";
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    out << ColumnText(s.get(), 0) << " | " << ColumnText(s.get(), 1) << " | "
        << ColumnText(s.get(), 2) << " | count " << sqlite3_column_int64(s.get(), 3) << " | first "
        << ColumnText(s.get(), 4) << " | last " << ColumnText(s.get(), 5) << "\n";
  }
  if (rc != SQLITE_DONE) out << "(report cut short: " << ErrorOf(db.get(), rc) << ")\n";
  return out.str();
}

}  // namespace tov
