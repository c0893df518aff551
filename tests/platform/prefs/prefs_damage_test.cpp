// Damaged, foreign and vanishing store files: the store sets them aside untouched, starts
// from defaults and keeps unsaved changes until a save really lands.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "platform/prefs/prefs.h"
#include "platform/sqlite/set_aside.h"
#include "platform/sqlite/sqlite_db.h"
#include "prefs_test_util.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<std::string, std::string>;

// Writes a real store with `keys` string values through the store itself and closes it.
void MakeRealStore(const std::string& path, int keys) {
  ASSERT_TRUE(Prefs::Open(path));
  // Each value is 80 bytes, so 300 keys hold at least 24,000 bytes, well past the 4 * 4096 =
  // 16,384 that the cases cutting or scribbling pages assert.
  for (int i = 0; i < keys; ++i)
    Prefs::SetString("key" + std::to_string(i), std::string(80, static_cast<char>('a' + i % 26)));
  Prefs::Close();
}

// Goes around Prefs, so a test can put in tables and rows the store itself would not write.
// sqlite3_open creates the file when it is absent. A failed ASSERT returns from this helper alone,
// so callers go on unless they check HasFatalFailure.
void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The same size and seed give the same bytes on each call, so a test can rebuild the expected
// content instead of keeping a copy.
std::string Garbage(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    // Unsigned arithmetic wraps modulo 2^32, which is well defined. The top byte is used because
    // the low bits of such a generator repeat quickly. With seed 0 the first state is 1013904223,
    // whose top byte is 60, the character '<'.
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// A file's bytes, or a directory's names and bytes, to compare before and after.
std::string Snapshot(const std::string& path) {
  if (!fs::is_directory(path)) return ReadBytes(path);
  std::string all = "dir:";
  // directory_iterator gives entries in no fixed order; the sorted set makes two snapshots of the
  // same folder compare equal.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(path)) names.insert(e.path().filename().string());
  // Goes one level deep. The folder of the DirectoryInTheWay case becomes "dir:inside.txt=keep
  // me;".
  for (const auto& n : names) all += n + "=" + ReadBytes(path + "/" + n) + ";";
  return all;
}

std::set<std::string> NamesContaining(const std::string& dir, const std::string& part) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.find(part) != std::string::npos) names.insert(n);
  }
  return names;
}

