#include "windowed.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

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
  window->SetFpsCap(options.drive ? 0 : options.fpsCap);  // driven frames run flat out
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
    while (!input.quit && (options.frames < 0 || frames < options.frames)) {
      input.Pump();
      if (beforeFrame && !beforeFrame()) break;
      auto now = Clock::now();
      double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      world.Step(dt);
      window->Swap();
      ++frames;
    }
  }
  World::Reset();
  Graphics::Detach();
  return true;
}

}  // namespace tov::app
