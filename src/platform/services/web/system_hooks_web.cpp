// The browser's ends of the injected functions: the page opens links and owns the
// clipboard (SDL's web backend opens links with the opener kept and has no clipboard).
#include <emscripten/emscripten.h>

#include <string>

#include "platform/core/log.h"
#include "platform/services/links.h"
#include "platform/services/system_hooks.h"
#include "platform/services/web/browser.h"

namespace tov {

bool SystemOpenUrl(const std::string& url) {
  // A browser has no store or social apps to hand a deep link to.
  if (!Links::IsWebPage(url)) {
    Debug::Log("links: the browser opens only web pages, not " + url);
    return false;
  }
  return tov_web_open_url(url.c_str()) != 0;
}

void SystemSetClipboard(const std::string& text) { tov_web_copy_text(text.c_str()); }

}  // namespace tov

// The page's script reports here what went wrong on its side.
extern "C" EMSCRIPTEN_KEEPALIVE void tov_web_log(const char* line) {
  tov::Debug::Log(line ? line : "");
}
