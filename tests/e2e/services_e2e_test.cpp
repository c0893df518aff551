// The services as a tester meets them through the driver: every ads and analytics call on
// the road through the menu and the matches, the banner, the app-open ad after a trip away
// from the window, and the invite buttons with the share double and the clock shift.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "economy/pref_keys.h"
#include "gameplay_drive.h"
#include "platform/core/clock.h"
#include "platform/services/app_info.h"
#include "platform/services/overlays.h"
#include "platform/ui/button.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"

namespace tov::test {
namespace {

// The code plays the game through JSON commands to the driver and checks the widgets, prefs and
// service events that result. A test first sets what the doubles will answer, then clicks, then
// steps frames so the game can react, and only then looks. Most tests begin on the started home
// scene set up here; the last one takes the plain base fixture, because the first start of the
// menu is itself among the moments it checks. Events pile up over a test, so a check counts them
// all or takes a mark beforehand and reads from there.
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
  // The list also holds other ad events, such as the initialization, so banners are counted by
  // type. Wanting exactly one catches a second banner as well as a missing one.
  const auto banners = Events("ad");
  int banner = 0;
  for (const Json& e : banners) banner += e["type"] == "banner" ? 1 : 0;
  EXPECT_EQ(banner, 1);

  // Both changes arrive before the next frame: the window is left, then regained, and the single
  // step afterwards is enough for the ad to be recorded.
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

// One invite goes through three states, each built on the one before: a cancelled share leaves the
// button open and saves no time, a completed share locks it and starts the countdown, and a day's
// shift of the clock opens it again.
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
  // The reward's time is saved in whole seconds and the countdown reads the wall clock: half
  // a second after the saved time, a slow machine cannot cross into the next second first.
  const auto saved = PrefKeys::GetDate(PrefKeys::kLastInvitedTime);
  // The shift moves the clock to half a second past the saved time. If the save reads 12:00:00 and
  // the clock 12:00:00.7, the shift is -0.7 + 0.5 = -0.2 s; the clock then reads 12:00:00.5,
  // 23:59:59.5 of the day remain, and the label shows 23:59:59.
  Send({{"cmd", "clock"},
        {"shift_seconds", std::chrono::duration<double>(saved - Clock::Now()).count() + 0.5}});
  Step(1);
  EXPECT_EQ(Text("timer"), "23:59:59");
  // The Facebook invite keeps its own countdown, so locking the other one must leave this label
  // alone.
  EXPECT_EQ(Text("timerFb"), "Claim !");
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "IsFirstTime"}})["int"], 0);
  const auto shares = Events("share");
  // The cancelled attempt was recorded too, so the completed share is at index 1. The assertion
  // stops the test before that index is used on a shorter list.
  ASSERT_EQ(shares.size(), 2u);
  // Cutting off as many characters as the data directory's path has leaves the part that is the
  // same on every machine.
  EXPECT_EQ(shares[1]["file"].get<std::string>().substr(world.dataDir().size()), "/screenshot.png");

  // 86400 seconds is the whole length of the countdown that has just begun.
  Send({{"cmd", "clock"}, {"shift_seconds", 24 * 60 * 60}});
  Step(1);
  // The label passes through this text for one frame before it settles on the next, so the two
  // single steps cannot be merged into one step of two.
  EXPECT_EQ(Text("timer"), "Claim");
  Step(1);
  EXPECT_EQ(Text("timer"), "Claim !");
  EXPECT_TRUE(Interactable("InviteFriends"));
}

// The share double would answer "shared" both times; the difference is the list of installed apps.
// Without the Facebook package the click starts no share at all, so the button stays open and the
// later count of one belongs to the second click alone.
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
  // Read after the cancelled invite, so the difference checked below comes from the share button
  // alone.
  const int coins = Find("CurrencyManager")["CurrencyManager"]["Coins"].get<int>();

  Send({{"cmd", "share"}, {"result", "shared"}});
  EXPECT_TRUE(Click({{"name", "ShareUs"}}));
  // The wallet pays out over several frames; a balance read too early could hold only part of the
  // 20 coins.
  Step(40);
  EXPECT_FALSE(Interactable("InviteFriends"));
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "IsFirstTime"}})["int"], 0);
  EXPECT_EQ(Find("CurrencyManager")["CurrencyManager"]["Coins"].get<int>(), coins + 20);
  const auto shares = Events("share");
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_NE(shares[1]["text"].get<std::string>().find("https://play.google.com/"),
            std::string::npos);
}

