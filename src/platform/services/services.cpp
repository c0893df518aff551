#include "platform/services/services.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/services/system_hooks.h"

namespace tov {
namespace {

struct Registry {
  std::unique_ptr<tov::Ads> ads;
  std::unique_ptr<tov::Analytics> analytics;
  std::unique_ptr<tov::ShareSheet> shareSheet;
  std::unique_ptr<tov::NativeBridge> nativeBridge;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The simulator's settings: $TOVRANE_AD_FILL_RATE, a number from 0 to 1, sets how often an
// ad is there to show (1 when unset or unreadable).
AdSimulatorSettings DesktopAdSettings() {
  AdSimulatorSettings settings;
  const char* text = std::getenv("TOVRANE_AD_FILL_RATE");
  if (!text) return settings;
  if (const std::optional<double> rate = ParseFillRate(text)) {
    settings.fillRate = *rate;
  } else {
    std::string shown;
    for (const char c : std::string_view(text).substr(0, 40))
      shown += (c < 0x20 || c == 0x7f) ? '?' : c;
    Debug::Log("ads: TOVRANE_AD_FILL_RATE \"" + shown + "\" is not a number; using 1");
  }
  return settings;
}

template <typename T, typename Make>
T& GetOrStandIn(std::unique_ptr<T>& slot, const char* what, Make make) {
  if (!slot) {
    Debug::Log(std::string("services: no ") + what + " installed; using a quiet stand-in");
    slot = make();
  }
  return *slot;
}

}  // namespace

EventLog& Services::Events() {
  static EventLog events;
  return events;
}

tov::Ads& Services::Ads() {
  return GetOrStandIn(TheRegistry().ads, "ads service",
                      [] { return std::make_unique<ScriptedAds>(RunInline, Events()); });
}

void Services::SetAds(std::unique_ptr<tov::Ads> ads) { TheRegistry().ads = std::move(ads); }

tov::Analytics& Services::Analytics() {
  return GetOrStandIn(TheRegistry().analytics, "analytics service",
                      [] { return std::make_unique<RecordingAnalytics>(Events()); });
}

void Services::SetAnalytics(std::unique_ptr<tov::Analytics> analytics) {
  TheRegistry().analytics = std::move(analytics);
}

tov::ShareSheet& Services::ShareSheet() {
  return GetOrStandIn(TheRegistry().shareSheet, "share sheet",
                      [] { return std::make_unique<ScriptedShareSheet>(RunInline, &Events()); });
}

void Services::SetShareSheet(std::unique_ptr<tov::ShareSheet> sheet) {
  TheRegistry().shareSheet = std::move(sheet);
}

tov::NativeBridge& Services::NativeBridge() {
  return GetOrStandIn(TheRegistry().nativeBridge, "native bridge",
                      [] { return std::make_unique<DesktopNativeBridge>(); });
}

void Services::SetNativeBridge(std::unique_ptr<tov::NativeBridge> bridge) {
  TheRegistry().nativeBridge = std::move(bridge);
}

tov::Ads* Services::InstalledAds() { return TheRegistry().ads.get(); }
tov::ShareSheet* Services::InstalledShareSheet() { return TheRegistry().shareSheet.get(); }
tov::NativeBridge* Services::InstalledNativeBridge() { return TheRegistry().nativeBridge.get(); }

Services::Desktop Services::InstallDesktop(MainThreadExecutor post,
                                           std::function<void(const std::string&)> setClipboard) {
  Desktop d;
  auto ads = std::make_unique<AdSimulator>(post, Events(), DesktopAdSettings());
  auto analytics = std::make_unique<SqliteAnalytics>(Paths::InDataDir("analytics.db"), &Events());
  DesktopShareSettings settings;
  settings.setClipboard = setClipboard ? std::move(setClipboard) : SystemSetClipboard;
  settings.events = &Events();
  auto sheet = std::make_unique<DesktopShareSheet>(post, std::move(settings));
  auto bridge = std::make_unique<DesktopNativeBridge>();
  d.ads = ads.get();
  d.analytics = analytics.get();
  d.shareSheet = sheet.get();
  d.nativeBridge = bridge.get();
  SetAds(std::move(ads));
  SetAnalytics(std::move(analytics));
  SetShareSheet(std::move(sheet));
  SetNativeBridge(std::move(bridge));
  return d;
}

Services::Scripted Services::InstallScripted(MainThreadExecutor post) {
  Scripted s;
  auto ads = std::make_unique<ScriptedAds>(post, Events());
  auto analytics = std::make_unique<SqliteAnalytics>(Paths::InDataDir("analytics.db"), &Events());
  auto sheet = std::make_unique<ScriptedShareSheet>(post, &Events());
  auto bridge = std::make_unique<DesktopNativeBridge>();
  s.ads = ads.get();
  s.analytics = analytics.get();
  s.shareSheet = sheet.get();
  s.nativeBridge = bridge.get();
  SetAds(std::move(ads));
  SetAnalytics(std::move(analytics));
  SetShareSheet(std::move(sheet));
  SetNativeBridge(std::move(bridge));
  return s;
}

void Services::Reset() {
  Registry& r = TheRegistry();
  r.shareSheet.reset();
  r.ads.reset();
  r.analytics.reset();
  r.nativeBridge.reset();
  Events().Clear();
}

}  // namespace tov
