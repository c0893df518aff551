/*
 * Keeps the process's platform services in one function-local registry, built on first use, with
 * an owning slot for each service. The plain getters fill an empty slot before they return a
 * reference, while the Installed getters only look at it. A setter destroys the service it
 * replaces, so references and pointers taken earlier then dangle. The event log lives outside the
 * registry and outlasts a Reset.
 */
#include "platform/services/services.h"

#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/services/scripted_ads.h"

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

void Services::Reset() {
  Registry& r = TheRegistry();
  // The share sheet goes first because destroying it may still report pending shares, which writes
  // to the event log and runs or queues callbacks. Clearing the log last wipes those entries too.
  r.shareSheet.reset();
  r.ads.reset();
  r.analytics.reset();
  r.nativeBridge.reset();
  Events().Clear();
}

}  // namespace tov
