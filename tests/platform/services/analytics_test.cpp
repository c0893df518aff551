// The local analytics log: rows in order, kept across restarts, summarised by the report,
// and a damaged log set aside untouched.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/services/sqlite_analytics.h"
#include "platform/sqlite/set_aside.h"
#include "platform/sqlite/sqlite_db.h"
#include "services_test_util.h"
#include "support/store_conditions.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// 2025-03-01T17:04:05Z
constexpr std::int64_t kT0 = 1740848645;

// Gives each test a log path in its own data folder, a clock it controls and an event log. Logs
// opened one after another in a test share that event log, so its entries add up across restarts.
class AnalyticsTest : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    db_ = In("analytics.db");
  }
  // A log whose clock advances one second per event, starting at `start`.
  std::unique_ptr<SqliteAnalytics> Open(std::int64_t start = kT0) {
    now_ = start;
    // The first event gets `start` itself, the next start + 1. The clock refers to the fixture, so
    // the log must not outlive it.
    return std::make_unique<SqliteAnalytics>(db_, &events_, [this] { return now_++; });
  }
  // Collects the file names in the data folder that contain `part`, without looking into
  // subfolders.
  std::set<std::string> NamesWith(const std::string& part) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(part) != std::string::npos)
        names.insert(e.path().filename().string());
    return names;
  }

  std::string db_;
  std::int64_t now_ = kT0;
  EventLog events_;
};

TEST(AnalyticsTime, IsoUtcIsTheUtcCalendarTimeToTheSecond) {
  EXPECT_EQ(IsoUtc(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(IsoUtc(kT0), "2025-03-01T17:04:05Z");
  EXPECT_EQ(IsoUtc(951782400), "2000-02-29T00:00:00Z");  // a leap day
}

TEST_F(AnalyticsTest, StoresEveryCallInOrderAndRecordsItToTheEventLog) {
  auto log = Open();
  ASSERT_TRUE(log->IsStoring());
  log->Initialize();
  log->DesignEvent("Tovrane:0.1.0Mode:Hide");
  log->ProgressionEvent(ProgressionStatus::Start, "LevelHide");
  log->ProgressionEvent(ProgressionStatus::Fail, "LevelHide");
  log->ProgressionEvent(ProgressionStatus::Complete, "LevelSeek");

  // This reads the file by its path while the log is still open, so an event has to be stored by
  // the time its call returns.
  const auto rows = ReadAnalyticsLog(db_);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 5u);
  const std::vector<std::vector<std::string>> expected = {
      {"initialize", "", ""},
      {"design", "", "Tovrane:0.1.0Mode:Hide"},
      {"progression", "Start", "LevelHide"},
      {"progression", "Fail", "LevelHide"},
      {"progression", "Complete", "LevelSeek"},
  };
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const AnalyticsRow& r = (*rows)[i];
    EXPECT_EQ((std::vector<std::string>{r.kind, r.status, r.name}), expected[i]) << "row " << i;
    // The clock moves on one second per event, so row i must carry kT0 + i. A clock read twice for
    // one event would show up here.
    EXPECT_EQ(r.time, IsoUtc(kT0 + static_cast<std::int64_t>(i)));
    if (i > 0) {
      EXPECT_GT(r.id, (*rows)[i - 1].id);
    }
  }
  EXPECT_EQ(events_.Since(0),
            (std::vector<json>{
                {{"kind", "analytics"}, {"type", "initialize"}},
                {{"kind", "design"}, {"name", "Tovrane:0.1.0Mode:Hide"}},
                {{"kind", "progression"}, {"status", "Start"}, {"name", "LevelHide"}},
                {{"kind", "progression"}, {"status", "Fail"}, {"name", "LevelHide"}},
                {{"kind", "progression"}, {"status", "Complete"}, {"name", "LevelSeek"}},
            }));
}

TEST_F(AnalyticsTest, NamesAreBoundAsDataNotSql) {
  auto log = Open();
  // Pasted into an SQL statement, the quote and bracket would end the insert and the rest would
  // drop the table. Bound as a parameter, the text is stored as it stands.
  const std::string tricky = "x'); DROP TABLE events; --\"\xC3\xA9";
  log->DesignEvent(tricky);
  // Succeeds only if the table is still there after the first insert.
  log->DesignEvent("after");
  const auto rows = ReadAnalyticsLog(db_);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].name, tricky);
}

