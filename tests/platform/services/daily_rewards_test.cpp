// The daily calendar: one claim per calendar day, the right day number, kept across runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/daily_rewards.h"
#include "platform/ui/button.h"
#include "platform/ui/driver_hooks.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_screen.h"
#include "support/test_world.h"

namespace tov::testing {
namespace {

// Drives the daily reward calendar through a real panel, a prefs database on disk and a clock that
// the tests move. SetUp opens the prefs, sets the clock to noon and calls Build, which makes the
// panel and subscribes to the static claim event. Successful claims push their day number into
// claimed_, so the tests can compare the whole sequence as well as the result of Claim. The prefs
// are opened before the panel is built, because the saved date decides whether today can still be
// claimed.
constexpr double kDay = 24 * 3600;

class DailyRewardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UiScreen::SetSize(1920, 1080);
    Prefs::Open(world_.dataDir() + "/prefs.db");
    // Noon today, so a shift of whole days always lands on another calendar day.
    const LocalDateTime now = Clock::LocalNow();
    // Adds the signed distance to noon: at 15:20:05 the shift is -3 * 3600 - 20 * 60 - 5 = -12005
    // seconds, which gives 12:00:00.
    world_.ShiftClock((12 - now.hour) * 3600.0 - now.minute * 60.0 - now.second);
    Build();
  }
  void TearDown() override { Prefs::Close(); }

  // The restart test calls this a second time. Assigning subscription_ replaces the earlier
  // subscription, while claimed_ keeps its numbers, so one sequence can span both runs.
  void Build() {
    GameObject* canvas = ui::theme::MakeCanvas("Canvas");
    rewards_ = DailyRewards::BuildPanel(canvas->transform());
    subscription_ =
        DailyRewards::onClaimPrize.Subscribe([this](int day) { claimed_.push_back(day); });
    world_.Step(1);
  }
  std::string Text(const char* path) { return FindByPath(path)->GetComponent<ui::Text>()->text; }

  test::TestWorld world_;
  DailyRewards* rewards_ = nullptr;
  Subscription subscription_;
  std::vector<int> claimed_;
};

TEST_F(DailyRewardsTest, OneClaimPerCalendarDayWithTheDayNumber) {
  EXPECT_EQ(DailyRewards::instance.get(), rewards_);
  EXPECT_TRUE(rewards_->Claim());
  EXPECT_FALSE(rewards_->Claim()) << "a second claim on the same day";
  world_.ShiftClock(11 * 3600.0);  // 23:00, still today
  EXPECT_FALSE(rewards_->Claim());
  world_.ShiftClock(2 * 3600.0);  // 01:00 the next day
  EXPECT_TRUE(rewards_->Claim());
  // The number counts claims, not dates: after days 1 and 2, a jump of five days still gives day
  // 3.
  world_.ShiftClock(5 * kDay);  // a gap of days loses nothing
  EXPECT_TRUE(rewards_->Claim());
  EXPECT_EQ(claimed_, (std::vector<int>{1, 2, 3}));
}

TEST_F(DailyRewardsTest, TheCalendarStartsAgainAfterDaySeven) {
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(rewards_->Claim()) << "claim " << i;
    // Moving on after the claim puts the nine claims on nine dates; the eighth, i = 7, is day 1
    // again.
    world_.ShiftClock(kDay);
  }
  EXPECT_EQ(claimed_, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2}));
}

