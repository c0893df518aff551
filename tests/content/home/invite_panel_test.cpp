/*
 * Drives the invite panel through presses, scripted share answers and a shifted clock, then reads
 * its labels, buttons, saved preferences and coins. A press asks for a share, and a share that
 * reports success pays the pending reward through the Sharing::AppShared callback, saves the date
 * and locks that button for a day. The general and the Facebook invite keep separate dates and
 * first-run flags but share that one callback. The panel refreshes as the world steps, so a test
 * must step after a press or a clock shift before it looks at the result.
 */
#include "content/home/invite_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/currency_manager.h"
#include "economy/pref_keys.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "services/retention_based_work.h"
#include "services/services_fixture.h"
#include "services/sharing.h"

namespace tov {
namespace {

// In seconds.
constexpr double kDay = 24 * 60 * 60;

struct InvitePanelTest : test::ServicesFixture {
  RetentionBasedWork* invites = nullptr;
  int startCoins = 0;

  // AppShared is static and would carry a callback over from an earlier test, so it is cleared
  // before the panel is built. The starting coins are read last, so Paid() counts only what the
  // test itself earns.
  void SetUp() override {
    test::ServicesFixture::SetUp();
    Sharing::AppShared = nullptr;
    content::CreateServiceObjects();
    GameObject* canvas = ui::theme::MakeCanvas("Canvas");
    invites = content::BuildInvitePanel(canvas->transform(), ui::theme::Place::Fill());
    CreateGameObject("CurrencyManager")->AddComponent<CurrencyManager>();
    startCoins = Owed();
  }
  void TearDown() override {
    // Cleared before the base takes the world down, so no callback is left pointing at this test's
    // panel.
    Sharing::AppShared = nullptr;
    test::ServicesFixture::TearDown();
  }
  std::string Label(const char* name) const {
    return GameObject::Find(name)->GetComponent<ui::Text>()->text;
  }
  ui::Button* Button(const char* name) const {
    return GameObject::Find(name)->GetComponent<ui::Button>();
  }
  // Coins paid since the start, counted up or not yet.
  static int Owed() {
    // A reward may still be waiting under the unpaid key, so the sum is right however far the
    // count-up has got.
    return Prefs::GetInt(PrefKeys::kCoins, PrefKeys::kCoinsDefault) +
           Prefs::GetInt(CurrencyManager::kUnpaidCoinsKey, 0);
  }
  int Paid() const { return Owed() - startCoins; }
  bool Open(const char* name) const { return Button(name)->interactable; }
  // Stays in force for later shares until it is set again.
  void Answer(ShareResult result) { services.shareSheet->SetResult(result); }
};

TEST_F(InvitePanelTest, FirstRunBothOpenAfterACountdownInTheVeryFirstFrame) {
  EXPECT_EQ(invites->timer.get(), GameObject::Find("timer")->GetComponent<ui::Text>());
  EXPECT_EQ(invites->timerFb.get(), GameObject::Find("timerFb")->GetComponent<ui::Text>());
  // The first frame shows a full day's countdown while both buttons are already open; the second
  // replaces it with the claim text.
  world.Step(1);
  EXPECT_EQ(Label("timer"), "23:59:59");
  EXPECT_EQ(Label("timerFb"), "23:59:59");
  EXPECT_TRUE(Open("InviteFriends"));
  EXPECT_TRUE(Open("FacebookInvite"));
  world.Step(1);
  EXPECT_EQ(Label("timer"), "Claim !");
  EXPECT_EQ(Label("timerFb"), "Claim !");
  EXPECT_FALSE(Prefs::HasKey("LastInvitedTime")) << "nothing stored until a reward";
}

TEST_F(InvitePanelTest, ACompletedGeneralInvitePaysOnceAndLocksOnlyItsButton) {
  // Two frames get past the first-run countdown, so the labels already read "Claim !".
  world.Step(2);
  Answer(ShareResult::Shared);
  ASSERT_TRUE(Button("InviteFriends")->Press());
  world.Step(3);
  EXPECT_EQ(Paid(), 20);
  EXPECT_FALSE(Open("InviteFriends"));
  EXPECT_TRUE(Open("FacebookInvite"));
  EXPECT_EQ(Label("timerFb"), "Claim !");
  // The default of -1 tells a stored 0 apart from a key that was never written.
  EXPECT_EQ(Prefs::GetInt("IsFirstTime", -1), 0);
  EXPECT_FALSE(Prefs::HasKey("IsFirstTimeFB"));
  const auto saved = PrefKeys::ParseDate(Prefs::GetString("LastInvitedTime"));
  ASSERT_TRUE(saved.has_value()) << Prefs::GetString("LastInvitedTime");
  // Allows for the fraction lost by saving whole seconds and for the time the test has taken
  // since.
  EXPECT_LE(std::chrono::abs(*saved - Clock::Now()), std::chrono::seconds(2));
  // Saved in whole seconds, counted down on the wall clock: read half a second after the
  // saved time, which a slow machine cannot run past before the frame.
  world.ShiftClock(std::chrono::duration<double>(*saved - Clock::Now()).count() + 0.5);
  world.Step(1);
  EXPECT_EQ(Label("timer"), "23:59:59");

  // A second successful share finds no reward pending: the sheet gets its request, but no coins
  // follow.
  Sharing::sharing->ShareScreenshotWithText(nullptr, false);
  world.Step(10);
  ASSERT_EQ(services.shareSheet->Requests().size(), 2u);
  EXPECT_EQ(Paid(), 20) << "the reward ran once";
  EXPECT_FALSE(Button("InviteFriends")->Press()) << "locked";
}

TEST_F(InvitePanelTest, TheInviteReopensADayAfterItsReward) {
  world.Step(2);
  Answer(ShareResult::Shared);
  Button("InviteFriends")->Press();
  world.Step(3);
  ASSERT_FALSE(Open("InviteFriends"));
  // Dates are saved to the second: count from the saved one.
  const auto saved = PrefKeys::ParseDate(Prefs::GetString("LastInvitedTime"));
  ASSERT_TRUE(saved.has_value());
  // Aims at 59.5 seconds before the reopening, which prints as 00:00:59 and leaves half a second
  // for a slow machine.
  const std::chrono::duration<double> untilThen = *saved +
                                                  std::chrono::seconds(static_cast<int>(kDay)) -
                                                  std::chrono::milliseconds(59500) - Clock::Now();
  world.ShiftClock(untilThen.count());
  world.Step(1);
  EXPECT_EQ(Label("timer"), "00:00:59");
  EXPECT_FALSE(Open("InviteFriends"));
  // From 59.5 seconds before the deadline to half a second past it.
  world.ShiftClock(60);
  world.Step(1);
  // The frame that reopens the button writes "Claim"; the next one writes "Claim !".
  EXPECT_EQ(Label("timer"), "Claim");
  EXPECT_TRUE(Open("InviteFriends"));
  world.Step(1);
  EXPECT_EQ(Label("timer"), "Claim !");
}

TEST_F(InvitePanelTest, TheLaterPressIsThePendingRewardAndAnyShareCompletesIt) {
  world.Step(2);
  // Without the app the Facebook press would never reach the share sheet.
  services.nativeBridge->SetInstalled({"com.facebook.katana"});
  Answer(ShareResult::NotShared);
  Button("InviteFriends")->Press();
  // Pressed second, so this reward takes the place of the general one as the pending reward.
  Button("FacebookInvite")->Press();
  world.Step(3);
  EXPECT_EQ(Paid(), 0);
  EXPECT_TRUE(Open("InviteFriends"));
  EXPECT_TRUE(Open("FacebookInvite"));
  // The home menu's share button shares through the same callback.
  Answer(ShareResult::Shared);
  Sharing::sharing->ShareScreenshotWithText(nullptr, false);
  world.Step(10);
  EXPECT_EQ(Paid(), 20);
  EXPECT_FALSE(Open("FacebookInvite"));
  EXPECT_TRUE(Open("InviteFriends")) << "only the Facebook reward was pending";
  EXPECT_EQ(Prefs::GetInt("IsFirstTimeFB", -1), 0);
  EXPECT_FALSE(Prefs::HasKey("IsFirstTime"));
}

TEST_F(InvitePanelTest, WithoutTheFacebookAppNothingIsPaidAndTheButtonStaysOpen) {
  world.Step(2);
  Answer(ShareResult::Shared);
  Button("FacebookInvite")->Press();
  world.Step(3);
  // The sheet would have answered Shared, so only the missing app can have stopped the payment.
  EXPECT_EQ(Paid(), 0);
  EXPECT_TRUE(Open("FacebookInvite"));
  EXPECT_EQ(Label("timerFb"), "Claim !");
  EXPECT_EQ(LogCount("Facebook Isn't installed at this device !"), 1);
  EXPECT_TRUE(services.shareSheet->Requests().empty());
}

TEST_F(InvitePanelTest, AnUnreadableDateCountsAsLongPast) {
  // Clearing the first-run flags makes the panel go by the saved dates.
  Prefs::SetInt("IsFirstTime", 0);
  Prefs::SetString("LastInvitedTime", "25/12/2026 10:00:00 PM");
  Prefs::SetInt("IsFirstTimeFB", 0);
  // One hour of the day is gone, so just under 23 hours remain; only hours and minutes are
  // compared because the seconds depend on timing.
  PrefKeys::SetDate("LastInvitedTimeFB", Clock::Now() - std::chrono::hours(1));
  world.Step(1);
  EXPECT_EQ(Label("timer"), "Claim");
  EXPECT_TRUE(Open("InviteFriends"));
  EXPECT_EQ(Label("timerFb").substr(0, 5), "22:59") << "saved to the second";
  EXPECT_FALSE(Open("FacebookInvite"));
  // The log names the key whose date could not be read.
  EXPECT_TRUE(Debug::Contains("LastInvitedTime"));
}

// Whole days are dropped, so 86405 seconds print as 00:00:05, and part seconds are cut and not
// rounded, so 59999 ms print as 00:00:59.
TEST(InviteCountdown, HoursMinutesSecondsWithoutDays) {
  using std::chrono::seconds;
  EXPECT_EQ(RetentionBasedWork::FormatRemaining(seconds(86399)), "23:59:59");
  EXPECT_EQ(RetentionBasedWork::FormatRemaining(seconds(59)), "00:00:59");
  EXPECT_EQ(RetentionBasedWork::FormatRemaining(seconds(3600 + 61)), "01:01:01");
  EXPECT_EQ(RetentionBasedWork::FormatRemaining(seconds(86400 + 5)), "00:00:05");
  EXPECT_EQ(RetentionBasedWork::FormatRemaining(std::chrono::milliseconds(59999)), "00:00:59");
}

}  // namespace
}  // namespace tov
