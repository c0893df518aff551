// The home menu driven as a tester would: panels, choices, the shop, the wheel, the daily
// reward and the road into a match and back, on the real "Home Scene".
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "content/level/map_parser.h"
#include "economy/pref_keys.h"
#include "economy/spin_wheel.h"
#include "frontend/sound_manager.h"
#include "gameplay_drive.h"
#include "platform/audio/audio_source.h"
#include "platform/render/components.h"
#include "platform/services/app_info.h"
#include "platform/services/daily_rewards.h"
#include "platform/ui/ui_screen.h"

namespace tov::test {
namespace {

// Each test enters the menu with EnterHome, works its controls through the driver and compares
// what the driver reports back as JSON: texts, active flags, saved prefs and logged events. Prefs
// and scene registrations that the menu reads at its start have to be set before EnterHome. Clicks
// act at once, while panels, coins and captions need frames, so Step stands between a click and
// the checks on them. Step moves frames and Shift moves the clock, which lets a day pass in a
// single frame. WheelDrive builds on HomeDrive and begins with the wheel panel already open.
constexpr const char* kStart = "Canvas/startPanel/Content/";
constexpr const char* kCards = "Canvas/mapSelectionPanel/Content/Cards/";
constexpr const char* kModes = "Canvas/modeSelectionPanel/Content/Modes/";
constexpr const char* kShop = "Canvas/shopPanel/Content/Outfits/";
constexpr const char* kSelection = "Canvas/playerSelectionPanel/Content/Outfits/";
constexpr int kPanelFrames = 20;  // a panel tween (0.2 s) and a frame to spare
// Landscape and upright phones and a tablet, in device pixels.
constexpr glm::ivec2 kScreens[] = {{1920, 1080}, {1688, 780},  {2340, 1080},
                                   {780, 1688},  {1080, 2340}, {1536, 2048}};

struct HomeDrive : GameplayDrive {
  void SetUp() override {
    GameplayDrive::SetUp();
    // The field is static and outlives a test: the card test, for one, leaves Mall in it. Setting
    // it here gives every test the same starting map.
    GameManager::selectedMap = Maps::Home;
  }
  // Loads the menu and runs its first frame (its start).
  void EnterHome() {
    SceneManager::LoadScene("Home Scene");
    // The load is carried out by a step, so the scene's name is checked after one; the second step
    // then runs the menu's first frame.
    Step(1);
    ASSERT_EQ(Scene(), "Home Scene");
    Step(1);
  }
  // Clicks by full path because a bare name can be ambiguous: the same outfit names stand in both
  // the shop and the selection panel.
  bool ClickPath(const std::string& path) { return Click({{"path", path}}); }
  Json At(const std::string& path) { return FindPath(path); }
  // Reads activeInHierarchy, not the object's own "active" flag, so the tests open a panel before
  // they ask whether a badge in it is shown.
  bool Shown(const std::string& path) { return At(path)["activeInHierarchy"].get<bool>(); }
  std::string ToastText() { return At("Toast Canvas/Toast/Text")["text"].get<std::string>(); }
  // Parses the label, so this is what the player sees; PrefInt("Tovrane_Coins") is what is stored.
  // std::stoi throws if the label doesn't start with a number.
  int Coins() { return std::stoi(Text("coinText")); }
  int PrefInt(const std::string& key) {
    return Send({{"cmd", "prefs"}, {"key", key}})["int"].get<int>();
  }
  void SetPrefInt(const std::string& key, int value) {
    Send({{"cmd", "prefs_set"}, {"key", key}, {"int", value}});
  }
  // Moves the clock by a relative amount, which may be fractional or negative. No frame runs here,
  // so a Step has to follow before a caption can change.
  void Shift(double seconds) { Send({{"cmd", "clock"}, {"shift_seconds", seconds}}); }
  // Click cues now playing: on the main cue source and on temporary ones.
  int ClickCuesPlaying() {
    int count = 0;
    // Comparing the clip keeps music and other sounds out of the count. A cue from an earlier
    // click counts for as long as it plays, so tests that expect an exact number first step until
    // it has ended. Without a SoundManager the count is 0.
    for (AudioSource* source : FindObjectsOfType<AudioSource>())
      if (source->isPlaying() && SoundManager::instance &&
          source->clip == SoundManager::instance->buttonClick)
        ++count;
    return count;
  }
  // The tests meet three forms: a countdown such as "23:59:59" while the wheel is not due, "Claim"
  // on the frame it becomes due, and "Claim !" from the next frame on.
  std::string WheelCaption() { return At(std::string(kStart) + "OpenPanel/Text")["text"]; }
  bool WheelButtonUsable() { return At(std::string(kStart) + "OpenPanel")["interactable"]; }
};

TEST_F(HomeDrive, AFreshInstallOpensOnTheStartPanelWithTheDefaults) {
  EnterHome();
  Step(1);
  EXPECT_TRUE(Shown("Canvas/startPanel"));
  for (const char* hidden :
       {"mapSelectionPanel", "modeSelectionPanel", "loadingPanel", "settingPanel",
        "playerSelectionPanel", "shopPanel", "wheelPanel", "rewardPanel"})
    EXPECT_FALSE(Active(hidden)) << hidden;
  EXPECT_EQ(Text("playerNameText"), "Player Name");
  EXPECT_EQ(Text("inputField"), "Player Name");
  EXPECT_EQ(Text("coinText"), "200");
  EXPECT_EQ(Text("diamondText"), "20");
  EXPECT_TRUE(Find("IsMusicOn")["active"]);
  const Json holder = Find("playerHolder");
  // Children 0 and 1 are read below, so there must be at least two. The first outfit is the
  // default and the only one of the two switched on.
  ASSERT_GE(holder["childCount"].get<int>(), 2);
  EXPECT_TRUE(FindPath("playerHolder/" + holder["children"][0].get<std::string>())["active"]);
  EXPECT_FALSE(FindPath("playerHolder/" + holder["children"][1].get<std::string>())["active"]);
  EXPECT_EQ(Find("HomeScene")["HomeScene"]["difficultyLevel"], "Easy");
  // Stops here on an empty list, since back() on one is undefined.
  ASSERT_FALSE(Events("analytics").empty());
  EXPECT_EQ(Events("analytics").back()["type"], "initialize");
}

// The outfit stands in view beside the start panel's controls, none of them on its middle,
// on landscape screens and on phones held upright (where the menu's design is laid out
// across the narrow side). The driver reads both through the main camera at the screen's
// size, as the page's canvas has it.
TEST_F(HomeDrive, TheOutfitStaysInViewBesideTheMenuLandscapeAndUpright) {
  EnterHome();
  for (const glm::ivec2 size : kScreens) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    // The size is global to the UI and takes effect at the next layout, hence the steps before
    // anything is measured.
    ui::UiScreen::SetSize(size);
    Step(2);  // laid out at the new size
    const glm::vec4 model = [&] {
      if (size == ui::UiScreen::kDefaultSize) {  // headless, the driver's own screen
        const Json r = Find("playerHolder")["screenBounds"];
        // Without bounds the rect becomes -1 in every part, which fails the x >= 0 check below, so
        // a missing outfit is reported and not passed over.
        return r.is_array() ? glm::vec4(r[0], r[1], r[2], r[3]) : glm::vec4(-1.0f);
      }
      const auto r =
          DrawnScreenRect(*FindAnyObject("playerHolder"), Camera::main()->Data(size), size);
      return r ? *r : glm::vec4(-1.0f);
    }();
    EXPECT_GE(model.x, 0.0f);
    EXPECT_GE(model.y, 0.0f);
    EXPECT_LE(model.x + model.z, float(size.x));
    EXPECT_LE(model.y + model.w, float(size.y));
    // As tall as a third of the design's height, which the canvas fits across the screen.
    const float scale = std::min(size.x / 1920.0f, size.y / 1080.0f);
    // At 1920x1080 the scale is 1 and the outfit must be taller than 360 px. At 780x1688 the width
    // decides: 780 / 1920 = 0.406, so the limit is about 146 px.
    EXPECT_GT(model.w, 1080.0f * scale / 3.0f);
    // The middle of the outfit's rect, which its box corners overstate: no control on it.
    const glm::vec4 core(model.x + model.z / 4, model.y + model.w / 4, model.z / 2, model.w / 2);
    const Json content = FindPath("Canvas/startPanel/Content");
    for (const Json& child : content["children"]) {
      const Json control = FindPath("Canvas/startPanel/Content/" + child.get<std::string>());
      // A hidden control, or one without a rect, can't cover the outfit.
      if (!control["activeInHierarchy"].get<bool>() || !control.contains("screenRect")) continue;
      const glm::vec4 r(control["screenRect"][0], control["screenRect"][1],
                        control["screenRect"][2], control["screenRect"][3]);
      // Rects are x, y, width and height. Two of them are apart if one ends before the other
      // begins on either axis; touching edges count as apart.
      const bool apart = core.x + core.z <= r.x || r.x + r.z <= core.x || core.y + core.w <= r.y ||
                         r.y + r.w <= core.y;
      EXPECT_TRUE(apart) << child << " " << control["screenRect"].dump()
                         << " covers the outfit at [" << model.x << ", " << model.y << ", "
                         << model.z << ", " << model.w << "]";
    }
  }
  // Put the global size back, or tests that run later in this process would be laid out at the
  // last entry of kScreens.
  ui::UiScreen::SetSize(ui::UiScreen::kDefaultSize);
}

// The right-hand column from the wallet down to the ad button: each rect clear of the
// others on every screen, so no caption runs into the box or button beside it.
TEST_F(HomeDrive, TheRightColumnStacksWithoutOverlapOnEveryScreen) {
  EnterHome();
  const char* column[] = {"Wallet",
                          "Wheel Caption",
                          "OpenPanel",
                          "PlayButton",
                          "OpenPlayerSelectionPanel(true)",
                          "ShopPanel(true)",
                          "WatchAdToGetCoins"};
  for (const glm::ivec2 size : kScreens) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    ui::UiScreen::SetSize(size);
    Step(2);
    std::vector<glm::vec4> rects;
    for (const char* name : column) {
      const Json r = At(std::string(kStart) + name)["screenRect"];
      // rects[i] must belong to column[i], so a name without a rect ends the test before the two
      // lists fall out of step.
      ASSERT_TRUE(r.is_array()) << name;
      rects.emplace_back(r[0], r[1], r[2], r[3]);
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
      // Starting at i + 1 compares each pair once and no rect with itself: 7 rects make 21 pairs
      // on each screen.
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const glm::vec4 &a = rects[i], &b = rects[j];
        const bool apart =
            a.x + a.z <= b.x || b.x + b.z <= a.x || a.y + a.w <= b.y || b.y + b.w <= a.y;
        EXPECT_TRUE(apart) << column[i] << " and " << column[j] << " overlap";
      }
    }
  }
  ui::UiScreen::SetSize(ui::UiScreen::kDefaultSize);
}

