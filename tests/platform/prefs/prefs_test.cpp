#include "platform/prefs/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sqlite/set_aside.h"
#include "platform/sqlite/sqlite_db.h"
#include "prefs_test_util.h"

namespace tov::testing {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<std::string, std::string>;

TEST_F(PrefsTest, AbsentKeysGiveTheCallersDefault) {
  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_FALSE(Prefs::HasKey("Tovrane_Coins"));
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins"), 0);
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 200);
  EXPECT_EQ(Prefs::GetString("PlayerName"), "");
  EXPECT_EQ(Prefs::GetString("PlayerName", "Player Name"), "Player Name");
}

TEST_F(PrefsTest, AKeyHoldsOneKindAndTheOtherKindReadsAsDefault) {
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetString("PlayerName", "123");
  Prefs::SetInt("isMusicOn", 0);
  EXPECT_TRUE(Prefs::HasKey("PlayerName"));
  EXPECT_EQ(Prefs::GetInt("PlayerName", 7), 7);  // the text "123" is not an int
  EXPECT_EQ(Prefs::GetString("PlayerName", "d"), "123");
  EXPECT_EQ(Prefs::GetString("isMusicOn", "d"), "d");
  EXPECT_EQ(Prefs::GetInt("isMusicOn", 1), 0);

  // Writing the other kind replaces the value, also in the file.
  Prefs::SetInt("PlayerName", 5);
  EXPECT_EQ(Prefs::GetString("PlayerName", "d"), "d");
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(ReadRows(db_), (Rows{{"PlayerName", "i:5"}, {"isMusicOn", "i:0"}}));
  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::GetInt("PlayerName", 7), 5);
  EXPECT_EQ(Prefs::GetString("isMusicOn", "d"), "d");
}

TEST_F(PrefsTest, SavedIntsStringsAndDeletesSurviveCloseAndReopen) {
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetInt("Tovrane_Coins", 350);
  Prefs::SetInt("min", INT_MIN);
  Prefs::SetInt("max", INT_MAX);
  Prefs::SetString("PlayerName", "Ana");
  Prefs::SetString("empty", "");
  Prefs::SetInt("LastChestOpen", 1);
  ASSERT_TRUE(Prefs::Save());
  Prefs::DeleteKey("LastChestOpen");
  Prefs::SetInt("Tovrane_Coins", 340);
  ASSERT_TRUE(Prefs::Save());
  Prefs::Close();

  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::GetInt("Tovrane_Coins", 200), 340);
  EXPECT_EQ(Prefs::GetInt("min", 0), INT_MIN);
  EXPECT_EQ(Prefs::GetInt("max", 0), INT_MAX);
  EXPECT_EQ(Prefs::GetString("PlayerName", "Player Name"), "Ana");
  EXPECT_TRUE(Prefs::HasKey("empty"));
  EXPECT_EQ(Prefs::GetString("empty", "x"), "");
  EXPECT_FALSE(Prefs::HasKey("LastChestOpen"));
  EXPECT_EQ(Prefs::GetInt("LastChestOpen", -1), -1);
}

TEST_F(PrefsTest, ANormalQuitWritesUnsavedValues) {
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetInt("isMusicOn", 1);
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetInt("isMusicOn", 0);  // never saved explicitly
  Prefs::SetString("PlayerName", "Bo");
  Prefs::Close();

  // A clean close folds the journal into the one file.
  EXPECT_FALSE(sqlite::HasJournal(db_));
  EXPECT_EQ(ReadRows(db_), (Rows{{"PlayerName", "s:Bo"}, {"isMusicOn", "i:0"}}));
  ASSERT_TRUE(Prefs::Open(db_));
  EXPECT_EQ(Prefs::GetInt("isMusicOn", 1), 0);
}

TEST_F(PrefsTest, WithNothingOpenTheStoreIsTheDataFoldersOne) {
  Prefs::Close();  // whatever an earlier test in this process left open
  Prefs::SetInt("SelectedSkin", 3);
  EXPECT_EQ(Prefs::Path(), db_);
  Prefs::Close();
  EXPECT_EQ(ReadRows(db_), (Rows{{"SelectedSkin", "i:3"}}));

  // After a Close the next call opens the data folder's store again, not the last path.
  ASSERT_TRUE(Prefs::Open(In("other.db")));
  Prefs::SetInt("SelectedSkin", 5);
  Prefs::Close();
  EXPECT_EQ(Prefs::GetInt("SelectedSkin", 0), 3);
  EXPECT_EQ(Prefs::Path(), db_);
  EXPECT_EQ(ReadRows(In("other.db")), (Rows{{"SelectedSkin", "i:5"}}));
}

