#pragma once
// The production ends of the injected functions, on SDL. SDL's video subsystem must be up
// for the clipboard; opening a URL works without it.
#include <string>

namespace tov {

bool SystemOpenUrl(const std::string& url);        // SDL_OpenURL; false on failure (logged)
void SystemSetClipboard(const std::string& text);  // SDL_SetClipboardText; failure logged

}  // namespace tov
