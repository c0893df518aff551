#include "host.h"

#include <cstdio>
#include <utility>

#include "command_line.h"
#include "driver_wiring.h"
#include "platform/automation/driver.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tov::app::host {

#ifdef __EMSCRIPTEN__

extern "C" {
// web/page_bridge.js
void tov_page_show_error(const char* text);
void tov_page_first_frame();
void tov_page_expose_driver(int on);
void tov_page_log(const char* lines);
}

namespace {

struct FrameLoop {
  std::function<bool()> frame;
  std::function<void()> finished;
};
FrameLoop* g_loop = nullptr;
Driver* g_driver = nullptr;
std::string g_reply;  // the last driver reply, read by the page before the next call

// The log lines of a frame go to the page's console in one message.
void PassLogToPage() {
  const std::string lines = Debug::TakeEchoed();
  if (!lines.empty()) tov_page_log(lines.c_str());
}

void BrowserFrame() {
  const bool more = g_loop->frame();
  PassLogToPage();
  if (more) return;
  emscripten_cancel_main_loop();
  const std::function<void()> finished = std::move(g_loop->finished);
  delete g_loop;
  g_loop = nullptr;
  if (finished) finished();
  PassLogToPage();
}

}  // namespace

extern "C" {

// Called by the page (web/page.mjs).
EMSCRIPTEN_KEEPALIVE const char* tov_drive(const char* line) {
  g_reply =
      g_driver ? g_driver->HandleLine(line) : R"({"ok":false,"error":"the driver has stopped"})";
  return g_reply.c_str();
}

// pagehide/pageshow and visibilitychange: the page went out of sight or came back.
EMSCRIPTEN_KEEPALIVE void tov_page_visible(int visible) { NotifyAppState(visible != 0); }

// Another tab takes the save over (src/platform/core/web/data_folder.js): this page's game
// stops where it is and writes what it has not saved yet, for the page's last copy.
EMSCRIPTEN_KEEPALIVE void tov_page_hand_over() {
  emscripten_pause_main_loop();
  Prefs::Save();
}

}  // extern "C"

std::optional<std::vector<std::string>> Arguments(int argc, char** argv, std::string* error) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* query =
      emscripten_run_script_string("typeof location == 'undefined' ? '' : location.search");
  auto fromQuery = ArgsFromQuery(query ? query : "", error);
  if (!fromQuery) return std::nullopt;
  args.insert(args.end(), fromQuery->begin(), fromQuery->end());
  return args;
}

void ShowError(const std::string& text) {
  PassLogToPage();
  std::fprintf(stderr, "%s\n", text.c_str());
  tov_page_show_error(text.c_str());
}

void RunFrames(std::function<bool()> frame, std::function<void()> finished) {
  g_loop = new FrameLoop{std::move(frame), std::move(finished)};
  Debug::SetEchoGathered(true);
  // 0 frames per second: the browser's own pace (requestAnimationFrame). Does not return.
  emscripten_set_main_loop(BrowserFrame, 0, /*simulate_infinite_loop=*/1);
}

bool TouchOnlyScreen() {
  // A browser tells what pointers there are, not whether a keyboard is: a coarse one (a
  // finger) and none fine or hovering. With no pointer at all keys are all there is.
  return emscripten_run_script_int(
             "typeof matchMedia == 'function' && matchMedia('(any-pointer: coarse)').matches && "
             "!matchMedia('(any-pointer: fine)').matches && "
             "!matchMedia('(any-hover: hover)').matches ? 1 : 0") != 0;
}

void FirstFrameShown() { tov_page_first_frame(); }

void ExposeDriver(Driver* driver) {
  g_driver = driver;
  tov_page_expose_driver(driver != nullptr);
}

#else

std::optional<std::vector<std::string>> Arguments(int argc, char** argv, std::string*) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void ShowError(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void RunFrames(std::function<bool()> frame, std::function<void()> finished) {
  while (frame()) {
  }
  if (finished) finished();
}

bool TouchOnlyScreen() { return false; }

void FirstFrameShown() {}

void ExposeDriver(Driver*) {}

#endif

}  // namespace tov::app::host
