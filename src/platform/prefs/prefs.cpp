#include "platform/prefs/prefs.h"

#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/data_sync.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/sqlite/background_checkpoint.h"
#include "platform/sqlite/set_aside.h"
#include "platform/sqlite/sqlite_db.h"

namespace tov {
namespace {

using sqlite::Check;
using sqlite::DbPtr;
using sqlite::Exists;
using sqlite::Health;
using sqlite::OpenMode;
using sqlite::SetAside;
using sqlite::Statement;

namespace fs = std::filesystem;

constexpr const char* kDefaultFileName = "prefs.db";
// Marks the file as ours in the SQLite header ("TovP"), so a foreign database is refused.
constexpr int kApplicationId = 0x546F7650;
// No declared type on `value`: SQLite keeps each row's storage class as bound, which is how
// an int and a string under the same table stay apart. `sum` guards the row's bytes, which
// SQLite's own checks do not look at.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL, sum INTEGER) "
    "WITHOUT ROWID";
constexpr const char* kColumns = "key* value sum ";
constexpr const char* kColumnsBeforeSums = "key* value ";

using Value = std::variant<int, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// FNV-1a over the key and the value with its kind: any one changed byte changes it.
std::int64_t RowSum(std::string_view key, const Value& value) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto byte = [&h](unsigned char b) {
    h ^= b;
    h *= 0x100000001b3ull;
  };
  const auto number = [&byte](std::uint64_t n) {
    for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(n >> (8 * i)));
  };
  const auto text = [&](std::string_view t) {
    number(t.size());
    for (const char c : t) byte(static_cast<unsigned char>(c));
  };
  text(key);
  if (const int* i = std::get_if<int>(&value)) {
    byte('i');
    number(static_cast<std::uint32_t>(*i));
  } else {
    byte('s');
    text(std::get<std::string>(value));
  }
  // Modular since C++20, so the same bits as a bit_cast (which libc++ 14 lacks).
  return static_cast<std::int64_t>(h);
}

void Bind(Statement& s, int index, const Value& value) {
  if (const int* i = std::get_if<int>(&value))
    s.BindInt(index, *i);
  else
    s.BindText(index, std::get<std::string>(value));
}

// Members are destroyed in reverse order: statements are finalised before the handle closes.
struct Connection {
  DbPtr db;
  Statement begin, commit, rollback, upsert, erase, eraseAll;
  // The game saves every frame of a count-up: the journal is folded back off that thread.
  std::unique_ptr<sqlite::BackgroundCheckpoint> checkpoint;
};

// What an existing file holds.
struct Contents {
  ValueMap values;
  bool beforeSums = false;  // written before rows had checksums
};

class Store {
 public:
  std::mutex mutex;

