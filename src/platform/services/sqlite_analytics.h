#pragma once
// The desktop analytics service: appends every call to a local SQLite log (WAL journal),
// by default "analytics.db" in the data folder, and records it to the event log too.
//
// Table events(id INTEGER PRIMARY KEY, time TEXT, kind TEXT, status TEXT, name TEXT):
//   time   UTC, ISO-8601 to the second ("2025-03-01T17:04:05Z")
//   kind   "initialize", "progression" or "design"
//   status "Start"/"Complete"/"Fail" for progression, NULL otherwise
//   name   the event name, NULL for initialize
// Rows are never changed or deleted; ids give the order.
//
// A damaged, foreign or unwritable log is never written to: it is renamed aside
// ("analytics.db.damaged-YYYYMMDD-HHMMSS", then "-2", ... when taken; -wal/-shm follow),
// the move is logged and a fresh log starts. When no file can be used at all, events still
// reach the event log and each distinct failure is logged once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/analytics.h"
#include "platform/services/event_log.h"

namespace tov {

class SqliteAnalytics final : public Analytics {
 public:
  using Clock = std::function<std::int64_t()>;  // unix seconds, UTC

  // Opens (creating when absent) the log at `path`. `events` may be null; an empty clock
  // reads the system clock.
  SqliteAnalytics(std::string path, EventLog* events, Clock clock = {});
  ~SqliteAnalytics() override;
  SqliteAnalytics(const SqliteAnalytics&) = delete;
  SqliteAnalytics& operator=(const SqliteAnalytics&) = delete;

  void Initialize() override;
  void ProgressionEvent(ProgressionStatus status, std::string_view name) override;
  void DesignEvent(std::string_view name) override;

  const std::string& Path() const;
  bool IsStoring() const;                   // a file is open for appending
  const std::string& SetAsidePath() const;  // where a damaged log was moved, or ""

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct AnalyticsRow {
  std::int64_t id = 0;
  std::string time;
  std::string kind;
  std::string status;  // "" when NULL
  std::string name;    // "" when NULL
};

// Every row of the log at `path`, in order; nullopt when it cannot be read as a log.
std::optional<std::vector<AnalyticsRow>> ReadAnalyticsLog(const std::string& path);

// A plain-text summary for `tovrane --analytics-report`: the total, the first and last
// time, then one line per kind/status/name with its count and first and last time. Never
// fails: a missing or unreadable log gives a one-line explanation.
std::string AnalyticsReport(const std::string& path);

// The ISO-8601 UTC text used in the log's time column.
std::string IsoUtc(std::int64_t unixSeconds);

}  // namespace tov
