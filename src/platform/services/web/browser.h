#pragma once
// Inside of the browser backends, shared by their .cpp files only: the functions of
// browser_services.js. Each runs on the page's main thread (a call from another thread
// waits for it there); strings are UTF-8.
#include <cstdint>

extern "C" {
// window.open(url, '_blank', 'noopener'); 0 when there is no window or it threw.
int tov_web_open_url(const char* url);
// navigator.clipboard.writeText, else a hidden textarea and the copy command. A refusal
// comes back later through tov_web_log.
void tov_web_copy_text(const char* text);
// Shares through navigator.share, else downloads the picture and copies the text. The
// answer comes back later through tov_web_share_done(id, 1 shared | 2 not shared).
void tov_web_share(int id, const char* title, const char* text, const char* url,
                   const std::uint8_t* png, int pngSize, const char* fileName);
}
