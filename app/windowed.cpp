#include "windowed.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "command_reader.h"
#include "driver_wiring.h"
#include "host.h"
#include "platform/audio/audio_source.h"
#include "platform/automation/driver.h"
#include "platform/core/engine.h"
#include "platform/render/components.h"
#include "platform/render/renderer2d.h"
#include "platform/render/renderer3d.h"
#include "platform/render/window.h"
#include "platform/ui/input.h"

namespace tov::app {

namespace {

struct InputRouter {
  Window& window;
  bool quit = false;

  void Pump() {
    WindowEvent e;
    while (window.PollEvent(e)) Route(e);
    if (ui::Input::TextInputWanted())
      window.StartTextInput();
    else
      window.StopTextInput();
  }

  void Route(const WindowEvent& e) {
    using T = WindowEventType;
    switch (e.type) {
      case T::Quit: quit = true; break;
      case T::KeyDown:
        if (e.key == "f11" && !e.repeat) window.ToggleFullscreen();
        if (!e.repeat) ui::Input::KeyDown(e.key);
        break;
      case T::KeyUp: ui::Input::KeyUp(e.key); break;
      case T::TextInput: ui::Input::TextInput(e.text); break;
      case T::MouseDown:
        if (e.button == 1) ui::Input::PointerDown(ui::Input::kMousePointer, e.position);
        break;
      case T::MouseUp:
        if (e.button == 1) ui::Input::PointerUp(ui::Input::kMousePointer, e.position);
        break;
      case T::MouseMotion: ui::Input::PointerMove(ui::Input::kMousePointer, e.position); break;
      case T::FingerDown: ui::Input::PointerDown(static_cast<int>(e.fingerId), e.position); break;
      case T::FingerUp: ui::Input::PointerUp(static_cast<int>(e.fingerId), e.position); break;
      case T::FingerMotion: ui::Input::PointerMove(static_cast<int>(e.fingerId), e.position); break;
      case T::Minimized:
      case T::FocusLost: NotifyAppState(false); break;
      case T::Restored:
      case T::FocusGained: NotifyAppState(true); break;
      case T::Resized:
      case T::MouseWheel: break;
    }
  }
};

// Frame times of an uncapped run: the world's step (which draws) and the present, apart.
struct FrameStats {
  std::vector<double> step, swap, frame;  // milliseconds

  static double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
  }

  // VmHWM: the most the process ever had resident, GL driver included.
  static double PeakResidentMb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0.0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return static_cast<double>(kb) / 1024.0;
  }

  void Print() const {
    std::printf(
        "frame-stats: %zu frames; frame median %.2f ms, p99 %.2f ms; step median %.2f ms, "
        "swap median %.2f ms; peak resident %.1f MB\n",
        frame.size(), Percentile(frame, 0.5), Percentile(frame, 0.99), Percentile(step, 0.5),
        Percentile(swap, 0.5), PeakResidentMb());
    std::fflush(stdout);
  }
};

// Everything a windowed run keeps between frames. On the heap: in a page the frames outlive
// the call that started them.
struct Session {
  Options options;
  std::function<bool()> beforeFrame;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer3D> r3d;
  std::unique_ptr<Renderer2D> r2d;
  std::unique_ptr<InputRouter> input;
  std::unique_ptr<Driver> driver;
  FrameClock clock;
  FrameStats stats;
  long frames = 0;

  // One frame of play: input, the world at real frame time, the picture shown. False when
  // the run is over.
  bool Frame() {
    if (options.frames >= 0 && frames >= options.frames) return false;
    input->Pump();
    if (input->quit || (driver && driver->quitRequested())) return false;
    if (beforeFrame && !beforeFrame()) return false;
    const FrameClock::Point start = FrameClock::Clock::now();
    world().Step(clock.Tick(start));
    const auto stepped = FrameClock::Clock::now();
    window->Swap();
    if (options.frameStats) {
      const auto shown = FrameClock::Clock::now();
      stats.step.push_back(Ms(stepped - start));
      stats.swap.push_back(Ms(shown - stepped));
      stats.frame.push_back(Ms(shown - start));
    }
    if (++frames == 1) host::FirstFrameShown();
    return true;
  }