// One way to spoil a store. `make` leaves the spoiled file at `path`; `scratch` is a second place
// where it can build a real store first, so that `path` receives nothing but the finished bytes.
struct DamageCase {
  const char* name;
  std::function<void(const std::string& path, const std::string& scratch)> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamageCases[] = {
    {"Garbage", [](const std::string& p, const std::string&) { WriteBytes(p, Garbage(5000, 7)); }},
    {"Text",
     [](const std::string& p, const std::string&) { WriteBytes(p, "coins=200\nname=Ana\n"); }},
    {"TruncatedHalf",
     [](const std::string& p, const std::string& scratch) {
       MakeRealStore(scratch, 300);
       const std::string bytes = ReadBytes(scratch);
       ASSERT_GT(bytes.size(), 4u * 4096u);
       // More than 8192 bytes remain, so the header is whole and still describes a database whose
       // later pages are gone.
       WriteBytes(p, bytes.substr(0, bytes.size() / 2));
     }},
    {"TruncatedInsideHeader",
     [](const std::string& p, const std::string& scratch) {
       MakeRealStore(scratch, 3);
       // An SQLite header takes 100 bytes, so 60 end in the middle of it.
       WriteBytes(p, ReadBytes(scratch).substr(0, 60));
     }},
    {"ScribbledPage",
     [](const std::string& p, const std::string& scratch) {
       MakeRealStore(scratch, 300);
       std::string bytes = ReadBytes(scratch);
       ASSERT_GT(bytes.size(), 4u * 4096u);
       // Overwrites bytes 8192 to 12287. The assertion above puts that range inside the file, so
       // the length stays the same and only the content is damaged.
       bytes.replace(2 * 4096, 4096, Garbage(4096, 99));
       WriteBytes(p, bytes);
     }},
    {"ScribbledFreeList",
     [](const std::string& p, const std::string& scratch) {
       // Emptied pages go to the free list, which no read of the keys ever visits.
       MakeRealStore(scratch, 300);
       ASSERT_TRUE(Prefs::Open(scratch));
       Prefs::DeleteAll();
       Prefs::Close();
       std::string bytes = ReadBytes(scratch);
       // char may be signed; without the step through unsigned char, a byte of 0x80 or more would
       // widen to a huge value and spoil the shifts below.
       const auto byte = [&](std::size_t i) {
         return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]));
       };
       // Header numbers are big-endian: the bytes 0x10 and 0x00 give 16 << 8 | 0 = 4096.
       const std::size_t pageSize = byte(16) << 8 | byte(17);
       const std::size_t trunk = byte(32) << 24 | byte(33) << 16 | byte(34) << 8 | byte(35);
       // Zero would mean an empty free list, and page 1 holds the header. Either would make this a
       // different kind of damage.
       ASSERT_GT(trunk, 1u);
       // Pages count from 1, so page 3 of 4096 bytes starts at 2 * 4096 = 8192.
       bytes.replace((trunk - 1) * pageSize, pageSize, Garbage(pageSize, 11));
       WriteBytes(p, bytes);
     }},
    {"UnsupportedSchemaFormat",
     [](const std::string& p, const std::string& scratch) {
       // No SQLite reads a schema format past 4; found by fuzzing, once left unsaved forever.
       MakeRealStore(scratch, 3);
       std::string bytes = ReadBytes(scratch);
       // This is the lowest byte of a four-byte big-endian field, so the format becomes at least
       // 182 whatever the other three hold.
       bytes[47] = static_cast<char>(182);
       WriteBytes(p, bytes);
     }},
    {"WriteVersionPastTwo",
     [](const std::string& p, const std::string& scratch) {
       // SQLite opens it read-only; found by fuzzing.
       MakeRealStore(scratch, 3);
       std::string bytes = ReadBytes(scratch);
       bytes[18] = 6;
       WriteBytes(p, bytes);
     }},
    {"KeysOutOfOrder",
     [](const std::string& p, const std::string& scratch) {
       // The quick check does not look at the order; found by fuzzing.
       MakeRealStore(scratch, 3);
       std::string bytes = ReadBytes(scratch);
       const auto at = bytes.find("key0");
       ASSERT_NE(at, std::string::npos);
       // Turns key0 into key9 in its old place, ahead of key1 and key2, so a lookup that relies on
       // sorted keys can go wrong although the pages are well formed.
       bytes[at + 3] = '9';
       WriteBytes(p, bytes);
     }},
    {"ForeignDatabase",
     [](const std::string& p, const std::string&) {
       // A sound SQLite file that has no prefs table at all.
       RunSql(p,
              "CREATE TABLE events(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO events(name) "
              "VALUES('x')");
     }},
    {"WrongColumns",
     [](const std::string& p, const std::string&) {
       RunSql(p, "CREATE TABLE prefs(key TEXT PRIMARY KEY, ival INTEGER, sval TEXT)");
     }},
    {"OtherApplication",
     [](const std::string& p, const std::string&) {
       // The same table without an application id is accepted in
       // RowsOfAnUnknownKindAreSkippedAndTheRestIsKept, so the id is what must turn this file
       // away.
       RunSql(p,
              "PRAGMA application_id=42; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value "
              "NOT NULL) "
              "WITHOUT ROWID; INSERT INTO prefs VALUES('Tovrane_Coins', 9999)");
     }},
    {"DirectoryInTheWay",
     [](const std::string& p, const std::string&) {
       fs::create_directory(p);
       WriteBytes(p + "/inside.txt", "keep me");
     }},
};