TEST_F(HomeDrive, PlayClicksTwiceAndTheThirdCardOnlySaysComingSoon) {
  EnterHome();
  Step(1);
  ASSERT_TRUE(ClickPath(std::string(kStart) + "PlayButton"));
  // Counted before any frame runs, while both cues are still playing. The game state below has
  // changed by then too, but the panels need their tween.
  EXPECT_EQ(ClickCuesPlaying(), 2);
  EXPECT_EQ(Find("HomeScene")["HomeScene"]["currentGameState"], "MapSelection");
  Step(kPanelFrames);
  EXPECT_TRUE(Active("mapSelectionPanel"));
  EXPECT_FALSE(Active("startPanel"));

  ASSERT_TRUE(ClickPath(std::string(kCards) + "PlayGround/ModeSelection(true)"));
  // The click stores the map at once, even for a card that is then refused. The check after the
  // toast shows that the refusal doesn't put the earlier map back.
  EXPECT_EQ(GameManager::selectedMap, Maps::PlayGround);
  Step(kPanelFrames);
  EXPECT_EQ(ToastText(), "Coming Soon !!");
  EXPECT_TRUE(Active("mapSelectionPanel"));
  EXPECT_FALSE(Active("modeSelectionPanel"));
  EXPECT_EQ(GameManager::selectedMap, Maps::PlayGround);

  ASSERT_TRUE(ClickPath(std::string(kCards) + "Mall/ModeSelection(true)"));
  EXPECT_EQ(GameManager::selectedMap, Maps::Mall);
  Step(kPanelFrames);
  EXPECT_TRUE(Active("modeSelectionPanel"));
  EXPECT_FALSE(Active("mapSelectionPanel"));

  // Back out the same way.
  ASSERT_TRUE(ClickPath("Canvas/modeSelectionPanel/Content/ModeSelection(false)"));
  Step(kPanelFrames);
  EXPECT_TRUE(Active("mapSelectionPanel"));
  ASSERT_TRUE(ClickPath("Canvas/mapSelectionPanel/Content/MapSelectionPanel(false)"));
  Step(kPanelFrames);
  EXPECT_TRUE(Active("startPanel"));
  EXPECT_FALSE(Active("mapSelectionPanel"));
}

