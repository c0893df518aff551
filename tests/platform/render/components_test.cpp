#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "gl_fixture.h"
#include "platform/geometry/primitives.h"
#include "platform/render/components.h"
#include "platform/render/screen_capture.h"
#include "support/test_world.h"

namespace tov {
namespace {

using tov::testing::At;
using tov::testing::Diff;
using tov::testing::Gl;

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The scene as the game builds it: a camera looking at a box, drawn by the frame loop.
class RenderComponentsTest : public tov::testing::GlTest {
 protected:
  test::TestWorld world;
  MeshRenderer* box = nullptr;

  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    Graphics::Attach(Gl().window.get(), Gl().r3d.get(), Gl().r2d.get());
    ConstructionScope scope;
    GameObject* cam = CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->transform()->position({0, 0, -5});  // looks along +z at the origin
    GameObject* b = CreateGameObject("Box");
    b->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(primitives::Box({2, 2, 2}));
    box = b->AddComponent<MeshRenderer>();
    box->sharedMaterial = std::make_shared<Material>();
    box->sharedMaterial->color = {0.9f, 0.2f, 0.2f, 1};
    box->sharedMaterial->unlit = true;
  }
  void TearDown() override { Graphics::Detach(); }
  glm::ivec4 Centre() { return At(Frame(), tov::testing::kWidth / 2, tov::testing::kHeight / 2); }
};

TEST_F(RenderComponentsTest, BoxShowsItsColourAndAHiddenRendererDrawsNothing) {
  world.Step();
  EXPECT_LE(Diff(Centre(), {230, 51, 51, 255}), 3);
  box->enabled(false);
  world.Step();
  EXPECT_GT(Diff(Centre(), {230, 51, 51, 255}), 60);  // sky behind it
}

TEST_F(RenderComponentsTest, OwnMaterialChangesOnlyThisRenderer) {
  GameObject* copy = Instantiate(box->gameObject());
  auto* other = copy->GetComponent<MeshRenderer>();
  box->material()->color = {0.2f, 0.3f, 0.9f, 1};
  EXPECT_EQ(box->sharedMaterial->color, glm::vec4(0.9f, 0.2f, 0.2f, 1));
  EXPECT_EQ(other->drawnMaterial()->color, glm::vec4(0.9f, 0.2f, 0.2f, 1));
  other->enabled(false);
  world.Step();
  EXPECT_LE(Diff(Centre(), {51, 77, 230, 255}), 3);
}

TEST_F(RenderComponentsTest, ScreenshotDecodesToTheFramesPixels) {
  box->material()->color = {0.2f, 0.9f, 0.3f, 1};
  Image captured;
  Graphics::RequestCapture([&](const Image& frame) { captured = frame; });
  EXPECT_TRUE(Graphics::CaptureScreenshot("shot.png"));
  EXPECT_FALSE(Graphics::CaptureScreenshot("../escape.png"));
  world.Step();
  ASSERT_TRUE(captured.Valid());
  auto bytes = ReadFileBytes(world.dataDir() + "/shot.png");
  auto decoded = DecodePng(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, captured.width);
  EXPECT_EQ(decoded->rgba, captured.rgba);
  // Taken after this frame was drawn: the colour set just before it shows.
  EXPECT_LE(
      Diff(At(*decoded, tov::testing::kWidth / 2, tov::testing::kHeight / 2), {51, 230, 77, 255}),
      3);
}

// A capture routine as the game writes one: wait for the end of the frame, then read it.
TEST_F(RenderComponentsTest, AnEndOfFrameRoutineReadsTheFinishedFrame) {
  struct Grabber : Behaviour {
    MeshRenderer* box = nullptr;
    Image grabbed;
    void Start() override { StartCoroutine(Grab()); }
    Routine Grab() {
      box->material()->color = {0.2f, 0.3f, 0.9f, 1};  // drawn in this very frame
      co_await WaitForEndOfFrame{};
      grabbed = Graphics::ReadFrame();
    }
  };
  Grabber* grabber = nullptr;
  {
    ConstructionScope scope;
    grabber = CreateGameObject("Grabber")->AddComponent<Grabber>();
    grabber->box = box;
  }
  world.Step();
  ASSERT_TRUE(grabber->grabbed.Valid());
  EXPECT_EQ(glm::ivec2(grabber->grabbed.width, grabber->grabbed.height), Graphics::ScreenSize());
  EXPECT_LE(Diff(At(grabber->grabbed, tov::testing::kWidth / 2, tov::testing::kHeight / 2),
                 {51, 77, 230, 255}),
            3);
}

// A wall between the camera and the box, made see-through the way the game does it: its
// shared material moves to a blended queue, then its own instance gets alpha 0.5.
TEST_F(RenderComponentsTest, SeeThroughWallShowsWhatIsBehindIt) {
  MeshRenderer* wall = nullptr;
  {
    ConstructionScope scope;
    GameObject* w = CreateGameObject("Wall");
    w->transform()->position({0, 0, -2});
    w->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>(primitives::Quad({4, 4}));
    wall = w->AddComponent<MeshRenderer>();
    wall->sharedMaterial = std::make_shared<Material>();
    wall->sharedMaterial->unlit = true;
  }
  world.Step();
  EXPECT_LE(Diff(Centre(), {255, 255, 255, 255}), 3) << "opaque wall";
  wall->sharedMaterial->renderQueue = 2900;
  wall->material()->color = {1, 1, 1, 0.5f};
  world.Step();
  EXPECT_LE(Diff(Centre(), {242, 153, 153, 255}), 3) << "half white over the red box";
  wall->material()->color = {1, 1, 1, 1};
  world.Step();
  EXPECT_LE(Diff(Centre(), {255, 255, 255, 255}), 3) << "restored";
}

// The scene's one light: faces turned to it get its colour on top of the ambient light.
TEST_F(RenderComponentsTest, TheSceneLightShadesFacesTurnedToIt) {
  box->sharedMaterial->unlit = false;
  box->sharedMaterial->color = {1, 1, 1, 1};
  const glm::vec3 ambient = RenderSettings::ambient;
  RenderSettings::ambient = glm::vec3(0.3f);
  Light* light = nullptr;
  {
    ConstructionScope scope;
    light = CreateGameObject("Sun")->AddComponent<Light>();
    light->color = glm::vec3(1.0f);
    light->intensity = 0.4f;
  }
  struct Case {
    const char* what;
    float yaw;  // the light travels along its forward axis
    int expected;
  };
  const Case cases[] = {{"travelling onto the face", 0, 179},
                        {"from behind the box", 180, 77},
                        {"at 60 degrees", 60, 128}};
  for (const Case& c : cases) {
    light->transform()->eulerAngles({0, c.yaw, 0});
    world.Step();
    EXPECT_LE(Diff(Centre(), {c.expected, c.expected, c.expected, 255}), 3) << c.what;
  }
  RenderSettings::ambient = ambient;
}

// A flat fan rebuilt every frame like a sight cone, its material swapped between red and
// green: the picture follows and the GPU buffers are reused.
TEST_F(RenderComponentsTest, ConeRebuiltEveryFrameReusesItsBuffers) {
  box->enabled(false);
  GameObject* cam = Camera::main()->gameObject();
  cam->transform()->position({0, 6, 0.5f});
  cam->transform()->LookAt({0, 0, 0.5f}, {0, 0, 1});
  auto mesh = std::make_shared<Mesh>();
  MeshRenderer* cone = nullptr;
  {
    ConstructionScope scope;
    GameObject* go = CreateGameObject("Cone");
    go->AddComponent<MeshFilter>()->mesh = mesh;
    cone = go->AddComponent<MeshRenderer>();
  }
  auto red = std::make_shared<Material>();
  red->color = {1, 0, 0, 0.6f};
  red->unlit = true;
  red->renderQueue = 3000;
  auto green = std::make_shared<Material>(*red);
  green->color = {0, 1, 0, 0.6f};
  std::vector<glm::vec3> vertices;
  std::vector<int> triangles;
  world.Step();
  const glm::vec3 sky = glm::vec3(Centre());
  int largest = 0;
  for (int frame = 0; frame < 12; ++frame) {
    // 40..50 segments, as rays clipped by walls come and go.
    const int steps = 40 + (frame * 7) % 11;
    vertices.assign(1, glm::vec3(0));
    triangles.clear();
    for (int i = 0; i <= steps; ++i) {
      const float yaw = glm::radians(-45.0f + 90.0f * static_cast<float>(i) / steps + frame);
      vertices.push_back({3 * std::sin(yaw), 0, 3 * std::cos(yaw)});
      if (i > 0) triangles.insert(triangles.end(), {0, i, i + 1});
    }
    mesh->Clear();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->RecalculateNormals();
    const bool inRange = frame % 2 == 0;
    cone->sharedMaterial = inRange ? red : green;
    world.Step();
    const Renderer3DStats& stats = Gl().r3d->LastFrameStats();
    EXPECT_EQ(stats.meshUploads, 1) << frame;
    if (frame > 0 && steps <= largest) {
      EXPECT_EQ(stats.bufferAllocations, 0) << frame;
    }
    largest = std::max(largest, steps);
    const glm::vec3 mine = inRange ? glm::vec3(255, 0, 0) : glm::vec3(0, 255, 0);
    const glm::vec3 expected = mine * 0.6f + sky * 0.4f;
    EXPECT_LE(Diff(Centre(), glm::ivec4(glm::round(expected), 255)), 3) << frame;
  }
}

// Only renderers that are enabled, on active objects and not marked for destruction are
// drawn; copies and renderers switched back on are drawn again.
TEST_F(RenderComponentsTest, WhatIsDrawnFollowsTheRenderersState) {
  const auto drawn = [&] {
    world.Step();
    return Gl().r3d->LastFrameStats().itemsDrawn;
  };
  EXPECT_EQ(drawn(), 1);
  GameObject* copy = Instantiate(box->gameObject());
  EXPECT_EQ(drawn(), 2);
  box->enabled(false);
  EXPECT_EQ(drawn(), 1);
  box->enabled(true);
  copy->SetActive(false);
  EXPECT_EQ(drawn(), 1);
  copy->SetActive(true);
  EXPECT_EQ(drawn(), 2);
  Destroy(copy);
  EXPECT_EQ(drawn(), 1) << "not drawn in the frame it is destroyed";
  Destroy(box);
  EXPECT_EQ(drawn(), 0);
}

}  // namespace
}  // namespace tov