class DamagedStoreTest : public PrefsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStoreTest, IsSetAsideUntouchedAndTheGameStartsFromDefaults) {
  GetParam().make(db_, In("scratch.db"));
  // An ASSERT inside `make` leaves just the lambda; without this check the test would go on with a
  // half-made case.
  if (HasFatalFailure()) return;
  const std::string before = Snapshot(db_);

  EXPECT_TRUE(Prefs::Open(db_));
  const std::string aside = Prefs::SetAsidePath();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(aside.rfind(db_ + ".damaged-", 0), 0u) << aside;
  EXPECT_EQ(Snapshot(aside), before);
  const std::string log = LogSinceStart();
  EXPECT_NE(log.find(db_ + " is unusable"), std::string::npos) << log;
  EXPECT_NE(log.find("moved it to " + aside), std::string::npos) << log;

  // Several cases held key0, and OtherApplication held 9999 coins. Nothing may be carried over
  // from the file set aside.
  EXPECT_FALSE(Prefs::HasKey("key0"));
  EXPECT_FALSE(Prefs::HasKey("Tovrane_Coins"));
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 200);

  // The new store at the original path works, and the set-aside copy stays as it was.
  Prefs::SetInt("Tovrane_Coins", 150);
  // There is no Save before this, so Close itself must write the pending change for the row to
  // appear below.
  Prefs::Close();
  EXPECT_EQ(ReadRows(db_), (Rows{{"Tovrane_Coins", "i:150"}}));
  EXPECT_EQ(Snapshot(aside), before);
  ASSERT_TRUE(Prefs::Open(db_));
  // The path tells of the latest Open: a clean one reports an empty string again.
  EXPECT_EQ(Prefs::SetAsidePath(), "");
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 150);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStoreTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, ALaterDamageNeverOverwritesAnEarlierSetAsideCopy) {
  std::vector<std::string> asides;
  for (std::uint32_t round = 0; round < 3; ++round) {
    // Size and seed both change with the round, so a copy that was overwritten or mixed up with
    // another shows in the comparison below.
    WriteBytes(db_, Garbage(1000 + round, round));
    ASSERT_TRUE(Prefs::Open(db_));
    asides.push_back(Prefs::SetAsidePath());
    Prefs::Close();
  }
  EXPECT_EQ(std::set<std::string>(asides.begin(), asides.end()).size(), 3u);
  for (std::uint32_t round = 0; round < 3; ++round)
    EXPECT_EQ(ReadBytes(asides[round]), Garbage(1000 + round, round)) << asides[round];
  EXPECT_EQ(NamesContaining(dir_, ".damaged-").size(), 3u);
}

TEST_F(PrefsTest, TheJournalOfADamagedFileMovesWithIt) {
  if (!sqlite::kWriteAhead)
    GTEST_SKIP() << "a rollback journal is played back into its file on the first read, so the "
                    "file is checked as the journal leaves it";
  // A crashed session: the file plus its journal holding the last save.
  fs::create_directory(In("live"));
  const std::string live = In("live/prefs.db");
  MakeRealStore(live, 300);
  ASSERT_TRUE(Prefs::Open(live));
  Prefs::SetInt("Tovrane_Coins", 777);
  ASSERT_TRUE(Prefs::Save());
  // Copied while the store is still open: closing the last connection normally folds the journal
  // into the file and deletes it, and there would be no crashed session left to imitate.
  fs::copy_file(live, db_);
  fs::copy_file(live + "-wal", db_ + "-wal");
  Prefs::Close();
  const std::string journal = ReadBytes(db_ + "-wal");
  ASSERT_FALSE(journal.empty());
  // Then the file itself is scribbled over past its first page.
  std::string bytes = ReadBytes(db_);
  ASSERT_GT(bytes.size(), 4u * 4096u);
  // The first 4096 bytes stay, so the file still carries a valid header, and the length is
  // unchanged. The good journal beside it must not be lost or replayed into the new store.
  bytes.replace(4096, bytes.size() - 4096, Garbage(bytes.size() - 4096, 5));
  WriteBytes(db_, bytes);

  ASSERT_TRUE(Prefs::Open(db_));
  const std::string aside = Prefs::SetAsidePath();
  ASSERT_FALSE(aside.empty()) << LogSinceStart();
  EXPECT_EQ(ReadBytes(aside), bytes);
  EXPECT_EQ(ReadBytes(aside + "-wal"), journal);
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 200);
  Prefs::Close();
  EXPECT_EQ(ReadRows(db_), Rows{});
  EXPECT_EQ(ReadBytes(aside), bytes);
}

