/*
 * Checks that the write-ahead journal stays small, whether a background worker or the committing
 * connection folds it back into the database. The fixture opens a fresh SQLite file for each test,
 * commits rows through one prepared statement and reads them back over a second connection. Each
 * test puts one of the two page limits out of reach, so the other side has to do the work.
 */
#include "platform/sqlite/background_checkpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/sqlite/sqlite_db.h"

namespace tov::sqlite {
namespace {

namespace fs = std::filesystem;

// A file in write-ahead mode with one table, committed to one row at a time as the game's
// store is.
struct JournalFile : ::testing::Test {
  fs::path dir;
  std::string path;
  DbPtr db;
  Statement upsert;

  void SetUp() override {
    // Process id and test name keep runs that go side by side out of each other's files.
    dir = fs::path(::testing::TempDir()) /
          ("ckpt-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "store.db").string();
    sqlite3* raw = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
    db.reset(raw);
    ASSERT_EQ(sqlite3_exec(db.get(),
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                           "CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    upsert = Statement(db.get(), "INSERT OR REPLACE INTO t(k, v) VALUES(?1, ?2)", true);
    ASSERT_TRUE(upsert);
  }
  void TearDown() override {
    // The statement goes first: SQLite cannot fully close a connection while a prepared statement
    // on it is alive.
    upsert = Statement();
    db.reset();
    fs::remove_all(dir);
  }
  void Commit(int k, int v) {
    upsert.BindInt(1, k);
    upsert.BindInt(2, v);
    ASSERT_EQ(upsert.Run(), SQLITE_DONE);
  }
  long long ReadBack(int k) {
    DbPtr reader;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    reader.reset(raw);
    Statement s(reader.get(), "SELECT v FROM t WHERE k = ?1");
    s.BindInt(1, k);
    // -1 stands for "no row"; the tests write no negative values.
    return s.Step() == SQLITE_ROW ? s.Int(0) : -1;
  }
};

TEST_F(JournalFile, TheWorkerFoldsTheJournalBackAndTheNextCommitStartsItAfresh) {
  BackgroundCheckpoint checkpoint(db.get(), path, {.workerPages = 16, .selfPages = 1 << 30});
  // The last i with i % 50 == 49 is 399, and the later commits touch just key 7, so key 49 must
  // read back 399.
  for (int i = 0; i < 400; ++i) Commit(i % 50, i);
  // Commits keep coming, a frame apart, until the worker has caught up between two of them.
  bool caughtUp = false;
  for (int i = 0; i < 1000 && !caughtUp; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Commit(7, 1000 + i);
    caughtUp = checkpoint.completedByWorker() > 0 && checkpoint.journalPages() < 16;
  }
  EXPECT_TRUE(caughtUp) << "journal pages " << checkpoint.journalPages() << " worker "
                        << checkpoint.completedByWorker();
  EXPECT_EQ(ReadBack(49), 399);
}

TEST_F(JournalFile, AWorkerThatFallsBehindLeavesTheWriterToBoundTheJournal) {
  BackgroundCheckpoint checkpoint(db.get(), path, {.workerPages = 1 << 30, .selfPages = 50});
  int most = 0;
  for (int i = 0; i < 600; ++i) {
    Commit(i % 50, i);
    most = std::max(most, checkpoint.journalPages());
  }
  // Ten pages of slack over the writer's limit of 50; 600 commits that were never folded back
  // would go far past it.
  EXPECT_LE(most, 60);
  EXPECT_EQ(checkpoint.completedByWorker(), 0u);
  EXPECT_EQ(ReadBack(49), 599);
}

}  // namespace
}  // namespace tov::sqlite
