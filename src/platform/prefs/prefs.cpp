#include "platform/prefs/prefs.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/core/log.h"
#include "platform/core/paths.h"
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

constexpr const char* kDefaultFileName = "prefs.db";
// Marks the file as ours in the SQLite header ("TovP"), so a foreign database is refused.
constexpr int kApplicationId = 0x546F7650;
// No declared type on `value`: SQLite keeps each row's storage class as bound, which is how
// an int and a string under the same table stay apart.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

using Value = std::variant<int, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// A prepared statement that is reset after every run, so it can be reused for the
// connection's lifetime.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  void BindText(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void Bind(int index, const Value& value) {
    if (const int* i = std::get_if<int>(&value))
      sqlite3_bind_int(stmt_, index, *i);
    else
      BindText(index, std::get<std::string>(value));
  }
  // Steps once; returns SQLITE_ROW or the final code (the statement stays on its row).
  int Step() { return sqlite3_step(stmt_); }
  // Steps to completion, then resets and clears the bindings.
  int Run() {
    int rc = sqlite3_step(stmt_);
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return rc;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Members are destroyed in reverse order: statements are finalised before the handle closes.
struct Connection {
  DbPtr db;
  Statement begin, commit, rollback, upsert, erase, eraseAll;
};

// Opens an existing file and checks it is a healthy store of ours, reading its keys into
// `values`. Returns "" when healthy, otherwise what is wrong. Nothing is written: the check
// connection does not checkpoint on close, so a damaged file keeps its bytes.
std::string CheckExisting(const std::string& path, DbPtr& db, ValueMap& values) {
  if (std::string problem = OpenAndCheck(path, db); !problem.empty()) return problem;
  sqlite3* raw = db.get();

  std::string error;
  const std::string id = QueryText(raw, "PRAGMA application_id", error);
  if (!error.empty()) return error;
  if (id != "0" && id != std::to_string(kApplicationId))
    return "not a preferences file (application id " + id + ")";

  bool hasTable = false;
  {
    Statement s(raw, "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite%'");
    if (!s) return sqlite3_errmsg(raw);
    int step;
    while ((step = s.Step()) == SQLITE_ROW) {
      const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
      if (type != "table" || name != "prefs")
        return "unexpected schema (" + type + " " + name + ")";
      hasTable = true;
    }
    if (step != SQLITE_DONE) return ErrorOf(raw, step);
  }
  if (!hasTable) return "";  // an empty database: the table is created on configure

  {
    Statement s(raw, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
    if (!s) return sqlite3_errmsg(raw);
    std::string columns;
    int step;
    while ((step = s.Step()) == SQLITE_ROW) {
      columns += reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
      columns += sqlite3_column_int(s.get(), 1) ? "* " : " ";
    }
    if (step != SQLITE_DONE) return ErrorOf(raw, step);
    if (columns != "key* value ") return "unexpected columns (" + columns + ")";
  }

  Statement s(raw, "SELECT key, value FROM prefs");
  if (!s) return sqlite3_errmsg(raw);
  int step;
  while ((step = s.Step()) == SQLITE_ROW) {
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)));
    const int type = sqlite3_column_type(s.get(), 1);
    if (type == SQLITE_INTEGER) {
      const sqlite3_int64 v = sqlite3_column_int64(s.get(), 1);
      if (v < INT_MIN || v > INT_MAX) {
        Debug::Log("prefs: ignoring key \"" + key + "\": integer out of range");
        continue;
      }
      values.insert_or_assign(std::move(key), Value(static_cast<int>(v)));
    } else if (type == SQLITE_TEXT) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
      values.insert_or_assign(
          std::move(key), Value(std::string(t ? t : "", static_cast<std::size_t>(
                                                            sqlite3_column_bytes(s.get(), 1)))));
    } else {
      Debug::Log("prefs: ignoring key \"" + key + "\": neither an integer nor a string");
    }
  }
  if (step != SQLITE_DONE) return ErrorOf(raw, step);
  return "";
}

