/*
 * Draws each map in a hidden offscreen window, saves the pictures as PNG files and fails if too
 * much sky shows in the middle of a frame. The test prepares the level, attaches the suite's
 * shared window and renderers, builds the scene, then moves one camera from shot to shot. A shot
 * steps the world once and reads that frame back; measuring the sky draws another from the same
 * pose. Fog and sky colours are global, so code that changes them puts them back.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"
#include "platform/core/engine.h"
#include "platform/geometry/primitives.h"
#include "platform/render/components.h"
#include "platform/render/renderer2d.h"
#include "platform/render/renderer3d.h"
#include "platform/render/screen_capture.h"
#include "platform/render/window.h"
#include "support/test_world.h"

// Mesa's driver unload looks like leaks to LeakSanitizer.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace tov::level {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The gameplay camera's offset from the player: 10 out along the 45-degree diagonal, 20 up.
constexpr glm::vec3 kFollowOffset{7.0710678f, 20.0f, 7.0710678f};

std::string OutputDir() {
  const char* env = std::getenv("TOVRANE_MAP_OVERVIEW_DIR");
  return env && *env ? std::string(env) : std::string(TOVRANE_MAP_OVERVIEW_DIR);
}

// Small unlit markers over the points, so the picture from above shows where things are.
GameObject* Markers(const MapData& map, std::shared_ptr<Material> material) {
  Mesh mesh;
  // Lifts each part 3.8 above its point and bakes it into the one shared mesh, so all markers end
  // up in a single object.
  const auto mark = [&mesh](glm::vec3 at, Mesh part, glm::vec4 color) {
    primitives::Append(mesh, part, glm::translate(glm::mat4(1.0f), at + glm::vec3(0, 3.8f, 0)),
                       color);
  };
  for (const glm::vec3& p : map.coinPoints)
    mark(p, primitives::Cylinder(0.35f, 0.1f, 8), {1.0f, 0.8f, 0.1f, 1.0f});
  for (const glm::vec3& p : map.diamondPoints)
    mark(p, primitives::Box({0.6f, 0.1f, 0.6f}), {0.1f, 0.85f, 1.0f, 1.0f});
  for (const EnemyPointDesc& e : map.enemyPoints) {
    for (std::size_t i = 0; i < e.route.size(); ++i) {
      const glm::vec3 a = e.route[i];
      // The modulo closes the loop: with 4 points, i = 3 joins point 3 back to point 0.
      const glm::vec3 b = e.route[(i + 1) % e.route.size()];
      const glm::vec3 d = b - a;
      const float length = glm::length(glm::vec2(d.x, d.z));
      glm::mat4 m = glm::translate(glm::mat4(1.0f), (a + b) * 0.5f + glm::vec3(0, 3.7f, 0));
      // The box is long in z, so it is turned about y until +z points along d: d = (3, 0, 0) gives
      // atan2(3, 0), a quarter turn, onto +x. The translation already in m applies after the turn,
      // which keeps the strip centred between a and b.
      m = glm::rotate(m, std::atan2(d.x, d.z), {0, 1, 0});
      primitives::Append(mesh, primitives::Box({0.12f, 0.05f, length}), m,
                         {0.9f, 0.2f, 0.25f, 1.0f});
    }
    mark(e.route.front(), primitives::Cylinder(0.5f, 0.1f, 10), {0.85f, 0.1f, 0.15f, 1.0f});
  }
  mark(map.playerStart.position, primitives::Cylinder(0.7f, 0.12f, 12),
       {0.15f, 0.75f, 0.25f, 1.0f});
  GameObject* go = CreateGameObject("Overview Markers");
  go->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(std::move(mesh));
  auto* renderer = go->AddComponent<MeshRenderer>();
  // Copied so that setting unlit here leaves the caller's material, the level's, as it was.
  auto unlit = std::make_shared<Material>(*material);
  unlit->unlit = true;
  renderer->sharedMaterial = unlit;
  return go;
}

struct Shot {
  std::string file;
  glm::vec3 eye;
  glm::vec3 target;
  float fieldOfView;
};

// The window and renderers are static and live for the whole suite, while world_ is a plain member
// and so starts fresh for each map.
class MapOverview : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    // Must be set before the window is created, since SDL reads the driver's name when its video
    // starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.hidden = true;
    options.vsync = false;
    window_ = Window::Create(options, &error_).release();
    // The renderers stay null on this path, and SetUp turns any null into a skip that reports
    // error_.
    if (!window_) return;
    r3d_ = Renderer3D::Create(&error_).release();
    r2d_ = Renderer2D::Create(&error_).release();
  }
  static void TearDownTestSuite() {
    delete r2d_;
    delete r3d_;
    delete window_;
    r2d_ = nullptr;
    r3d_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!window_ || !r3d_ || !r2d_) GTEST_SKIP() << "no GL window: " << error_;
  }

  // Renders one frame from `shot` and writes it.
  void Render(const Shot& shot) {
    camera_->transform()->position(shot.eye);
    camera_->transform()->LookAt(shot.target, {0, 1, 0});
    camera_->GetComponent<Camera>()->fieldOfView = shot.fieldOfView;
    world_.Step(1);
    Image frame = ScreenCapture::ReadFrame(*window_);
    const fs::path path = fs::path(OutputDir()) / shot.file;
    EXPECT_TRUE(WritePng(path.string(), frame)) << path;
  }

  test::TestWorld world_;
  GameObject* camera_ = nullptr;
  static inline Window* window_ = nullptr;
  static inline Renderer3D* r3d_ = nullptr;
  static inline Renderer2D* r2d_ = nullptr;
  static inline std::string error_;
};

// Share of the frame's middle that shows the sky: the level must fill it. Counted on a
// second frame drawn with a sky colour no map uses.
double SkyShare(test::TestWorld& world, Window& window) {
  const glm::vec3 top = RenderSettings::skyTop;
  const glm::vec3 bottom = RenderSettings::skyBottom;
  RenderSettings::skyTop = RenderSettings::skyBottom = {1.0f, 0.0f, 1.0f};
  world.Step(1);
  const Image frame = ScreenCapture::ReadFrame(window);
  RenderSettings::skyTop = top;
  RenderSettings::skyBottom = bottom;
  int sky = 0;
  int total = 0;
  // Samples every second pixel of the middle half in each direction: at 1280 by 720 that starts at
  // x = 320 and y = 180 and takes 320 * 180 = 57600 samples.
  for (int y = frame.height / 4; y < frame.height * 3 / 4; y += 2) {
    for (int x = frame.width / 4; x < frame.width * 3 / 4; x += 2) {
      const glm::u8vec4 c = frame.Pixel(x, y);
      sky += (c.r > 245 && c.g < 10 && c.b > 245) ? 1 : 0;
      ++total;
    }
  }
  return static_cast<double>(sky) / total;
}

TEST_P(MapOverview, FromAboveAndFromTheFollowCamera) {
  const std::string name = GetParam();
  PrepareResult prepared = PrepareLevelFile(LevelPath(name));
  // The message is evaluated only on failure, so front() is not called on an empty list. This
  // return also comes before Attach, so no Detach is owed.
  ASSERT_TRUE(prepared.errors.empty()) << prepared.errors.front();
  const MapData& map = prepared.level->map;
  fs::create_directories(OutputDir());

  Graphics::Attach(window_, r3d_, r2d_);
  camera_ = CreateGameObject("Main Camera");
  camera_->tag = "MainCamera";
  camera_->AddComponent<Camera>();
  GameObject* sun = CreateGameObject("Directional Light");
  sun->AddComponent<Light>();
  sun->transform()->eulerAngles({50.0f, 30.0f, 0.0f});
  BuildLevel(*prepared.level);

  // The bounds are 2D: their y is the world's z.
  const glm::vec2 mid = (map.bounds.min + map.bounds.max) * 0.5f;
  const glm::vec2 extent = map.bounds.max - map.bounds.min;
  const std::string stem = fs::path(LevelPath(name)).stem().string();

  // From straight above, north (+z) up: a hair off vertical so the view has an up direction.
  // No fog; the whole rectangle in view.
  const float fogStart = RenderSettings::fogStart;
  const float fogEnd = RenderSettings::fogEnd;
  RenderSettings::fogStart = 1000.0f;
  RenderSettings::fogEnd = 0.0f;
  // 21 degrees is a little less than half the 46-degree view, which leaves a margin. A 40 by 30
  // map gives 20 / tan(21 degrees) = 52.1, and from there 23 degrees reaches 22.1 at ground level,
  // 2.1 past the edge.
  const float height = 0.5f * std::max(extent.x, extent.y) / std::tan(glm::radians(21.0f));
  const Shot above{
      stem + "-above.png", {mid.x, height, mid.y - 0.01f}, {mid.x, 0.0f, mid.y}, 46.0f};
  Render(above);
  // Measured before the markers exist, so they cannot cover a gap.
  const double skyAbove = SkyShare(world_, *window_);
  GameObject* markers = Markers(map, prepared.level->material);
  Render({stem + "-above-points.png", above.eye, above.target, above.fieldOfView});
  Destroy(markers);
  RenderSettings::fogStart = fogStart;
  RenderSettings::fogEnd = fogEnd;
  EXPECT_LT(skyAbove, 0.001) << "the map fills the view from above";

  // As the player sees it: from the start and from where each patrol begins.
  std::vector<Shot> follow;
  follow.push_back({stem + "-follow-start.png", map.playerStart.position + kFollowOffset,
                    map.playerStart.position, 60.0f});
  for (std::size_t i = 0; i < map.enemyPoints.size(); ++i) {
    const glm::vec3 at = map.enemyPoints[i].route.front();
    follow.push_back(
        {stem + "-follow-route" + std::to_string(i) + ".png", at + kFollowOffset, at, 60.0f});
  }
  for (const Shot& shot : follow) {
    Render(shot);
    // Looser than from above: of 57600 samples at most 1151 may be sky, against at most 57 there.
    EXPECT_LT(SkyShare(world_, *window_), 0.02) << shot.file << ": the level fills the view";
  }
  Graphics::Detach();
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, MapOverview, ::testing::Values("Mall", "Home"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tov::level
