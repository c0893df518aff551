#pragma once
// Folds a write-ahead journal back into its database on a worker thread. SQLite's own
// automatic checkpoint runs inside a commit and syncs the file to disk there, which stalls
// the committing thread (the frame loop, for a store saved every frame) for 10-20 ms every
// thousand pages. With this attached, commits only append to the journal; the worker,
// on a connection of its own, copies the pages back and syncs. The journal stays bounded:
// should the worker fall behind, the committing thread checkpoints itself past a far limit.
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tov::sqlite {

class BackgroundCheckpoint {
 public:
  struct Limits {
    int workerPages = 128;  // journal pages after a commit that wake the worker
    int selfPages = 4000;   // pages at which the committing thread checkpoints itself
  };

  // Takes over `db`'s commit hook (replacing its automatic checkpoint). `db` must outlive
  // this object; `path` is the database file the worker opens.
  BackgroundCheckpoint(sqlite3* db, std::string path, Limits limits);
  BackgroundCheckpoint(sqlite3* db, std::string path)
      : BackgroundCheckpoint(db, std::move(path), Limits{}) {}
  ~BackgroundCheckpoint();  // stops the worker and gives the hook back to SQLite
  BackgroundCheckpoint(const BackgroundCheckpoint&) = delete;
  BackgroundCheckpoint& operator=(const BackgroundCheckpoint&) = delete;

  // Pages in the journal after the last commit.
  int journalPages() const;
  // Checkpoints the worker ran to the end of the journal.
  std::uint64_t completedByWorker() const;

 private:
  static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
  void Work();

  sqlite3* db_;
  std::string path_;
  Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stopping_ = false;
  int journalPages_ = 0;
  std::uint64_t completed_ = 0;
  std::thread worker_;
};

}  // namespace tov::sqlite