TEST_F(AnalyticsTest, UsesTheJournalOfTheBuild) {
  auto log = Open();
  log->Initialize();
  sqlite3* db = nullptr;
  // Opened read-only through SQLite itself, so the check cannot change the mode it reads.
  // Write-ahead mode is stored in the database file, which is why a second connection can see it.
  ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
               sqlite::kWriteAhead ? "wal" : "delete");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(AnalyticsTest, EventsSurviveARestart) {
  {
    // Each inner scope destroys its log, and so closes the database, before the file is opened
    // again.
    auto log = Open(kT0);
    log->ProgressionEvent(ProgressionStatus::Start, "LevelHide");
    log->ProgressionEvent(ProgressionStatus::Complete, "LevelHide");
  }
  {
    // Starting an hour later lets the third row's time show that the second run wrote it.
    auto log = Open(kT0 + 3600);
    log->ProgressionEvent(ProgressionStatus::Start, "LevelSeek");
  }
  const auto rows = ReadAnalyticsLog(db_);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].status, "Start");
  EXPECT_EQ((*rows)[1].status, "Complete");
  EXPECT_EQ((*rows)[2].name, "LevelSeek");
  EXPECT_EQ((*rows)[2].time, IsoUtc(kT0 + 3600));
  EXPECT_FALSE(sqlite::HasJournal(db_)) << "a clean close folds the journal back";
  EXPECT_TRUE(NamesWith("damaged").empty());
}

TEST_F(AnalyticsTest, ReportCountsEachKindStatusAndNameWithItsTimes) {
  {
    auto log = Open();
    log->Initialize();                                             // T0
    log->ProgressionEvent(ProgressionStatus::Start, "LevelHide");  // T0+1
    log->ProgressionEvent(ProgressionStatus::Fail, "LevelHide");   // T0+2
    log->ProgressionEvent(ProgressionStatus::Start, "LevelHide");  // T0+3
    log->DesignEvent("Tovrane:0.1.0:Restart:Restart Game");        // T0+4
    log->ProgressionEvent(ProgressionStatus::Start, "LevelHide");  // T0+5
  }
  const std::string report = AnalyticsReport(db_);
  // The start of "LevelHide" happens at T0+1, T0+3 and T0+5, so its line must show count 3, first
  // t(1) and last t(5), although other events lie in between.
  const auto t = [](int s) { return IsoUtc(kT0 + s); };
  EXPECT_NE(report.find("events: 6 (first " + t(0) + ", last " + t(5) + ")"), std::string::npos)
      << report;
  EXPECT_NE(
      report.find("progression | Start | LevelHide | count 3 | first " + t(1) + " | last " + t(5)),
      std::string::npos)
      << report;
  EXPECT_NE(report.find("progression | Fail | LevelHide | count 1 | first " + t(2)),
            std::string::npos)
      << report;
  // An empty status or name is printed as a dash, so the columns keep their places.
  EXPECT_NE(report.find("design | - | Tovrane:0.1.0:Restart:Restart Game | count 1"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("initialize | - | - | count 1"), std::string::npos) << report;
  // Groups come in the order they first happened.
  EXPECT_LT(report.find("initialize |"), report.find("progression | Start"));
  EXPECT_LT(report.find("progression | Fail"), report.find("design |"));
}

TEST_F(AnalyticsTest, ReportReadsALogThatIsStillOpen) {
  auto log = Open();
  log->DesignEvent("a");
  log->DesignEvent("a");
  // The log still holds the file open here. The report has to read what is already stored, and the
  // second report must also count the event added since the first.
  EXPECT_NE(AnalyticsReport(db_).find("design | - | a | count 2"), std::string::npos);
  log->DesignEvent("a");
  EXPECT_NE(AnalyticsReport(db_).find("design | - | a | count 3"), std::string::npos);
}

TEST_F(AnalyticsTest, ReportExplainsAMissingOrForeignLogWithoutTouchingIt) {
  EXPECT_NE(AnalyticsReport(db_).find("no analytics log"), std::string::npos);
  // A plain SQLite open can create a missing file, so the report has to look without doing that.
  EXPECT_FALSE(PathExists(db_)) << "the report creates nothing";
  WriteFile(db_, "not a database at all, just some text that is long enough......");
  const std::string before = ReadFile(db_);
  const std::string report = AnalyticsReport(db_);
  EXPECT_NE(report.find(db_), std::string::npos);
  // A file that is not a log gets a message naming it, not a summary with zero events.
  EXPECT_EQ(report.find("events:"), std::string::npos) << report;
  EXPECT_EQ(ReadFile(db_), before);
}

// ---- damage ----

void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // A fatal assertion ends only this helper, not the test that called it, and requires a function
  // that returns void.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Bytes from a linear congruential generator with a fixed seed, so a second call with the same
// size gives the same bytes and can serve as the expected value. The top eight bits are used
// because the low bits of such a generator repeat after short cycles.
std::string Garbage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t seed = 12345;
  for (char& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<char>(seed >> 24);
  }
  return bytes;
}

