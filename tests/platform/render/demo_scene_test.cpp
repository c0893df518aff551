/*
 * Renders one complete sample picture, a lit 3D scene with a game-style overlay on top, and checks
 * that it comes out bright and readable. Mesh and material helpers feed a list of draws to the 3D
 * renderer, whose frame is ended before the 2D renderer begins on the same window. The finished
 * frame is then read back, optionally saved as a PNG, and probed at a few pixels. The camera built
 * for the scene is used again to find where a known world point landed on screen.
 */
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/geometry/primitives.h"
#include "platform/render/renderer2d.h"
#include "platform/render/renderer3d.h"
#include "platform/render/screen_capture.h"
#include "platform/render/window.h"

// The LeakSanitizer runtime looks this hook up by its exact name, hence the C linkage. A program
// can hold only one definition of it, so this test cannot be linked together with another source
// that defines it too.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace tov {
namespace {

constexpr int kW = 480, kH = 320;

Material Lit(glm::vec3 rgb) {
  Material m;
  m.color = glm::vec4(rgb, 1);
  return m;
}

// A flat fan on the ground, built the way the enemies' sight cones are.
Mesh Fan(float radius, float degrees, int steps) {
  // Vertex 0 is the tip and the rest is the rim, swept from minus to plus half the angle around
  // +Z. With 80 degrees and 24 steps that is 25 rim points from -40 to 40 degrees.
  std::vector<glm::vec3> v = {{0, 0, 0}};
  for (int i = 0; i <= steps; ++i) {
    const float yaw =
        glm::radians(-degrees * 0.5f + degrees * static_cast<float>(i) / static_cast<float>(steps));
    v.push_back({radius * std::sin(yaw), 0, radius * std::cos(yaw)});
  }
  std::vector<int> t;
  // Each triangle joins the tip to two neighbouring rim points, so 26 vertices give 24 triangles.
  // This winding makes the cross product of the edges point up, along +Y.
  for (int k = 0; k + 2 < static_cast<int>(v.size()); ++k) t.insert(t.end(), {0, k + 1, k + 2});
  Mesh mesh;
  mesh.SetVertices(v);
  mesh.SetTriangles(t);
  mesh.RecalculateNormals();
  return mesh;
}

glm::ivec4 PixelOf(const Image& image, int x, int y) {
  const glm::u8vec4 p = image.Pixel(x, y);
  return {p.r, p.g, p.b, p.a};
}

TEST(DemoSceneTest, ABrightFriendlySceneWithUi) {
  Debug::SetEcho(false);
  // Has to be set before the window is created, because SDL picks its video driver when it starts
  // video. The final 1 replaces a value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  WindowOptions options;
  options.width = kW;
  options.height = kH;
  options.hidden = true;
  options.vsync = false;
  auto window = Window::Create(options, &error);
  if (!window) GTEST_SKIP() << "no GL window: " << error;
  auto r3d = Renderer3D::Create(&error);
  auto r2d = Renderer2D::Create(&error);
  ASSERT_TRUE(r3d && r2d) << error;

  const Mesh ground = primitives::Plane({40, 40}, 1);
  const Mesh box = primitives::Box();
  const Mesh cylinder = primitives::Cylinder(0.5f, 1, 10);
  const Mesh sphere = primitives::Sphere(0.5f, 1);
  const Mesh cone = Fan(3.5f, 80, 24);
  // One composed character: capsule body plus a darker cap.
  Mesh character;
  primitives::Append(character, primitives::Capsule(0.35f, 1.2f, 10, 3),
                     glm::translate(glm::mat4(1), {0, 0.6f, 0}), {0.35f, 0.55f, 0.95f, 1});
  primitives::Append(character, primitives::Cone(0.3f, 0.35f, 10),
                     glm::translate(glm::mat4(1), {0, 1.35f, 0}), {0.2f, 0.3f, 0.6f, 1});

  const Material grass = Lit({0.56f, 0.82f, 0.47f});
  const Material coral = Lit({0.96f, 0.47f, 0.42f});
  const Material sun = Lit({1.0f, 0.8f, 0.32f});
  const Material teal = Lit({0.3f, 0.72f, 0.78f});
  const Material lavender = Lit({0.66f, 0.55f, 0.92f});
  const Material white = Lit({1, 1, 1});
  Material sight;
  sight.color = {1.0f, 0.3f, 0.25f, 0.45f};
  sight.renderQueue = 2900;
  sight.unlit = true;
  Material glass = Lit({0.9f, 0.95f, 1.0f});
  glass.color.a = 0.5f;
  glass.renderQueue = 2900;

  const auto at = [](glm::vec3 p, float yawDeg = 0, glm::vec3 s = glm::vec3(1)) {
    // Applied to a vertex from right to left: scale, then turn about Y, then move. Scaling first
    // keeps the stretch along the box's own axes, so the thin 2.5 x 2 x 0.2 pane stays rectangular
    // when turned by 45 degrees.
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1), p), glm::radians(yawDeg), {0, 1, 0}),
                      s);
  };
  const glm::ivec2 size = window->DrawableSize();
  const glm::vec3 skyTop(0.42f, 0.7f, 0.98f), skyBottom(0.86f, 0.94f, 1.0f);
  r3d->BeginFrame(size, skyTop, skyBottom);
  r3d->Draw({&ground, glm::mat4(1), &grass});
  r3d->Draw({&box, at({-2.6f, 0.5f, 0.6f}, 20), &coral, true, 0.8f, 0});
  r3d->Draw({&box, at({0.8f, 0.75f, -2.6f}, -15, {1.2f, 1.5f, 1.2f}), &sun, true, 1.0f, 0});
  r3d->Draw({&cylinder, at({-1.6f, 0.5f, -3.4f}), &teal, true, 0.6f, 0});
  r3d->Draw({&sphere, at({1.0f, 0.5f, 1.0f}), &lavender, true, 0.6f, 0});
  r3d->Draw({&character, at({2.2f, 0, -0.6f}), &white, true, 0.5f, 0});
  r3d->Draw({&cone, at({-3.2f, 0, -2.8f}, 50), &sight});
  r3d->Draw({&box, at({-1.0f, 1, -0.6f}, 45, {2.5f, 2, 0.2f}), &glass});
  const CameraData camera =
      MakeCamera({6.5f, 3.6f, 6.5f}, {-0.5f, 0.6f, -0.5f}, 50, static_cast<float>(kW) / kH);
  const FogData fog{skyBottom, 14, 40};
  r3d->EndFrame(camera, LightData{}, fog);

  r2d->Begin(size);
  const PixelRect panel{16, 14, 190, 86};
  r2d->DrawRect(panel, {1, 1, 1, 0.88f}, 16);
  TextStyle title;
  title.sizePx = 22;
  title.weight = FontWeight::Bold;
  title.color = {0.2f, 0.22f, 0.35f, 1};
  r2d->DrawText({30, 22, 170, 30}, "Hide & Seek", title);
  TextStyle body;
  body.sizePx = 14;
  body.color = {0.35f, 0.38f, 0.5f, 1};
  r2d->DrawText({30, 52, 120, 20}, "Coins 12 / 20", body);
  r2d->DrawRect({30, 76, 120, 12}, {0.86f, 0.88f, 0.94f, 1}, 6);
  ImageStyle bar;
  bar.color = {1.0f, 0.78f, 0.25f, 1};
  bar.fillMethod = FillMethod::Horizontal;
  bar.fillAmount = 0.6f;
  bar.cornerRadius = 6;
  // Lies exactly over the track drawn just before it. A fill of 0.6 covers 72 of the 120 pixels
  // and agrees with the 12 / 20 in the text.
  r2d->DrawImage({30, 76, 120, 12}, nullptr, bar);
  ImageStyle timer;
  timer.color = {0.96f, 0.47f, 0.42f, 1};
  timer.fillMethod = FillMethod::Radial360;
  timer.fillOrigin = 2;
  timer.fillAmount = 0.7f;
  // A radius of half the 36 pixel side turns the square into a disc, of which 0.7 is a sweep of
  // 252 degrees.
  timer.cornerRadius = 18;
  r2d->DrawRect({160, 44, 36, 36}, {0.86f, 0.88f, 0.94f, 1}, 18);
  r2d->DrawImage({160, 44, 36, 36}, nullptr, timer);
  TextStyle big;
  big.sizePx = 30;
  big.weight = FontWeight::Bold;
  big.color = {1, 1, 1, 1};
  big.hAlign = HAlign::Center;
  big.vAlign = VAlign::Bottom;
  big.outlineColor = {0.2f, 0.22f, 0.35f, 0.9f};
  big.outlineWidth = 2;
  r2d->DrawText({0, kH - 60, kW, 48}, "Ready? Go!", big);
  r2d->End();

  const Image frame = ScreenCapture::ReadFrame(*window);
  // Saved ahead of the colour checks, so the picture is there to look at even when they fail.
  if (const char* path = std::getenv("TOVRANE_RENDER_DEMO_PNG")) {
    EXPECT_TRUE(WritePng(path, frame)) << path;
  }
  // Blue sky at the top right, the panel's white, the yellow box's sunny top.
  const glm::ivec4 sky = PixelOf(frame, kW - 4, 3);
  EXPECT_GT(sky.b, 200);
  EXPECT_GT(sky.b, sky.r + 40);
  const glm::ivec4 panelPixel = PixelOf(frame, 190, 30);
  // White at alpha 0.88 gives at least 224 per channel even over black, so the limit of 200 holds
  // whatever part of the scene is behind the panel.
  EXPECT_GT(std::min({panelPixel.r, panelPixel.g, panelPixel.b}), 200);
  // The yellow box is 1.5 high and centred at y 0.75, so this point is the middle of its top face.
  const ScreenPoint yellow = WorldToScreen(camera, {0.8f, 1.5f, -2.6f}, size);
  const glm::ivec4 top =
      PixelOf(frame, static_cast<int>(yellow.pixel.x), static_cast<int>(yellow.pixel.y));
  EXPECT_GT(top.r, 200);
  EXPECT_GT(top.r, top.b + 60);
  // The overlay is made of eight draw calls on the renderer, so one GPU draw for each would
  // already fail this limit.
  EXPECT_LT(r2d->LastFrameStats().drawCalls, 6);
}

}  // namespace
}  // namespace tov
