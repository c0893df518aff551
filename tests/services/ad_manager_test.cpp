/*
 * Drives the ad component through scripted services and reads the result from the event record and
 * the log. Creating the component initialises ads at once, while banners and app-open ads are
 * looked for only after the world has stepped. App state notices reach their listeners on another
 * thread, and what those queue for the main thread runs in a later Step. The tests therefore look
 * both before and after stepping.
 */
#include "services/ad_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "services_fixture.h"

namespace tov {
namespace {

using AdManagerTest = test::ServicesFixture;

TEST_F(AdManagerTest, CreationInitialisesAndTheBannerFollowsEachCompletion) {
  CreateGameObject("AdManager")->AddComponent<AdManager>();
  EXPECT_EQ(services.ads->InitializeCount(), 1) << "at creation, before any frame";
  world.Step(2);
  const auto banners = Events("ad", "banner");
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0]["position"], "bottom");
  EXPECT_EQ(banners[0]["size"], "smart");

  CreateGameObject("AdManager")->AddComponent<AdManager>();
  world.Step(2);
  EXPECT_EQ(services.ads->InitializeCount(), 2);
  EXPECT_EQ(Events("ad", "banner").size(), 2u) << "one banner per initialisation";
  EXPECT_TRUE(Events("ad", "banner_hide").empty());
}

TEST_F(AdManagerTest, BackgroundLogsOnlyForegroundAsksOneAppOpenPerSubscription) {
  CreateGameObject("AdManager")->AddComponent<AdManager>();
  services.ads->NotifyAppState(AppState::Background);
  world.Step(2);
  EXPECT_EQ(LogCount("App State is Background"), 1);
  EXPECT_TRUE(Events("ad", "app_open").empty());

  services.ads->NotifyAppState(AppState::Foreground);
  EXPECT_EQ(LogCount("App State is Foreground"), 1) << "written while delivering";
  EXPECT_TRUE(Events("ad", "app_open").empty()) << "nothing shown on the delivering thread";
  world.Step(1);
  EXPECT_EQ(Events("ad", "app_open").size(), 1u) << "shown in the next frame";

  // The scene loads again: a second manager subscribes beside the first, whose
  // subscription outlives it.
  SceneManager::Register("Again", [] {});
  SceneManager::LoadScene("Again");
  world.Step(1);
  CreateGameObject("AdManager")->AddComponent<AdManager>();
  services.ads->NotifyAppState(AppState::Foreground);
  world.Step(1);
  // The first foreground notice wrote one line and the second wrote one for each of the two
  // subscriptions, so 1 + 2 = 3. The app-open count follows the same sum.
  EXPECT_EQ(LogCount("App State is Foreground"), 3);
  EXPECT_EQ(Events("ad", "app_open").size(), 3u) << "one more per subscription";
}

TEST_F(AdManagerTest, TheLineIsWrittenOnTheDeliveringThreadTheAdOnTheMainThread) {
  CreateGameObject("AdManager")->AddComponent<AdManager>();
  // A listener subscribed after the manager's runs right after it, on the same thread.
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread::id delivering;
  bool lineWritten = false;
  // Starts at a count the test cannot produce, so the check for 0 below fails if the listener
  // never ran.
  std::size_t appOpensThen = 99;
  // Writes to locals by reference, so the test relies on delivery having ended when NotifyAppState
  // returns.
  services.ads->AddAppStateListener([&](AppState) {
    delivering = std::this_thread::get_id();
    lineWritten = LogCount("App State is Foreground") == 1;
    appOpensThen = Events("ad", "app_open").size();
  });
  services.ads->NotifyAppState(AppState::Foreground);
  // A default-constructed id stands for no thread. Without this check the comparison with the main
  // thread would pass even if nothing had been delivered.
  ASSERT_NE(delivering, std::thread::id());
  EXPECT_NE(delivering, mainThread);
  EXPECT_TRUE(lineWritten) << "the line is written there";
  EXPECT_EQ(appOpensThen, 0u) << "the ad is not asked for there";
  EXPECT_TRUE(Events("ad", "app_open").empty()) << "nor before the main thread's queue runs";
  world.Step(1);
  EXPECT_EQ(Events("ad", "app_open").size(), 1u);
}

}  // namespace
}  // namespace tov