// The switch is turned off and on again. While it is off, closing and reopening the settings must
// add no cue. The last count shows that the switch itself makes no click, even though sound is
// back on by then.
TEST_F(HomeDrive, TheSoundSwitchSilencesCuesAndStartsMusicWithoutAClick) {
  EnterHome();
  Step(1);
  ASSERT_TRUE(ClickPath(std::string(kStart) + "SettingPanel(true)"));
  Step(kPanelFrames);
  ASSERT_TRUE(Click({{"name", "musicFunction"}}));
  EXPECT_FALSE(Active("IsMusicOn"));
  EXPECT_FALSE(SoundManager::instance->backgroundAudioSource->isPlaying());
  EXPECT_EQ(PrefInt("isMusicOn"), 0);
  Step(30);  // the settings click has ended
  ASSERT_TRUE(ClickPath("Canvas/settingPanel/Content/SettingPanel(false)"));
  EXPECT_EQ(ClickCuesPlaying(), 0);
  Step(kPanelFrames);
  ASSERT_TRUE(ClickPath(std::string(kStart) + "SettingPanel(true)"));
  EXPECT_EQ(ClickCuesPlaying(), 0);
  Step(kPanelFrames);
  ASSERT_TRUE(Click({{"name", "musicFunction"}}));
  EXPECT_TRUE(Active("IsMusicOn"));
  EXPECT_TRUE(SoundManager::instance->backgroundAudioSource->isPlaying());
  EXPECT_EQ(ClickCuesPlaying(), 0);
}