// Sets the journal, creates the table and prepares the statements. Returns "" or the error.
std::string Configure(Connection& c) {
  sqlite3* db = c.db.get();
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  std::string error;
  const std::string mode = QueryText(db, "PRAGMA journal_mode=WAL", error);
  if (!error.empty()) return error;
  if (mode != "wal") Debug::Log("prefs: write-ahead journal unavailable, using " + mode);
  if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db);
  const std::string id = QueryText(db, "PRAGMA application_id", error);
  if (!error.empty()) return error;
  if (id != std::to_string(kApplicationId)) {
    const std::string set = "PRAGMA application_id=" + std::to_string(kApplicationId);
    if (sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(db);
  }
  c.begin = Statement(db, "BEGIN IMMEDIATE");
  c.commit = Statement(db, "COMMIT");
  c.rollback = Statement(db, "ROLLBACK");
  c.upsert = Statement(db,
                       "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  c.erase = Statement(db, "DELETE FROM prefs WHERE key = ?1");
  c.eraseAll = Statement(db, "DELETE FROM prefs");
  if (!c.begin || !c.commit || !c.rollback || !c.upsert || !c.erase || !c.eraseAll)
    return sqlite3_errmsg(db);
  // A healthy store folds its journal back into the file when it closes.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return "";
}

bool HasMoved(sqlite3* db) {
  int moved = 0;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved != 0;
}

class Store {
 public:
  std::mutex mutex;

  bool Open(const std::string& path) {
    Close();
    path_ = path;
    open_ = true;
    setAside_.clear();
    return Connect(&values_);
  }

  void Close() {
    if (!open_) return;
    if (!Save())
      Debug::Log("prefs: closing " + path_ + " with " + std::to_string(dirty_.size()) +
                 " unsaved changes lost");
    conn_.reset();
    open_ = false;
    values_.clear();
    dirty_.clear();
    clearAll_ = false;
    path_.clear();
  }

  void EnsureOpen() {
    if (!open_) Open(Paths::InDataDir(kDefaultFileName));
  }

  const std::string& Path() const { return path_; }

  const Value* Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }

  void Set(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
      if (it->second == value) return;
      it->second = std::move(value);
    } else {
      values_.emplace(std::string(key), std::move(value));
    }
    dirty_.emplace(key);
  }

  // Marked even when absent from memory: the file may hold a row we ignored on load.
  void Delete(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
    dirty_.emplace(key);
  }

  void DeleteAll() {
    values_.clear();
    dirty_.clear();
    clearAll_ = true;
  }

  bool Save() {
    if (dirty_.empty() && !clearAll_) return true;
    if (conn_ && HasMoved(conn_->db.get())) {
      Debug::Log("prefs: " + path_ + " was removed or replaced underneath; writing a new one");
      // Whatever now owns the old file keeps it as it is.
      sqlite3_db_config(conn_->db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      conn_.reset();
    }
    if (!conn_) {
      if (!Connect(nullptr)) {
        LogOnce("prefs: save failed: no usable file at " + path_ + "; " +
                std::to_string(dirty_.size()) + " changes kept for the next save");
        return false;
      }
      // A new file knows nothing: write the whole in-memory copy.
      clearAll_ = true;
      for (const auto& entry : values_) dirty_.insert(entry.first);
    }
    Connection& c = *conn_;
    sqlite3* db = c.db.get();
    const auto fail = [&](const char* step, int rc) {
      const std::string why = ErrorOf(db, rc);
      if (!sqlite3_get_autocommit(db)) c.rollback.Run();
      LogOnce("prefs: save failed while " + std::string(step) + " (" + why + "); " +
              std::to_string(dirty_.size()) + " changes kept for the next save");
      return false;
    };
    int rc = c.begin.Run();
    if (rc != SQLITE_DONE) return fail("starting", rc);
    if (clearAll_ && (rc = c.eraseAll.Run()) != SQLITE_DONE) return fail("clearing", rc);
    for (const std::string& key : dirty_) {
      if (const Value* v = Find(key)) {
        c.upsert.BindText(1, key);
        c.upsert.Bind(2, *v);
        rc = c.upsert.Run();
      } else {
        c.erase.BindText(1, key);
        rc = c.erase.Run();
      }
      if (rc != SQLITE_DONE) return fail("writing", rc);
    }
    rc = c.commit.Run();
    if (rc != SQLITE_DONE) return fail("committing", rc);
    dirty_.clear();
    clearAll_ = false;
    failuresLogged_.clear();
    ++commits_;
    return true;
  }

  std::size_t DirtyCount() const { return dirty_.size() + (clearAll_ ? 1 : 0); }
  std::uint64_t CommitCount() const { return commits_; }
  const std::string& SetAsidePath() const { return setAside_; }

 private:
  // Connects to the file at path_, setting a damaged one aside first. Loads the keys into
  // `load` when given. False leaves the store in memory only.
  bool Connect(ValueMap* load) {
    if (load) load->clear();
    const fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) {
      std::error_code ec;
      fs::create_directories(parent, ec);
    }

    if (!Exists(path_)) {
      if (Exists(path_ + "-wal") || Exists(path_ + "-shm")) {
        // Journal files without their database cannot be trusted; keep them for inspection.
        std::string error;
        const std::string aside = SetAside(path_, error);
        if (aside.empty()) {
          LogOnce("prefs: leftover journal of a missing " + path_ + " could not be moved (" +
                  error + "); keeping preferences in memory only");
          return false;
        }
        Debug::Log("prefs: leftover journal of a missing " + path_ + " moved to " + aside +
                   "-wal/-shm");
        setAside_ = aside;
      }
    } else {
      auto c = std::make_unique<Connection>();
      ValueMap found;
      const std::string problem = CheckExisting(path_, c->db, found);
      if (problem.empty()) {
        if (load) *load = std::move(found);
        const std::string error = Configure(*c);
        if (!error.empty()) {
          LogOnce("prefs: cannot write " + path_ + " (" + error +
                  "); keeping preferences in memory only");
          return false;
        }
        conn_ = std::move(c);
        return true;
      }
      c.reset();
      std::string error;
      const std::string aside = SetAside(path_, error);
      if (aside.empty()) {
        LogOnce("prefs: " + path_ + " is unusable (" + problem +
                ") and could not be moved aside (" + error +
                "); keeping preferences in memory only");
        return false;
      }
      Debug::Log("prefs: " + path_ + " is unusable (" + problem + "); moved it to " + aside +
                 " and starting from defaults");
      setAside_ = aside;
    }

    auto c = std::make_unique<Connection>();
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    c->db.reset(raw);
    const std::string error = rc == SQLITE_OK ? Configure(*c) : ErrorOf(raw, rc);
    if (!error.empty()) {
      LogOnce("prefs: cannot create " + path_ + " (" + error +
              "); keeping preferences in memory only");
      return false;
    }
    conn_ = std::move(c);
    return true;
  }

  // A store that keeps failing (the game saves often) logs each distinct failure once
  // until a save succeeds again.
  void LogOnce(const std::string& line) {
    if (failuresLogged_.insert(line).second) Debug::Log(line);
  }

  std::string path_;
  bool open_ = false;
  std::unique_ptr<Connection> conn_;  // null: memory only
  ValueMap values_;
  std::set<std::string, std::less<>> dirty_;  // set or deleted since the last save
  bool clearAll_ = false;                     // the next save empties the table first
  std::uint64_t commits_ = 0;
  std::string setAside_;
  std::set<std::string> failuresLogged_;
};

Store& TheStore() {
  static Store store;
  return store;
}

}  // namespace

bool Prefs::Open(const std::string& path) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.Open(path);
}

void Prefs::Close() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.Close();
}

std::string Prefs::Path() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  return s.Path();
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  const Value* v = s.Find(key);
  const int* i = v ? std::get_if<int>(v) : nullptr;
  return i ? *i : defaultValue;
}

void Prefs::SetInt(std::string_view key, int value) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  s.Set(key, Value(value));
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  const Value* v = s.Find(key);
  const std::string* str = v ? std::get_if<std::string>(v) : nullptr;
  return str ? *str : std::string(defaultValue);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  s.Set(key, Value(std::string(value)));
}

bool Prefs::HasKey(std::string_view key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  return s.Find(key) != nullptr;
}

void Prefs::DeleteKey(std::string_view key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  s.Delete(key);
}

void Prefs::DeleteAll() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  s.DeleteAll();
}

bool Prefs::Save() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  return s.Save();
}

std::size_t Prefs::DirtyCount() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.DirtyCount();
}

std::uint64_t Prefs::CommitCount() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.CommitCount();
}

std::string Prefs::SetAsidePath() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.SetAsidePath();
}

}  // namespace tov