struct DamageCase {
  const char* name;
  // Leaves a damaged file at `path`, ready for a log to be opened on it.
  std::function<void(const std::string& path)> make;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Writes through the real class, so the file has the log's true layout, and closes it on return.
// 200 events with names of 200 characters come to at least 40,000 bytes, enough to fill several
// pages for the cases that damage only part of the file.
void MakeRealLog(const std::string& path, int events) {
  SqliteAnalytics log(path, nullptr);
  for (int i = 0; i < events; ++i)
    log.DesignEvent(std::string(200, static_cast<char>('a' + i % 26)));
}

const DamageCase kDamage[] = {
    {"Garbage", [](const std::string& p) { WriteFile(p, Garbage(8192)); }},
    {"PlainText", [](const std::string& p) { WriteFile(p, "kind,name\ndesign,Hide\n"); }},
    {"ForeignTable", [](const std::string& p) { RunSql(p, "CREATE TABLE scores(x INTEGER)"); }},
    {"WrongColumns",
     [](const std::string& p) {
       // The table has the log's name but other columns, so a check of table names alone would
       // accept it.
       RunSql(p, "CREATE TABLE events(id INTEGER PRIMARY KEY, what TEXT)");
     }},
    {"ForeignApplication",
     [](const std::string& p) { RunSql(p, "PRAGMA application_id=7; CREATE TABLE t(a)"); }},
    {"Truncated",
     [](const std::string& p) {
       MakeRealLog(p, 200);
       // The header at the start of the file survives, so the loss cannot be found by looking at
       // the first bytes alone.
       fs::resize_file(p, fs::file_size(p) / 2);
     }},
    {"PagesOverwritten",
     [](const std::string& p) {
       MakeRealLog(p, 200);
       std::string bytes = ReadFile(p);
       // Skips the first 4096 bytes, which hold the database header, and overwrites the start of
       // each later block. With SQLite's usual page size of 4096 that is where the page headers
       // lie.
       for (std::size_t i = 4096; i + 1 < bytes.size(); i += 4096)
         for (std::size_t j = 0; j < 64; ++j) bytes[i + j] = static_cast<char>(0xA5);
       WriteFile(p, bytes);
     }},
};

class AnalyticsDamageTest : public AnalyticsTest,
                            public ::testing::WithParamInterface<DamageCase> {};

TEST_P(AnalyticsDamageTest, IsSetAsideUntouchedAndAFreshLogStarts) {
  GetParam().make(db_);
  // Read before the log opens the file, so a repair or write made before the move would show up as
  // a difference.
  const std::string damagedBytes = ReadFile(db_);
  ASSERT_FALSE(damagedBytes.empty());

  auto log = Open();
  ASSERT_TRUE(log->IsStoring());
  const std::string aside = log->SetAsidePath();
  ASSERT_FALSE(aside.empty()) << "the damaged log must be moved aside";
  EXPECT_NE(aside, db_);
  EXPECT_EQ(ReadFile(aside), damagedBytes) << "set aside byte for byte";
  EXPECT_NE(LogSinceStart().find("moved it to " + aside), std::string::npos) << LogSinceStart();

  log->ProgressionEvent(ProgressionStatus::Start, "LevelHide");
  // Closing the fresh log first lets the last comparison cover whatever closing writes as well.
  log.reset();
  const auto rows = ReadAnalyticsLog(db_);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].name, "LevelHide");
  EXPECT_EQ(ReadFile(aside), damagedBytes) << "nothing wrote to the set-aside copy";
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnalyticsDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, ASecondDamagedLogNeverReplacesTheFirstSetAside) {
  WriteFile(db_, Garbage(4096));
  const std::string firstBytes = ReadFile(db_);
  // The path is copied into the string before the temporary log is destroyed at the end of this
  // statement. The log is then closed, so the next line can put a new damaged file in its place.
  std::string first = Open()->SetAsidePath();
  WriteFile(db_, "second damage");
  std::string second = Open()->SetAsidePath();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadFile(first), firstBytes);
  EXPECT_EQ(ReadFile(second), "second damage");
  EXPECT_EQ(NamesWith(".damaged-").size(), 2u);
}