TEST_F(HomeDrive, ANameIsKeptAsTypedEvenEmptyWithoutAnImmediateSave) {
  EnterHome();
  Send({{"cmd", "type"}, {"name", "inputField"}, {"text", "Robin"}});
  EXPECT_EQ(Text("playerNameText"), "Robin");
  Json pref = Send({{"cmd", "prefs"}, {"key", "PlayerName"}});
  EXPECT_EQ(pref["string"], "Robin");
  // The new name is already readable from the prefs but not yet written out, so the entry still
  // counts as dirty.
  EXPECT_GT(Prefs::DirtyCount(), 0u);  // left to the next save
  Send({{"cmd", "type"}, {"name", "inputField"}, {"text", ""}});
  EXPECT_EQ(Text("playerNameText"), "");
  EnterHome();
  EXPECT_EQ(Text("playerNameText"), "");
  // "exists" tells a stored empty name from no entry at all. With no entry the menu would show
  // "Player Name", as on a fresh install.
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "PlayerName"}})["exists"], true);
}

TEST_F(HomeDrive, ARewardedAdPaysFiftyOnlyWhenWatched) {
  EnterHome();
  Step(1);
  const std::string button = std::string(kStart) + "WatchAdToGetCoins";
  // Sets which ads are available and whether watching one earns its reward. The rounds below go
  // through a paid video, an unrewarded one, the interstitial as a fallback and no ad at all, so
  // the coins go 200, 250, 250, 300, 300.
  Send({{"cmd", "ads"},
        {"rewarded_video", true},
        {"rewarded_interstitial", true},
        {"reward", true}});
  // Marks the place in the event log so that only events caused by the click below are examined.
  const std::size_t before = EventsNext();
  ASSERT_TRUE(ClickPath(button));
  EXPECT_EQ(ClickCuesPlaying(), 0);
  Step(60);
  EXPECT_EQ(Coins(), 250);
  const Json asked = Send({{"cmd", "events"}, {"since", before}});
  ASSERT_FALSE(asked["events"].empty());
  // Both kinds were available, so the video must have been chosen and the interstitial not
  // touched.
  for (const Json& e : asked["events"]) {
    if (e["kind"] == "ad") {
      EXPECT_NE(e["type"], "rewarded_interstitial") << e.dump();
    }
  }

  Send({{"cmd", "ads"}, {"rewarded_video", true}, {"reward", false}});
  ASSERT_TRUE(ClickPath(button));
  Step(60);
  EXPECT_EQ(Coins(), 250);

  Send({{"cmd", "ads"},
        {"rewarded_video", false},
        {"rewarded_interstitial", true},
        {"reward", true}});
  ASSERT_TRUE(ClickPath(button));
  Step(60);
  EXPECT_EQ(Coins(), 300);

  Send({{"cmd", "ads"}, {"rewarded_video", false}, {"rewarded_interstitial", false}});
  ASSERT_TRUE(ClickPath(button));
  Step(5);
  EXPECT_EQ(ToastText(), "Ad isn't available");
  // Waits as long as a paid ad was given above, so a late payment would still be noticed.
  Step(60);
  EXPECT_EQ(Coins(), 300);
}

