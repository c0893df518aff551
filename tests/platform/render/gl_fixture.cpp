#include "gl_fixture.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/render/screen_capture.h"

// Mesa's driver unload looks like leaks to LeakSanitizer; only matters in sanitizer builds.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace tov::testing {
namespace {

class GlEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    GlContext& gl = Gl();
    gl.r2d.reset();
    gl.r3d.reset();
    gl.window.reset();
  }
};

const bool kRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new GlEnvironment);
  return true;
}();

}  // namespace

GlContext& Gl() {
  static GlContext gl = [] {
    GlContext made;
    Debug::SetEcho(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.hidden = true;
    options.vsync = false;
    options.resizable = false;
    options.title = "render tests";
    made.window = Window::Create(options, &made.error);
    if (!made.window) return made;
    made.r3d = Renderer3D::Create(&made.error);
    made.r2d = Renderer2D::Create(&made.error);
    if (!made.r3d || !made.r2d) made.window.reset();
    return made;
  }();
  return gl;
}

void GlTest::SetUp() {
  (void)kRegistered;
  if (!Gl().window) GTEST_SKIP() << "no GL window: " << Gl().error;
  Debug::ClearBuffer();
}

Image GlTest::Frame() { return ScreenCapture::ReadFrame(window()); }

glm::ivec4 At(const Image& image, int x, int y) {
  const glm::u8vec4 p = image.Pixel(x, y);
  return {p.r, p.g, p.b, p.a};
}

int Diff(glm::ivec4 pixel, glm::ivec4 expected) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(pixel[i] - expected[i]));
  return d;
}

glm::ivec4 Bytes(glm::vec4 color) {
  return {static_cast<int>(std::lround(color.r * 255)),
          static_cast<int>(std::lround(color.g * 255)),
          static_cast<int>(std::lround(color.b * 255)), 255};
}

}  // namespace tov::testing