TEST_F(PrefsTest, AJournalWithoutItsFileIsSetAside) {
  const std::string suffix = sqlite::kJournalSuffix;
  if (sqlite::kWriteAhead) {
    fs::create_directory(In("live"));
    ASSERT_TRUE(Prefs::Open(In("live/prefs.db")));
    Prefs::SetInt("Tovrane_Coins", 777);
    ASSERT_TRUE(Prefs::Save());
    // Only the journal is copied, before Close can remove it, so db_ itself does not exist when
    // the store opens.
    fs::copy_file(In("live/prefs.db-wal"), db_ + "-wal");
    Prefs::Close();
  } else {
    // A rollback journal lasts only as long as its commit: as a cut-short one leaves it.
    WriteBytes(db_ + suffix, Garbage(3000, 17));
  }
  const std::string journal = ReadBytes(db_ + suffix);

  ASSERT_TRUE(Prefs::Open(db_));
  const std::string aside = Prefs::SetAsidePath();
  ASSERT_FALSE(aside.empty()) << LogSinceStart();
  EXPECT_EQ(ReadBytes(aside + suffix), journal);
  EXPECT_FALSE(PathExists(aside));  // there was no main file to move
  EXPECT_FALSE(Prefs::HasKey("Tovrane_Coins"));
  EXPECT_NE(LogSinceStart().find("leftover journal"), std::string::npos);
}

TEST_F(PrefsTest, RowsOfAnUnknownKindAreSkippedAndTheRestIsKept) {
  // The table has no checksum column, as in older files. 5000000000 is an integer to SQLite but
  // exceeds the 32-bit maximum of 2147483647, so it is skipped like the real and the blob.
  RunSql(db_,
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
         "INSERT INTO prefs VALUES('good', 5), ('real', 1.5), ('blob', x'00ff'), ('huge', "
         "5000000000)");
  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::SetAsidePath(), "");
  EXPECT_EQ(Prefs::GetInt("good", 0), 5);
  EXPECT_FALSE(Prefs::HasKey("real"));
  EXPECT_FALSE(Prefs::HasKey("blob"));
  EXPECT_EQ(Prefs::GetInt("huge", -1), -1);
  EXPECT_NE(LogSinceStart().find("ignoring key \"huge\""), std::string::npos);
  // Writing a skipped key replaces its row.
  Prefs::SetInt("real", 2);
  // The key was never loaded, yet deleting it must still remove its row from the file. "huge" is
  // left alone and so keeps its row.
  Prefs::DeleteKey("blob");
  Prefs::Close();
  EXPECT_EQ(ReadRows(db_), (Rows{{"good", "i:5"}, {"huge", "i:5000000000"}, {"real", "i:2"}}));
}

TEST_F(PrefsTest, AFileRemovedUnderneathIsWrittenAgainInFull) {
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetInt("a", 1);
  ASSERT_TRUE(Prefs::Save());
  // On POSIX systems an open connection can go on writing to a file that no longer has a name, so
  // Save has to notice that the path has changed.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db_ + suffix);

  Prefs::SetInt("b", 2);
  ASSERT_TRUE(Prefs::Save());
  // "a" was already saved and no longer dirty; finding it here shows that the whole store was
  // written, not just the changed key.
  EXPECT_EQ(ReadRows(db_), (Rows{{"a", "i:1"}, {"b", "i:2"}}));
  EXPECT_NE(LogSinceStart().find("removed or replaced"), std::string::npos);
}

