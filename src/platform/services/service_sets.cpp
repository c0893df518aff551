/*
 * Assembles the group of services the game runs with, one function per environment. Each creates
 * its own ads and share sheet, and Install adds the analytics and the native bridge, then hands
 * all four to Services. The returned set holds plain pointers to the same objects, giving the
 * caller access to their concrete types. The ads, the analytics and the sheets share the log from
 * Services::Events().
 */
#include "platform/services/service_sets.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/services/services.h"
#include "platform/services/system_hooks.h"

namespace tov {
namespace {

// The simulator's settings: $TOVRANE_AD_FILL_RATE, a number from 0 to 1, sets how often an
// ad is there to show (1 when unset or unreadable).
AdSimulatorSettings DesktopAdSettings() {
  AdSimulatorSettings settings;
  const char* text = std::getenv("TOVRANE_AD_FILL_RATE");
  if (!text) return settings;
  if (const std::optional<double> rate = ParseFillRate(text)) {
    settings.fillRate = *rate;
  } else {
    // Only the first 40 characters are shown and control characters become '?', so a stray line
    // break in the setting cannot split the log line: "a", tab, "b" is shown as "a?b".
    std::string shown;
    for (const char c : std::string_view(text).substr(0, 40))
      shown += (c < 0x20 || c == 0x7f) ? '?' : c;
    Debug::Log("ads: TOVRANE_AD_FILL_RATE \"" + shown + "\" is not a number; using 1");
  }
  return settings;
}

// Installs a set: its own ads and share sheet, the data folder's analytics log and the
// desktop bridge. Returns the set's members in that order.
template <typename Set, typename AdsType, typename SheetType>
Set Install(std::unique_ptr<AdsType> ads, std::unique_ptr<SheetType> sheet) {
  auto analytics =
      std::make_unique<SqliteAnalytics>(Paths::InDataDir("analytics.db"), &Services::Events());
  auto bridge = std::make_unique<DesktopNativeBridge>();
  // The raw pointers must be taken before the moves below, which leave the unique_ptrs empty.
  // Their order has to match the member order of Set.
  const Set set{ads.get(), analytics.get(), sheet.get(), bridge.get()};
  Services::SetAds(std::move(ads));
  Services::SetAnalytics(std::move(analytics));
  Services::SetShareSheet(std::move(sheet));
  Services::SetNativeBridge(std::move(bridge));
  return set;
}

}  // namespace

DesktopServices InstallDesktopServices(MainThreadExecutor post,
                                       std::function<void(const std::string&)> setClipboard) {
  DesktopShareSettings settings;
  // An empty function falls back to the system clipboard, so the sheet gets a clipboard function
  // either way.
  settings.setClipboard = setClipboard ? std::move(setClipboard) : SystemSetClipboard;
  settings.events = &Services::Events();
  return Install<DesktopServices>(
      std::make_unique<AdSimulator>(post, Services::Events(), DesktopAdSettings()),
      std::make_unique<DesktopShareSheet>(post, std::move(settings)));
}

#ifdef __EMSCRIPTEN__
// Uses the same simulated ads and fill-rate setting as the desktop; only the share sheet differs.
WebServices InstallWebServices(MainThreadExecutor post) {
  return Install<WebServices>(
      std::make_unique<AdSimulator>(post, Services::Events(), DesktopAdSettings()),
      std::make_unique<WebShareSheet>(post, &Services::Events()));
}
#endif

// The fill-rate setting is not read here: rewarded ads stay unavailable until the caller uses Set
// on the returned ads.
ScriptedServices InstallScriptedServices(MainThreadExecutor post) {
  return Install<ScriptedServices>(std::make_unique<ScriptedAds>(post, Services::Events()),
                                   std::make_unique<ScriptedShareSheet>(post, &Services::Events()));
}

}  // namespace tov
