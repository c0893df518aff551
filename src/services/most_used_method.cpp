/*
 * Builds the links for rating, more apps, liking and sharing, and decides when to ask for a
 * rating. The link getters choose by isAmazon and, for some links, by which packages are installed
 * on the device. Start copies two flags from GlobalValues into the instance, while the
 * games-played count and the rated flag live in saved preferences and are reached through static
 * methods.
 */
#include "services/most_used_method.h"

#include <nlohmann/json.hpp>

#include "economy/global_values.h"
#include "economy/pref_keys.h"
#include "platform/prefs/prefs.h"
#include "platform/render/components.h"
#include "platform/services/app_info.h"
#include "platform/services/links.h"
#include "platform/services/native_bridge.h"
#include "platform/services/services.h"

namespace tov {

namespace {

constexpr std::string_view kAmazonStore = "com.amazon.venezia";
constexpr std::string_view kPlayStore = "com.android.vending";
constexpr std::string_view kPlayStoreOldName = "com.google.market";
constexpr std::string_view kFacebookApp = "com.facebook.katana";

// Builds a new string, so text inserted by one replacement is not searched again: "p=x&q" with
// "a.x" gives "p=a.x&q".
std::string ReplaceEvery(std::string text, char letter, std::string_view by) {
  std::string out;
  for (char c : text) {
    if (c == letter) {
      out += by;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

MostUsedMethod* MostUsedMethod::Instance() {
  if (!current) {
    GameObject* object = CreateGameObject("MostUsedMethod");
    current = object->AddComponent<MostUsedMethod>();
    DontDestroyOnLoad(object);
  }
  return current.get();
}

bool MostUsedMethod::checkPackageAppIsPresent(std::string_view package) {
  for (const std::string& name : Services::NativeBridge().InstalledPackages()) {
    if (name == package) return true;
  }
  return false;
}

std::string MostUsedMethod::getRateUsLink() const {
  if (isAmazon) {
    const std::string& link =
        checkPackageAppIsPresent(kAmazonStore) ? amazonRateUsLink : amazonRateUsLinkHttp;
    return link + std::string(AppInfo::Identifier());
  }
  // On this side the web link is used without asking for installed packages.
  return playRateUsLinkHttp + std::string(AppInfo::Identifier());
}

std::string MostUsedMethod::getMoreAppLink() const {
  if (isAmazon) {
    const std::string& link =
        checkPackageAppIsPresent(kAmazonStore) ? amazonMoreAppLink : amazonMoreAppLinkHttp;
    // The identifier replaces a letter inside the link because more text follows it; the Play
    // links below simply end with the developer name.
    return ReplaceEvery(link, 'x', AppInfo::Identifier());
  }
  const bool store =
      checkPackageAppIsPresent(kPlayStore) || checkPackageAppIsPresent(kPlayStoreOldName);
  return (store ? playMoreAppLink : playMoreAppLinkHttp) + playStoreDeveloperName;
}

std::string MostUsedMethod::getlikeUsLink() const {
  return checkPackageAppIsPresent(kFacebookApp) ? fb : facebook;
}

std::string MostUsedMethod::getshareUsLink() const {
  return (isAmazon ? amazonRateUsLinkHttp : playRateUsLinkHttp) +
         std::string(AppInfo::Identifier());
}

void MostUsedMethod::shareMethod(const std::string& /*url*/, const std::string& /*message*/,
                                 bool /*takeScreenShot*/) {
  Debug::Log("OnShareCalled");
}

void MostUsedMethod::TakeScreenShotandSave() {
  Graphics::CaptureScreenshot(screenShotName);
  isTakenAlread = true;
}

int MostUsedMethod::gamePlayedCount() { return Prefs::GetInt(PrefKeys::kGamesPlayed, 0); }
void MostUsedMethod::gamePlayedCount(int count) { Prefs::SetInt(PrefKeys::kGamesPlayed, count); }
bool MostUsedMethod::isRated() { return PrefKeys::GetBool(PrefKeys::kIsRated1, false); }
void MostUsedMethod::isRated(bool rated) { PrefKeys::SetBool(PrefKeys::kIsRated1, rated); }

// With 5 games played the answer is still no; from 6 on it is yes until isRated is set to true.
bool MostUsedMethod::ShouldShowRate() { return gamePlayedCount() > 5 && !isRated(); }

void MostUsedMethod::YesRateUs() {
  // Set before the link opens, so ShouldShowRate turns false whatever the player then does in the
  // store.
  isRated(true);
  Links::Open(getRateUsLink());
}

void MostUsedMethod::Start() {
  isAmazon = GlobalValues::isAmazon;
  isAdsOn = GlobalValues::isAdsOn;
}

void MostUsedMethod::Report(nlohmann::json& fields) const {
  fields["isAmazon"] = isAmazon;
  fields["isAdsOn"] = isAdsOn;
  fields["isTakenAlread"] = isTakenAlread;
  fields["gamePlayedCount"] = gamePlayedCount();
  fields["isRated"] = isRated();
}

}  // namespace tov
