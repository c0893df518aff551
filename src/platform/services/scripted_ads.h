#pragma once
// The ads double used under the automation driver and in game tests. Rewarded availability
// and the rewarded result are what Set() said; interstitial and app-open ads are always
// available and close at once. Every callback runs at once, inside the call that caused it,
// so a driven session stays deterministic. Requests are recorded exactly as the simulator
// records them (see ad_simulator.h), followed at once by their "ad_result".
#include <functional>

#include "platform/services/ads.h"
#include "platform/services/event_log.h"

namespace tov {

class ScriptedAds final : public Ads {
 public:
  ScriptedAds(MainThreadExecutor postToMainThread, EventLog& events);
  ScriptedAds(const ScriptedAds&) = delete;
  ScriptedAds& operator=(const ScriptedAds&) = delete;

  // What the following requests see, until the next Set. At start nothing rewarded is
  // available and the reward is false.
  void Set(bool rewardedVideo, bool rewardedInterstitial, bool reward);
  bool RewardedVideoSetting() const { return rewardedVideo_; }
  bool RewardedInterstitialSetting() const { return rewardedInterstitial_; }
  bool RewardSetting() const { return reward_; }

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

  // Delivers the state to the listeners on a separate thread and returns once they have
  // all been called, so what they posted is queued when this returns.
  void NotifyAppState(AppState state);
  // The window layer's report: only a change of state is notified (see WindowAppState).
  bool ReportWindowState(AppState state);

  bool BannerVisible() const { return banner_.visible; }
  BannerState Banner() const override { return banner_; }
  int InitializeCount() const { return initializeCount_; }

 private:
  void Rewarded(AdKind kind, bool available, std::function<void(bool)>& onComplete);
  void Check(AdKind kind, bool available);

  MainThreadExecutor post_;
  EventLog& events_;
  bool rewardedVideo_ = false;
  bool rewardedInterstitial_ = false;
  bool reward_ = false;
  BannerState banner_;
  int initializeCount_ = 0;
  AppStateListeners listeners_;
  WindowAppState windowState_;
};

}  // namespace tov
