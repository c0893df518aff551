#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "content/demo/demo_scene.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/render/components.h"
#include "platform/render/renderer2d.h"
#include "platform/render/renderer3d.h"
#include "platform/render/screen_capture.h"
#include "platform/render/window.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/theme.h"
#include "support/test_world.h"

// Mesa's driver unload looks like leaks to LeakSanitizer.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace tov::content {
namespace {

glm::ivec4 PixelAt(const Image& image, glm::vec2 p) {
  const glm::u8vec4 c = image.Pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  return {c.r, c.g, c.b, c.a};
}

int Diff(glm::ivec4 pixel, glm::vec4 expected) {
  int d = 0;
  for (int i = 0; i < 3; ++i)
    d = std::max(d, std::abs(pixel[i] - static_cast<int>(std::lround(expected[i] * 255.0f))));
  return d;
}

// A point inside a UI element, `inset` screen pixels in from its left edge, half way down.
glm::vec2 LeftOf(const std::string& name, float inset) {
  const GameObject* go = GameObject::Find(name);
  EXPECT_NE(go, nullptr) << name;
  if (!go) return {0, 0};
  const PixelRect r = go->GetComponent<ui::RectTransform>()->ScreenRect();
  return {r.x + inset, r.y + r.h * 0.5f};
}

GameObject* Named(const char* name) {
  GameObject* go = GameObject::Find(name);
  EXPECT_NE(go, nullptr) << name;
  return go;
}

TEST(DemoSceneTest, ShowsTheWorldTheCharactersAndTheUiTheme) {
  Debug::SetEcho(false);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  WindowOptions options;
  options.width = 1280;
  options.height = 720;
  options.hidden = true;
  options.vsync = false;
  auto window = Window::Create(options, &error);
  if (!window) GTEST_SKIP() << "no GL window: " << error;
  auto r3d = Renderer3D::Create(&error);
  auto r2d = Renderer2D::Create(&error);
  ASSERT_TRUE(r3d && r2d) << error;

  test::TestWorld world;
  Graphics::Attach(window.get(), r3d.get(), r2d.get());
  RegisterDemoScene();
  SceneManager::LoadScene(std::string(kDemoSceneName));
  world.Step(1);
  ASSERT_EQ(SceneManager::ActiveSceneName(), kDemoSceneName);
  GameObject* runner = Named("Runner");
  ASSERT_NE(runner, nullptr);
  const glm::vec3 start = runner->transform()->position();
  world.Step(40);
  const Image frame = ScreenCapture::ReadFrame(*window);
  if (const char* path = std::getenv("TOVRANE_DEMO_PNG")) {
    EXPECT_TRUE(WritePng(path, frame)) << path;
  }

  // The characters move as they should: one runs laps, the other dances on the spot.
  EXPECT_EQ(runner->GetComponent<Animator>()->currentState(), "Run");
  EXPECT_GT(glm::length(runner->transform()->position() - start), 1.0f);
  EXPECT_EQ(Named("Dancer")->GetComponent<Animator>()->currentState(), "Dance");

  // Sky at the top, between the clock and the pause button.
  const glm::ivec4 sky = PixelAt(frame, {frame.width * 0.78f, 3});
  EXPECT_GT(sky.b, 200);
  EXPECT_GT(sky.b, sky.r + 60);
  // Grass in the lower middle of the view.
  const glm::ivec4 grass = PixelAt(frame, {frame.width * 0.4f, frame.height * 0.97f});
  EXPECT_GT(grass.g, grass.r + 30);
  EXPECT_GT(grass.g, grass.b + 30);
  // The themed controls show their colours where their rects are, laid out on this window.
  EXPECT_LE(Diff(PixelAt(frame, LeftOf("LetsStartTheGame", 14)), ui::theme::kPrimary), 6);
  EXPECT_LE(Diff(PixelAt(frame, LeftOf("Shop", 14)), ui::theme::kAccent), 6);
  EXPECT_LE(Diff(PixelAt(frame, LeftOf("Content", 12)), ui::theme::kPanel), 10);
  EXPECT_LE(Diff(PixelAt(frame, LeftOf("inputField", 6)), ui::theme::kTextLight), 6);
  EXPECT_FALSE(Debug::Contains("Exception")) << "the scene runs without errors";
  Graphics::Detach();
}

}  // namespace
}  // namespace tov::content