// Outfit 1 costs 100 and outfit 2 150 in the catalogue.
TEST_F(HomeDrive, TheShopSellsAtTheExactPriceRefusesOneCoinShortAndKeepsWhatWasBought) {
  // Exactly the price of the second outfit, so the purchase must leave 0. It is set before the
  // menu starts, so the coin label begins at 100.
  SetPrefInt("Tovrane_Coins", 100);
  EnterHome();
  Step(1);
  ASSERT_TRUE(ClickPath(std::string(kStart) + "ShopPanel(true)"));
  Step(kPanelFrames);
  const Json holder = Find("playerHolder");
  // A child's index in the holder is also its number in the prefs: child 1 is worn when
  // SelectedSkin is 1, and child 2 has its lock under Outfit_IsLocked_2. Taking the names from the
  // scene keeps the test free of fixed outfit names.
  const std::string first = holder["children"][0], second = holder["children"][1];
  const std::string third = holder["children"][2];
  // The balances in this test are built on these two prices, so a changed catalogue stops it here
  // and not at some later coin check.
  ASSERT_EQ(At(kShop + second)["PlayerOutfit"]["outfitPrice"], 100);
  ASSERT_EQ(At(kShop + third)["PlayerOutfit"]["outfitPrice"], 150);

  ASSERT_TRUE(ClickPath(kShop + second));
  EXPECT_EQ(Coins(), 0);
  EXPECT_EQ(PrefInt("Tovrane_Coins"), 0);
  EXPECT_EQ(PrefInt("SelectedSkin"), 1);
  EXPECT_FALSE(Shown(kShop + second + "/priceTag"));
  EXPECT_TRUE(FindPath("playerHolder/" + second)["active"]);
  EXPECT_FALSE(FindPath("playerHolder/" + first)["active"]);

  // One coin short of 150. The refused purchase must leave the balance, the worn outfit, the badge
  // and the lock entry as they were.
  SetPrefInt("Tovrane_Coins", 149);
  ASSERT_TRUE(ClickPath(kShop + third));
  Step(5);
  EXPECT_EQ(ToastText(), "You Don't Have Enough Coins");
  EXPECT_EQ(PrefInt("Tovrane_Coins"), 149);
  EXPECT_EQ(PrefInt("SelectedSkin"), 1);
  EXPECT_TRUE(Shown(kShop + third + "/priceTag"));
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "Outfit_IsLocked_2"}})["exists"], false);

  // The worn outfit only clicks; back to the free one, then the bought one is free.
  Step(30);
  ASSERT_TRUE(ClickPath(kShop + second));
  EXPECT_EQ(ClickCuesPlaying(), 1);
  EXPECT_EQ(PrefInt("Tovrane_Coins"), 149);
  ASSERT_TRUE(ClickPath(kShop + first));
  EXPECT_EQ(PrefInt("SelectedSkin"), 0);
  // 149 coins would cover the price of 100 again, so a second charge would show as 49.
  ASSERT_TRUE(ClickPath(kShop + second));
  EXPECT_EQ(PrefInt("SelectedSkin"), 1);
  EXPECT_EQ(PrefInt("Tovrane_Coins"), 149);

  // The badge stays off at the next start, in the shop and in the selection.
  EnterHome();
  Step(1);
  ASSERT_TRUE(ClickPath(std::string(kStart) + "ShopPanel(true)"));
  Step(kPanelFrames);
  EXPECT_FALSE(Shown(kShop + second + "/priceTag"));
  EXPECT_TRUE(Shown(kShop + third + "/priceTag"));
  ASSERT_TRUE(ClickPath("Canvas/shopPanel/Content/ShopPanel(false)"));
  Step(kPanelFrames);
  ASSERT_TRUE(ClickPath(std::string(kStart) + "OpenPlayerSelectionPanel(true)"));
  Step(kPanelFrames);
  EXPECT_FALSE(Shown(kSelection + second + "/priceTag"));
  EXPECT_TRUE(Shown(kSelection + third + "/priceTag"));
  EXPECT_TRUE(FindPath("playerHolder/" + second)["active"]);
}

TEST_F(HomeDrive, TheWornOutfitOnlyClicksEvenWhenItIsALockedShopItem) {
  // Makes outfit 3 the worn one without ever unlocking it, a state that the shop's own buttons
  // don't lead to in these tests.
  SetPrefInt("SelectedSkin", 3);
  EnterHome();
  ASSERT_TRUE(ClickPath(std::string(kStart) + "ShopPanel(true)"));
  Step(kPanelFrames);
  const std::string worn = Find("playerHolder")["children"][3];
  ASSERT_TRUE(At(kShop + worn)["PlayerOutfit"]["isLocked"]);
  ASSERT_TRUE(ClickPath(kShop + worn));
  EXPECT_EQ(ClickCuesPlaying(), 1);
  Step(5);
  // An empty toast rules out the refusal message, and the unchanged 200 coins rule out a sale.
  EXPECT_EQ(ToastText(), "");
  EXPECT_EQ(PrefInt("Tovrane_Coins"), 200);
  EXPECT_EQ(PrefInt("SelectedSkin"), 3);
  EXPECT_TRUE(FindPath("playerHolder/" + worn)["active"]);
}

TEST_F(HomeDrive, OpeningTheSelectionSendsOneDesignEventAndClosingNone) {
  EnterHome();
  Step(1);
  ASSERT_TRUE(ClickPath(std::string(kStart) + "OpenPlayerSelectionPanel(true)"));
  Step(kPanelFrames);
  EXPECT_TRUE(Active("playerSelectionPanel"));
  EXPECT_FALSE(Active("startPanel"));
  ASSERT_TRUE(ClickPath("Canvas/playerSelectionPanel/Content/OpenPlayerSelectionPanel(false)"));
  Step(kPanelFrames);
  EXPECT_TRUE(Active("startPanel"));
  const auto designs = Events("design");
  // The exact count checks both halves at once: opening sent one event and closing added none.
  ASSERT_EQ(designs.size(), 1u);
  // The version runs straight into "Selection" with no separator between them.
  EXPECT_EQ(designs[0]["name"],
            "Tovrane:" + std::string(AppInfo::Version()) + "Selection: PlayerSelection");
}

// Call OpenWheel before using the wheel pointer. It belongs to the loaded scene, so loading the
// menu again means looking it up anew.
struct WheelDrive : HomeDrive {
  SpinWheel* wheel = nullptr;
  void OpenWheel() {
    EnterHome();
    Step(2);
    wheel = FindObjectOfType<SpinWheel>();
    ASSERT_NE(wheel, nullptr);
    ASSERT_TRUE(ClickPath(std::string(kStart) + "OpenPanel"));
    Step(kPanelFrames);
    ASSERT_TRUE(Active("wheelPanel"));
  }
};

