/*
 * Opens one hidden window with its two renderers for all GL tests and gives them helpers for
 * judging pixels. The first call of Gl() builds everything, each test's set-up skips if that
 * failed, and a global test environment takes it down after the last test. The pixel helpers
 * compare colours in bytes or by the contrast a colour-blind viewer would see.
 */
#include "gl_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <glm/glm.hpp>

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
    // The renderers go before the window, because their GL objects need its context while they are
    // being released.
    gl.r2d.reset();
    gl.r3d.reset();
    gl.window.reset();
  }
};

// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment object.
const bool kRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new GlEnvironment);
  return true;
}();

}  // namespace

GlContext& Gl() {
  // Built once, and a failure is kept as well: later tests skip with the same error instead of
  // trying again.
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
    // Dropping the window if a renderer is missing lets SetUp test the window alone.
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
  // Alpha is left out: (250, 10, 0) against (255, 0, 0) gives 10.
  for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(pixel[i] - expected[i]));
  return d;
}

glm::ivec4 Bytes(glm::vec4 color) {
  // Rounds instead of truncating, so 0.5 becomes 128, not 127.
  return {static_cast<int>(std::lround(color.r * 255)),
          static_cast<int>(std::lround(color.g * 255)),
          static_cast<int>(std::lround(color.b * 255)), 255};
}

namespace {

// Linear RGB -> a simulated deuteranope's view of it: Machado, Oliveira and Fernandes
// (2009), severity 1.
glm::vec3 Deuteranopia(glm::vec3 c) {
  const glm::mat3 m(0.367322f, 0.280085f, -0.011820f,   // column 0
                    0.860646f, 0.672501f, 0.042940f,    // column 1
                    -0.227968f, 0.047413f, 0.968881f);  // column 2
  // Each row of the matrix sums to about 1, so greys stay as they are. Saturated colours can leave
  // the range: pure blue gives a red of -0.228, clamped to 0.
  return glm::clamp(m * c, glm::vec3(0.0f), glm::vec3(1.0f));
}

float ToLinear(int byte) {
  const float s = static_cast<float>(byte) / 255.0f;
  // Undoes the sRGB curve; byte 128 becomes about 0.216.
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float DeuteranopeLuminance(glm::ivec4 pixel) {
  const glm::vec3 seen = Deuteranopia({ToLinear(pixel.r), ToLinear(pixel.g), ToLinear(pixel.b)});
  return glm::dot(seen, glm::vec3(0.2126f, 0.7152f, 0.0722f));
}

float DeuteranopeContrast(glm::ivec4 a, glm::ivec4 b) {
  const float la = DeuteranopeLuminance(a), lb = DeuteranopeLuminance(b);
  // Lighter over darker, so the order of arguments does not matter; white against black gives 1.05
  // / 0.05 = 21.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace tov::testing
