// Healthy stores that cannot be used for a while (read-only, locked, a journal in the way) and
// values damaged inside their stored bytes: nothing saved is ever emptied or set aside, and a
// damaged value reads as absent instead of as something the player never had.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/prefs/prefs.h"
#include "platform/sqlite/set_aside.h"
#include "platform/sqlite/sqlite_db.h"
#include "prefs_test_util.h"
#include "support/store_conditions.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<std::string, std::string>;

// "Later" is a row this build cannot read (written by a later one, say): kept, never loaded.
const Rows kSaved = {{"Later", "i:5000000000"},    {"PlayerName", "s:Ana"},
                     {"SelectedSkin", "i:3"},      {"Tovrane_Coins", "i:777"},
                     {"Tovrane_Diamonds", "i:41"}, {"isMusicOn", "i:0"}};

void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

void MakeSavedStore(const std::string& path) {
  ASSERT_TRUE(Prefs::Open(path));
  Prefs::SetString("PlayerName", "Ana");
  Prefs::SetInt("SelectedSkin", 3);
  Prefs::SetInt("Tovrane_Coins", 777);
  Prefs::SetInt("Tovrane_Diamonds", 41);
  Prefs::SetInt("isMusicOn", 0);
  Prefs::Close();
  RunSql(path, "INSERT INTO prefs(key, value) VALUES('Later', 5000000000)");
  ASSERT_EQ(ReadRows(path), kSaved);
  if (sqlite::kWriteAhead) {
    // The read-only look leaves an empty journal behind; a quit game leaves none.
    ASSERT_EQ(fs::file_size(path + "-wal"), 0u);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
  }
  ASSERT_FALSE(sqlite::HasJournal(path));
}

bool AnythingSetAside(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) return true;
  return false;
}

class BlockedStoreTest : public PrefsTest, public ::testing::WithParamInterface<Blocked> {};

TEST_P(BlockedStoreTest, IsLeftAsItIsAndLaterGetsOnlyTheChangedKeys) {
  MakeSavedStore(db_);
  if (HasFatalFailure()) return;
  const std::string before = ReadBytes(db_);
  auto block = Block(GetParam(), db_);
  if (!block->unavailable().empty()) GTEST_SKIP() << block->unavailable();

  EXPECT_FALSE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::SetAsidePath(), "");
  const std::string log = LogSinceStart();
  if (ContentsReadable(GetParam())) {
    EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 777);
    EXPECT_EQ(Prefs::GetString("PlayerName", "Player Name"), "Ana");
    EXPECT_NE(log.find(db_ + (GetParam() == Blocked::kWriteLocked
                                  ? " is locked by another process; running read-only"
                                  : " cannot be written")),
              std::string::npos)
        << log;
  } else {
    EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 200);
    EXPECT_NE(log.find(db_ + " is locked by another process"), std::string::npos) << log;
    EXPECT_NE(log.find("it was not read and is left as it is"), std::string::npos) << log;
  }

  Prefs::SetInt("Tovrane_Coins", 900);
  Prefs::SetString("LastSpined", "12/24/2026 10:00:00 PM");
  EXPECT_FALSE(Prefs::Save());
  EXPECT_FALSE(Prefs::Save());
  EXPECT_EQ(Prefs::DirtyCount(), 2u);
  EXPECT_EQ(ReadBytes(db_), before);
  EXPECT_FALSE(AnythingSetAside(dir_));

  // The file becomes usable again in the same run: what it held stays, the changes join it.
  block.reset();
  ASSERT_TRUE(Prefs::Save()) << LogSinceStart();
  Rows expected = kSaved;
  expected["Tovrane_Coins"] = "i:900";
  expected["LastSpined"] = "s:12/24/2026 10:00:00 PM";
  EXPECT_EQ(ReadRows(db_), expected);
  EXPECT_EQ(Prefs::GetString("PlayerName", "Player Name"), "Ana");
  EXPECT_FALSE(AnythingSetAside(dir_));

  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::GetInt("Tovrane_Diamonds", 20), 41);
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 900);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockedStoreTest,
                         ::testing::Values(Blocked::kImmutableFile, Blocked::kReadOnlyFolder,
                                           Blocked::kWriteLocked, Blocked::kExclusivelyLocked,
                                           Blocked::kFolderAsJournal),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_F(PrefsTest, ADamagedFileThatCannotBeMovedIsNeitherWrittenNorEmptiedLater) {
  WriteBytes(db_, "coins=200\nname=Ana\n");
  auto block = Block(Blocked::kImmutableFile, db_);
  if (!block->unavailable().empty()) GTEST_SKIP() << block->unavailable();
  EXPECT_FALSE(Prefs::Open(db_));
  EXPECT_NE(LogSinceStart().find("could not be moved aside"), std::string::npos);
  Prefs::SetInt("Tovrane_Coins", 5);
  EXPECT_FALSE(Prefs::Save());
  EXPECT_EQ(ReadBytes(db_), "coins=200\nname=Ana\n");

  block.reset();
  ASSERT_TRUE(Prefs::Save());
  const std::string aside = Prefs::SetAsidePath();
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(ReadBytes(aside), "coins=200\nname=Ana\n");
  EXPECT_EQ(ReadRows(db_), (Rows{{"Tovrane_Coins", "i:5"}}));
}