// The ads banner a player sees over every screen once the menu has put it up: no button and
// no stick of the menu or of a match lies under it, where pointers do not reach the game.
TEST_F(HomeServicesDrive, TheBannerCoversNoButtonOrStickOfTheMenuOrTheMatch) {
  auto rectOf = [](GameObject* go) { return go->GetComponent<ui::RectTransform>()->ScreenRect(); };
  // The comparisons are strict, so rectangles that merely touch do not overlap: a button ending at
  // y = 900 is clear of a strip that starts at 900.
  auto overlaps = [](const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  // A failed ASSERT leaves only this lambda, so the other scene is still checked after a failure
  // in the first.
  auto checkScene = [&](const std::string& scene) {
    SCOPED_TRACE(scene);
    ASSERT_EQ(Scene(), scene);
    GameObject* banner = FindAnyObject("AdBanner");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->activeInHierarchy());
    const PixelRect strip = rectOf(banner);
    // Screen y grows downward here, so the strip's lower edge is y + h, and on the 1920 by 1080
    // screen it must equal 1080.
    EXPECT_FLOAT_EQ(strip.y + strip.h, 1080.0f) << "at the bottom edge";
    EXPECT_FLOAT_EQ(strip.w, 1920.0f);
    int controls = 0;
    for (GameObject* go : World::Get().HierarchyOrder()) {
      if (go->transform()->root()->gameObject()->name == services::kOverlayRootName) continue;
      GameObject* shown = go;  // a floating stick is drawn by its disc, not its whole zone
      if (auto* stick = go->GetComponent<ui::Joystick>()) {
        // A fixed stick, or one without a background, is measured by its own rectangle. Objects
        // that are neither stick nor button are skipped.
        if (stick->floating && stick->background) shown = stick->background->gameObject();
      } else if (!go->GetComponent<ui::Button>()) {
        continue;
      }
      ++controls;
      EXPECT_FALSE(overlaps(rectOf(shown), strip)) << PathOf(go);
    }
    // Without this floor the loop would also pass if it had found no controls to compare.
    EXPECT_GT(controls, 10);
  };
  checkScene("Home Scene");
  SceneManager::LoadScene("Gameplay");
  Step(2);
  checkScene("Gameplay");
}

// Told to ask the player, the driver's share sheet leaves the share to the dialog over the
// menu: it shows the subject and the text and blocks the menu; Cancel pays nothing, Share
// pays the invite left pending.
TEST_F(HomeServicesDrive, AShareLeftToThePlayerWaitsInTheDialogForTheAnswer) {
  Send({{"cmd", "share"}, {"result", "not_shared"}});
  ASSERT_TRUE(Click({{"name", "InviteFriends"}}));
  Step(3);
  ASSERT_TRUE(Interactable("InviteFriends"));
  const int coins = Find("CurrencyManager")["CurrencyManager"]["Coins"].get<int>();

  Send({{"cmd", "share"}, {"result", "ask"}});
  // Cancel has to come first: it leaves the invite pending for the second pass, whereas a
  // confirmed share would already have closed it.
  for (const char* answer : {"ShareCancel", "ShareConfirm"}) {
    SCOPED_TRACE(answer);
    // A fresh mark for each pass keeps the earlier answers out of the results collected below.
    const std::size_t before = EventsNext();
    ASSERT_TRUE(Click({{"name", "ShareUs"}}));
    Step(10);
    ASSERT_TRUE(Active("ShareDialog"));
    const std::string text = Text("ShareText");
    // Searching backward from position 0 can match only at the very start, so this asks whether
    // the text begins with these lines, whatever follows.
    EXPECT_EQ(text.rfind("Tovrane\n\nExplore and release your Inner artist as did I\n", 0), 0u)
        << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_TRUE(Find("SharePicture")["active"].get<bool>());
    EXPECT_FALSE(Click({{"name", "ShareUs"}})) << "the dialog blocks the menu beneath";
    ASSERT_TRUE(Click({{"name", answer}}));
    Step(2);
    EXPECT_FALSE(Active("ShareDialog"));
    // One side is made a std::string so that the characters are compared and not two pointers.
    const bool cancelled = answer == std::string("ShareCancel");
    std::vector<std::string> results;
    const Json since = Send({{"cmd", "events"}, {"since", before}});
    for (const Json& e : since["events"])
      if (e["kind"] == "share_result") results.push_back(e["result"]);
    EXPECT_EQ(results, (std::vector<std::string>{cancelled ? "not_shared" : "shared"}));
    EXPECT_EQ(Interactable("InviteFriends"), cancelled) << "the invite is paid only by a share";
  }
  Step(40);  // the wallet counts the payment up
  EXPECT_EQ(Find("CurrencyManager")["CurrencyManager"]["Coins"].get<int>(), coins + 20);
}

