#pragma once
// The ads service the game talks to. One implementation is chosen at start-up (the local
// simulator on desktop, a scripted double under the automation driver, a real network on a
// phone) and reached through Services::Ads().
//
// Threads: every call is made on the main thread, and every callback runs on the main
// thread, except app-state listeners, which the platform calls on a thread of its own. A
// listener must not touch the game there: it hands its work to PostToMainThread of the
// service it subscribed to (the Services getters are for the main thread). A listener
// stays subscribed until removed, so it must not depend on the component that added it.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/executor.h"

namespace tov {

enum class BannerPosition { Top, Bottom };
enum class BannerType { Standard, Smart };  // Smart: the full screen width
enum class AppState { Background, Foreground };
enum class AdKind { Interstitial, AppOpen, RewardedVideo, RewardedInterstitial };

std::string_view NameOf(AppState state);  // "Background", "Foreground"
std::string_view NameOf(AdKind kind);     // "interstitial", "app_open", "rewarded_video", ...
std::string_view NameOf(BannerPosition position);  // "top", "bottom"
std::string_view NameOf(BannerType type);          // "standard", "smart"

// The banner as it stands: shown or not, where, and how wide.
struct BannerState {
  bool visible = false;
  BannerPosition position = BannerPosition::Bottom;
  BannerType type = BannerType::Smart;
};

class Ads {
 public:
  using AppStateListener = std::function<void(AppState)>;
  using ListenerId = std::uint64_t;

  virtual ~Ads() = default;

  // Each call's callback runs exactly once; calling again is allowed.
  virtual void Initialize(std::function<void()> onComplete) = 0;
  virtual void ShowBanner(BannerPosition position, BannerType type) = 0;
  virtual void HideBanner() = 0;
  // The banner the app has to draw itself (the desktop simulator and the driver's double are
  // drawn by the services overlay); a service that draws its own reports none.
  virtual BannerState Banner() const { return {}; }

  // Show calls with nothing to show still call back (closed, or rewarded false), so a
  // caller never waits forever. Callbacks may be empty.
  virtual bool IsInterstitialAvailable() = 0;
  virtual void ShowInterstitial(std::function<void()> onClosed) = 0;
  virtual bool IsAppOpenAvailable() = 0;
  virtual void ShowAppOpen(std::function<void()> onClosed) = 0;
  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ShowRewardedVideo(std::function<void(bool rewarded)> onComplete) = 0;
  virtual bool IsRewardedInterstitialAvailable() = 0;
  virtual void ShowRewardedInterstitial(std::function<void(bool rewarded)> onComplete) = 0;

  // Listeners are called on a platform thread, in the order added. A listener removed while
  // a delivery is under way may still receive that one delivery.
  virtual ListenerId AddAppStateListener(AppStateListener listener) = 0;
  virtual void RemoveAppStateListener(ListenerId id) = 0;

  // The service's main-thread executor: safe from any thread; the work runs on the main
  // thread during a later frame.
  virtual void PostToMainThread(std::function<void()> work) = 0;
};

// The app's state as the window last reported it. A phone notifies changes only, and the app
// starts in the foreground; a desktop window reports more: focus gained when it first shows,
// and both "focus lost" and "minimised" for one trip away. Thread-safe.
class WindowAppState {
 public:
  // Calls `notify(state)` when `state` differs from the last one reported (the two are done
  // under one lock, so changes are notified in the order they were reported). True if so.
  bool Report(AppState state, const std::function<void(AppState)>& notify);

 private:
  std::mutex mutex_;
  AppState current_ = AppState::Foreground;
};

// The listener list both desktop implementations share. Thread-safe.
class AppStateListeners {
 public:
  Ads::ListenerId Add(Ads::AppStateListener listener);
  void Remove(Ads::ListenerId id);
  std::size_t Count() const;
  // Calls every listener on the calling thread, outside the lock (a listener may add or
  // remove listeners).
  void Deliver(AppState state) const;

 private:
  mutable std::mutex mutex_;
  Ads::ListenerId nextId_ = 1;
  std::vector<std::pair<Ads::ListenerId, Ads::AppStateListener>> listeners_;
};

}  // namespace tov
