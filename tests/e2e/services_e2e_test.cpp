// The home scene's services as a tester meets them through the driver: the banner, the
// app-open ad after a trip away from the window, and the invite buttons with the share
// double and the clock shift.
#include <string>

#include "gameplay_drive.h"

namespace tov::test {
namespace {

struct HomeServicesDrive : GameplayDrive {
  void SetUp() override {
    GameplayDrive::SetUp();
    SceneManager::LoadScene("Home Scene");
    Step(3);  // loaded, started, then the invites open
  }
  bool Interactable(const std::string& name) { return Find(name)["interactable"].get<bool>(); }
};

TEST_F(HomeServicesDrive, TheBannerShowsAtTheBottomAndATripAwayBringsOneAppOpenAd) {
  EXPECT_TRUE(Find("AdManager")["AdManager"].is_object());
  const auto banners = Events("ad");
  int banner = 0;
  for (const Json& e : banners) banner += e["type"] == "banner" ? 1 : 0;
  EXPECT_EQ(banner, 1);

  app::NotifyAppState(false);
  app::NotifyAppState(true);
  Step(1);
  int appOpen = 0;
  for (const Json& e : Events("ad")) appOpen += e["type"] == "app_open" ? 1 : 0;
  EXPECT_EQ(appOpen, 1);
  const Json log = Send({{"cmd", "log"}, {"since", 0}});
  int background = 0;
  for (const Json& line : log["lines"]) background += line == "App State is Background" ? 1 : 0;
  EXPECT_EQ(background, 1);
}

TEST_F(HomeServicesDrive, AnInviteSharesLocksAndReopensTheNextDay) {
  EXPECT_EQ(Text("timer"), "Claim !");
  Send({{"cmd", "share"}, {"result", "not_shared"}});
  EXPECT_TRUE(Click({{"name", "InviteFriends"}}));
  Step(3);
  EXPECT_TRUE(Interactable("InviteFriends")) << "cancelled: still open";
  EXPECT_FALSE(Send({{"cmd", "prefs"}, {"key", "LastInvitedTime"}})["exists"].get<bool>());

  Send({{"cmd", "share"}, {"result", "shared"}});
  EXPECT_TRUE(Click({{"name", "InviteFriends"}}));
  Step(3);
  EXPECT_FALSE(Interactable("InviteFriends"));
  EXPECT_EQ(Text("timer"), "23:59:59");
  EXPECT_EQ(Text("timerFb"), "Claim !");
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "IsFirstTime"}})["int"], 0);
  const auto shares = Events("share");
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[1]["file"].get<std::string>().substr(world.dataDir().size()), "/screenshot.png");

  Send({{"cmd", "clock"}, {"shift_seconds", 24 * 60 * 60}});
  Step(1);
  EXPECT_EQ(Text("timer"), "Claim");
  Step(1);
  EXPECT_EQ(Text("timer"), "Claim !");
  EXPECT_TRUE(Interactable("InviteFriends"));
}

TEST_F(HomeServicesDrive, TheFacebookInviteNeedsTheAppInstalled) {
  Send({{"cmd", "share"}, {"result", "shared"}});
  EXPECT_TRUE(Click({{"name", "FacebookInvite"}}));
  Step(3);
  EXPECT_TRUE(Interactable("FacebookInvite"));
  EXPECT_TRUE(Events("share").empty());

  Send({{"cmd", "share"}, {"result", "shared"}, {"installed", {"com.facebook.katana"}}});
  EXPECT_TRUE(Click({{"name", "FacebookInvite"}}));
  Step(3);
  EXPECT_FALSE(Interactable("FacebookInvite"));
  const auto shares = Events("share");
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0]["target"], "com.facebook.katana");
  EXPECT_TRUE(Interactable("InviteFriends"));
}

TEST_F(HomeServicesDrive, TheHomeShareButtonPaysTheInviteLeftPending) {
  Send({{"cmd", "share"}, {"result", "not_shared"}});
  EXPECT_TRUE(Click({{"name", "InviteFriends"}}));
  Step(3);
  ASSERT_TRUE(Interactable("InviteFriends"));
  const int coins = Find("CurrencyManager")["CurrencyManager"]["Coins"].get<int>();

  Send({{"cmd", "share"}, {"result", "shared"}});
  EXPECT_TRUE(Click({{"name", "ShareUs"}}));
  Step(40);
  EXPECT_FALSE(Interactable("InviteFriends"));
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "IsFirstTime"}})["int"], 0);
  EXPECT_EQ(Find("CurrencyManager")["CurrencyManager"]["Coins"].get<int>(), coins + 20);
  const auto shares = Events("share");
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_NE(shares[1]["text"].get<std::string>().find("https://play.google.com/"),
            std::string::npos);
}

}  // namespace
}  // namespace tov::test