TEST_F(WheelDrive, ASpinTurnsTenSecondsPaysTheSegmentAndClosesASecondAfter) {
  OpenWheel();
  EXPECT_EQ(WheelCaption(), "Claim !");
  ASSERT_GE(wheel->wheelInfo.size(), 8u);
  // Replacing the list takes chance out of the result: the stop is at 45 degrees and pays 100
  // coins.
  wheel->wheelInfo = {{45.0f, 100}};  // every spin lands on this one segment
  ASSERT_TRUE(Click({{"name", "Spin"}}));
  EXPECT_TRUE(wheel->spining);
  EXPECT_FALSE(Find("Spin")["interactable"]);
  EXPECT_EQ(Find("SpinWheel")["SpinWheel"]["temp"], "Canvas/wheelPanel/Content/Spin");
  // 60 frames make a second, so this is 5 of the spin's 10 seconds.
  Step(5 * 60);
  // Half the time with an ease-out cubic: 1 - 0.5^3 of the way to 45 + 2160 degrees.
  const float halfway = std::fmod(0.875f * 2205.0f, 360.0f);
  // 0.875 * 2205 is 1929.375 degrees, which is 129.375 after five full turns. Adding 360 before
  // the remainder brings a negative angle into the same 0 to 360 range.
  const float z = std::fmod(Find("wheel")["eulerAngles"][2].get<float>() + 360.0f, 360.0f);
  EXPECT_NEAR(z, halfway, 0.5f);
  wheel->ClosePanel();  // turning: stays open
  Step(kPanelFrames);
  EXPECT_TRUE(Active("wheelPanel"));
  EXPECT_EQ(WheelCaption(), "Claim !");
  EXPECT_EQ(Coins(), 200);

  // The 20 frames spent on the close attempt belong to the spin, so they are taken off its second
  // half.
  Step(5 * 60 - kPanelFrames);
  EXPECT_FALSE(wheel->spining);
  EXPECT_NEAR(Find("wheel")["eulerAngles"][2].get<float>(), 45.0f, 0.01f);
  EXPECT_FALSE(WheelButtonUsable());
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "isFirst"}})["int"], 1);
  EXPECT_EQ(Send({{"cmd", "prefs"}, {"key", "IsFirstSpin"}})["int"], 0);
  EXPECT_TRUE(Send({{"cmd", "prefs"}, {"key", "LastChestOpen"}})["exists"]);
  // The end of a spin is written out at once, unlike a typed name, which waits for the next save.
  EXPECT_EQ(Prefs::DirtyCount(), 0u);
  // The stop is saved in whole seconds and the countdown reads the wall clock: half a second
  // after the saved stop, a slow machine cannot cross into the next second before the frame.
  const auto stop = PrefKeys::GetDate(PrefKeys::kLastSpined);
  // Stop minus now, plus 0.5, puts the clock half a second past the saved stop. If 0.3 s have
  // passed the shift is +0.2; if 0.8 s have passed it is -0.3. That leaves 23:59:59.5, shown
  // without its fraction.
  Shift(std::chrono::duration<double>(stop - Clock::Now()).count() + 0.5);
  Step(1);
  EXPECT_EQ(WheelCaption(), "23:59:59");
  Step(30);
  EXPECT_EQ(Coins(), 300);  // 20 steps of 5
  EXPECT_TRUE(Active("wheelPanel"));
  Step(40);  // one second after the stop, then the close tween
  EXPECT_FALSE(Active("wheelPanel"));
}

TEST_F(WheelDrive, TheCountdownReopensTheWheelADayAfterTheSpin) {
  OpenWheel();
  wheel->wheelInfo = {{0.0f, 10}};
  ASSERT_TRUE(Click({{"name", "Spin"}}));
  // The ten seconds of the spin and two frames to spare.
  Step(10 * 60 + 2);
  ASSERT_FALSE(wheel->spining);
  // The stop is saved in whole seconds and the countdown reads the wall clock: read it half a
  // second after the saved stop, which a slow machine cannot run past before the frame.
  const auto saved = PrefKeys::GetDate(PrefKeys::kLastSpined);
  Shift(std::chrono::duration<double>(saved - Clock::Now()).count() + 0.5);
  Step(1);
  EXPECT_EQ(WheelCaption(), "23:59:59");
  EXPECT_FALSE(WheelButtonUsable());

  // Then 59 s (and a part) before the day is over.
  const auto left = saved + std::chrono::hours(24) - Clock::Now();
  Shift(std::chrono::duration<double>(left).count() - 59.5);
  Step(1);
  EXPECT_EQ(WheelCaption(), "00:00:59");
  EXPECT_FALSE(WheelButtonUsable());
  EXPECT_FALSE(Find("Spin")["interactable"]);

  // 59.5 s were left, so 60 s lands half a second past the end of the day.
  Shift(60.0);
  Step(1);
  EXPECT_EQ(WheelCaption(), "Claim");
  EXPECT_TRUE(WheelButtonUsable());
  // The caption takes two frames to settle: the countdown ends in "Claim", and the frame after
  // turns it into "Claim !" with the spin control usable again.
  Step(1);
  EXPECT_EQ(WheelCaption(), "Claim !");
  EXPECT_TRUE(Find("Spin")["interactable"]);  // the spin control is usable again
}

