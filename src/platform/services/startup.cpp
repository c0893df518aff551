/*
 * Installs the service set of this build with MainThread::Post as its executor, adds the overlays,
 * and later passes window state on to the installed ads service.
 */
#include "platform/services/startup.h"

#include "platform/core/log.h"
#include "platform/core/main_thread.h"
#include "platform/core/paths.h"
#include "platform/services/overlays.h"
#include "platform/services/services.h"

namespace tov::services {

DesktopServices StartDesktop() {
  DesktopServices desktop = InstallDesktopServices(MainThread::Post);
  InstallOverlays();
  return desktop;
}

#ifdef __EMSCRIPTEN__
WebServices StartWeb() {
  WebServices web = InstallWebServices(MainThread::Post);
  InstallOverlays();
  return web;
}
#endif

// Drops the set that the chosen function returns.
void Start() {
#ifdef __EMSCRIPTEN__
  StartWeb();
#else
  StartDesktop();
#endif
}

void NotifyAppState(bool foreground) {
  const AppState state = foreground ? AppState::Foreground : AppState::Background;
  tov::Ads* ads = Services::InstalledAds();
  // dynamic_cast gives null for a null pointer, so with no ads installed both tests fail and
  // nothing is reported.
  if (auto* sim = dynamic_cast<AdSimulator*>(ads))
    sim->ReportWindowState(state);
  else if (auto* scripted = dynamic_cast<ScriptedAds*>(ads))
    scripted->ReportWindowState(state);
  // Any other service (or none) has no desktop window to hear from.
}

std::string AnalyticsReportText() { return AnalyticsReport(Paths::InDataDir("analytics.db")); }

}  // namespace tov::services
