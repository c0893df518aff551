#pragma once
// The desktop ads service: a local simulator with the life cycle of real ads and no network.
// It is a state machine; the UI layer draws CurrentOverlay() and Banner() each frame and
// wires the overlay's close button to Close().
//
// - Availability follows the fill rate: a kind that is not loaded tries to load at each
//   availability test or show request, succeeding with probability `fillRate`; a shown ad
//   must load again.
// - Interstitial and app-open ads stay up until closed, and can be closed only after
//   `closableAfterSeconds` of real time.
// - Rewarded kinds count down `rewardedSeconds` of real time and then close by themselves
//   paying true; closing earlier pays false.
// - Only one full-screen ad shows at a time: a request while one shows is unavailable.
// - Callbacks never run inside the call that caused them: they are posted to the
//   main-thread executor (from Initialize, a show request with nothing to show, Advance or
//   Close).
// - NotifyAppState, called by the window layer on minimise/restore or focus changes, hands
//   the state to a worker thread of the simulator, which calls the listeners, as a phone's
//   platform thread would.
// Every request and outcome is recorded to the event log (see RecordedEvents below).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

#include "platform/services/ads.h"
#include "platform/services/event_log.h"

namespace tov {

struct AdSimulatorSettings {
  double fillRate = 1.0;              // 0..1, chance that one load attempt fills
  double closableAfterSeconds = 2.0;  // real seconds before an interstitial/app-open closes
  double rewardedSeconds = 5.0;       // real seconds a rewarded ad runs to pay its reward
  std::uint32_t seed = 1;             // of the simulator's own random source
};

// The fill rate of a setting's text ($TOVRANE_AD_FILL_RATE on desktop): a decimal number,
// blanks around it allowed; nullopt when the text is anything else or not finite. A number
// outside 0..1 is returned as it is (SetFillRate clamps it).
std::optional<double> ParseFillRate(std::string_view text);

// What the UI layer should draw for the full-screen ad on top.
struct AdOverlay {
  AdKind kind = AdKind::Interstitial;
  // Interstitial/app-open: seconds until the close button works (0 once it does).
  // Rewarded: seconds until the reward is earned.
  double secondsLeft = 0;
  double totalSeconds = 0;  // the whole wait (closable delay, or the rewarded countdown)
  bool closable = false;    // Close() would close it now
  bool rewarded = false;    // closing now forfeits a reward
};

// Recorded entries (kind "ad" for requests, "ad_check" for availability tests, "ad_result"
// for outcomes):
//   {"kind":"ad","type":"initialize"}
//   {"kind":"ad","type":"banner","position":"bottom","size":"smart"}
//   {"kind":"ad","type":"banner_hide"}
//   {"kind":"ad","type":"interstitial"|"app_open"|"rewarded_video"|"rewarded_interstitial",
//    "available":B}
//   {"kind":"ad_check","type":<one of the four>,"available":B}
//   {"kind":"ad_result","type":"interstitial"|"app_open"}                       (closed)
//   {"kind":"ad_result","type":"rewarded_video"|"rewarded_interstitial","rewarded":B}
class AdSimulator final : public Ads {
 public:
  AdSimulator(MainThreadExecutor postToMainThread, EventLog& events,
              AdSimulatorSettings settings = {});
  // Delivers app-state notifications still queued, then stops the worker. Not to be
  // destroyed from inside a listener.
  ~AdSimulator() override;
  AdSimulator(const AdSimulator&) = delete;
  AdSimulator& operator=(const AdSimulator&) = delete;

  void Initialize(std::function<void()> onComplete) override;
  void ShowBanner(BannerPosition position, BannerType type) override;
  void HideBanner() override;
  bool IsInterstitialAvailable() override;
  void ShowInterstitial(std::function<void()> onClosed) override;
  bool IsAppOpenAvailable() override;
  void ShowAppOpen(std::function<void()> onClosed) override;
  bool IsRewardedVideoAvailable() override;
  void ShowRewardedVideo(std::function<void(bool)> onComplete) override;
  bool IsRewardedInterstitialAvailable() override;
  void ShowRewardedInterstitial(std::function<void(bool)> onComplete) override;
  ListenerId AddAppStateListener(AppStateListener listener) override;
  void RemoveAppStateListener(ListenerId id) override;
  void PostToMainThread(std::function<void()> work) override;

  // Settings. A fill rate outside 0..1 is clamped (and logged).
  void SetFillRate(double fillRate);
  double FillRate() const { return settings_.fillRate; }
  // Replaces the random source; it must return values in [0, 1). Empty restores the
  // simulator's own seeded generator.
  void SetRandomSource(std::function<double()> uniform01);

  // Called once per frame by the game loop with the frame's real (unscaled) seconds.
  void Advance(double realSeconds);
  // The overlay's close button. False when nothing shows or the ad cannot close yet.
  bool Close();
  std::optional<AdOverlay> CurrentOverlay() const;
  BannerState Banner() const override { return banner_; }
  int InitializeCount() const { return initializeCount_; }

  // From any thread: queues the state for the worker thread, which calls the listeners.
  void NotifyAppState(AppState state);
  // What the window layer calls on minimise/restore or focus changes: only a change of
  // state is notified (see WindowAppState). True when it was.
  bool ReportWindowState(AppState state);
  // Blocks until every queued app-state notification has been delivered. Not from a listener.
  void WaitForAppStateDelivery();

 private:
  struct Showing {
    AdKind kind;
    double elapsed = 0;
    std::function<void()> onClosed;
    std::function<void(bool)> onRewarded;
  };

  bool Available(AdKind kind);  // tries to load when not loaded
  bool Check(AdKind kind);      // an availability test, recorded
  void Show(AdKind kind, std::function<void()> onClosed, std::function<void(bool)> onRewarded);
  void Finish(bool rewarded);
  double Roll();
  void WorkerLoop();

  MainThreadExecutor post_;
  EventLog& events_;
  AdSimulatorSettings settings_;
  std::mt19937 rng_;
  std::function<double()> random_;
  bool loaded_[4] = {false, false, false, false};  // indexed by AdKind
  std::optional<Showing> showing_;
  BannerState banner_;
  int initializeCount_ = 0;
  AppStateListeners listeners_;
  WindowAppState windowState_;

  // The platform thread that delivers app-state changes.
  std::mutex workerMutex_;
  std::condition_variable workerWake_;
  std::condition_variable workerIdle_;
  std::deque<AppState> pendingStates_;
  int delivering_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tov