TEST_F(WheelDrive, AnUnreadableSavedSpinTimeMakesTheWheelDue) {
  Send({{"cmd", "prefs_set"}, {"key", "LastSpined"}, {"string", "25/12/2026 10:00:00 AM"}});
  // 0 is the value a finished spin leaves here, so the menu starts as if the wheel had been spun
  // before, with only the saved time unreadable.
  SetPrefInt("IsFirstSpin", 0);
  EnterHome();
  EXPECT_EQ(WheelCaption(), "Claim");
  EXPECT_TRUE(WheelButtonUsable());
  Step(1);
  EXPECT_EQ(WheelCaption(), "Claim !");
  // The fallback must not be silent: some log line has to name the pref. The whole log is printed
  // if none does.
  bool logged = false;
  const Json log = Send({{"cmd", "log"}, {"since", 0}});
  for (const Json& line : log["lines"])
    logged = logged || line.get<std::string>().find("LastSpined") != std::string::npos;
  EXPECT_TRUE(logged) << log.dump();
}

TEST_F(HomeDrive, DailyRewardsPayCoinsForCoinsAndDiamondsForAnythingElse) {
  EnterHome();
  Step(1);
  ASSERT_TRUE(DailyRewards::instance);
  // Three rewards, claimed in this order with a day's shift between them: 50 coins, then 5 and 7
  // that both go to the diamonds.
  DailyRewards::instance->rewards = {{"Coins", 50}, {"Gems", 5}, {"coins", 7}};
  ASSERT_TRUE(ClickPath(std::string(kStart) + "OpenDailyRewardPanel"));
  Step(kPanelFrames);
  ASSERT_TRUE(Active("rewardPanel"));
  ASSERT_TRUE(ClickPath("Canvas/rewardPanel/Content/Claim"));
  Step(60);
  EXPECT_EQ(Coins(), 250);
  EXPECT_EQ(Text("diamondText"), "20");
  Shift(24 * 3600.0);
  Step(1);
  ASSERT_TRUE(ClickPath("Canvas/rewardPanel/Content/Claim"));
  Step(10);
  EXPECT_EQ(Coins(), 250);
  EXPECT_EQ(Text("diamondText"), "25");
  // 55 is 50 + 5, the first two amounts together; the 7 of the third claim makes it 62.
  EXPECT_EQ(PrefInt("MY_REWARD_KEY"), 55);
  // Only the exact unit "Coins" pays coins.
  Shift(24 * 3600.0);
  Step(1);
  ASSERT_TRUE(ClickPath("Canvas/rewardPanel/Content/Claim"));
  Step(10);
  EXPECT_EQ(Coins(), 250);
  EXPECT_EQ(Text("diamondText"), "32");
  EXPECT_EQ(PrefInt("MY_REWARD_KEY"), 62);
}

