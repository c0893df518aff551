#pragma once
// The store and social links the game opens or shares, each preferring an installed app's
// deep link to its web page; the rate prompt's saved counters; a capture of the screen to a
// fixed file. One process-wide instance, made on first use and kept across scene loads.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace tov {

class MostUsedMethod : public Behaviour {
 public:
  // A package count and names, as the native bridge would hand them over.
  struct DataReturned {
    int count = 0;
    std::vector<std::string> Packages;
  };

  inline static Ref<MostUsedMethod> current;
  bool isAmazon = false;
  bool isAdsOn = false;
  // Our own settings. Each link ends where the identifier (or publisher name) is appended,
  // except the Amazon more-apps links, whose every "x" stands for the identifier.
  std::string playStoreDeveloperName = "Tovrane";
  std::string iosMoreAppLink = "https://apps.apple.com/developer/tovrane/id1700000000";
  std::string iosRateUsLink = "https://apps.apple.com/app/tovrane-hide-and-seek/id1700000001";
  std::string amazonRateUsLink = "amzn://apps/android?p=";
  std::string amazonRateUsLinkHttp = "https://www.amazon.com/gp/mas/dl/android?p=";
  std::string playRateUsLink = "market://details?id=";
  std::string playRateUsLinkHttp = "https://play.google.com/store/apps/details?id=";
  std::string playMoreAppLink = "market://search?q=pub:";
  std::string playMoreAppLinkHttp = "https://play.google.com/store/search?q=pub:";
  std::string amazonMoreAppLink = "amzn://apps/android?p=x&showAll=1";
  std::string amazonMoreAppLinkHttp = "https://www.amazon.com/gp/mas/dl/android?p=x&showAll=1";
  std::string fb = "fb://page/tovranegames";
  std::string facebook = "https://www.facebook.com/tovranegames";
  std::string screenShotName = "screentoshare.png";
  std::string IosBannerId = "tovrane-ios-banner";
  std::string IosInterId = "tovrane-ios-interstitial";
  std::string IosVideoId = "tovrane-ios-rewarded";
  std::string androidBannerId = "tovrane-android-banner";
  std::string androidInterId = "tovrane-android-interstitial";
  std::string androidVideoId = "tovrane-android-rewarded";
  inline static bool isTakenAlread = false;

  // The one instance: made (object "MostUsedMethod", kept across scene loads) when there is
  // none or it was destroyed.
  static MostUsedMethod* Instance();
  // Asks the native bridge afresh each time.
  static bool checkPackageAppIsPresent(std::string_view package);

  std::string getRateUsLink() const;
  std::string getMoreAppLink() const;
  std::string getlikeUsLink() const;
  std::string getshareUsLink() const;
  void shareMethod(const std::string& url, const std::string& message, bool takeScreenShot);
  void TakeScreenShotandSave();

  static int gamePlayedCount();
  static void gamePlayedCount(int count);
  static bool isRated();
  static void isRated(bool rated);
  static bool ShouldShowRate();
  static bool shouldShowLeaderboard() { return false; }
  void YesRateUs();

  const std::string& getAdmobBannerId() const { return androidBannerId; }
  const std::string& getAdmobInterId() const { return androidInterId; }
  const std::string& getAdmobVideoId() const { return androidVideoId; }

  void Start() override;

  const char* ReportName() const override { return "MostUsedMethod"; }
  void Report(nlohmann::json& fields) const override;
};

}  // namespace tov
