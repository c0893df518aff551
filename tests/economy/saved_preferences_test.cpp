/*
 * Checks how settings, progress flags, reward totals and dates are kept in the preference store:
 * their key spellings, first-run defaults, stored forms, and which writes reach the store at once.
 * Tests that touch the store run on a fixture that opens a database under the test world's data
 * directory and can close and reopen it, so a value read afterwards has to come from storage.
 * Tests of key names and tick arithmetic need no open store and stand alone. Several tests name
 * keys by their literal text, so a renamed key fails here even if readers and writers still agree
 * with each other.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "economy/global_values.h"
#include "economy/pref_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"

namespace tov {
namespace {

// Members are initialised in declaration order, so world has to stay above path, which takes its
// directory from it.
struct SavedPreferencesTest : ::testing::Test {
  test::TestWorld world;
  std::string path = world.dataDir() + "/prefs.db";
  void SetUp() override { Prefs::Open(path); }
  void TearDown() override { Prefs::Close(); }
  // Reopens the same path, so whatever the close wrote is what the next reads find.
  void Relaunch() {
    Prefs::Close();
    Prefs::Open(path);
  }
};

TEST_F(SavedPreferencesTest, FreshInstallReadsTheFirstRunValues) {
  EXPECT_EQ(Prefs::GetInt(PrefKeys::kCoins, PrefKeys::kCoinsDefault), 200);
  EXPECT_EQ(Prefs::GetInt(PrefKeys::kDiamonds, PrefKeys::kDiamondsDefault), 20);
  EXPECT_EQ(Prefs::GetString(PrefKeys::kPlayerName, PrefKeys::kPlayerNameDefault), "Player Name");
  EXPECT_TRUE(GlobalValues::isMusicOn());
  EXPECT_EQ(GlobalValues::SelectedSkin(), 0);
  EXPECT_FALSE(GlobalValues::isRated());
  // No lock has been written for these indices, so each one falls back to the locked default.
  for (int index : {0, 1, 7})
    EXPECT_TRUE(PrefKeys::GetBool(PrefKeys::OutfitLockKey(index), PrefKeys::kOutfitLockedDefault));
  EXPECT_TRUE(PrefKeys::GetBool(PrefKeys::kIsFirstSpin, PrefKeys::kIsFirstSpinDefault));
  EXPECT_TRUE(PrefKeys::GetBool(PrefKeys::kIsFirstTime, PrefKeys::kIsFirstTimeDefault));
  EXPECT_TRUE(PrefKeys::GetBool(PrefKeys::kIsFirstTimeFB, PrefKeys::kIsFirstTimeDefault));
  EXPECT_EQ(Prefs::DirtyCount(), 0u);  // reading writes nothing
}

TEST(PrefKeyNames, KeysAreSpelledAsStored) {
  // These literals are the names under which values are stored. Changing one would leave values
  // already saved under the old name unread, and the defaults would take their place.
  const std::pair<std::string_view, const char*> keys[] = {
      {PrefKeys::kCoins, "Tovrane_Coins"},
      {PrefKeys::kDiamonds, "Tovrane_Diamonds"},
      {PrefKeys::kPlayerName, "PlayerName"},
      {PrefKeys::kIsMusicOn, "isMusicOn"},
      {PrefKeys::kSelectedSkin, "SelectedSkin"},
      {PrefKeys::kLastSpined, "LastSpined"},
      {PrefKeys::kIsFirstSpin, "IsFirstSpin"},
      {PrefKeys::kLastChestOpen, "LastChestOpen"},
      {PrefKeys::kIsFirst, "isFirst"},
      {PrefKeys::kMyRewardKey, "MY_REWARD_KEY"},
      {PrefKeys::kLastInvitedTime, "LastInvitedTime"},
      {PrefKeys::kIsFirstTime, "IsFirstTime"},
      {PrefKeys::kLastInvitedTimeFB, "LastInvitedTimeFB"},
      {PrefKeys::kIsFirstTimeFB, "IsFirstTimeFB"},
      {PrefKeys::kIsRated1, "israted1"},
      {PrefKeys::kGamesPlayed, "gpcount"},
      {PrefKeys::kIsRated, "isRated"},
  };
  for (auto [key, text] : keys) EXPECT_EQ(key, text);
}

TEST(PrefKeyNames, OutfitLockKeyIsThePrefixAndTheDecimalIndex) {
  const std::pair<int, const char*> cases[] = {{0, "Outfit_IsLocked_0"},
                                               {3, "Outfit_IsLocked_3"},
                                               {12, "Outfit_IsLocked_12"},
                                               {-4, "Outfit_IsLocked_-4"},
                                               {105, "Outfit_IsLocked_105"}};
  for (auto [index, key] : cases) EXPECT_EQ(PrefKeys::OutfitLockKey(index), key);
}

// The fallback of -1 tells a key that was never written from a stored 0.
TEST_F(SavedPreferencesTest, BooleansAreStoredAsOneAndZero) {
  GlobalValues::isMusicOn(false);
  EXPECT_EQ(Prefs::GetInt("isMusicOn", -1), 0);
  GlobalValues::isMusicOn(true);
  EXPECT_EQ(Prefs::GetInt("isMusicOn", -1), 1);
  PrefKeys::SetBool(PrefKeys::OutfitLockKey(12), false);
  EXPECT_EQ(Prefs::GetInt("Outfit_IsLocked_12", -1), 0);
  EXPECT_TRUE(PrefKeys::GetBool(PrefKeys::OutfitLockKey(11), true));  // a neighbour stays locked
  Prefs::SetInt("isMusicOn", 5);  // any non-zero integer reads as true
  EXPECT_TRUE(GlobalValues::isMusicOn());
}

TEST_F(SavedPreferencesTest, PropertiesSaveAtOnceOrLeaveItToTheNextSave) {
  // Counts are compared with this starting value, so commits made while the store was opened don't
  // matter.
  const auto commits = Prefs::CommitCount();
  GlobalValues::isMusicOn(false);
  EXPECT_EQ(Prefs::CommitCount(), commits);
  EXPECT_EQ(Prefs::DirtyCount(), 1u);

  GlobalValues::isRated(true);  // saves, the pending music switch with it
  EXPECT_EQ(Prefs::CommitCount(), commits + 1);
  EXPECT_EQ(Prefs::DirtyCount(), 0u);
  GlobalValues::SelectedSkin(4);
  EXPECT_EQ(Prefs::CommitCount(), commits + 2);

  Relaunch();
  EXPECT_FALSE(GlobalValues::isMusicOn());
  EXPECT_TRUE(GlobalValues::isRated());
  EXPECT_EQ(GlobalValues::SelectedSkin(), 4);
}

TEST_F(SavedPreferencesTest, SoundOffSurvivesANormalQuit) {
  GlobalValues::isMusicOn(false);
  Relaunch();  // a normal quit saves what is pending
  EXPECT_FALSE(GlobalValues::isMusicOn());
}

TEST_F(SavedPreferencesTest, RewardTotalAddsCoinsAndDiamondsAlike) {
  PrefKeys::AddToRewardTotal(30);
  PrefKeys::AddToRewardTotal(100);
  EXPECT_EQ(Prefs::DirtyCount(), 0u);
  Relaunch();
  EXPECT_EQ(Prefs::GetInt("MY_REWARD_KEY"), 130);
}

TEST_F(SavedPreferencesTest, DatesRoundTripToTheSecondAbsentReadsNowUnreadableLongPast) {
  // Thirty hours back is far from both the current time and the long-past value, so neither
  // fallback could pass for the stored date.
  const auto written = Clock::Now() - std::chrono::hours(30);
  PrefKeys::SetDate(PrefKeys::kLastSpined, written);
  // ISO 8601 local time, whatever the locale.
  const std::string stored = Prefs::GetString(PrefKeys::kLastSpined);
  // Ten characters of date, the T at index 10 and eight of time make 19; fractions of a second are
  // not stored, which is why both sides are floored below.
  ASSERT_EQ(stored.size(), 19u) << stored;
  EXPECT_EQ(stored[10], 'T') << stored;
  const auto read = PrefKeys::GetDate(PrefKeys::kLastSpined);
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(read),
            std::chrono::floor<std::chrono::seconds>(written));

  // The clock is read once inside GetDate and again here, so the two can't be compared for
  // equality.
  auto near_now = [](PrefKeys::TimePoint t) {
    return std::chrono::abs(t - Clock::Now()) < std::chrono::seconds(2);
  };
  EXPECT_TRUE(near_now(PrefKeys::GetDate(PrefKeys::kLastInvitedTime)));
  EXPECT_FALSE(Prefs::HasKey(PrefKeys::kLastInvitedTime));

  for (const char* unreadable : {"not a date", "25/12/2026 10:00:00", "12/25/2026 10:00 AM"}) {
    Prefs::SetString(PrefKeys::kLastInvitedTimeFB, unreadable);
    EXPECT_EQ(PrefKeys::GetDate(PrefKeys::kLastInvitedTimeFB), PrefKeys::kLongPast) << unreadable;
  }
  // An unreadable date is also logged under its key.
  EXPECT_TRUE(Debug::Contains("LastInvitedTimeFB"));
  // The blank-separated form of earlier builds still reads.
  EXPECT_TRUE(PrefKeys::ParseDate("2024-01-01 10:00:00"));
  EXPECT_FALSE(PrefKeys::ParseDate("2024-13-01 10:00:00"));
  EXPECT_FALSE(PrefKeys::ParseDate("2024-01-01 10:00:00 trailing"));
}

// ParseDate takes the text as local time and LocalTicks counts in local time, so the expected
// numbers hold in whatever zone the test runs.
TEST(PrefKeyTicks, CountHundredNanosecondsFromYearOneInLocalTime) {
  constexpr std::uint64_t kTicksAt1970 = 621355968000000000ull;
  constexpr std::uint64_t kTicksPerDay = 864000000000ull;
  const auto day2 = PrefKeys::ParseDate("1970-01-02 00:00:00");
  ASSERT_TRUE(day2);
  EXPECT_EQ(PrefKeys::LocalTicks(*day2), kTicksAt1970 + kTicksPerDay);
  const auto later = PrefKeys::ParseDate("2000-03-01 12:30:15");
  ASSERT_TRUE(later);
  // 2000-01-01 is day 730119 since the year 1; March 1 is 60 days on (a leap year).
  const std::uint64_t expected =
      (730119ull + 60) * kTicksPerDay + (12 * 3600 + 30 * 60 + 15) * 10000000ull;
  // 730179 whole days plus 45015 seconds, each second being 10,000,000 ticks.
  EXPECT_EQ(PrefKeys::LocalTicks(*later), expected);
  // Fractions of a second count too: 250 ms is 2,500,000 ticks of 100 ns.
  EXPECT_EQ(PrefKeys::LocalTicks(*later + std::chrono::milliseconds(250)), expected + 2500000);
}

}  // namespace
}  // namespace tov