// The fill bar follows the load: a stand-in match scene whose preparation the test
// moves on step by step.
TEST_F(HomeDrive, TheFillBarShowsTheLoadsProgressEveryFrame) {
  // Shared by the test and the loading thread, hence atomic. Being static, it can be used by the
  // lambda without a capture and stays valid however long prepare waits; it also keeps its last
  // value, so it is set back to 0.
  static std::atomic<int> stage{0};
  stage = 0;
  SceneDefinition slow;
  slow.prepare = [](LoadProgress& progress) -> std::shared_ptr<void> {
    // Each report is held until the test raises the stage, which gives it time to read the bar at
    // a known progress.
    progress.Report(0.25f);
    while (stage.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    progress.Report(0.5f);
    while (stage.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return nullptr;
  };
  slow.build = [](std::shared_ptr<void>) { CreateGameObject("stand-in match"); };
  // Registered under the name that choosing a mode loads, so the menu's own code runs unchanged up
  // to the scene switch.
  SceneManager::Register("Gameplay", std::move(slow));
  EnterHome();
  Step(1);
  ASSERT_TRUE(ClickPath(std::string(kStart) + "PlayButton"));
  Step(kPanelFrames);
  ASSERT_TRUE(ClickPath(std::string(kCards) + "Home/ModeSelection(true)"));
  Step(kPanelFrames);
  ASSERT_TRUE(ClickPath(std::string(kModes) + "DiamondCollection"));
  EXPECT_EQ(ModeManager::gameMode, GameMode::DiamondCollection);
  EXPECT_FALSE(Active("modeSelectionPanel"));
  EXPECT_TRUE(Active("loadingPanel"));
  // The bar shows nine tenths of the reported progress: 0.25 gives 0.225 and 0.5 gives 0.45. The
  // limits of 0.2 and 0.4 each lie just below the value awaited, and 0.4 is above the earlier one,
  // so neither wait can end on an old value.
  StepUntil([&] { return Find("fillImage")["fillAmount"].get<float>() > 0.2f; });
  EXPECT_FLOAT_EQ(Find("fillImage")["fillAmount"].get<float>(), 0.9f * 0.25f);
  stage = 1;
  StepUntil([&] { return Find("fillImage")["fillAmount"].get<float>() > 0.4f; });
  EXPECT_FLOAT_EQ(Find("fillImage")["fillAmount"].get<float>(), 0.9f * 0.5f);
  // Prepare is still waiting for stage 2, so the menu has to stay the current scene through these
  // frames.
  Step(3);
  EXPECT_EQ(Scene(), "Home Scene");
  stage = 2;
  StepUntil([&] { return Scene() == "Gameplay"; });
  EXPECT_EQ(Scene(), "Gameplay");
  EXPECT_TRUE(Exists("stand-in match"));
  const auto designs = Events("design");
  ASSERT_FALSE(designs.empty());
  EXPECT_EQ(designs.back()["name"],
            "Tovrane:" + std::string(AppInfo::Version()) + "Mode:DiamondCollection");
}

// The whole road from a fresh install: a name, Play, the Home card, Seek, Medium, the
// match with that name and Medium's goals, home from the pause, and Easy again.
TEST_F(HomeDrive, TheWholeRoadOfAMatchFromAFreshInstallAndBack) {
  EnterHome();
  Step(1);
  Send({{"cmd", "type"}, {"name", "inputField"}, {"text", "Kim"}});
  ASSERT_TRUE(ClickPath(std::string(kStart) + "PlayButton"));
  Step(kPanelFrames);
  ASSERT_TRUE(ClickPath(std::string(kCards) + "Home/ModeSelection(true)"));
  Step(kPanelFrames);
  Send({{"cmd", "dropdown"}, {"name", "dropDown"}, {"value", 1}});
  EXPECT_EQ(ModeManager::difficultyLevel, DifficultyLevel::Medium);
  ASSERT_TRUE(ClickPath(std::string(kModes) + "Seek"));
  EXPECT_TRUE(Active("loadingPanel"));
  // The level is prepared on the loading thread in real time: frames wait for it.
  float last = 0.0f;
  // The sleep gives the loading thread real time, which frames alone don't. The limit of 5000
  // rounds, at least 10 seconds of sleep, keeps a stuck load from hanging the test.
  for (int i = 0; i < 5000 && Scene() == "Home Scene"; ++i) {
    const float fill = Find("fillImage")["fillAmount"].get<float>();
    // The bar may stand still between frames but must never go back.
    EXPECT_GE(fill, last);
    last = fill;
    Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(Scene(), "Gameplay") << Send({{"cmd", "log"}, {"since", 0}}).dump();
  EXPECT_EQ(GameManager::selectedMap, Maps::Home);
  EXPECT_EQ(ModeManager::gameMode, GameMode::Seek);
  Step(1);

  // The expected goals are worked out from the map's own point counts, so they follow the map when
  // its points change.
  const level::MapParseResult map = level::LoadMapFile(level::LevelPath("Home"));
  ASSERT_TRUE(map.ok());
  ModeManager::PointTotals totals;
  totals.coins = static_cast<int>(map.map->coinPoints.size());
  totals.diamonds = static_cast<int>(map.map->diamondPoints.size());
  totals.agents = static_cast<int>(map.map->enemyPoints.size());
  const auto medium = ModeManager::AmountsFor(totals, DifficultyLevel::Medium);
  const std::string goals = Text("infoText");
  EXPECT_NE(goals.find("Hi Kim !"), std::string::npos) << goals;
  // The line break closes the number: without it, "Collect Coins 1" would also be found in
  // "Collect Coins 12".
  EXPECT_NE(goals.find("Collect Coins " + std::to_string(medium.coins) + "\n"), std::string::npos)
      << goals;
  EXPECT_NE(goals.find("Collect Diamonds " + std::to_string(medium.diamonds) + "\n"),
            std::string::npos)
      << goals;

  Step(20);
  ASSERT_TRUE(Click({{"name", "LetsStartTheGame"}}));
  Step(30);
  ASSERT_TRUE(Click({{"name", "PauseGame(true)"}}));
  Step(30);
  EXPECT_EQ(Send({{"cmd", "scene"}})["timeScale"], 0.0);
  ASSERT_TRUE(Click({{"path", "Canvas/pausePanel/Content/GoToHome"}}));
  Step(1);
  ASSERT_EQ(Scene(), "Home Scene");
  Step(1);
  // The match was left while paused at time scale 0, so going home has to set it back to 1. The
  // difficulty returns to Easy as well, while the typed name stays.
  EXPECT_EQ(Send({{"cmd", "scene"}})["timeScale"], 1.0);
  EXPECT_EQ(ModeManager::difficultyLevel, DifficultyLevel::Easy);
  EXPECT_EQ(Text("playerNameText"), "Kim");
  Step(kPanelFrames);
  EXPECT_TRUE(Active("startPanel"));
}

}  // namespace
}  // namespace tov::test
