/*
 * Gives the ad enums their text names and implements two mutex-guarded helpers for app-state
 * changes. WindowAppState passes a state on only when it differs from the last one, and
 * AppStateListeners keeps numbered callbacks and calls them.
 */
#include "platform/services/ads.h"

#include <algorithm>

namespace tov {

std::string_view NameOf(AppState state) {
  return state == AppState::Foreground ? "Foreground" : "Background";
}

std::string_view NameOf(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial: return "interstitial";
    case AdKind::AppOpen: return "app_open";
    case AdKind::RewardedVideo: return "rewarded_video";
    case AdKind::RewardedInterstitial: return "rewarded_interstitial";
  }
  // Reached only by a value outside the four kinds, such as one from a bad cast.
  return "unknown";
}

std::string_view NameOf(BannerPosition position) {
  return position == BannerPosition::Top ? "top" : "bottom";
}

std::string_view NameOf(BannerType type) {
  return type == BannerType::Smart ? "smart" : "standard";
}

bool WindowAppState::Report(AppState state, const std::function<void(AppState)>& notify) {
  // Held during notify too, so changes reported from several threads go out in order.
  std::lock_guard lock(mutex_);
  if (state == current_) return false;
  current_ = state;
  if (notify) notify(state);
  return true;
}

Ads::ListenerId AppStateListeners::Add(Ads::AppStateListener listener) {
  std::lock_guard lock(mutex_);
  const Ads::ListenerId id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void AppStateListeners::Remove(Ads::ListenerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

std::size_t AppStateListeners::Count() const {
  std::lock_guard lock(mutex_);
  return listeners_.size();
}

void AppStateListeners::Deliver(AppState state) const {
  // Calling from a copy, without the lock, lets a listener add or remove entries. One removed
  // after the copy still gets this state.
  std::vector<Ads::AppStateListener> snapshot;
  {
    std::lock_guard lock(mutex_);
    snapshot.reserve(listeners_.size());
    for (const auto& entry : listeners_) snapshot.push_back(entry.second);
  }
  for (const auto& listener : snapshot)
    if (listener) listener(state);
}

}  // namespace tov