  // A driver frame: fixed time, drawn and shown.
  void DrivenFrame(double dt) {
    input->Pump();
    world().Step(dt);
    window->Swap();
  }

  // Desktop: the world advances only on "step"; commands come on standard input.
  void RunDrivenFromStdin() {
    CommandReader reader(std::cin);
    std::string line;
    while (!driver->quitRequested() && !input->quit) {
      if (reader.Next(&line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::cout << driver->HandleLine(line) << '\n' << std::flush;
        continue;
      }
      if (reader.ended()) break;
      input->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }

  void Close() {
    // A screenshot asked for just before the end still gets its frame.
    if (driver && ScreenshotPending()) DrivenFrame(Driver::kFrameStep);
    if (options.frameStats && !options.drive) stats.Print();
    host::ExposeDriver(nullptr);
    driver.reset();
    World::Reset();
    Graphics::Detach();
  }

  static World& world() { return World::Get(); }
  static double Ms(FrameClock::Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }
};

}  // namespace

double FrameClock::Tick(Point now) {
  const double seconds = started_ ? std::chrono::duration<double>(now - last_).count() : 0.0;
  started_ = true;
  last_ = now;
  return std::clamp(seconds, 0.0, static_cast<double>(Time::maximumDeltaTime));
}

bool RunWindowed(const Options& options, std::string* error,
                 const std::function<bool()>& beforeFrame, const std::function<void()>& finished) {
  auto session = std::make_shared<Session>();
  Session& s = *session;
  s.options = options;
  s.beforeFrame = beforeFrame;
  WindowOptions wo;
  s.window = Window::Create(wo, error);
  if (!s.window) return false;
  // Without a display SDL may fall back to a driver nobody can see; unless the caller asked
  // for it by name, that is no window at all.
  const std::string driver = s.window->VideoDriver();
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev" || driver == "KMSDRM") &&
      !std::getenv("SDL_VIDEODRIVER")) {
    if (error) *error = "SDL found no display, only its '" + driver + "' video driver";
    return false;
  }
  // Driven frames, and frames being timed, run flat out; a browser sets its own pace.
  const bool uncapped = options.drive || options.frameStats || host::kInPage;
  s.window->SetFpsCap(uncapped ? 0 : options.fpsCap);
  s.r3d = Renderer3D::Create(error);
  s.r2d = s.r3d ? Renderer2D::Create(error) : nullptr;
  if (!s.r3d || !s.r2d) return false;
  const std::string glRenderer = s.window->GlRenderer();
  s.r3d->SetRenderScale(ChooseRenderScale(glRenderer, options.renderScale));
  Debug::Log("Renderer: " + glRenderer + "; the scene at " +
             std::to_string(std::lround(s.r3d->RenderScale() * 100)) + "% of the window");
  Graphics::Attach(s.window.get(), s.r3d.get(), s.r2d.get());
  if (!options.drive) Audio::OpenDevice();
  s.input.reset(new InputRouter{*s.window});
  // Keyboard hints start hidden where there is nothing to press them on.
  ui::Input::SetLastInputWasTouch(host::TouchOnlyScreen());
  const auto finish = [session, finished] {
    session->Close();
    if (finished) finished();
  };

  if (options.drive) {
    s.driver = std::make_unique<Driver>([&s](double dt) { s.DrivenFrame(dt); });
    WireDriver(/*windowed=*/true);
    s.DrivenFrame(Driver::kFrameStep);
    if constexpr (!host::kInPage) {
      s.RunDrivenFromStdin();
      finish();
      return true;
    }
    // A page keeps its frames running; "step" adds frames between them.
    host::ExposeDriver(s.driver.get());
  }
  host::RunFrames([session] { return session->Frame(); }, finish);
  return true;
}

}  // namespace tov::app
