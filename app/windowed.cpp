#include "windowed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "command_reader.h"
#include "driver_wiring.h"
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

}  // namespace

bool RunWindowed(const Options& options, std::string* error,
                 const std::function<bool()>& beforeFrame) {
  WindowOptions wo;
  auto window = Window::Create(wo, error);
  if (!window) return false;
  // Without a display SDL may fall back to a driver nobody can see; unless the caller asked
  // for it by name, that is no window at all.
  const std::string driver = window->VideoDriver();
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev" || driver == "KMSDRM") &&
      !std::getenv("SDL_VIDEODRIVER")) {
    if (error) *error = "SDL found no display, only its '" + driver + "' video driver";
    return false;
  }
  // Driven frames, and frames being timed, run flat out.
  window->SetFpsCap(options.drive || options.frameStats ? 0 : options.fpsCap);
  auto r3d = Renderer3D::Create(error);
  auto r2d = r3d ? Renderer2D::Create(error) : nullptr;
  if (!r3d || !r2d) return false;
  Graphics::Attach(window.get(), r3d.get(), r2d.get());
  if (!options.drive) Audio::OpenDevice();
  World& world = World::Get();
  InputRouter input{*window};

  if (options.drive) {
    // The world advances only on "step"; each stepped frame is drawn and shown.
    Driver driver([&](double dt) {
      input.Pump();
      world.Step(dt);
      window->Swap();
    });
    WireDriver(/*windowed=*/true);
    world.Step(Driver::kFrameStep);
    window->Swap();
    CommandReader reader(std::cin);
    std::string line;
    while (!driver.quitRequested() && !input.quit) {
      if (reader.Next(&line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::cout << driver.HandleLine(line) << '\n' << std::flush;
        continue;
      }
      if (reader.ended()) break;
      input.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    // A screenshot asked for just before the end still gets its frame.
    if (ScreenshotPending()) {
      world.Step(Driver::kFrameStep);
      window->Swap();
    }
  } else {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    long frames = 0;
    FrameStats stats;
    const auto ms = [](Clock::duration d) {
      return std::chrono::duration<double, std::milli>(d).count();
    };
    while (!input.quit && (options.frames < 0 || frames < options.frames)) {
      input.Pump();
      if (beforeFrame && !beforeFrame()) break;
      auto now = Clock::now();
      double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      world.Step(dt);
      const auto stepped = Clock::now();
      window->Swap();
      if (options.frameStats) {
        const auto shown = Clock::now();
        stats.step.push_back(ms(stepped - now));
        stats.swap.push_back(ms(shown - stepped));
        stats.frame.push_back(ms(shown - now));
      }
      ++frames;
    }
    if (options.frameStats) stats.Print();
  }
  World::Reset();
  Graphics::Detach();
  return true;
}

}  // namespace tov::app