// Flips one byte of a stored value in place; the file stays structurally sound.
struct ValueDamage {
  const char* name;
  const char* key;       // the key whose value is hit
  std::string original;  // the value's bytes as SQLite stores them
};

void PrintTo(const ValueDamage& d, std::ostream* os) { *os << d.name; }

class ValueDamageTest : public PrefsTest, public ::testing::WithParamInterface<ValueDamage> {};

std::string QuickCheck(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  std::string result = "unreadable";
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return result;
}

TEST_P(ValueDamageTest, TheDamagedKeyReadsAsAbsentAndTheRestIsKept) {
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetString("PlayerName", "Zephyrine Quokka");
  Prefs::SetInt("Tovrane_Coins", 0x3A5C7E1B);
  Prefs::SetInt("Tovrane_Diamonds", 41);
  Prefs::SetString("LastSpined", "12/24/2026 10:00:00 PM");
  Prefs::Close();

  std::string bytes = ReadBytes(db_);
  const auto at = bytes.find(GetParam().original);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(GetParam().original, at + 1), std::string::npos);
  bytes[at + GetParam().original.size() - 1] ^= 0x01;
  WriteBytes(db_, bytes);
  ASSERT_EQ(QuickCheck(db_), "ok") << "the damage must be one SQLite cannot see";

  EXPECT_TRUE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::SetAsidePath(), "");
  const std::string key = GetParam().key;
  EXPECT_FALSE(Prefs::HasKey(key));
  EXPECT_NE(LogSinceStart().find("ignoring key \"" + key + "\": its stored value is damaged"),
            std::string::npos)
      << LogSinceStart();
  for (const char* other : {"PlayerName", "Tovrane_Coins", "Tovrane_Diamonds", "LastSpined"})
    EXPECT_TRUE(key == other || Prefs::HasKey(other)) << other;
  EXPECT_EQ(Prefs::GetInt("Tovrane_Diamonds", 20), 41);

  // Writing the key again gives it a sound row.
  Prefs::SetString(key, "again");
  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::GetString(key, ""), "again");
}

INSTANTIATE_TEST_SUITE_P(Spots, ValueDamageTest,
                         ::testing::Values(ValueDamage{"Text", "PlayerName", "Zephyrine Quokka"},
                                           ValueDamage{"Integer", "Tovrane_Coins",
                                                       std::string("\x3A\x5C\x7E\x1B", 4)}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string CountWithoutSum(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  std::string result = "?";
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs WHERE sum IS NULL", -1, &s, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    result = std::to_string(sqlite3_column_int(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return result;
}

TEST_F(PrefsTest, AFileFromBeforeChecksumsKeepsItsValuesAndGetsChecksums) {
  RunSql(db_,
         "PRAGMA application_id=1416590928; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, "
         "value NOT NULL) WITHOUT ROWID; INSERT INTO prefs VALUES('Tovrane_Coins', 555), "
         "('PlayerName', 'Bo')");
  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::SetAsidePath(), "");
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 555);
  EXPECT_EQ(Prefs::GetString("PlayerName", ""), "Bo");
  Prefs::Close();
  EXPECT_EQ(CountWithoutSum(db_), "0");
  EXPECT_EQ(ReadRows(db_), (Rows{{"PlayerName", "s:Bo"}, {"Tovrane_Coins", "i:555"}}));

  // From now on a row without its checksum is not trusted.
  RunSql(db_, "INSERT INTO prefs(key, value) VALUES('Tovrane_Diamonds', 9999)");
  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_FALSE(Prefs::HasKey("Tovrane_Diamonds"));
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 555);
}

// A store written with a write-ahead journal (the desktop's files, copied elsewhere): with
// its last row still in the journal after a crash, and with the journal folded back. It
// opens with every row and goes on saving, and other connections read it between saves.
TEST_F(PrefsTest, AStoreWrittenWithAWriteAheadJournalOpensWithEveryRow) {
  for (const bool crashed : {true, false}) {
    SCOPED_TRACE(crashed ? "the last row in the journal" : "the journal folded back");
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db_ + suffix);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, crashed ? 1 : 0, nullptr);
    // Exclusive, so that the writer keeps the journal's index in its own memory, as every
    // build can.
    const int rc = sqlite3_exec(
        db,
        "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; "
        "PRAGMA application_id=1416590928; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, "
        "value NOT NULL) WITHOUT ROWID; INSERT INTO prefs VALUES('PlayerName', 'Bo'); "
        "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO prefs VALUES('Tovrane_Coins', 555)",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
    ASSERT_EQ(PathExists(db_ + "-wal") && fs::file_size(db_ + "-wal") > 0, crashed);

    ASSERT_TRUE(Prefs::Open(db_));
    EXPECT_EQ(Prefs::SetAsidePath(), "");
    EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 555);
    EXPECT_EQ(Prefs::GetString("PlayerName", ""), "Bo");
    Prefs::SetInt("Tovrane_Coins", 556);
    ASSERT_TRUE(Prefs::Save());
    const Rows saved{{"PlayerName", "s:Bo"}, {"Tovrane_Coins", "i:556"}};
    EXPECT_EQ(ReadRows(db_), saved);
    Prefs::Close();
    EXPECT_EQ(ReadRows(db_), saved);
  }
}

}  // namespace
}  // namespace tov::testing