  bool Open(const std::string& path) {
    Close();
    path_ = path;
    open_ = true;
    setAside_.clear();
    failuresLogged_.clear();
    bool created = false;
    return Connect(sqlite::kLockWaitMs, created);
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

  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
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
    if (conn_ && sqlite::HasMoved(conn_->db.get())) {
      Debug::Log("prefs: " + path_ + " was removed or replaced underneath; writing a new one");
      // Whatever now owns the old file keeps it as it is.
      sqlite::KeepFileOnClose(conn_->db.get(), true);
      conn_.reset();
    }
    if (!conn_) {
      bool created = false;
      if (!Connect(sqlite::kBusyTimeoutMs, created)) {
        LogOnce("prefs: save failed: no usable file at " + path_ + "; " +
                std::to_string(dirty_.size()) + " changes kept for the next save");
        return false;
      }
      // A file this run created knows nothing: it gets the whole in-memory copy. A file
      // found there keeps its rows; only what changed is written into it.
      if (created)
        for (const auto& entry : values_) dirty_.insert(entry.first);
    }
    Connection& c = *conn_;
    sqlite3* db = c.db.get();
    const auto fail = [&](const char* step, int rc) {
      const std::string why = sqlite::ErrorOf(db, rc);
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
        Bind(c.upsert, 2, *v);
        c.upsert.BindInt(3, RowSum(key, *v));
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
    DataSync::Changed();
    return true;
  }

  std::size_t DirtyCount() const { return dirty_.size() + (clearAll_ ? 1 : 0); }
  std::uint64_t CommitCount() const { return commits_; }
  const std::string& SetAsidePath() const { return setAside_; }

 private:
  // Connects to the file at path_ for writing. A damaged file is set aside and a new one
  // created (`created`); a healthy one that cannot be written now (locked by another
  // process, read-only) is read as far as it can be and left as it is. What is read joins
  // the in-memory copy under the keys changed in memory. False leaves the store in memory.
  bool Connect(int waitMs, bool& created) {
    created = false;
    const fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) {
      std::error_code ec;
      fs::create_directories(parent, ec);
    }

    if (!Exists(path_)) {
      if (sqlite::HasJournal(path_)) {
        // Journal files without their database cannot be trusted; keep them for inspection.
        std::string error;
        const std::string aside = SetAside(path_, error);
        if (aside.empty()) {
          LogOnce("prefs: leftover journal of a missing " + path_ + " could not be moved (" +
                  error + "); keeping preferences in memory only");
          return false;
        }
        Debug::Log("prefs: leftover journal of a missing " + path_ + " moved to " + aside +
                   "-wal/-shm/-journal");
        setAside_ = aside;
      }
      return Create(created);
    }

    auto c = std::make_unique<Connection>();
    Contents found;
    Check check = ReadExisting(c->db, OpenMode::kReadWrite, waitMs, found);
    if (check.healthy()) {
      check = sqlite3_db_readonly(c->db.get(), "main") == 1
                  ? Check{Health::kUnusable, "opens read-only"}
                  : Configure(*c, found, waitMs);
      Merge(found.values);
      if (check.healthy()) {
        conn_ = std::move(c);
        return true;
      }
      RunReadOnly(check);
      return false;
    }
    c.reset();
    if (check.health == Health::kUnusable) {
      // A read-only folder or mount, or something in the journal's place: read the file
      // without the journal if that is the only way.
      DbPtr db;
      Contents readable;
      Check second = ReadExisting(db, OpenMode::kReadOnly, waitMs, readable);
      if (second.health == Health::kUnusable)
        second = ReadExisting(db, OpenMode::kImmutable, waitMs, readable);
      if (second.healthy()) {
        Merge(readable.values);
        RunReadOnly(check);
        return false;
      }
      if (second.health == Health::kDamaged) check = second;
    }
    if (check.health != Health::kDamaged) {
      LogOnce("prefs: " + path_ +
              (check.health == Health::kLocked ? " is locked by another process ("
                                               : " cannot be read (") +
              check.why + "); it was not read and is left as it is; changes are kept in memory");
      return false;
    }

    std::string error;
    const std::string aside = SetAside(path_, error);
    if (aside.empty()) {
      LogOnce("prefs: " + path_ + " is unusable (" + check.why +
              ") and could not be moved aside (" + error + "); keeping preferences in memory only");
      return false;
    }
    Debug::Log("prefs: " + path_ + " is unusable (" + check.why + "); moved it to " + aside +
               " and starting from defaults");
    setAside_ = aside;
    return Create(created);
  }

  bool Create(bool& created) {
    auto c = std::make_unique<Connection>();
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    c->db.reset(raw);
    const Check check =
        rc == SQLITE_OK ? Configure(*c, {}, sqlite::kBusyTimeoutMs) : Check::From(raw, rc, "");
    if (!check.healthy()) {
      LogOnce("prefs: cannot create " + path_ + " (" + check.why +
              "); keeping preferences in memory only");
      return false;
    }
    conn_ = std::move(c);
    created = true;
    return true;
  }

