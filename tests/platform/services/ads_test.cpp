// The ads simulator's life cycle (availability, closing, rewards), the scripted double, and
// app-state changes crossing from the platform thread to the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/services/ad_simulator.h"
#include "platform/services/scripted_ads.h"
#include "platform/services/services.h"
#include "platform/services/startup.h"
#include "services_test_util.h"

namespace tov::testing {
namespace {

using nlohmann::json;

// Holds the simulator together with the queue its callbacks are posted to and the log it records
// in. The simulator is declared last, so it is destroyed first and the other two outlive it.
class AdSimulatorTest : public ::testing::Test {
 protected:
  // Builds the simulator in place and destroys any earlier one, so a second call starts from fresh
  // settings and state while the queue and event log carry on. A reference from an earlier call
  // must not be used after that.
  AdSimulator& Make(AdSimulatorSettings settings = {}) {
    sim_.emplace(queue_.Executor(), events_, settings);
    return *sim_;
  }

  QueueExecutor queue_;
  EventLog events_;
  std::optional<AdSimulator> sim_;
};

TEST_F(AdSimulatorTest, EveryInitializeCallsItsOwnCallbackOnceAndOnlyThroughTheExecutor) {
  AdSimulator& ads = Make();
  int first = 0, second = 0, third = 0;
  ads.Initialize([&] { ++first; });
  ads.Initialize([&] { ++second; });
  ads.Initialize([&] { ++third; });
  EXPECT_EQ(first + second + third, 0) << "callbacks must not run inside Initialize";
  // Drain returns how many actions it ran: one for each call, not one shared by all. The second
  // drain returns 0, so nothing was posted twice.
  EXPECT_EQ(queue_.Drain(), 3u);
  EXPECT_EQ(queue_.Drain(), 0u);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(third, 1);
  EXPECT_EQ(ads.InitializeCount(), 3);
  const auto inits = events_.OfKind("ad");
  ASSERT_EQ(inits.size(), 3u);
  for (const auto& e : inits) EXPECT_EQ(e, (json{{"kind", "ad"}, {"type", "initialize"}}));
}

struct FillCase {
  const char* name;
  double fillRate;
  double roll;  // what the injected random source returns
  bool available;
};

class AdFillRateTest : public AdSimulatorTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(AdFillRateTest, AvailabilityOfEveryKindFollowsTheFillRate) {
  const FillCase& c = GetParam();
  AdSimulator& ads = Make({.fillRate = c.fillRate});
  ads.SetRandomSource([&] { return c.roll; });
  EXPECT_EQ(ads.IsInterstitialAvailable(), c.available);
  EXPECT_EQ(ads.IsAppOpenAvailable(), c.available);
  EXPECT_EQ(ads.IsRewardedVideoAvailable(), c.available);
  EXPECT_EQ(ads.IsRewardedInterstitialAvailable(), c.available);