TEST_F(DailyRewardsTest, ClaimsSurviveARestartAndTheClockMovedBackGivesNoSecondClaim) {
  ASSERT_TRUE(rewards_->Claim());
  EXPECT_EQ(Prefs::DirtyCount(), 0u) << "the claim is saved at once";
  Prefs::Close();
  // The world goes while the prefs are closed, then the same file is reopened, so what the new
  // panel knows can come from disk alone.
  World::Reset();
  Prefs::Open(world_.dataDir() + "/prefs.db");
  Build();
  EXPECT_FALSE(rewards_->Claim()) << "already claimed today, before the restart";
  world_.ShiftClock(-3 * kDay);
  EXPECT_FALSE(rewards_->Claim()) << "an earlier date does not open a new claim";
  // -3 + 4 leaves the clock one day past the claimed date, so the next claim opens as day 2.
  world_.ShiftClock(4 * kDay);
  EXPECT_TRUE(rewards_->Claim());
  EXPECT_EQ(claimed_, (std::vector<int>{1, 2}));
}

TEST_F(DailyRewardsTest, AnUnreadableSavedDateCountsAsNoClaim) {
  // Read as a date this would lie far ahead and block claims, as a clock moved back does.
  Prefs::SetString(DailyRewards::kLastClaimDateKey, "31/12/2099");
  EXPECT_TRUE(rewards_->CanClaim());
  EXPECT_TRUE(rewards_->Claim());
  EXPECT_FALSE(rewards_->CanClaim());
}

TEST_F(DailyRewardsTest, GetRewardReadsTheCalendarAndRefusesOtherDays) {
  rewards_->rewards = {{"Coins", 50}, {"Diamonds", 5}};
  EXPECT_EQ(rewards_->GetReward(1).unit, "Coins");
  EXPECT_EQ(rewards_->GetReward(1).reward, 50);
  EXPECT_EQ(rewards_->GetReward(2).unit, "Diamonds");
  EXPECT_EQ(rewards_->GetReward(2).reward, 5);
  // With two entries the valid days are 1 and 2, so these lie just below, just above and negative.
  for (int day : {0, 3, -1}) {
    EXPECT_EQ(rewards_->GetReward(day).reward, 0) << day;
    EXPECT_EQ(rewards_->GetReward(day).unit, "") << day;
  }
  rewards_->rewards.clear();
  EXPECT_FALSE(rewards_->Claim());
  EXPECT_TRUE(claimed_.empty());
}

TEST_F(DailyRewardsTest, ThePanelClaimsOnceAndShowsTheDays) {
  EXPECT_EQ(Text("Canvas/rewardPanel/Content/Day 1/Amount"), "50\nCoins");
  EXPECT_EQ(Text("Canvas/rewardPanel/Content/Day 1/State"), "Today");
  GameObject* claim = FindByPath("Canvas/rewardPanel/Content/Claim");
  ASSERT_TRUE(ui::Click(*claim));
  world_.Step(1);
  EXPECT_EQ(Text("Canvas/rewardPanel/Content/Day 1/State"), "Claimed");
  EXPECT_EQ(Text("Canvas/rewardPanel/Content/Day 2/State"), "Tomorrow");
  EXPECT_FALSE(ui::Click(*claim)) << "the button is off until tomorrow";
  EXPECT_EQ(claimed_, std::vector<int>{1});
  world_.ShiftClock(kDay);
  world_.Step(1);
  EXPECT_TRUE(ui::Click(*claim)) << "a new day opens the button while the panel is open";
  EXPECT_EQ(claimed_, (std::vector<int>{1, 2}));
}

TEST_F(DailyRewardsTest, TheCloseButtonUsesTheGamesWayOfClosing) {
  GameObject* closedPanel = nullptr;
  rewards_->closePanel = [&](GameObject& panel) { closedPanel = &panel; };
  ASSERT_TRUE(ui::Click(*FindByPath("Canvas/rewardPanel/Content/ClosePanel")));
  EXPECT_EQ(closedPanel, rewards_->gameObject());
  // Without a handler the button falls back to switching the panel object off.
  rewards_->closePanel = nullptr;
  ASSERT_TRUE(ui::Click(*FindByPath("Canvas/rewardPanel/Content/ClosePanel")));
  EXPECT_FALSE(rewards_->gameObject()->activeSelf());
}

}  // namespace
}  // namespace tov::testing