  // Opens an existing file and checks it is a healthy store of ours, reading its keys.
  // Nothing is written, so a damaged file keeps its bytes. A row whose checksum does not
  // match is left out: its key reads as absent and its row stays until the key is written.
  Check ReadExisting(DbPtr& db, OpenMode mode, int waitMs, Contents& out) {
    out = Contents{};
    Check check = sqlite::OpenAndCheck(path_, db, mode, sqlite::CheckDepth::kFull, waitMs);
    if (!check.healthy()) return check;
    const int format = sqlite::MatchSchema(db.get(), kApplicationId, "prefs",
                                           {kColumns, kColumnsBeforeSums}, check);
    if (format < 0) return check;  // healthy and empty, or not ours
    out.beforeSums = format == 1;

    Statement s(db.get(), out.beforeSums ? "SELECT key, value FROM prefs"
                                         : "SELECT key, value, sum FROM prefs");
    if (!s) return Check::From(db.get(), sqlite3_errcode(db.get()), "");
    int step;
    while ((step = s.Step()) == SQLITE_ROW) {
      std::string key = s.Text(0);
      Value value;
      const int type = s.Type(1);
      if (type == SQLITE_INTEGER) {
        const std::int64_t v = s.Int(1);
        if (v < INT_MIN || v > INT_MAX) {
          LogOnce("prefs: ignoring key \"" + key + "\": integer out of range");
          continue;
        }
        value = static_cast<int>(v);
      } else if (type == SQLITE_TEXT) {
        value = s.Text(1);
      } else {
        LogOnce("prefs: ignoring key \"" + key + "\": neither an integer nor a string");
        continue;
      }
      // Rows from before checksums are trusted once: they get theirs when the file is next
      // written.
      if (!out.beforeSums && (s.Type(2) != SQLITE_INTEGER || s.Int(2) != RowSum(key, value))) {
        LogOnce("prefs: ignoring key \"" + key + "\": its stored value is damaged");
        continue;
      }
      out.values.insert_or_assign(std::move(key), std::move(value));
    }
    if (step != SQLITE_DONE) return Check::From(db.get(), step, "");
    return {};
  }

  // Sets the journal, creates the table (giving the rows of an older file their checksums),
  // prepares the statements and makes sure the file can be written now.
  Check Configure(Connection& c, const Contents& found, int waitMs) {
    sqlite3* db = c.db.get();
    sqlite3_busy_timeout(db, waitMs);
    Check check = sqlite::ConfigureJournal(db, kCreateTable, kApplicationId, "prefs");
    if (!check.healthy()) return check;
    if (found.beforeSums && !(check = AddSums(db, found.values)).healthy()) return check;
    c.begin = Statement(db, "BEGIN IMMEDIATE", true);
    c.commit = Statement(db, "COMMIT", true);
    c.rollback = Statement(db, "ROLLBACK", true);
    c.upsert = Statement(db,
                         "INSERT INTO prefs(key, value, sum) VALUES(?1, ?2, ?3) ON CONFLICT(key) "
                         "DO UPDATE SET value = excluded.value, sum = excluded.sum",
                         true);
    c.erase = Statement(db, "DELETE FROM prefs WHERE key = ?1", true);
    c.eraseAll = Statement(db, "DELETE FROM prefs", true);
    if (!c.begin || !c.commit || !c.rollback || !c.upsert || !c.erase || !c.eraseAll)
      return Check::From(db, sqlite3_errcode(db), "");
    if (!(check = sqlite::ProbeWrite(db)).healthy()) return check;
    sqlite3_busy_timeout(db, sqlite::kBusyTimeoutMs);
    // A healthy store folds its journal back into the file when it closes.
    sqlite::KeepFileOnClose(db, false);
    if (sqlite::kWriteAhead)
      c.checkpoint = std::make_unique<sqlite::BackgroundCheckpoint>(db, path_);
    return {};
  }

  static Check AddSums(sqlite3* db, const ValueMap& values) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; ALTER TABLE prefs ADD COLUMN sum INTEGER", nullptr,
                          nullptr, nullptr);
    Statement update(db, "UPDATE prefs SET sum = ?2 WHERE key = ?1");
    for (auto it = values.begin(); rc == SQLITE_OK && update && it != values.end(); ++it) {
      update.BindText(1, it->first);
      update.BindInt(2, RowSum(it->first, it->second));
      if (const int step = update.Run(); step != SQLITE_DONE) rc = step;
    }
    if (rc == SQLITE_OK && !update) rc = sqlite3_errcode(db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    const Check check = Check::From(db, rc, "adding checksums: ");
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return check;
  }

  // Rows read from the file join the in-memory copy, except under keys changed in memory.
  void Merge(ValueMap& found) {
    if (clearAll_) return;
    for (auto& entry : found)
      if (!dirty_.contains(entry.first))
        values_.insert_or_assign(entry.first, std::move(entry.second));
  }

  void RunReadOnly(const Check& why) {
    LogOnce("prefs: " + path_ +
            (why.health == Health::kLocked ? " is locked by another process"
                                           : " cannot be written (" + why.why + ")") +
            "; running read-only from its contents, changes are kept in memory");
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

std::vector<std::string> Prefs::Keys() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.EnsureOpen();
  return s.Keys();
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
