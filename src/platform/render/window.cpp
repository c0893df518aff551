/*
 * Opens an SDL window with an OpenGL ES 3.0 context and turns SDL's event queue into WindowEvents.
 * Create builds everything in a fixed order (video subsystem, GL attributes, window, context, swap
 * interval), and the destructor undoes it, also when Create gives up halfway. The handles, the
 * fullscreen flag and the frame limiter's clock live in Impl, which keeps SDL types out of the
 * header. Mouse and finger positions both end up in drawable pixels, so callers need not know
 * about display scaling.
 */
#include "platform/render/window.h"

#include <algorithm>
#include <cctype>

#include <GLES3/gl3.h>
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "platform/core/log.h"

namespace tov {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool fullscreen = false;
  int fpsCap = 0;
  // In performance-counter ticks. Under a cap this is the scheduled time of the last swap, which
  // can lie slightly before the real one.
  Uint64 lastSwap = 0;
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

// Also runs for half-built windows, so both handles are tested. The context goes before the window
// it was made for, and the last call balances SDL_InitSubSystem in Create.
Window::~Window() {
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  // Has to run before an early return destroys `result`, whose SDL calls could replace the error
  // text.
  const auto fail = [error](const std::string& what) {
    const std::string message = what + ": " + SDL_GetError();
    Debug::Log("Window: " + message);
    if (error) *error = message;
  };
  // Touches are handled as touches; synthetic mouse clicks would count them twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fail("no video device");
    return nullptr;
  }
  // Made only once the video subsystem is up, because the destructor shuts it down; from here an
  // early return cleans up by itself.
  std::unique_ptr<Window> result(new Window());
  Impl& m = *result->impl_;
  // SDL uses these attributes while creating the window and context, so they have to be set first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  m.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(1, options.width), std::max(1, options.height), flags);
  if (!m.window) {
    fail("cannot create the window");
    return nullptr;
  }
  m.context = SDL_GL_CreateContext(m.window);
  if (!m.context) {
    fail("cannot create an OpenGL ES 3.0 context");
    return nullptr;
  }
  // The swap interval applies to the current context, so this comes before SetVsync.
  SDL_GL_MakeCurrent(m.window, m.context);
  m.fullscreen = options.fullscreen;
  result->SetVsync(options.vsync);
  m.lastSwap = SDL_GetPerformanceCounter();
  return result;
}

glm::ivec2 Window::Size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return {w, h};
}

glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {w, h};
}

// Under a cap, a frame is due one period after the previous due time, not after the actual swap,
// so small sleep errors don't add up. With 10 ms periods, a frame 3 ms late keeps the schedule and
// the next is due 7 ms later; one 15 ms late restarts the schedule from now.
void Window::Swap() {
  SDL_GL_SwapWindow(impl_->window);
  if (impl_->fpsCap > 0) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 frame = frequency / static_cast<Uint64>(impl_->fpsCap);
    const Uint64 due = impl_->lastSwap + frame;
    Uint64 now = SDL_GetPerformanceCounter();
    // Sleep most of the wait, then yield the last millisecond for an even cadence.
    while (now < due) {
      // With 10 ms left this sleeps 9 and looks again; below 2 ms the delay is 0 and the loop
      // polls the clock.
      const Uint64 leftMs = (due - now) * 1000 / frequency;
      SDL_Delay(leftMs > 1 ? static_cast<Uint32>(leftMs - 1) : 0);
      now = SDL_GetPerformanceCounter();
    }
    // A long frame does not earn the next ones a shorter wait.
    impl_->lastSwap = now - due > frame ? now : due;
  } else {
    // Kept up to date without a cap too, so a cap set later does not start from an old time.
    impl_->lastSwap = SDL_GetPerformanceCounter();
  }
}

