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

#include "platform/core/data_sync.h"
#include "platform/core/log.h"
#include "platform/sqlite/set_aside.h"
#include "platform/sqlite/sqlite_db.h"

namespace tov {
namespace {

using sqlite::Check;
using sqlite::DbPtr;
using sqlite::ErrorOf;
using sqlite::Exists;
using sqlite::Health;
using sqlite::OpenMode;
using sqlite::Statement;

namespace fs = std::filesystem;

// Marks the file as ours in the SQLite header ("TovA"), so a foreign database is refused.
constexpr int kApplicationId = 0x546F7641;
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY, time TEXT NOT NULL, "
    "kind TEXT NOT NULL, status TEXT, name TEXT)";
constexpr const char* kExpectedColumns = "id* time kind status name ";

// Checks that the schema is an analytics log of ours (or empty).
Check CheckSchema(sqlite3* db) {
  Check check;
  sqlite::MatchSchema(db, kApplicationId, "events", {kExpectedColumns}, check);
  return check;
}

// Opens an existing file and checks it is a healthy log of ours. Nothing is written, so a
// damaged file keeps its bytes.
Check CheckExisting(const std::string& path, DbPtr& db) {
  Check check = sqlite::OpenAndCheck(path, db, OpenMode::kReadWrite);
  if (!check.healthy()) return check;
  if (sqlite3_db_readonly(db.get(), "main") == 1) return {Health::kUnusable, "cannot be written"};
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
  Statement insert;
  std::string setAside;
  std::set<std::string> failuresLogged;

  void LogOnce(const std::string& line) {
    if (failuresLogged.insert(line).second) Debug::Log(line);
  }

  void Disconnect() {
    insert = Statement();
    db.reset();
  }

  // A healthy result when the connection is ready.
  Check Configure() {
    sqlite3* raw = db.get();
    sqlite3_busy_timeout(raw, sqlite::kBusyTimeoutMs);
    Check check = sqlite::ConfigureJournal(raw, kCreateTable, kApplicationId, "analytics");
    if (!check.healthy()) return check;
    insert =
        Statement(raw, "INSERT INTO events(time, kind, status, name) VALUES(?1, ?2, ?3, ?4)", true);
    if (!insert) return Check::From(raw, sqlite3_errcode(raw), "");
    sqlite::KeepFileOnClose(raw, false);
    return {};
  }

  bool Connect() {
    Disconnect();
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
      std::error_code ec;
      fs::create_directories(parent, ec);
    }
    const bool strayJournal = !Exists(path) && sqlite::HasJournal(path);
    if (Exists(path) || strayJournal) {
      Check problem = Check::Damaged("journal files without their log");
      if (!strayJournal) {
        problem = CheckExisting(path, db);
        if (problem.healthy()) problem = Configure();
        if (problem.healthy()) return true;
        Disconnect();
        if (problem.health != Health::kDamaged) {
          // Locked or read-only is not damage: the log stays as it is for a later run.
          LogOnce("analytics: cannot write " + path + " (" + problem.why +
                  "); events are not stored");
          return false;
        }
      }
      std::string error;
      const std::string aside = sqlite::SetAside(path, error);
      if (aside.empty()) {
        LogOnce("analytics: " + path + " is unusable (" + problem.why +
                ") and could not be moved aside (" + error + "); events are not stored");
        return false;
      }
      Debug::Log("analytics: " + path + " is unusable (" + problem.why + "); moved it to " + aside +
                 " and starting a new log");
      setAside = aside;
    }
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db.reset(raw);
    const Check check = rc == SQLITE_OK ? Configure() : Check::From(raw, rc, "");
    if (!check.healthy()) {
      Disconnect();
      LogOnce("analytics: cannot create " + path + " (" + check.why + "); events are not stored");
      return false;
    }
    return true;
  }

  void Store(std::string_view kind, std::string_view status, std::string_view name) {
    std::lock_guard lock(mutex);
    if (db && sqlite::HasMoved(db.get())) {
      Debug::Log("analytics: " + path + " was removed or replaced underneath; starting a new log");
      // Whatever owns the old file now keeps it as it is.
      sqlite::KeepFileOnClose(db.get(), true);
      Disconnect();
    }
    if (!db && !Connect()) return;
    const std::string time = IsoUtc(clock ? clock() : SystemNow());
    const auto bind = [this](int index, std::string_view text) {
      if (text.empty())
        insert.BindNull(index);
      else
        insert.BindText(index, text);
    };
    bind(1, time);
    bind(2, kind);
    bind(3, status);
    bind(4, name);
    const int rc = insert.Run();
    if (rc == SQLITE_DONE) {
      failuresLogged.clear();
      DataSync::Changed();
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
  Check check = sqlite::OpenAndCheck(path, db, OpenMode::kReadWrite);
  if (check.health == Health::kUnusable)
    check = sqlite::OpenAndCheck(path, db, OpenMode::kReadOnly);
  if (!check.healthy()) return check.why;
  check = CheckSchema(db.get());
  if (check.healthy()) sqlite::KeepFileOnClose(db.get(), false);
  return check.why;
}

bool HasEventsTable(sqlite3* db) {
  std::string error;
  return sqlite::QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'events'", error) ==
         "1";
}

}  // namespace

std::optional<std::vector<AnalyticsRow>> ReadAnalyticsLog(const std::string& path) {
  DbPtr db;
  if (!OpenForReading(path, db).empty()) return std::nullopt;
  std::vector<AnalyticsRow> rows;
  if (!HasEventsTable(db.get())) return rows;
  Statement s(db.get(), "SELECT id, time, kind, status, name FROM events ORDER BY id");
  if (!s) return std::nullopt;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW)
    rows.push_back(AnalyticsRow{s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4)});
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
    Statement s(db.get(), "SELECT count(*), min(time), max(time) FROM events");
    if (!s || s.Step() != SQLITE_ROW)
      return "analytics report: " + path + ": " + sqlite3_errmsg(db.get()) + "\n";
    const std::int64_t total = s.Int(0);
    out << "events: " << total;
    if (total > 0) out << " (first " << s.Text(1) << ", last " << s.Text(2) << ")";
    out << "\n";
  }
  Statement s(db.get(),
              "SELECT kind, coalesce(status, '-'), coalesce(name, '-'), count(*), "
              "min(time), max(time) FROM events GROUP BY 1, 2, 3 ORDER BY min(id)");
  if (!s) return "analytics report: " + path + ": " + sqlite3_errmsg(db.get()) + "\n";
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    out << s.Text(0) << " | " << s.Text(1) << " | " << s.Text(2) << " | count " << s.Int(3)
        << " | first " << s.Text(4) << " | last " << s.Text(5) << "\n";
  }
  if (rc != SQLITE_DONE) out << "(report cut short: " << ErrorOf(db.get(), rc) << ")\n";
  return out.str();
}

}  // namespace tov
