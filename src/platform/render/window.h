#pragma once
// The desktop window with its OpenGL ES 3.0 context, and its input events in our own terms.
// Positions are in drawable pixels (the units Renderer2D draws in), y down from the top-left.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace tov {

struct WindowOptions {
  int width = 1280;  // window size in screen points
  int height = 720;
  std::string title = "Tovrane";
  bool resizable = true;
  bool fullscreen = false;  // desktop-sized borderless
  bool vsync = true;
  bool hidden = false;  // tests and captures
};

enum class WindowEventType {
  Quit,
  Resized,  // size = new drawable size
  Minimized,
  Restored,
  FocusLost,
  FocusGained,
  KeyDown,    // key, repeat
  KeyUp,      // key
  TextInput,  // text (UTF-8)
  MouseDown,  // button (1 left, 2 middle, 3 right), position
  MouseUp,
  MouseMotion,  // position, delta
  MouseWheel,   // delta (x right, y up, in wheel steps)
  FingerDown,   // fingerId, position
  FingerUp,
  FingerMotion,  // fingerId, position, delta
};

struct WindowEvent {
  WindowEventType type = WindowEventType::Quit;
  // Lower-case key name: "w", "a", "space", "escape", "f11", "return", "up", "left shift".
  std::string key;
  bool repeat = false;
  std::string text;
  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};
  int button = 0;
  std::int64_t fingerId = 0;
  glm::ivec2 size{0};
};

class Window {
 public:
  // nullptr when no window or GL ES 3.0 context can be had; `error` then says why (the
  // caller falls back to headless). Touches don't also arrive as mouse events.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  glm::ivec2 Size() const;          // screen points
  glm::ivec2 DrawableSize() const;  // pixels

  // Presents the frame, then waits out the rest of the frame time when an fps cap is set.
  void Swap();

  // Next pending event; false when there is none.
  bool PollEvent(WindowEvent& event);
  // Appends every pending event to `out`.
  void PollEvents(std::vector<WindowEvent>& out);

  void ToggleFullscreen();
  bool IsFullscreen() const;
  void SetVsync(bool on);
  // Frames per second, e.g. 60 or 30; 0 for no cap. Negative values count as 0.
  void SetFpsCap(int fps);
  int FpsCap() const;
  void SetTitle(std::string_view title);
  void StartTextInput();
  void StopTextInput();

  std::string VideoDriver() const;
  std::string GlRenderer() const;  // e.g. "llvmpipe (...)"

 private:
  Window();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tov