  std::optional<bool> rewarded;
  ads.ShowRewardedVideo([&](bool r) { rewarded = r; });
  EXPECT_EQ(ads.CurrentOverlay().has_value(), c.available);
  // An available ad is now showing and has no answer yet. A refused one opens no overlay, but its
  // answer must already be waiting in the queue, or the caller would wait for ever.
  if (!c.available) {
    queue_.Drain();
    ASSERT_TRUE(rewarded.has_value()) << "an unavailable rewarded ad still answers";
    EXPECT_FALSE(*rewarded);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, AdFillRateTest,
                         ::testing::Values(FillCase{"Never", 0.0, 0.0, false},
                                           FillCase{"Always", 1.0, 0.999, true},
                                           FillCase{"HalfRollLow", 0.5, 0.49, true},
                                           FillCase{"HalfRollHigh", 0.5, 0.5, false},
                                           FillCase{"ClampedAboveOne", 7.0, 0.999, true},
                                           FillCase{"ClampedBelowZero", -1.0, 0.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdSimulatorTest, SeededFillRateGivesARepeatableMixOfAnswers) {
  std::vector<bool> runs[2];
  for (auto& run : runs) {
    // Make replaces the simulator, so the second run starts again from the same seed and must give
    // the same 200 answers.
    AdSimulator& ads = Make({.fillRate = 0.5, .seed = 42});
    for (int i = 0; i < 200; ++i) {
      const bool available = ads.IsInterstitialAvailable();
      run.push_back(available);
      if (available) {
        // The loaded ad has to be shown and closed, otherwise it would stay loaded and later
        // checks would answer true without a new roll. Two seconds is the least an interstitial
        // must run before Close succeeds.
        ads.ShowInterstitial({});
        ads.Advance(2.0);
        ASSERT_TRUE(ads.Close());
      }
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
  const auto filled = std::count(runs[0].begin(), runs[0].end(), true);
  // At a rate of 0.5 about 100 of 200 checks fill, with a standard deviation near 7. The bounds
  // lie more than five deviations away, so they catch a broken source rather than an unlucky seed.
  EXPECT_GT(filled, 60);
  EXPECT_LT(filled, 140);
}

TEST_F(AdSimulatorTest, AShownAdMustLoadAgain) {
  AdSimulator& ads = Make({.fillRate = 0.5});
  std::vector<double> rolls = {0.1, 0.9, 0.2};
  std::size_t next = 0;
  // The scripted rolls are handed out one by one, and `next` counts them. A roll beyond the third
  // makes at() throw, so an extra roll fails the test instead of reading past the end.
  ads.SetRandomSource([&] { return rolls.at(next++); });
  EXPECT_TRUE(ads.IsInterstitialAvailable());  // 0.1 loads it
  EXPECT_TRUE(ads.IsInterstitialAvailable());  // still loaded: no roll
  EXPECT_EQ(next, 1u);
  ads.ShowInterstitial({});
  ads.Advance(2.5);
  ASSERT_TRUE(ads.Close());
  EXPECT_FALSE(ads.IsInterstitialAvailable());  // 0.9 fails
  EXPECT_TRUE(ads.IsInterstitialAvailable());   // 0.2 loads
  EXPECT_EQ(next, 3u);
}

// Runs its tests for both kinds of ad that pay no reward. Show picks the call that matches the
// parameter; both take a callback without an argument.
class ClosableAdTest : public AdSimulatorTest, public ::testing::WithParamInterface<AdKind> {
 protected:
  void Show(AdSimulator& ads, std::function<void()> onClosed) {
    if (GetParam() == AdKind::Interstitial)
      ads.ShowInterstitial(std::move(onClosed));
    else
      ads.ShowAppOpen(std::move(onClosed));
  }
};

TEST_P(ClosableAdTest, CannotBeClosedBeforeTwoSecondsOfRealTime) {
  AdSimulator& ads = Make();
  int closed = 0;
  Show(ads, [&] { ++closed; });
  ASSERT_TRUE(ads.CurrentOverlay());
  EXPECT_EQ(ads.CurrentOverlay()->kind, GetParam());
  EXPECT_FALSE(ads.CurrentOverlay()->closable);
  EXPECT_DOUBLE_EQ(ads.CurrentOverlay()->secondsLeft, 2.0);

  // Frame times add up: 1.25 + 0.5 = 1.75 leaves 0.25 s, the next 0.2 leaves 0.05 s, and the last
  // 0.05 reaches the two seconds at which Close starts to work.
  ads.Advance(1.25);
  ads.Advance(0.5);
  EXPECT_FALSE(ads.Close());
  EXPECT_NEAR(ads.CurrentOverlay()->secondsLeft, 0.25, 1e-9);
  ads.Advance(0.2);
  EXPECT_FALSE(ads.Close());
  // Draining here shows that the two refused closes posted no callback either.
  queue_.Drain();
  EXPECT_EQ(closed, 0);
  ASSERT_TRUE(ads.CurrentOverlay()) << "still showing before 2 s";

  ads.Advance(0.05);
  EXPECT_TRUE(ads.CurrentOverlay()->closable);
  ads.Advance(60.0);  // an ad that can close waits for the player, however long
  ASSERT_TRUE(ads.CurrentOverlay());
  EXPECT_TRUE(ads.Close());
  EXPECT_FALSE(ads.CurrentOverlay());
  EXPECT_EQ(closed, 0) << "the callback is posted, not run inside Close";
  queue_.Drain();
  EXPECT_EQ(closed, 1);
  // The ad is gone, so a second Close has nothing to act on and cannot post the callback again.
  EXPECT_FALSE(ads.Close());
}

TEST_P(ClosableAdTest, IgnoresNegativeAndNonFiniteFrameTimes) {
  AdSimulator& ads = Make();
  Show(ads, {});
  // Added to the elapsed time, each of these would spoil the countdown: -5 would lengthen it,
  // infinity would end it at once, and NaN would spread into every later sum. The full 2.0 s must
  // still be left afterwards.
  ads.Advance(-5.0);
  ads.Advance(std::numeric_limits<double>::infinity());
  ads.Advance(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(ads.Close());
  EXPECT_DOUBLE_EQ(ads.CurrentOverlay()->secondsLeft, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClosableAdTest,
                         ::testing::Values(AdKind::Interstitial, AdKind::AppOpen),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// The counterpart for the two rewarded kinds, whose callback takes a bool that says whether the
// reward was earned.
class RewardedAdTest : public AdSimulatorTest, public ::testing::WithParamInterface<AdKind> {
 protected:
  void Show(AdSimulator& ads, std::function<void(bool)> onComplete) {
    if (GetParam() == AdKind::RewardedVideo)
      ads.ShowRewardedVideo(std::move(onComplete));
    else
      ads.ShowRewardedInterstitial(std::move(onComplete));
  }
};

TEST_P(RewardedAdTest, ClosingBeforeTheCountdownEndsPaysFalse) {
  AdSimulator& ads = Make();
  std::vector<bool> results;
  Show(ads, [&](bool r) { results.push_back(r); });
  // 4.9 of the five seconds leave 0.1 s. Unlike an interstitial, a rewarded ad is closable while
  // its countdown still runs; closing it then gives up the reward.
  ads.Advance(4.9);
  ASSERT_TRUE(ads.CurrentOverlay());
  EXPECT_TRUE(ads.CurrentOverlay()->closable);
  EXPECT_TRUE(ads.CurrentOverlay()->rewarded);
  EXPECT_NEAR(ads.CurrentOverlay()->secondsLeft, 0.1, 1e-9);
  EXPECT_TRUE(ads.Close());
  queue_.Drain();
  EXPECT_EQ(results, std::vector<bool>{false});
  // If the countdown went on after the close, these ten seconds would carry it past five and post
  // a second answer.
  ads.Advance(10.0);
  queue_.Drain();
  EXPECT_EQ(results, std::vector<bool>{false}) << "paid once only";
}

TEST_P(RewardedAdTest, RunningTheCountdownOutPaysTrueAndCloses) {
  AdSimulator& ads = Make();
  std::vector<bool> results;
  Show(ads, [&](bool r) { results.push_back(r); });
  // 299 frames of 1/60 s add up to about 4.983 s, one frame short of the five seconds.
  for (int frame = 0; frame < 299; ++frame) ads.Advance(1.0 / 60.0);
  queue_.Drain();
  EXPECT_TRUE(results.empty()) << "not earned before 5 s";
  // The 300th frame completes the countdown. The extra nanosecond makes up for rounding, since
  // 1/60 has no exact binary form and 300 of them may sum to slightly less than 5.
  ads.Advance(1.0 / 60.0 + 1e-9);
  // Advance closed the ad by itself, without a call to Close, yet the answer still goes through
  // the queue and arrives only with the drain below.
  EXPECT_FALSE(ads.CurrentOverlay());
  queue_.Drain();
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_FALSE(ads.Close());
  const std::string type(NameOf(GetParam()));
  EXPECT_EQ(events_.OfKind("ad_result").back(),
            (json{{"kind", "ad_result"}, {"type", type}, {"rewarded", true}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RewardedAdTest,
                         ::testing::Values(AdKind::RewardedVideo, AdKind::RewardedInterstitial),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST_F(AdSimulatorTest, ASecondAdWhileOneShowsIsRefusedWithoutDisturbingTheFirst) {
  AdSimulator& ads = Make();
  std::optional<bool> second;
  int interstitialClosed = 0;
  ads.ShowInterstitial([&] { ++interstitialClosed; });
  ads.ShowRewardedVideo([&](bool r) { second = r; });
  // The refusal is posted like other answers, so it can be seen only after a drain. The same drain
  // would also run the first ad's callback if the refusal had closed that ad by mistake.
  queue_.Drain();
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(*second);
  EXPECT_EQ(ads.CurrentOverlay()->kind, AdKind::Interstitial);
  EXPECT_TRUE(ads.IsRewardedVideoAvailable()) << "the refused request used up nothing";
  EXPECT_EQ(interstitialClosed, 0);
}

TEST_F(AdSimulatorTest, RecordsEveryRequestCheckAndOutcomeInOrder) {
  AdSimulator& ads = Make();
  ads.Initialize({});
  ads.ShowBanner(BannerPosition::Bottom, BannerType::Smart);
  EXPECT_TRUE(ads.Banner().visible);
  EXPECT_EQ(ads.Banner().position, BannerPosition::Bottom);
  // Called for the ad_check entry it records; the answer itself is not needed here.
  ads.IsRewardedVideoAvailable();
  ads.ShowRewardedVideo({});
  // A rewarded ad may be closed at once. This records an ad_result with rewarded false, although
  // the empty callback leaves nobody to tell.
  ads.Close();
  ads.ShowInterstitial({});
  ads.SetFillRate(0.0);
  ads.ShowAppOpen({});  // refused: the interstitial shows
  ads.HideBanner();
  EXPECT_FALSE(ads.Banner().visible);
  const std::vector<json> expected = {
      {{"kind", "ad"}, {"type", "initialize"}},
      {{"kind", "ad"}, {"type", "banner"}, {"position", "bottom"}, {"size", "smart"}},
      {{"kind", "ad_check"}, {"type", "rewarded_video"}, {"available", true}},
      {{"kind", "ad"}, {"type", "rewarded_video"}, {"available", true}},
      {{"kind", "ad_result"}, {"type", "rewarded_video"}, {"rewarded", false}},
      {{"kind", "ad"}, {"type", "interstitial"}, {"available", true}},
      {{"kind", "ad"}, {"type", "app_open"}, {"available", false}},
      {{"kind", "ad"}, {"type", "banner_hide"}},
  };
  // Since returns the entries from the given position on and stores where the next read should
  // start. Reading again from there gives nothing and leaves the position where it was.
  std::size_t next = 0;
  EXPECT_EQ(events_.Since(0, &next), expected);
  EXPECT_EQ(next, expected.size());
  EXPECT_TRUE(events_.Since(next, &next).empty());
  EXPECT_EQ(next, expected.size());
}

// The listener stands in for the game's ads manager: it notes where it runs and hands its
// work to the ads service's executor, which here is the test's queue.
struct ListenerProbe {
  // Atomic, because the listener counts on the delivery thread and not on the test's own.
  std::atomic<int> calls{0};
  // A plain field without a lock, so read it only once delivery is known to have finished.
  std::thread::id calledOn;
  // Filled by the posted actions, and so by whichever thread drains the queue; the thread id is
  // kept with each state to prove which one that was.
  std::vector<std::pair<AppState, std::thread::id>> ranOnMain;
};

// The listener keeps references to both arguments, so they must stay alive as long as a change can
// still be delivered or a posted action can still run. The state is copied into the action, which
// may run long after the listener has returned.
Ads::AppStateListener ProbeListener(Ads& ads, ListenerProbe& probe) {
  return [&ads, &probe](AppState state) {
    probe.calledOn = std::this_thread::get_id();
    ++probe.calls;
    ads.PostToMainThread(
        [&probe, state] { probe.ranOnMain.emplace_back(state, std::this_thread::get_id()); });
  };
}

TEST_F(AdSimulatorTest, AppStateReachesTheGameOnlyThroughTheExecutor) {
  AdSimulator& ads = Make();
  ListenerProbe probe;
  ads.AddAppStateListener(ProbeListener(ads, probe));

  ads.NotifyAppState(AppState::Background);
  ads.NotifyAppState(AppState::Foreground);
  // NotifyAppState can return before the listener has run. Without this wait the checks below
  // would race with the delivery thread.
  ads.WaitForAppStateDelivery();

  EXPECT_EQ(probe.calls, 2);
  EXPECT_NE(probe.calledOn, std::this_thread::get_id()) << "delivered on the platform thread";
  EXPECT_TRUE(probe.ranOnMain.empty()) << "nothing runs before the main thread drains";
  EXPECT_EQ(queue_.Size(), 2u);

  EXPECT_EQ(queue_.Drain(), 2u);
  ASSERT_EQ(probe.ranOnMain.size(), 2u);
  EXPECT_EQ(probe.ranOnMain[0].first, AppState::Background);
  EXPECT_EQ(probe.ranOnMain[1].first, AppState::Foreground);
  // The actions ran inside Drain, so they carry the id of the thread that called it, unlike the
  // listener itself.
  for (const auto& [state, thread] : probe.ranOnMain) EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(AdSimulatorTest, EverySubscriptionGetsEveryChangeUntilRemoved) {
  AdSimulator& ads = Make();
  ListenerProbe first, second;
  const Ads::ListenerId id = ads.AddAppStateListener(ProbeListener(ads, first));
  ads.AddAppStateListener(ProbeListener(ads, second));
  ads.NotifyAppState(AppState::Foreground);
  ads.WaitForAppStateDelivery();
  EXPECT_EQ(queue_.Drain(), 2u) << "one main-thread action per subscription";

  ads.RemoveAppStateListener(id);
  ads.NotifyAppState(AppState::Foreground);
  ads.WaitForAppStateDelivery();
  queue_.Drain();
  // The removed listener keeps the count of 1 from the first change; the other has heard both.
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 2);
}

TEST_F(AdSimulatorTest, NotificationsFromManyThreadsAreAllDelivered) {
  AdSimulator& ads = Make();
  ListenerProbe probe;
  ads.AddAppStateListener(ProbeListener(ads, probe));
  std::vector<std::thread> senders;
  // Four threads with 25 notifications each make 100, none of which may be lost when they arrive
  // together.
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&ads] {
      for (int i = 0; i < 25; ++i)
        ads.NotifyAppState(i % 2 ? AppState::Foreground : AppState::Background);
    });
  // Join before waiting: a notification sent after the wait has ended would be missing from the
  // count, and a running thread must not outlive the test's locals.
  for (auto& s : senders) s.join();
  ads.WaitForAppStateDelivery();
  EXPECT_EQ(probe.calls, 100);
  EXPECT_EQ(queue_.Drain(), 100u);
}

TEST_F(AdSimulatorTest, DestroyingTheSimulatorDeliversWhatWasQueued) {
  AdSimulator& ads = Make();
  ListenerProbe probe;
  ads.AddAppStateListener([&probe](AppState) {
    // The pause makes deliveries slower than the loop that sends them, so some of the five are
    // very likely still queued when the simulator is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++probe.calls;
  });
  for (int i = 0; i < 5; ++i) ads.NotifyAppState(AppState::Background);
  // Destruction has to finish the pending deliveries before it returns. Dropping them would leave
  // the count short, and running them later would touch a probe that no longer exists.
  sim_.reset();
  EXPECT_EQ(probe.calls, 5);
}

// What the window reports and what the game's listeners hear: changes of the app's state
// only, counted from the foreground the app opens in.
struct WindowCase {
  const char* name;
  std::vector<bool> foreground;     // the window's reports, in order
  std::vector<AppState> delivered;  // what a listener hears
};

// gtest finds this overload by argument type and prints the case's name in messages instead of its
// raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WindowStateTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowStateTest, OnlyChangesOfTheAppsStateReachTheListeners) {
  const WindowCase& c = GetParam();
  // Both kinds of ads service must let the same changes through. Services are shared by the whole
  // process, so each round begins and ends with a reset.
  for (const bool scripted : {false, true}) {
    Services::Reset();
    QueueExecutor queue;
    std::mutex mutex;
    std::vector<AppState> heard;
    std::unique_ptr<Ads> ads;
    if (scripted)
      ads = std::make_unique<ScriptedAds>(queue.Executor(), Services::Events());
    else
      ads = std::make_unique<AdSimulator>(queue.Executor(), Services::Events());
    ads->AddAppStateListener([&](AppState state) {
      // Both services call the listener on another thread, so the list is locked here and again
      // where it is compared.
      std::lock_guard lock(mutex);
      heard.push_back(state);
    });
    // Taken before ownership moves to Services. The simulator delivers in the background and must
    // be waited for; for ScriptedAds the cast gives null, and no wait is needed because its
    // delivery is over when the notification returns.
    auto* sim = dynamic_cast<AdSimulator*>(ads.get());
    Services::SetAds(std::move(ads));
    for (const bool foreground : c.foreground) services::NotifyAppState(foreground);
    if (sim) sim->WaitForAppStateDelivery();
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(heard, c.delivered) << (scripted ? "scripted ads" : "ad simulator");
    }
    // The listener refers to this round's mutex and list, so the reset comes while both still
    // exist.
    Services::Reset();
  }
}

using enum AppState;
// The app starts in the foreground, so a first report of true changes nothing. In false, false,
// true, true the second of each pair repeats the current state and is dropped, which leaves one
// Background and one Foreground.
INSTANTIATE_TEST_SUITE_P(Reports, WindowStateTest,
                         ::testing::Values(WindowCase{"FocusAtStartIsNoChange", {true}, {}},
                                           WindowCase{"FocusLostAndMinimisedIsOneTrip",
                                                      {false, false, true, true},
                                                      {Background, Foreground}},
                                           WindowCase{
                                               "EveryTripIsHeard",
                                               {false, true, false, true},
                                               {Background, Foreground, Background, Foreground}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- scripted double ----

struct ScriptCase {
  const char* name;
  // Which rewarded ads are available, and the result they pay when they are.
  bool video, interstitial, reward;
};

class ScriptedAdsTest : public ::testing::TestWithParam<ScriptCase> {
 protected:
  QueueExecutor queue_;
  EventLog events_;
  // Must stay below the queue and the event log: members are initialised in the order of
  // declaration, and this one uses both.
  ScriptedAds ads_{queue_.Executor(), events_};
};

// The answer is true only if the ad is available and the reward is on. "Nothing" has the reward on
// but no ad, and "VideoNoReward" has the ad but no reward, so both answer false.
TEST_P(ScriptedAdsTest, RewardedAvailabilityAndResultAreAsSet) {
  const ScriptCase& c = GetParam();
  ads_.Set(c.video, c.interstitial, c.reward);
  EXPECT_EQ(ads_.IsRewardedVideoAvailable(), c.video);
  EXPECT_EQ(ads_.IsRewardedInterstitialAvailable(), c.interstitial);
  std::vector<bool> video, inter;
  ads_.ShowRewardedVideo([&](bool r) { video.push_back(r); });
  ads_.ShowRewardedInterstitial([&](bool r) { inter.push_back(r); });
  // Answered at once: a driven session needs no frame for it.
  EXPECT_EQ(video, std::vector<bool>{c.video && c.reward});
  EXPECT_EQ(inter, std::vector<bool>{c.interstitial && c.reward});
  EXPECT_EQ(queue_.Size(), 0u);
  // Of the calls above, only the two Show calls add entries of kind "ad"; the availability checks
  // must not appear among them.
  const auto requests = events_.OfKind("ad");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0],
            (json{{"kind", "ad"}, {"type", "rewarded_video"}, {"available", c.video}}));
  EXPECT_EQ(
      requests[1],
      (json{{"kind", "ad"}, {"type", "rewarded_interstitial"}, {"available", c.interstitial}}));
}

INSTANTIATE_TEST_SUITE_P(Settings, ScriptedAdsTest,
                         ::testing::Values(ScriptCase{"Nothing", false, false, true},
                                           ScriptCase{"VideoPays", true, false, true},
                                           ScriptCase{"VideoNoReward", true, false, false},
                                           ScriptCase{"InterstitialPays", false, true, true},
                                           ScriptCase{"BothPay", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedAds, OtherAdsCompleteAtOnceAndAreRecorded) {
  QueueExecutor queue;
  EventLog events;
  ScriptedAds ads(queue.Executor(), events);
  int inits = 0, closed = 0;
  ads.Initialize([&] { ++inits; });
  ads.Initialize([&] { ++inits; });
  ads.ShowBanner(BannerPosition::Bottom, BannerType::Smart);
  ads.ShowInterstitial([&] { ++closed; });
  ads.ShowAppOpen([&] { ++closed; });
  // An empty callback is allowed. It adds a second app_open entry but leaves `closed` at 2, and
  // the counts below are reached without draining the queue.
  ads.ShowAppOpen({});
  EXPECT_EQ(inits, 2);
  EXPECT_EQ(closed, 2);
  EXPECT_TRUE(ads.BannerVisible());
  std::vector<std::string> types;
  for (const auto& e : events.OfKind("ad")) types.push_back(e["type"]);
  EXPECT_EQ(types, (std::vector<std::string>{"initialize", "initialize", "banner", "interstitial",
                                             "app_open", "app_open"}));
}

TEST(ScriptedAds, AppStateIsDeliveredOnAnotherThreadBeforeNotifyReturns) {
  QueueExecutor queue;
  EventLog events;
  ScriptedAds ads(queue.Executor(), events);
  ListenerProbe probe;
  ads.AddAppStateListener(ProbeListener(ads, probe));
  // The listener has finished on its own thread by the time this returns, so the probe can be read
  // without a wait. The action it posted stays in the queue until the drain.
  ads.NotifyAppState(AppState::Foreground);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_NE(probe.calledOn, std::this_thread::get_id());
  EXPECT_TRUE(probe.ranOnMain.empty());
  EXPECT_EQ(queue.Drain(), 1u);
  ASSERT_EQ(probe.ranOnMain.size(), 1u);
  EXPECT_EQ(probe.ranOnMain[0].first, AppState::Foreground);
}

}  // namespace
}  // namespace tov::testing
