#pragma once
// Connects the automation driver to the parts of the game it reaches (user interface,
// movers, services), and window app-state changes to the ads service.

namespace tov::app {

void WireDriver(bool windowed);
// A "screenshot" was asked for and its frame has not been drawn yet.
bool ScreenshotPending();
// Minimise/restore and focus changes, as a phone's app-state notification.
void NotifyAppState(bool foreground);

}  // namespace tov::app