namespace {

// Works on a copy of SDL's name. The cast matters because tolower is undefined for negative values
// other than EOF. A key without a name gives an empty string.
std::string KeyName(SDL_Keycode code) {
  std::string name = SDL_GetKeyName(code);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// In an 800 x 600 window with a 1600 x 1200 drawable, (100, 50) becomes (200, 100). There is no
// offset, so it suits movements as well as positions. A zero window size scales by 1 instead of
// dividing by 0.
glm::vec2 ToDrawable(SDL_Window* window, float x, float y) {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  const float sx = w > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f;
  const float sy = h > 0 ? static_cast<float>(dh) / static_cast<float>(h) : 1.0f;
  return {x * sx, y * sy};
}

}  // namespace

// Skips events it has no translation for, so false means the queue is empty. `out` may then hold
// defaults, whose type is Quit, so read it only after true.
bool Window::PollEvent(WindowEvent& out) {
  SDL_Event e;
  SDL_Window* window = impl_->window;
  while (SDL_PollEvent(&e) != 0) {
    // Each case fills only its own fields, so leftovers from an earlier event must go. This also
    // lets PollEvents move from its event and reuse it.
    out = WindowEvent{};
    switch (e.type) {
      case SDL_QUIT: out.type = WindowEventType::Quit; return true;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.type = WindowEventType::Resized;
            out.size = DrawableSize();
            return true;
          case SDL_WINDOWEVENT_MINIMIZED: out.type = WindowEventType::Minimized; return true;
          case SDL_WINDOWEVENT_RESTORED: out.type = WindowEventType::Restored; return true;
          case SDL_WINDOWEVENT_FOCUS_LOST: out.type = WindowEventType::FocusLost; return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = WindowEventType::FocusGained; return true;
          // Continues the while loop, not the switch, and so fetches the next event.
          default: continue;
        }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.type = e.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        // The keycode follows the user's keyboard layout, unlike a scancode, which stands for a
        // physical position.
        out.key = KeyName(e.key.keysym.sym);
        out.repeat = e.key.repeat != 0;
        return true;
      case SDL_TEXTINPUT:
        out.type = WindowEventType::TextInput;
        out.text = e.text.text;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        out.type =
            e.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::MouseDown : WindowEventType::MouseUp;
        out.button = e.button.button;
        out.position =
            ToDrawable(window, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        return true;
      case SDL_MOUSEMOTION:
        out.type = WindowEventType::MouseMotion;
        out.position =
            ToDrawable(window, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        out.delta = ToDrawable(window, static_cast<float>(e.motion.xrel),
                               static_cast<float>(e.motion.yrel));
        return true;
      case SDL_MOUSEWHEEL:
        out.type = WindowEventType::MouseWheel;
        out.delta = {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) out.delta = -out.delta;
        return true;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        out.type = e.type == SDL_FINGERDOWN ? WindowEventType::FingerDown
                   : e.type == SDL_FINGERUP ? WindowEventType::FingerUp
                                            : WindowEventType::FingerMotion;
        out.fingerId = static_cast<std::int64_t>(e.tfinger.fingerId);
        // Finger coordinates come normalised to the window.
        const glm::ivec2 size = DrawableSize();
        // With a 1600 x 1200 drawable, (0.5, 0.25) lands on (800, 300).
        out.position = {e.tfinger.x * static_cast<float>(size.x),
                        e.tfinger.y * static_cast<float>(size.y)};
        out.delta = {e.tfinger.dx * static_cast<float>(size.x),
                     e.tfinger.dy * static_cast<float>(size.y)};
        return true;
      }
      default: continue;
    }
  }
  return false;
}

void Window::PollEvents(std::vector<WindowEvent>& out) {
  WindowEvent event;
  while (PollEvent(event)) out.push_back(std::move(event));
}

// The flag changes only after SDL accepts the switch, so a failure leaves it in step with the
// window.
void Window::ToggleFullscreen() {
  const bool target = !impl_->fullscreen;
  if (SDL_SetWindowFullscreen(impl_->window, target ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Debug::Log(std::string("Window: fullscreen switch failed: ") + SDL_GetError());
    return;
  }
  impl_->fullscreen = target;
}

bool Window::IsFullscreen() const { return impl_->fullscreen; }

void Window::SetVsync(bool on) {
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on) {
    Debug::Log(std::string("Window: vsync unavailable: ") + SDL_GetError());
  }
}

void Window::SetFpsCap(int fps) {
  if (fps < 0) {
    Debug::Log("Window: fps cap " + std::to_string(fps) + " is negative; no cap");
    fps = 0;
  }
  impl_->fpsCap = fps;
}

int Window::FpsCap() const { return impl_->fpsCap; }

void Window::SetTitle(std::string_view title) {
  // A string_view need not end in a null character, which SDL's C string must, hence the copy.
  SDL_SetWindowTitle(impl_->window, std::string(title).c_str());
}

void Window::StartTextInput() { SDL_StartTextInput(); }
void Window::StopTextInput() { SDL_StopTextInput(); }

std::string Window::VideoDriver() const {
  const char* name = SDL_GetCurrentVideoDriver();
  return name ? name : "";
}

std::string Window::GlRenderer() const {
#ifdef __EMSCRIPTEN__
  // A browser names only itself ("WebKit WebGL"); the GL under it takes this extension.
  constexpr GLenum kUnmaskedRenderer = 0x9246;  // UNMASKED_RENDERER_WEBGL
  if (emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(),
                                        "WEBGL_debug_renderer_info")) {
    // If the extension or this string is refused, GL_RENDERER below is the fallback.
    if (const auto* name = reinterpret_cast<const char*>(glGetString(kUnmaskedRenderer)))
      return name;
  }
#endif
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

}  // namespace tov
