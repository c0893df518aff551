#pragma once
// Connects the automation driver to the parts of the game it reaches (user interface,
// movers, services), and window app-state changes to the ads service.
#include "platform/services/service_sets.h"

namespace tov::app {

// Installs the driver's scripted ads and share sheet and registers every command the
// automation library leaves to the game: the interface, "screenshot", "ads", "share",
// "events". Returns the scripted services.
ScriptedServices WireDriver(bool windowed);
// A "screenshot" was asked for and its frame has not been drawn yet.
bool ScreenshotPending();
// Minimise/restore and focus changes, as a phone's app-state notification.
void NotifyAppState(bool foreground);

}  // namespace tov::app
