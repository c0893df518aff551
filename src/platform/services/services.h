#pragma once
// The process-wide registry of platform services, seen through their interfaces only. The app
// installs one set at start-up (platform/services/service_sets.h: the desktop set for a normal
// run, the scripted set under the automation driver); tests replace single services with
// doubles. Set and get on the main thread.
//
// A getter with nothing installed logs once and installs a quiet stand-in, so a forgotten
// wiring never crashes the game: ads that show nothing rewarded, analytics that only record,
// a share sheet that reports not shared, a bridge with no packages.
#include <memory>

#include "platform/services/ads.h"
#include "platform/services/analytics.h"
#include "platform/services/event_log.h"
#include "platform/services/native_bridge.h"
#include "platform/services/share_sheet.h"

namespace tov {

struct Services {
  static tov::Ads& Ads();
  static void SetAds(std::unique_ptr<tov::Ads> ads);
  static tov::Analytics& Analytics();
  static void SetAnalytics(std::unique_ptr<tov::Analytics> analytics);
  static tov::ShareSheet& ShareSheet();
  static void SetShareSheet(std::unique_ptr<tov::ShareSheet> sheet);
  static tov::NativeBridge& NativeBridge();
  static void SetNativeBridge(std::unique_ptr<tov::NativeBridge> bridge);

  // What is installed, or nullptr: unlike the getters these never install a stand-in (for
  // the overlays, the driver commands and the app-state hook, which act only on a real one).
  static tov::Ads* InstalledAds();
  static tov::ShareSheet* InstalledShareSheet();
  static tov::NativeBridge* InstalledNativeBridge();

  // The recorder every installed service writes its calls to (the driver's "events").
  static EventLog& Events();

  // Drops every service and clears the event log (tests).
  static void Reset();
};

}  // namespace tov
