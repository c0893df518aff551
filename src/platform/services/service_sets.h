#pragma once
// The two sets of platform services the app chooses between at start-up. Each installs its
// members into the Services registry and hands back pointers to them, valid until a service
// is replaced or Services::Reset.
#include <functional>
#include <string>

#include "platform/services/ad_simulator.h"
#include "platform/services/executor.h"
#include "platform/services/native_bridge.h"
#include "platform/services/scripted_ads.h"
#include "platform/services/share_sheet.h"
#include "platform/services/sqlite_analytics.h"
#ifdef __EMSCRIPTEN__
#include "platform/services/web/web_share_sheet.h"
#endif

namespace tov {

// A normal run: ads simulator (fill rate from $TOVRANE_AD_FILL_RATE, else 1), analytics in
// Paths::InDataDir("analytics.db"), the dialog share sheet and the desktop bridge. An empty
// clipboard uses SDL's.
struct DesktopServices {
  AdSimulator* ads = nullptr;  // the UI draws its overlays; the loop calls Advance
  SqliteAnalytics* analytics = nullptr;
  DesktopShareSheet* shareSheet = nullptr;  // the UI draws Pending() and calls Answer
  DesktopNativeBridge* nativeBridge = nullptr;
};
DesktopServices InstallDesktopServices(MainThreadExecutor postToMainThread,
                                       std::function<void(const std::string&)> setClipboard = {});

#ifdef __EMSCRIPTEN__
// The browser build's normal run: as the desktop's, but the browser's share sheet (no
// in-game dialog) and the page's clipboard and links.
struct WebServices {
  AdSimulator* ads = nullptr;
  SqliteAnalytics* analytics = nullptr;
  WebShareSheet* shareSheet = nullptr;
  DesktopNativeBridge* nativeBridge = nullptr;
};
WebServices InstallWebServices(MainThreadExecutor postToMainThread);
#endif

// The driver's set: scripted ads and share sheet (set by the "ads" and "share" commands,
// the latter's "installed" going to the bridge), analytics still written to the data
// folder's log.
struct ScriptedServices {
  ScriptedAds* ads = nullptr;
  SqliteAnalytics* analytics = nullptr;
  ScriptedShareSheet* shareSheet = nullptr;
  DesktopNativeBridge* nativeBridge = nullptr;
};
ScriptedServices InstallScriptedServices(MainThreadExecutor postToMainThread);

}  // namespace tov