TEST_F(AnalyticsTest, AJournalWithoutItsLogIsSetAsideToo) {
  // A journal with no database beside it. Left there, it would occupy the name that the new log's
  // own journal uses, so it has to move too, keeping its suffix.
  WriteFile(db_ + "-wal", Garbage(1000));
  auto log = Open();
  ASSERT_FALSE(log->SetAsidePath().empty());
  EXPECT_EQ(ReadFile(log->SetAsidePath() + "-wal"), Garbage(1000));
  log->DesignEvent("ok");
  EXPECT_EQ(ReadAnalyticsLog(db_)->size(), 1u);
}

TEST_F(AnalyticsTest, ALogDeletedWhileOpenIsStartedAgain) {
  auto log = Open();
  log->DesignEvent("before");
  // On Unix an open connection goes on working with a file that has been removed. The log has to
  // notice that its path is gone, or "after" would be written where no reader could find it.
  fs::remove(db_);
  // Removing a missing file is not an error for fs::remove, so this also works when the build uses
  // no write-ahead journal.
  fs::remove(db_ + "-wal");
  fs::remove(db_ + "-shm");
  log->DesignEvent("after");
  const auto rows = ReadAnalyticsLog(db_);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].name, "after");
}

TEST_F(AnalyticsTest, AnUnusableFolderStillRecordsToTheEventLogAndLogsOnce) {
  const std::string blocked = In("blocked");
  // A plain file in place of the folder blocks creation whatever the permissions are, even for the
  // superuser.
  WriteFile(blocked, "a file where a folder should be");
  SqliteAnalytics log(blocked + "/analytics.db", &events_);
  EXPECT_FALSE(log.IsStoring());
  for (int i = 0; i < 5; ++i) log.DesignEvent("x");
  EXPECT_EQ(events_.OfKind("design").size(), 5u);
  const std::string lines = LogSinceStart();
  std::size_t count = 0;
  // Counts how often the message occurs; searching from at + 1 moves past the last match. The
  // failed open and five events must leave one line in all, not one per event.
  for (std::size_t at = lines.find("analytics: cannot create"); at != std::string::npos;
       at = lines.find("analytics: cannot create", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << lines;
}

class BlockedAnalyticsTest : public AnalyticsTest, public ::testing::WithParamInterface<Blocked> {};

TEST_P(BlockedAnalyticsTest, AHealthyLogThatCannotBeWrittenIsLeftAsItIs) {
  // The temporary log stores one row and closes at the end of the statement, which leaves a
  // healthy file behind.
  Open()->DesignEvent("kept");
  fs::remove(db_ + "-wal");  // left empty by the log's reading check
  fs::remove(db_ + "-shm");
  const std::string before = ReadFile(db_);
  {
    // The block lasts until the end of the inner scope. It is declared before the log, so the log
    // is destroyed first and closes while the file is still blocked.
    auto block = Block(GetParam(), db_);
    if (!block->unavailable().empty()) GTEST_SKIP() << block->unavailable();
    auto log = Open();
    EXPECT_FALSE(log->IsStoring());
    log->DesignEvent("while blocked");
    // A failed write says nothing about the contents, so a healthy log must not be taken for a
    // damaged one and moved.
    EXPECT_EQ(log->SetAsidePath(), "");
    // One entry from "kept" and one from "while blocked": the event log still gets what the file
    // cannot take.
    EXPECT_EQ(events_.OfKind("design").size(), 2u);
    EXPECT_EQ(ReadFile(db_), before);
    EXPECT_NE(LogSinceStart().find("analytics: cannot write " + db_), std::string::npos);
  }
  EXPECT_TRUE(NamesWith(".damaged-").empty());
  Open()->DesignEvent("after");
  const auto rows = ReadAnalyticsLog(db_);
  ASSERT_TRUE(rows);
  // "while blocked" is not among the rows: an event that could not be stored is not written later.
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].name, "kept");
  EXPECT_EQ((*rows)[1].name, "after");
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockedAnalyticsTest,
                         ::testing::Values(Blocked::kImmutableFile, Blocked::kReadOnlyFolder),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace tov::testing
