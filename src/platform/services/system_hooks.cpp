/*
 * Passes links and copied text to SDL, whose calls return 0 on success, and logs SDL_GetError when
 * one fails.
 */
#include "platform/services/system_hooks.h"

#include <SDL.h>

#include "platform/core/log.h"

namespace tov {

bool SystemOpenUrl(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Debug::Log(std::string("links: SDL_OpenURL failed: ") + SDL_GetError());
  return false;
}

void SystemSetClipboard(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0)
    Debug::Log(std::string("share: the clipboard refused the text: ") + SDL_GetError());
}

}  // namespace tov