TEST_F(PrefsTest, AFailedSaveKeepsTheChangesForTheNextSave) {
  const std::string folder = In("sub");
  const std::string path = folder + "/prefs.db";
  ASSERT_TRUE(Prefs::Open(path));
  Prefs::SetInt("a", 1);
  ASSERT_TRUE(Prefs::Save());

  // The folder vanishes and a plain file takes its name: nothing can be written there.
  fs::remove_all(folder);
  WriteBytes(folder, "in the way");
  Prefs::SetInt("b", 2);
  EXPECT_FALSE(Prefs::Save());
  EXPECT_FALSE(Prefs::Save());
  EXPECT_GT(Prefs::DirtyCount(), 0u);
  EXPECT_EQ(Prefs::GetInt("b", 0), 2);
  const std::string log = LogSinceStart();
  const auto first = log.find("save failed");
  ASSERT_NE(first, std::string::npos) << log;
  // The second failed Save must add no line, so that retrying does not flood the log.
  EXPECT_EQ(log.find("save failed", first + 1), std::string::npos) << "repeated failures log once";

  // Once the plain file is gone the folder is still missing, so the next Save has to create it
  // again along with the store.
  fs::remove(folder);
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(Prefs::DirtyCount(), 0u);
  EXPECT_EQ(ReadRows(path), (Rows{{"a", "i:1"}, {"b", "i:2"}}));
}

TEST_F(PrefsTest, AStoreThatCannotBeCreatedLivesInMemoryUntilItCan) {
  WriteBytes(In("blocker"), "a file, not a folder");
  const std::string path = In("blocker/prefs.db");
  EXPECT_FALSE(Prefs::Open(path));
  Prefs::SetString("PlayerName", "Cy");
  EXPECT_EQ(Prefs::GetString("PlayerName", ""), "Cy");
  EXPECT_FALSE(Prefs::Save());
  EXPECT_NE(LogSinceStart().find("cannot create " + path), std::string::npos);

  fs::remove(In("blocker"));
  // No second Open is needed: Save retries the path that was given to the failed one.
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(ReadRows(path), (Rows{{"PlayerName", "s:Cy"}}));
}

// The journal cannot grow past a file-size limit: writes fail the way a full disk fails them.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an
    // error instead, so this must come before the limit is lowered.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Lowers the soft limit alone; an unprivileged process could not raise a lowered hard limit
    // again in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, so no write can meet it with the default signal action restored.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  // A copy would restore the process-wide limit and handler a second time, at the wrong moment.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(PrefsTest, ASaveThatRunsOutOfSpaceReportsFailureAndRetriesLater) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "WebAssembly has no file size limit to run into";
#endif
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetInt("Tovrane_Coins", 200);
  ASSERT_TRUE(Prefs::Save());

  Prefs::SetInt("Tovrane_Coins", 300);
  Prefs::SetString("big", std::string(512 * 1024, 'z'));
  {
    // Leaves the journal 65,536 more bytes while the big value needs 524,288, so the save fails
    // partway. The inner scope lifts the limit before the file is read and the save retried.
    const FileSizeLimit limit(static_cast<rlim_t>(fs::file_size(db_ + "-wal") + 64 * 1024));
    EXPECT_FALSE(Prefs::Save());
  }
  // The coins alone would have fitted, but a save lands whole or not at all: both keys stay dirty
  // and the file still shows 200.
  EXPECT_EQ(Prefs::DirtyCount(), 2u);
  EXPECT_EQ(ReadRows(db_), (Rows{{"Tovrane_Coins", "i:200"}}));
  EXPECT_NE(LogSinceStart().find("save failed"), std::string::npos);

  ASSERT_TRUE(Prefs::Save());
  const auto rows = ReadRows(db_);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->at("Tovrane_Coins"), "i:300");
  // ReadRows puts "s:" before a string, so the length is 2 + 524,288 = 524,290.
  EXPECT_EQ(rows->at("big").size(), 2u + 512u * 1024u);
}

}  // namespace
}  // namespace tov::testing
