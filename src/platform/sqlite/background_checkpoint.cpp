#include "platform/sqlite/background_checkpoint.h"

#include <utility>

#include "platform/core/log.h"
#include "platform/sqlite/sqlite_db.h"

namespace tov::sqlite {

BackgroundCheckpoint::BackgroundCheckpoint(sqlite3* db, std::string path, Limits limits)
    : db_(db), path_(std::move(path)), limits_(limits) {
  worker_ = std::thread([this] { Work(); });
  sqlite3_wal_hook(db_, &BackgroundCheckpoint::OnCommit, this);
}

BackgroundCheckpoint::~BackgroundCheckpoint() {
  sqlite3_wal_autocheckpoint(db_, 1000);  // SQLite's default hook again
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

int BackgroundCheckpoint::journalPages() const {
  std::lock_guard lock(mutex_);
  return journalPages_;
}

std::uint64_t BackgroundCheckpoint::completedByWorker() const {
  std::lock_guard lock(mutex_);
  return completed_;
}

int BackgroundCheckpoint::OnCommit(void* self, sqlite3* db, const char* name, int pages) {
  auto& me = *static_cast<BackgroundCheckpoint*>(self);
  bool wake = false;
  {
    std::lock_guard lock(me.mutex_);
    me.journalPages_ = pages;
    if (pages >= me.limits_.workerPages && !me.requested_) wake = me.requested_ = true;
  }
  if (wake) me.wake_.notify_one();
  // The far limit: the worker is stuck or cannot open the file.
  if (pages >= me.limits_.selfPages)
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

void BackgroundCheckpoint::Work() {
  DbPtr db;
  bool openFailed = false;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || requested_; });
    if (stopping_) return;
    // A commit during this checkpoint asks again, so a journal written every frame is
    // caught up between two frames.
    requested_ = false;
    lock.unlock();
    if (!db && !openFailed) {
      sqlite3* raw = nullptr;
      const int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
      db.reset(raw);
      // A connection finds the journal only once it has read the file.
      const int read = rc == SQLITE_OK
                           ? sqlite3_exec(raw, "PRAGMA schema_version", nullptr, nullptr, nullptr)
                           : rc;
      if (read != SQLITE_OK) {
        Debug::Log("sqlite: journal of " + path_ + " is folded back by its writer (" +
                   ErrorOf(raw, read) + ")");
        db.reset();
        openFailed = true;
      } else {
        // The worker's own close must not fold the journal: the writer's close does that.
        KeepFileOnClose(db.get(), true);
      }
    }
    int logged = 0, copied = 0;
    const bool whole = db &&
                       sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                 &logged, &copied) == SQLITE_OK &&
                       copied == logged;
    lock.lock();
    if (whole) ++completed_;
  }
}

}  // namespace tov::sqlite
