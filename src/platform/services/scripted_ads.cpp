/*
 * Plays the ads service without showing an ad: each request is written to the event log and
 * answered before the call returns. Set fixes what the rewarded requests report and pay, while the
 * other kinds are always available. App state changes take another path: ReportWindowState filters
 * repeats, and NotifyAppState calls the listeners on a second thread, from which PostToMainThread
 * leads back through the executor.
 */
#include "platform/services/scripted_ads.h"

#include <cassert>
#include <string>
#include <thread>
#include <utility>

namespace tov {

// The log is held by reference and must outlive this object. The executor is required, but the
// assert checks it only in builds that keep asserts.
ScriptedAds::ScriptedAds(MainThreadExecutor postToMainThread, EventLog& events)
    : post_(std::move(postToMainThread)), events_(events) {
  assert(post_ && "the scripted ads need a main-thread executor");
}

void ScriptedAds::Set(bool rewardedVideo, bool rewardedInterstitial, bool reward) {
  rewardedVideo_ = rewardedVideo;
  rewardedInterstitial_ = rewardedInterstitial;
  reward_ = reward;
}

void ScriptedAds::Initialize(std::function<void()> onComplete) {
  ++initializeCount_;
  events_.Append({{"kind", "ad"}, {"type", "initialize"}});
  if (onComplete) onComplete();
}

void ScriptedAds::ShowBanner(BannerPosition position, BannerType type) {
  banner_ = BannerState{true, position, type};
  events_.Append({{"kind", "ad"},
                  {"type", "banner"},
                  {"position", std::string(NameOf(position))},
                  {"size", std::string(NameOf(type))}});
}

void ScriptedAds::HideBanner() {
  // Only the flag is cleared; Banner() still reports the last position and type.
  banner_.visible = false;
  events_.Append({{"kind", "ad"}, {"type", "banner_hide"}});
}

// Asking for availability is itself recorded, so an extra query adds an extra "ad_check" event to
// a session's log.
void ScriptedAds::Check(AdKind kind, bool available) {
  events_.Append(
      {{"kind", "ad_check"}, {"type", std::string(NameOf(kind))}, {"available", available}});
}

bool ScriptedAds::IsInterstitialAvailable() {
  Check(AdKind::Interstitial, true);
  return true;
}

bool ScriptedAds::IsAppOpenAvailable() {
  Check(AdKind::AppOpen, true);
  return true;
}

bool ScriptedAds::IsRewardedVideoAvailable() {
  Check(AdKind::RewardedVideo, rewardedVideo_);
  return rewardedVideo_;
}

bool ScriptedAds::IsRewardedInterstitialAvailable() {
  Check(AdKind::RewardedInterstitial, rewardedInterstitial_);
  return rewardedInterstitial_;
}

void ScriptedAds::ShowInterstitial(std::function<void()> onClosed) {
  events_.Append({{"kind", "ad"}, {"type", "interstitial"}, {"available", true}});
  events_.Append({{"kind", "ad_result"}, {"type", "interstitial"}});
  // Called after both events are written, so whatever the callback logs comes after this ad's
  // result.
  if (onClosed) onClosed();
}

void ScriptedAds::ShowAppOpen(std::function<void()> onClosed) {
  events_.Append({{"kind", "ad"}, {"type", "app_open"}, {"available", true}});
  events_.Append({{"kind", "ad_result"}, {"type", "app_open"}});
  if (onClosed) onClosed();
}

// An unavailable ad is logged as requested, gets no "ad_result" and completes with false. An
// available one pays reward_: with Set(true, false, false) a rewarded video logs "rewarded" false
// and also completes with false.
void ScriptedAds::Rewarded(AdKind kind, bool available, std::function<void(bool)>& onComplete) {
  const std::string type(NameOf(kind));
  events_.Append({{"kind", "ad"}, {"type", type}, {"available", available}});
  const bool paid = available && reward_;
  if (available) events_.Append({{"kind", "ad_result"}, {"type", type}, {"rewarded", paid}});
  if (onComplete) onComplete(paid);
}

void ScriptedAds::ShowRewardedVideo(std::function<void(bool)> onComplete) {
  Rewarded(AdKind::RewardedVideo, rewardedVideo_, onComplete);
}

void ScriptedAds::ShowRewardedInterstitial(std::function<void(bool)> onComplete) {
  Rewarded(AdKind::RewardedInterstitial, rewardedInterstitial_, onComplete);
}

Ads::ListenerId ScriptedAds::AddAppStateListener(AppStateListener listener) {
  return listeners_.Add(std::move(listener));
}

void ScriptedAds::RemoveAppStateListener(ListenerId id) { listeners_.Remove(id); }

void ScriptedAds::PostToMainThread(std::function<void()> work) {
  if (work) post_(std::move(work));
}

void ScriptedAds::NotifyAppState(AppState state) {
  std::thread platform([this, state] { listeners_.Deliver(state); });
  // Waiting here guarantees that the listeners have finished. A listener must therefore not wait
  // for work on the calling thread, which is blocked until the join returns.
  platform.join();
}

bool ScriptedAds::ReportWindowState(AppState state) {
  return windowState_.Report(state, [this](AppState changed) { NotifyAppState(changed); });
}

}  // namespace tov
