/*
 * Connects app start and app-state changes to the ads service: the banner waits for the
 * initialisation callback, and app-open ads are requested from an action posted to the main
 * thread.
 */
#include "services/ad_manager.h"

#include <string>

#include "platform/services/services.h"

namespace tov {

void AdManager::AppStateAction::operator()() const {
  if (state == AppState::Foreground) Services::Ads().ShowAppOpen({});
}

void AdManager::Awake() {
  Ads& ads = Services::Ads();
  ads.Initialize([] { OnInitialized(); });
  ads.AddAppStateListener([&ads](AppState state) { OnAppStateChanged(ads, state); });
}

void AdManager::OnInitialized() {
  Services::Ads().ShowBanner(BannerPosition::Bottom, BannerType::Smart);
}

void AdManager::OnAppStateChanged(Ads& ads, AppState state) {
  Debug::Log("App State is " + std::string(NameOf(state)));
  // The action carries its own copy of the state, so it can run later.
  ads.PostToMainThread(AppStateAction{state});
}

}  // namespace tov
