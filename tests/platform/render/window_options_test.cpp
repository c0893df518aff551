// Window options and the switches the player has: each test opens its own window (SDL's
// offscreen driver on Mesa llvmpipe), so nothing here shares the GL fixture's window.
#include <GLES3/gl3.h>
#include <SDL.h>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/renderer3d.h"
#include "platform/render/screen_capture.h"
#include "platform/render/view_math.h"
#include "platform/render/window.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace tov {
namespace {

class WindowOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  // The window, or nullptr with `error_` saying why (the test then skips).
  std::unique_ptr<Window> Open(WindowOptions options) {
    options.hidden = true;
    return Window::Create(options, &error_);
  }
  std::string error_;
  // The SDL window behind the current GL context: the one Open made last.
  static Uint32 Flags() { return SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()); }
};

TEST_F(WindowOptionsTest, OptionsReachTheWindow) {
  struct Case {
    bool resizable, fullscreen;
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message()
                 << "resizable " << c.resizable << ", fullscreen " << c.fullscreen);
    WindowOptions options;
    options.resizable = c.resizable;
    options.fullscreen = c.fullscreen;
    auto window = Open(options);
    if (!window) GTEST_SKIP() << "no GL window: " << error_;
    EXPECT_EQ((Flags() & SDL_WINDOW_RESIZABLE) != 0, c.resizable);
    EXPECT_EQ((Flags() & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
              c.fullscreen);
    EXPECT_EQ(window->IsFullscreen(), c.fullscreen);
  }
}

TEST_F(WindowOptionsTest, FullscreenToggleSwitchesBothWays) {
  auto window = Open({});
  if (!window) GTEST_SKIP() << "no GL window: " << error_;
  window->ToggleFullscreen();
  EXPECT_TRUE(window->IsFullscreen());
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
  window->ToggleFullscreen();
  EXPECT_FALSE(window->IsFullscreen());
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(WindowOptionsTest, VsyncSetsTheSwapInterval) {
  WindowOptions options;
  options.vsync = false;
  auto window = Open(options);
  if (!window) GTEST_SKIP() << "no GL window: " << error_;
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
  window->SetVsync(true);
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);
  window->SetVsync(false);
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
}

// A resized window reports its new drawable size, and the next frame is laid out for it.
// (The offscreen driver keeps its first surface, so the pixels themselves can't be read.)
TEST_F(WindowOptionsTest, AResizedWindowReportsItsSizeAndTheNextFrameUsesIt) {
  WindowOptions options;
  options.width = 160;
  options.height = 120;
  options.vsync = false;
  auto window = Open(options);
  if (!window) GTEST_SKIP() << "no GL window: " << error_;
  std::string error;
  auto r3d = Renderer3D::Create(&error);
  ASSERT_NE(r3d, nullptr) << error;
  std::vector<WindowEvent> events;
  window->PollEvents(events);

  const glm::ivec2 resized(240, 100);
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), resized.x, resized.y);
  events.clear();
  window->PollEvents(events);
  int resizes = 0;
  for (const WindowEvent& e : events) {
    if (e.type != WindowEventType::Resized) continue;
    ++resizes;
    EXPECT_EQ(e.size, resized);
  }
  EXPECT_EQ(resizes, 1);
  ASSERT_EQ(window->DrawableSize(), resized);

  r3d->BeginFrame(window->DrawableSize(), {0, 0, 0}, {0, 0, 0});
  r3d->EndFrame(MakeCamera({0, 0, -6}, {0, 0, 0}, 60, 2.4f), {}, {});
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(glm::ivec2(viewport[2], viewport[3]), resized);
  EXPECT_EQ(ScreenCapture::ReadFrame(*window).width, resized.x);
}

// Only a lower bound: a loaded machine can make frames slower, never faster.
TEST_F(WindowOptionsTest, FpsCapSpacesTheFrames) {
  WindowOptions options;
  options.vsync = false;
  auto window = Open(options);
  if (!window) GTEST_SKIP() << "no GL window: " << error_;
  window->SetFpsCap(30);
  window->Swap();  // the cadence starts from here
  constexpr int kFrames = 6;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) window->Swap();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, (kFrames - 1) / 30.0);
}

}  // namespace
}  // namespace tov