TEST_F(PrefsTest, ValuesNotYetSavedAreNotInTheFileAfterACrash) {
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetInt("Tovrane_Diamonds", 25);
  Prefs::SetString("PlayerName", "Saved");
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetInt("Tovrane_Diamonds", 99);
  Prefs::SetInt("israted1", 1);
  Prefs::DeleteKey("PlayerName");

  // Another reader of the file sees only the saved state.
  EXPECT_EQ(ReadRows(db_), (Rows{{"PlayerName", "s:Saved"}, {"Tovrane_Diamonds", "i:25"}}));

  // The files as a crash would leave them: on the desktop the saved commit lives in the
  // journal; in the browser it is in the file and the commit left no journal.
  fs::create_directory(In("crash"));
  fs::copy_file(db_, In("crash/prefs.db"));
  if (sqlite::kWriteAhead) {
    ASSERT_TRUE(PathExists(db_ + "-wal"));
    fs::copy_file(db_ + "-wal", In("crash/prefs.db-wal"));
  } else {
    ASSERT_FALSE(sqlite::HasJournal(db_));
  }
  ASSERT_TRUE(Prefs::Open(In("crash/prefs.db")));
  EXPECT_EQ(Prefs::SetAsidePath(), "");
  EXPECT_EQ(Prefs::GetInt("Tovrane_Diamonds", 20), 25);
  EXPECT_EQ(Prefs::GetString("PlayerName", "Player Name"), "Saved");
  EXPECT_FALSE(Prefs::HasKey("israted1"));
}

TEST_F(PrefsTest, SaveDoesNoWorkWhenNothingChanged) {
  ASSERT_TRUE(Prefs::Open(db_));
  const auto before = Prefs::CommitCount();
  EXPECT_TRUE(Prefs::Save());
  EXPECT_EQ(Prefs::CommitCount(), before);

  Prefs::SetInt("Tovrane_Coins", 200);
  EXPECT_EQ(Prefs::DirtyCount(), 1u);
  EXPECT_TRUE(Prefs::Save());
  EXPECT_EQ(Prefs::CommitCount(), before + 1);
  EXPECT_EQ(Prefs::DirtyCount(), 0u);

  Prefs::SetInt("Tovrane_Coins", 200);  // same value: nothing to write
  EXPECT_EQ(Prefs::DirtyCount(), 0u);
  EXPECT_TRUE(Prefs::Save());
  EXPECT_EQ(Prefs::CommitCount(), before + 1);
}

TEST_F(PrefsTest, SaveWritesOnlyTheChangedKeys) {
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetInt("a", 1);
  Prefs::SetInt("b", 2);
  ASSERT_TRUE(Prefs::Save());

  // Change the file behind the store's back; a save that rewrote everything would undo it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "UPDATE prefs SET value = 20 WHERE key = 'b'", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  Prefs::SetInt("a", 10);
  Prefs::SetInt("c", 3);
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(ReadRows(db_), (Rows{{"a", "i:10"}, {"b", "i:20"}, {"c", "i:3"}}));
}

TEST_F(PrefsTest, DeletesReachTheFileOnSave) {
  ASSERT_TRUE(Prefs::Open(db_));
  Prefs::SetInt("LastChestOpen", 1);
  Prefs::SetInt("isFirst", 1);
  Prefs::SetInt("gpcount", 4);
  ASSERT_TRUE(Prefs::Save());

  Prefs::DeleteKey("LastChestOpen");
  EXPECT_FALSE(Prefs::HasKey("LastChestOpen"));
  EXPECT_EQ(ReadRows(db_)->count("LastChestOpen"), 1u);  // not before the save
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(ReadRows(db_), (Rows{{"gpcount", "i:4"}, {"isFirst", "i:1"}}));

  Prefs::DeleteAll();
  Prefs::SetInt("after", 1);
  EXPECT_FALSE(Prefs::HasKey("gpcount"));
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(ReadRows(db_), (Rows{{"after", "i:1"}}));

  // Set then deleted before any save: nothing of it reaches the file.
  Prefs::SetString("ghost", "x");
  Prefs::DeleteKey("ghost");
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(ReadRows(db_), (Rows{{"after", "i:1"}}));
}

TEST_F(PrefsTest, KeysAndValuesAreStoredVerbatim) {
  const std::vector<std::string> keys = {
      "it's",
      "\"quoted\"",
      "'); DROP TABLE prefs; --",
      "x' OR '1'='1",
      "Outfit_IsLocked_12",
      "ключ",
      "🙂 emoji",
      "",
      "with\nnewline",
      "100% _like_",
      std::string("nul\0inside", 10),
  };
  ASSERT_TRUE(Prefs::Open(db_));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i % 2 == 0)
      Prefs::SetString(keys[i], "v:" + keys[i]);
    else
      Prefs::SetInt(keys[i], static_cast<int>(i) * 1000 - 3);
  }
  ASSERT_TRUE(Prefs::Save());
  Prefs::Close();

  const auto rows = ReadRows(db_);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->size(), keys.size());
  ASSERT_TRUE(Prefs::Open(db_));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE("key #" + std::to_string(i));
    EXPECT_TRUE(Prefs::HasKey(keys[i]));
    if (i % 2 == 0)
      EXPECT_EQ(Prefs::GetString(keys[i], "absent"), "v:" + keys[i]);
    else
      EXPECT_EQ(Prefs::GetInt(keys[i], -1), static_cast<int>(i) * 1000 - 3);
  }
  // The nul key is not confused with its prefix.
  EXPECT_FALSE(Prefs::HasKey("nul"));
}

}  // namespace
}  // namespace tov::testing
