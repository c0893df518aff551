#include "platform/sqlite/sqlite_db.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/log.h"

namespace tov::sqlite {

std::string ErrorOf(sqlite3* db, int rc) {
  return db && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

Statement::Statement(sqlite3* db, const char* sql, bool persistent) {
  const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
  if (sqlite3_prepare_v3(db, sql, -1, flags, &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  std::swap(stmt_, other.stmt_);
  return *this;
}

void Statement::BindText(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

int Statement::Run() {
  int rc = sqlite3_step(stmt_);
  while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  return rc;
}

std::string Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

std::string QueryText(sqlite3* db, const char* sql, std::string& error) {
  Statement s(db, sql);
  if (!s) {
    error = sqlite3_errmsg(db);
    return "";
  }
  const int rc = s.Step();
  if (rc != SQLITE_ROW) {
    error = ErrorOf(db, rc);
    return "";
  }
  return s.Text(0);
}

Check Check::From(sqlite3* db, int rc, const std::string& what) {
  std::string why = what + ErrorOf(db, rc);
  switch (rc & 0xff) {
    // SQLITE_ERROR on reading is what the file says that no SQLite understands (a schema
    // format number past the last one, say): a file we wrote never says it.
    case SQLITE_ERROR:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT: return {Health::kDamaged, std::move(why)};
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {Health::kLocked, std::move(why)};
    default: return {Health::kUnusable, std::move(why)};
  }
}

namespace {

// Runs a query for its code only, for the checks below.
int StepOnce(sqlite3* db, const char* sql, std::string* text) {
  Statement s(db, sql);
  if (!s) return sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
  const int rc = s.Step();
  if (rc == SQLITE_ROW && text) *text = s.Text(0);
  return rc;
}

// The write and read format versions in a database file's header; 2 asks for a
// write-ahead journal. Zero for a file too short to have them.
struct FormatVersions {
  unsigned write = 0, read = 0;
};
FormatVersions ReadFormatVersions(const std::string& path) {
  char header[20] = {};
  std::ifstream(path, std::ios::binary).read(header, sizeof header);
  return {static_cast<unsigned char>(header[18]), static_cast<unsigned char>(header[19])};
}

}  // namespace

Check OpenAndCheck(const std::string& path, DbPtr& db, OpenMode mode, CheckDepth depth,
                   int waitMs) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return Check::Damaged("a folder, not a file");
  int flags = mode == OpenMode::kReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  std::string name = path;
  if (mode == OpenMode::kImmutable) {
    // A URI name; '?' and '#' in the path itself would end the path part.
    flags |= SQLITE_OPEN_URI;
    std::string escaped;
    for (const char c : path) {
      if (c == '?' || c == '#' || c == '%') {
        static const char* kHex = "0123456789ABCDEF";
        escaped += '%';
        escaped += kHex[(c >> 4) & 0xf];
        escaped += kHex[c & 0xf];
      } else {
        escaped += c;
      }
    }
    name = "file:" + escaped + "?immutable=1";
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  db.reset(raw);
  if (raw) KeepFileOnClose(raw, true);
  if (rc != SQLITE_OK) {
    Check check = Check::From(raw, rc, "cannot open: ");
    // Before anything is read, a plain error says nothing about the file's contents.
    if (rc == SQLITE_ERROR) check.health = Health::kUnusable;
    return check;
  }
  sqlite3_busy_timeout(raw, waitMs);
  if (!kWriteAhead && mode != OpenMode::kImmutable &&
      (ReadFormatVersions(path).read == 2 || std::filesystem::exists(path + "-wal", ec))) {
    // A file that asks for a write-ahead journal or has one beside it (from elsewhere, or
    // damaged into saying so) would make SQLite map the journal's shared index, which
    // never settles in the browser's file system: every read retries for seconds and then
    // fails. An exclusive connection keeps that index in its own memory; ConfigureJournal
    // turns the file to ours and back to normal locking.
    const int lockRc =
        sqlite3_exec(raw, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (lockRc != SQLITE_OK) return Check::From(raw, lockRc, "cannot open: ");
  }
  std::string check;
  const int step = StepOnce(
      raw, depth == CheckDepth::kFull ? "PRAGMA integrity_check" : "PRAGMA quick_check", &check);
  if (step != SQLITE_ROW) return Check::From(raw, step, "cannot read: ");
  if (check != "ok") return Check::Damaged("failed its check: " + check);
  if (mode == OpenMode::kReadWrite && sqlite3_db_readonly(raw, "main") == 1) {
    // SQLite only reads a file whose header asks for a newer writer; ours never asks.
    const unsigned version = ReadFormatVersions(path).write;
    if (version > 2) return Check::Damaged("file format write version " + std::to_string(version));
  }
  return {};
}

int MatchSchema(sqlite3* db, int applicationId, const char* table,
                std::initializer_list<const char*> columns, Check& check) {
  std::string id;
  int rc = StepOnce(db, "PRAGMA application_id", &id);
  if (rc != SQLITE_ROW) {
    check = Check::From(db, rc, "");
    return -1;
  }
  if (id != "0" && id != std::to_string(applicationId)) {
    check = Check::Damaged("not ours (application id " + id + ")");
    return -1;
  }

  bool hasTable = false;
  {
    Statement s(db, "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite%'");
    if (!s) {
      check = Check::From(db, sqlite3_errcode(db), "");
      return -1;
    }
    while ((rc = s.Step()) == SQLITE_ROW) {
      const std::string type = s.Text(0), name = s.Text(1);
      if (type != "table" || name != table) {
        check = Check::Damaged("unexpected schema (" + type + " " + name + ")");
        return -1;
      }
      hasTable = true;
    }
    if (rc != SQLITE_DONE) {
      check = Check::From(db, rc, "");
      return -1;
    }
  }
  if (!hasTable) return -1;

  const std::string sql =
      std::string("SELECT name, pk FROM pragma_table_info('") + table + "') ORDER BY cid";
  Statement s(db, sql.c_str());
  if (!s) {
    check = Check::From(db, sqlite3_errcode(db), "");
    return -1;
  }
  std::string found;
  while ((rc = s.Step()) == SQLITE_ROW) found += s.Text(0) + (s.Int(1) ? "* " : " ");
  if (rc != SQLITE_DONE) {
    check = Check::From(db, rc, "");
    return -1;
  }
  int index = 0;
  for (const char* expected : columns) {
    if (found == expected) return index;
    ++index;
  }
  check = Check::Damaged("unexpected columns (" + found + ")");
  return -1;
}

Check ConfigureJournal(sqlite3* db, const char* createSql, int applicationId, const char* who) {
  std::string mode;
  int rc =
      StepOnce(db, kWriteAhead ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", &mode);
  if (rc != SQLITE_ROW) return Check::From(db, rc, "");
  // Out of a write-ahead file's exclusive opening (OpenAndCheck): other connections of
  // this program may read the file between saves.
  if (!kWriteAhead &&
      (rc = sqlite3_exec(db, "PRAGMA locking_mode=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Check::From(db, rc, "");
  if (mode != (kWriteAhead ? "wal" : "delete"))
    Debug::Log(std::string(who) + ": " + (kWriteAhead ? "write-ahead" : "rollback") +
               " journal unavailable, using " + mode);
  if ((rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) !=
          SQLITE_OK ||
      (rc = sqlite3_exec(db, createSql, nullptr, nullptr, nullptr)) != SQLITE_OK)
    return Check::From(db, rc, "");
  std::string id;
  if ((rc = StepOnce(db, "PRAGMA application_id", &id)) != SQLITE_ROW)
    return Check::From(db, rc, "");
  if (id != std::to_string(applicationId)) {
    const std::string set = "PRAGMA application_id=" + std::to_string(applicationId);
    if ((rc = sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
      return Check::From(db, rc, "");
  }
  return {};
}

Check ProbeWrite(sqlite3* db) {
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Check::From(db, rc, "");
  rc = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Check::From(db, rc, "");
  return {};
}

bool HasMoved(sqlite3* db) {
  int moved = 0;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved != 0;
}

void KeepFileOnClose(sqlite3* db, bool keep) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

}  // namespace tov::sqlite
