#pragma once
// What the app calls to bring the platform services up, and the hooks it forwards to them.
#include <string>

#include "platform/services/service_sets.h"

namespace tov::services {

// A normal run: the desktop set (ad simulator, analytics log in the data folder, the share
// dialog, the desktop bridge) answering on the main thread through MainThread::Post, with
// their overlays drawn over the game. Call once the data folder is set.
DesktopServices StartDesktop();

#ifdef __EMSCRIPTEN__
// A normal run in the browser: the web set (as the desktop's, with the browser's share
// sheet, clipboard and links), answering through MainThread::Post, with the ads' overlays
// drawn over the game. Call once the data folder is set.
WebServices StartWeb();
#endif

// The normal run's services of this build: StartDesktop's, or in a browser StartWeb's.
void Start();

// The window was minimised or restored, or lost or gained focus. Safe from any thread: when
// this changes the app's state (it starts in the foreground), the installed ads service
// delivers the new state to its app-state listeners on a thread of its own, as a phone
// does; what they hand to the main thread runs at the start of the next frame.
void NotifyAppState(bool foreground);

// The text of `tovrane --analytics-report`: the data folder's analytics log summarised
// (total, then a count per kind, status and name). Never fails; a missing or unreadable
// log gives a one-line explanation.
std::string AnalyticsReportText();

}  // namespace tov::services