constexpr const char* kStart = "Canvas/startPanel/Content/";
constexpr int kPanelFrames = 20;  // a panel tween (0.2 s) and a frame to spare

Json Progression(const char* status, const std::string& name) {
  return {{"kind", "progression"}, {"status", status}, {"name", name}};
}
// These records are compared whole, so each field counts. An ad that is shown is expected as
// available; the question asked beforehand is a separate record, built by the next helper.
Json Ad(const char* type) { return {{"kind", "ad"}, {"type", type}, {"available", true}}; }
Json AdCheck(const char* type, bool available) {
  return {{"kind", "ad_check"}, {"type", type}, {"available", available}};
}

// The road of a player from the first start of the menu through three matches and back, as
// a table of moments: what the player does, and every call the game must make into the ads
// and analytics services meanwhile, in order and with its exact name; nothing else.
TEST_F(GameplayDrive, EveryAdAndAnalyticsCallComesAtItsMomentWithItsName) {
  const std::string app =
      std::string(AppInfo::DisplayName()) + ":" + std::string(AppInfo::Version());
  // The suffix is joined on as it stands: with an app string of "Name:1.0", "Mode:Seek" gives
  // "Name:1.0Mode:Seek", while the restart suffix brings its own leading colon.
  auto design = [&](const std::string& suffix) {
    return Json{{"kind", "design"}, {"name", app + suffix}};
  };
  const Json interstitial = Ad("interstitial");
  // The full set is expected at each start of the home scene, not just the first.
  const std::vector<Json> homeStarts = {
      {{"kind", "ad"}, {"type", "initialize"}},
      {{"kind", "ad"}, {"type", "banner"}, {"position", "bottom"}, {"size", "smart"}},
      {{"kind", "analytics"}, {"type", "initialize"}}};

  // The assertion ends only this lambda and its caller runs on; the loop over the road notices the
  // failure once the moment is over.
  auto clickPath = [&](const std::string& path) { ASSERT_TRUE(Click({{"path", path}})) << path; };
  // Each click needs the panel opened by the one before, hence the waits for the tween. The scene
  // is asserted after the wait in case the wait gave up without it.
  auto chooseMode = [&](const char* map, const char* mode) {
    clickPath(std::string(kStart) + "PlayButton");
    Step(kPanelFrames);
    clickPath(std::string("Canvas/mapSelectionPanel/Content/Cards/") + map +
              "/ModeSelection(true)");
    Step(kPanelFrames);
    clickPath(std::string("Canvas/modeSelectionPanel/Content/Modes/") + mode);
    StepUntil([&] { return Scene() == "Gameplay"; });
    ASSERT_EQ(Scene(), "Gameplay");
    Step(kPanelFrames);  // the instructions panel opens
  };
  auto start = [&] {
    ASSERT_TRUE(Click({{"name", "LetsStartTheGame"}}));
    Step(30);
  };
  auto ended = [&] { return Active("gameEndPanel"); };
  // The video is asked for first and the interstitial only if there is none: with both on, one
  // check and the video are expected; with only the interstitial, two checks and then that ad;
  // with neither, two checks and no ad.
  auto watchAd = [&](bool video, bool interstitialToo) {
    Send({{"cmd", "ads"},
          {"rewarded_video", video},
          {"rewarded_interstitial", interstitialToo},
          {"reward", true}});
    clickPath(std::string(kStart) + "WatchAdToGetCoins");
    Step(1);
  };
  auto restart = [&] {
    clickPath("Canvas/gameEndPanel/Content/RestartGame");
    Step(1);
    ASSERT_EQ(Scene(), "Gameplay");
    Step(kPanelFrames);
  };

  // The moments run in order, each from the state the last one left, so moving or removing one
  // affects those after it. An empty list of calls demands silence.
  struct Moment {
    const char* what;
    std::function<void()> act;
    std::vector<Json> calls;
  };
  const Moment road[] = {
      {"the home scene starts for the first time",
       [&] {
         SceneManager::LoadScene("Home Scene");
         Step(2);
       },
       homeStarts},
      {"a trip away from the window and back",
       [&] {
         app::NotifyAppState(false);
         app::NotifyAppState(true);
         Step(1);
       },
       {Ad("app_open")}},
      {"the player-selection panel opens",
       [&] {
         clickPath(std::string(kStart) + "OpenPlayerSelectionPanel(true)");
         Step(kPanelFrames);
       },
       {design("Selection: PlayerSelection")}},
      {"the player-selection panel closes",
       [&] {
         clickPath("Canvas/playerSelectionPanel/Content/OpenPlayerSelectionPanel(false)");
         Step(kPanelFrames);
       },
       {}},
      {"watch an ad: a rewarded video is there",
       [&] { watchAd(true, true); },
       {AdCheck("rewarded_video", true), Ad("rewarded_video")}},
      {"watch an ad: only a rewarded interstitial",
       [&] { watchAd(false, true); },
       {AdCheck("rewarded_video", false), AdCheck("rewarded_interstitial", true),
        Ad("rewarded_interstitial")}},
      {"watch an ad: neither kind",
       [&] { watchAd(false, false); },
       {AdCheck("rewarded_video", false), AdCheck("rewarded_interstitial", false)}},
      {"the Home card and Seek: the match loads",
       [&] { chooseMode("Home", "Seek"); },
       {design("Mode:Seek")}},
      {"the match starts", start, {Progression("Start", "LevelSeek")}},
      {"the clock reaches the time goal first",
       [&] {
         // Hidden, the player is not caught before the clock runs out. The wait is bounded at 20
         // chunks of 600, or 12000 frames, and stops early once the end panel shows.
         HidePlayer();
         for (int chunk = 0; chunk < 20 && !ended(); ++chunk) Step(600);
         ASSERT_TRUE(Active("loseImage"));
       },
       {Progression("Fail", "LevelSeek"), interstitial}},
      {"play again from the end panel", restart, {design(":Restart:Restart Game")}},
      {"the match starts again", start, {Progression("Start", "LevelSeek")}},
      {"the player is caught",
       [&] {
         // The player is put back in front of the enemy every 10 frames, up to 120 times, so an
         // enemy that moves away still gets its chance.
         for (int frames = 0; frames < 1200 && !ended(); frames += 10) {
           InFrontOf("Enemy : 0", 2.0f);
           Step(10);
         }
         ASSERT_TRUE(Active("loseImage"));
       },
       {Progression("Fail", "LevelSeek"), interstitial}},
      {"play again", restart, {design(":Restart:Restart Game")}},
      {"and start", start, {Progression("Start", "LevelSeek")}},
      {"home from the pause panel: the home scene is asked for between the two",
       [&] {
         // No step follows the last click, so the calls of the home scene's start fall into the
         // next moment.
         ASSERT_TRUE(Click({{"name", "PauseGame(true)"}}));
         Step(kPanelFrames);
         clickPath("Canvas/pausePanel/Content/GoToHome");
       },
       {Progression("Fail", "LevelSeek"), interstitial}},
      {"the home scene starts again", [&] { Step(2); }, homeStarts},
      {"the Mall card and CoinCollection",
       [&] { chooseMode("Mall", "CoinCollection"); },
       {design("Mode:CoinCollection")}},
      {"the match starts", start, {Progression("Start", "LevelCoinCollection")}},
      {"every coin and diamond the goals ask for is collected",
       [&] {
         const std::string goals = Text("infoText");
         // Reads the number right after the label: "Collect Coins 5" gives 5, since stoi stops at
         // the first character that is not a digit. The label must occur in the text.
         const auto goal = [&](const std::string& label) {
           return std::stoi(goals.substr(goals.find(label) + label.size()));
         };
         const int coins = goal("Collect Coins "), diamonds = goal("Collect Diamonds ");
         for (int i = 0; i < coins; ++i) Collect("Coin : " + std::to_string(i), "Coin");
         for (int i = 0; i < diamonds; ++i) Collect("Diamond : " + std::to_string(i), "Diamond");
         Step(30);
         ASSERT_TRUE(Active("vicotryImage"));
       },
       {Progression("Complete", "LevelCoinCollection"), interstitial}},
      {"home from the end panel of a won match",
       [&] {
         // Here the steps are part of the moment, so the home scene's calls follow in the same
         // list. Leaving a won match is expected to report a Fail too, after the Complete already
         // recorded.
         clickPath("Canvas/gameEndPanel/Content/GoToHome");
         Step(2);
         ASSERT_EQ(Scene(), "Home Scene");
       },
       {Progression("Fail", "LevelCoinCollection"), interstitial, homeStarts[0], homeStarts[1],
        homeStarts[2]}},
  };
  for (const Moment& moment : road) {
    SCOPED_TRACE(moment.what);
    const std::size_t before = EventsNext();
    moment.act();
    // Later moments depend on this one's state, so the road ends here and does not add misleading
    // failures.
    if (HasFatalFailure()) return;
    // Whole lists are compared, so a missing, extra, reordered or renamed call fails the moment.
    EXPECT_EQ(ServiceCallsSince(before), moment.calls);
  }
}

}  // namespace
}  // namespace tov::test
