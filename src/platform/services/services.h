#pragma once
// The process-wide registry of platform services. app/main.cpp installs one set at start-up
// (InstallDesktop for a normal run, InstallScripted under the automation driver); tests
// replace single services with doubles. Set and get on the main thread.
//
// A getter with nothing installed logs once and installs a quiet stand-in, so a forgotten
// wiring never crashes the game: ads that show nothing rewarded, analytics that only record,
// a share sheet that reports not shared, a bridge with no packages.
#include <functional>
#include <memory>
#include <string>

#include "platform/services/ad_simulator.h"
#include "platform/services/ads.h"
#include "platform/services/analytics.h"
#include "platform/services/event_log.h"
#include "platform/services/executor.h"
#include "platform/services/native_bridge.h"
#include "platform/services/scripted_ads.h"
#include "platform/services/share_sheet.h"
#include "platform/services/sqlite_analytics.h"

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

  // The desktop set. The pointers stay valid until the service is replaced or Reset.
  struct Desktop {
    AdSimulator* ads = nullptr;  // the UI draws its overlays; the loop calls Advance
    SqliteAnalytics* analytics = nullptr;
    DesktopShareSheet* shareSheet = nullptr;  // the UI draws Pending() and calls Answer
    DesktopNativeBridge* nativeBridge = nullptr;
  };
  // Ads simulator (fill rate from $TOVRANE_AD_FILL_RATE, else 1), analytics in
  // Paths::InDataDir("analytics.db"), the dialog share sheet and the desktop bridge. An empty
  // clipboard uses SDL's.
  static Desktop InstallDesktop(MainThreadExecutor postToMainThread,
                                std::function<void(const std::string&)> setClipboard = {});

  // The driver's set: scripted ads and share sheet (set by the "ads" and "share" commands,
  // the latter's "installed" going to the bridge), analytics still written to the data
  // folder's log.
  struct Scripted {
    ScriptedAds* ads = nullptr;
    SqliteAnalytics* analytics = nullptr;
    ScriptedShareSheet* shareSheet = nullptr;
    DesktopNativeBridge* nativeBridge = nullptr;
  };
  static Scripted InstallScripted(MainThreadExecutor postToMainThread);

  // Drops every service and clears the event log (tests).
  static void Reset();
};

}  // namespace tov
