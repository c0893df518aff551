#pragma once
// Process-wide values shared across scenes, reset at every start of the app, and three
// properties that read and write the preferences store directly (no cached copy).
#include <string>

namespace tov {

class GlobalValues {
 public:
  GlobalValues() = delete;

  inline static bool isAmazon = false;  // build for the Amazon store instead of Play
  inline static bool isAdsOn = true;
  inline static bool isPrefabsLoaded = false;  // the home menu kept its toast alive once

  // Ad unit settings of the maker's account; the ads service reads its own configuration.
  inline static std::string bannerId;
  inline static std::string interstitialId;
  inline static std::string rewardedInterstitialId;
  inline static std::string rewardedVideoId;

  // "isMusicOn", default on. Writing does not save the store.
  static bool isMusicOn();
  static void isMusicOn(bool value);
  // "isRated", default off. Writing saves the store.
  static bool isRated();
  static void isRated(bool value);
  // "SelectedSkin", default 0. Writing saves the store.
  static int SelectedSkin();
  static void SelectedSkin(int value);
};

}  // namespace tov
